// One timer service for the window timers of the link protocols and the kit's timer objects.
//
// Any thread may start or stop a timer; expiries run on the GUI thread when it calls
// RunDueTimers(). Timers are one-shot: a timer is off before its callback runs. Starting a
// running timer restarts it. Each start gets a new generation number, which the callback
// receives, so a receiver can tell an expiry of an earlier start from the current one.
// Time comes from GetClock(), so tests drive timelines with a FakeClock.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/messages.h"

namespace plat {

struct TimerKey {
  std::uintptr_t owner = 0;  // a window handle, or any address that names the owner
  std::uintptr_t id = 0;
  bool operator==(const TimerKey&) const = default;
};

using TimerCallback = std::function<void(std::uint64_t generation)>;

// Starts or restarts the timer; returns its generation (never 0).
std::uint64_t StartTimer(TimerKey key, std::int64_t ms, TimerCallback cb);
// Stops the timer; true when it was running.
bool StopTimer(TimerKey key);
bool TimerRunning(TimerKey key);
// Stops every timer of this owner.
void StopTimersOf(std::uintptr_t owner);

// GUI thread: runs the callbacks of every timer due now, earliest first; returns how many ran.
int RunDueTimers();
// Milliseconds until the next timer is due (0 when one is due), -1 when none runs.
std::int64_t NextTimerDueMs();

// Tests with a FakeClock: moves the clock on by ms, stopping at each deadline on the way to
// run the timers due there, so that timers started by callbacks fire in time order too.
void AdvanceTime(FakeClock& clock, std::int64_t ms);

// Drops every timer (tests).
void ResetTimers();

// Windows-style timers on a window handle.
inline std::uint64_t SetTimer(HWND hwnd, std::uintptr_t id, std::int64_t ms, TimerCallback cb) {
  return StartTimer({hwnd, id}, ms, std::move(cb));
}
inline bool KillTimer(HWND hwnd, std::uintptr_t id) { return StopTimer({hwnd, id}); }

}  // namespace plat
