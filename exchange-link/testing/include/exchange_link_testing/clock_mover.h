// Moves a fake clock on by 10 ms every real millisecond while it lives, so that waits on a
// stopped peer (the conversation's 10 s time-outs) pass on the program's clock in about a
// second, and a test measures them by that clock.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace linktest {

struct ClockMover {
  explicit ClockMover(plat::FakeClock& c) : clock(c), thread([this] {
    while (!stop) {
      clock.AdvanceMs(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }) {}
  ~ClockMover() {
    stop = true;
    thread.join();
  }
  ClockMover(const ClockMover&) = delete;
  ClockMover& operator=(const ClockMover&) = delete;
  plat::FakeClock& clock;
  std::atomic<bool> stop{false};
  std::thread thread;
};

}  // namespace linktest
