// What the transports' link ports share: the engine's timers on the timer service, keyed by
// the port, and its receive buffers on the local heap (a delivered buffer goes to a window).
#pragma once
#include <cstdint>

#include "exchange_link/cti_link_engine.h"
#include "platform/heap.h"
#include "platform/timers.h"

namespace cti {

class PlatformLinkPort : public LinkPort {
 public:
  // Runs on the GUI thread when a timer expires; the transport hands it to its engine.
  using Expiry = void (*)(int id, std::uint64_t generation);
  explicit PlatformLinkPort(Expiry expiry) : expiry_(expiry) {}

  std::uint64_t StartTimer(int id, std::int64_t ms) override {
    return plat::StartTimer({Owner(), static_cast<std::uintptr_t>(id)}, ms,
                            [e = expiry_, id](std::uint64_t gen) { e(id, gen); });
  }
  void StopTimer(int id) override { plat::StopTimer({Owner(), static_cast<std::uintptr_t>(id)}); }
  unsigned char* AllocBuffer() override {
    return static_cast<unsigned char*>(plat::LocalAlloc(LinkEngine::kBufferSize));
  }
  void FreeBuffer(unsigned char* buffer) override { plat::LocalFree(buffer); }

 private:
  std::uintptr_t Owner() const { return reinterpret_cast<std::uintptr_t>(this); }
  Expiry expiry_;
};

}  // namespace cti
