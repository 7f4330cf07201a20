// While it lives, a wait of the program on a fake clock (a request's time-out on a stopped
// peer) moves that clock straight on to the wait's end, and nothing else moves it: the wait
// takes no real time, and the clock read at any time after shows exactly the time-outs the
// program waited out, however busy the machine is and whenever the test looks.
#pragma once

#include "platform/clock.h"
#include "platform/clock_wait.h"

namespace linktest {

struct ClockMover {
  explicit ClockMover(plat::FakeClock& clock) { plat::MoveClockToWaitEnds(&clock); }
  ~ClockMover() { plat::MoveClockToWaitEnds(nullptr); }
  ClockMover(const ClockMover&) = delete;
  ClockMover& operator=(const ClockMover&) = delete;
};

}  // namespace linktest
