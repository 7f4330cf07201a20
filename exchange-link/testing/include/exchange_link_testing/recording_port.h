// A link engine's world for tests: records what the engine sends, its state changes and the
// frames it delivers; timers only hand out generations (a test fires them by hand).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "exchange_link/cti_link_engine.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_link_testing/link_states.h"

namespace linktest {

class RecordingPort : public cti::LinkPort {
 public:
  ~RecordingPort() override;

  Bytes sent;                       // bytes sent and not yet taken
  std::vector<Bytes> delivered;     // frames delivered (buffer bytes 1..L), when kept
  bool keepDelivered = true;        // false: only count them
  long deliveredCount = 0;
  std::vector<int> notified;        // CTI_WP_LINK_LOST / CTI_WP_LINK_BACK
  // The line as the engine saw it: sent bytes in hex and state changes as
  // "sender idle->wait-ready", separated by blanks, when tracing.
  bool tracing = false;
  std::string trace;

  // Takes the trace and forgets it.
  std::string TakeTrace();

  void SendByte(unsigned char b) override;
  std::uint64_t StartTimer(int id, std::int64_t ms) override;
  void StopTimer(int id) override;
  unsigned char* AllocBuffer() override;
  void FreeBuffer(unsigned char* buffer) override;
  void Deliver(unsigned char* buffer, int length) override;
  void Notify(int what) override;
  void StateChanged(const char* machine, const char* from, const char* to) override;

  std::uint64_t nextGeneration = 1;
  long buffersInUse = 0;
};

}  // namespace linktest
