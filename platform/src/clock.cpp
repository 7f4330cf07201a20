/*
 * Implements the system and fake clocks and sleepers, and the process-wide choice of which ones
 * are current. That choice is kept in atomics, where null selects the system one. WaitingUntil
 * lets a wait jump a fake clock to the wait's end. It does so only when that clock was named by
 * MoveClockToWaitEnds and is also the current clock.
 */
#include "platform/clock.h"

#include "platform/clock_wait.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {

// Goes through CalendarSeconds, so a FakeClock's calendar value sets the local time as well.
std::tm Clock::LocalTime() {
  std::time_t t = static_cast<std::time_t>(CalendarSeconds());
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// Uses the monotonic steady clock, which is not wall time. Calendar time comes from std::time
// instead.
std::int64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::CalendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t FakeClock::NowMs() {
  std::lock_guard lock(m_);
  return now_;
}
std::int64_t FakeClock::CalendarSeconds() {
  std::lock_guard lock(m_);
  return cal_;
}
void FakeClock::SetNowMs(std::int64_t ms) {
  std::lock_guard lock(m_);
  now_ = ms;
}
void FakeClock::AdvanceMs(std::int64_t ms) {
  std::lock_guard lock(m_);
  now_ += ms;
}
void FakeClock::SetCalendarSeconds(std::int64_t s) {
  std::lock_guard lock(m_);
  cal_ = s;
}

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{nullptr};
SystemSleeper g_systemSleeper;
std::atomic<Sleeper*> g_sleeper{nullptr};
}  // namespace

Clock& GetClock() {
  Clock* c = g_clock.load();
  return c ? *c : g_systemClock;
}
void SetClock(Clock* clock) { g_clock.store(clock); }

namespace {
std::atomic<FakeClock*> g_movedToWaitEnds{nullptr};
}  // namespace

void WaitingUntil(std::int64_t untilMs) {
  FakeClock* moved = g_movedToWaitEnds.load();
  // The clock only ever moves forward. At 100 ms with untilMs 150, it becomes 150; at 200 ms it
  // stays 200.
  if (!moved || moved != g_clock.load()) return;
  if (moved->NowMs() < untilMs) moved->SetNowMs(untilMs);
}
void MoveClockToWaitEnds(FakeClock* clock) { g_movedToWaitEnds.store(clock); }

void SystemSleeper::Sleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Each call is counted and summed, and a clock bound to the sleeper is advanced instead of any
// real sleep taking place.
void FakeSleeper::Sleep(unsigned ms) {
  ++calls;
  totalMs += ms;
  if (clock_) clock_->AdvanceMs(ms);
}

Sleeper& GetSleeper() {
  Sleeper* s = g_sleeper.load();
  return s ? *s : g_systemSleeper;
}
void SetSleeper(Sleeper* sleeper) { g_sleeper.store(sleeper); }

}  // namespace plat
