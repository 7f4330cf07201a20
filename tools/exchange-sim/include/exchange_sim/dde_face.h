// The exchange's DDE face: it plays the CTI server on the DDE stand-in socket (service
// "CtiServer", topic "Cti").
//
// It serves advise loops on "CtiSend0" to "CtiSend9" and takes pokes on "CtiSend0" in the
// format "Cti". Each poke holds one frame as [count][frame bytes 1..count]; it goes to
// Exchange::Receive, and each answer goes back as advise data in the same form, on the lowest
// item whose advise loop is up. Faults: refuse advise items, fail pokes, answer before the
// poke is acknowledged, stop answering at all, end the conversation, and send any bytes as
// advise data.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "exchange_sim/exchange.h"
#include "platform/dde.h"

namespace sim {

struct DdeFaults {
  // Advise item number -> how many advise starts on it are refused (-1: every one).
  std::map<int, int> refuseAdvise;
  bool failPokes = false;        // pokes are refused; their frames are not looked at
  bool answerBeforeAck = false;  // answers go out before the poke's acknowledgement
  // A server that has stopped (a stopped process): it answers nothing, neither a new
  // conversation's hello nor an advise start nor a poke, and looks at no poke's frame, so the
  // client waits for each until its time-out.
  bool stopped = false;
};

struct DdeFaceStats {
  int conversations = 0;    // conversations that came up
  int adviseStarts = 0;     // advise starts asked for (granted or not)
  int pokes = 0;            // pokes received
  int advisesSent = 0;      // advise data sent
  int adviseAcks = 0;       // advise data the client took (DDE_FACK)
  int disconnects = 0;      // conversations that ended
  int unanswered = 0;       // hellos, advise starts and pokes left unanswered while stopped
};

class DdeFace : private plat::DdeServerHandler {
 public:
  explicit DdeFace(Exchange& exchange);
  ~DdeFace() override;
  DdeFace(const DdeFace&) = delete;
  DdeFace& operator=(const DdeFace&) = delete;

  // Listens on plat::DdeSocketPath("CtiServer", "Cti").
  bool Start(std::string* error = nullptr);
  void Stop();
  std::string Path() const { return server_.Path(); }

  void SetFaults(const DdeFaults& faults);

  // A frame of the exchange's own accord (a poll, an event), as [count][frame 1..count], to
  // every conversation; false when none took it.
  bool SendFrame(const Frame& frame);
  // Any bytes as advise data on an item (short, oversized or malformed data).
  bool SendRaw(const std::vector<std::uint8_t>& bytes, int item = 0);
  // Ends every conversation.
  void Disconnect();
  // The server process stopped and continued: while frozen nothing is read or answered (the
  // system queues what comes); thawed, it takes and answers all of it, late.
  void Freeze();
  void Thaw();

  bool Connected();
  // Items whose advise loop is up in the newest conversation.
  std::vector<int> AdviseLoops();
  DdeFaceStats Stats();

 private:
  bool OnConnect(int conv, const std::string& service, const std::string& topic, unsigned codePage) override;
  plat::DdeAnswer OnHello(int conv, const std::string& service, const std::string& topic, unsigned codePage) override;
  plat::DdeAnswer OnAdvStart(int conv, const std::string& item, const std::string& format) override;
  plat::DdeAnswer OnPoke(int conv, const std::string& item, const std::string& format,
                         const std::vector<std::uint8_t>& data) override;
  void OnAnswerSent(int conv, unsigned type) override;
  void OnAdviseAnswer(int conv, unsigned answer) override;
  void OnDisconnect(int conv) override;

  bool SendTo(int conv, const std::vector<std::uint8_t>& bytes, int item);
  int AnswerItem(int conv);  // -1 when no loop is up

  Exchange& exchange_;
  plat::DdeServer server_;
  std::mutex m_;
  DdeFaults faults_;
  DdeFaceStats stats_;
  std::map<int, std::vector<bool>> loops_;  // conversation -> advise loop up, per item
  std::map<int, std::map<int, int>> refusedSoFar_;
  std::map<int, std::vector<Frame>> outbox_;  // answers waiting for their poke's acknowledgement
};

// The item number of an advise item name "CtiSend0".."CtiSend9", else -1.
int DdeItemNumber(const std::string& item);

}  // namespace sim
