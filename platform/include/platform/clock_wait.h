// A wait on the program's clock (a request's time-out) says when it ends, so that a test can
// move its fake clock straight on to that end while the program waits, and only then: the
// wait then lasts exactly its time-out on that clock, however busy the machine is.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace plat {

// Called by a wait that has seen nothing come yet and waits on until `untilMs` on GetClock().
void WaitingUntil(std::int64_t untilMs);

// While set (and the clock everything reads), WaitingUntil moves this clock on to the wait's
// end, never back; nullptr stops it.
void MoveClockToWaitEnds(FakeClock* clock);

}  // namespace plat
