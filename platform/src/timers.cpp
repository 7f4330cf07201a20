/*
 * Keeps a process-wide timer table keyed by owner and id under one mutex. StartTimer replaces any
 * timer with the same key and stamps it with a rising generation number. RunDueTimers fires due
 * timers earliest deadline first, erasing each before its callback runs, so a callback sees its
 * own timer stopped and may start it again. NextTimerDueMs tells a loop how long it may sleep, and
 * AdvanceTime steps a fake clock through each deadline in turn.
 */
#include "platform/timers.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace plat {
namespace {

struct Entry {
  std::int64_t deadline;
  std::uint64_t generation;  // also orders starts: later starts have larger numbers
  TimerCallback cb;
};

struct Service {
  std::mutex m;
  // One entry per (owner, id) pair, so starting a running timer again overwrites its deadline,
  // generation and callback.
  std::map<std::pair<std::uintptr_t, std::uintptr_t>, Entry> timers;
  std::uint64_t nextGeneration = 1;
};

Service& S() {
  static Service s;
  return s;
}

using Key = std::pair<std::uintptr_t, std::uintptr_t>;

// The due timer with the earliest deadline among those started before `limit`.
std::optional<Key> EarliestDue(Service& s, std::int64_t now, std::uint64_t limit) {
  std::optional<Key> best;
  const Entry* bestEntry = nullptr;
  for (auto& [key, e] : s.timers) {
    // Skipping generations at or above limit keeps a callback that restarts its own timer with
    // zero delay from being run again in the same round, which would loop forever.
    if (e.deadline > now || e.generation >= limit) continue;
    // Equal deadlines go to the timer started first.
    if (!bestEntry || e.deadline < bestEntry->deadline ||
        (e.deadline == bestEntry->deadline && e.generation < bestEntry->generation)) {
      best = key;
      bestEntry = &e;
    }
  }
  return best;
}

}  // namespace

std::uint64_t StartTimer(TimerKey key, std::int64_t ms, TimerCallback cb) {
  Service& s = S();
  std::int64_t now = GetClock().NowMs();
  std::uint64_t gen;
  {
    std::lock_guard lock(s.m);
    gen = s.nextGeneration++;
    // A negative delay counts as zero, so the timer is due at once.
    s.timers[{key.owner, key.id}] = Entry{now + (ms < 0 ? 0 : ms), gen, std::move(cb)};
  }
  Wake();
  return gen;
}

bool StopTimer(TimerKey key) {
  Service& s = S();
  TimerCallback dropped;  // destroyed outside the lock
  std::lock_guard lock(s.m);
  auto it = s.timers.find({key.owner, key.id});
  if (it == s.timers.end()) return false;
  // The lock is declared after dropped, so it is released first and the callback's destructor runs
  // unlocked.
  dropped = std::move(it->second.cb);
  s.timers.erase(it);
  return true;
}

bool TimerRunning(TimerKey key) {
  Service& s = S();
  std::lock_guard lock(s.m);
  return s.timers.count({key.owner, key.id}) != 0;
}

void StopTimersOf(std::uintptr_t owner) {
  Service& s = S();
  std::lock_guard lock(s.m);
  // Erases every timer of this owner; here the callbacks are destroyed while the lock is held.
  for (auto it = s.timers.begin(); it != s.timers.end();) {
    if (it->first.first == owner)
      it = s.timers.erase(it);
    else
      ++it;
  }
}

int RunDueTimers() {
  Service& s = S();
  std::uint64_t limit;
  {
    std::lock_guard lock(s.m);
    limit = s.nextGeneration;  // a timer restarted by a callback waits for the next round
  }
  int ran = 0;
  for (;;) {
    std::int64_t now = GetClock().NowMs();
    TimerCallback cb;
    std::uint64_t gen;
    {
      std::lock_guard lock(s.m);
      auto key = EarliestDue(s, now, limit);
      // The clock is read again each round, so time spent in callbacks can make further timers due
      // within the same call.
      if (!key) break;
      auto it = s.timers.find(*key);
      cb = std::move(it->second.cb);
      gen = it->second.generation;
      s.timers.erase(it);
    }
    // The callback runs without the service lock: it may start or stop timers.
    if (cb) cb(gen);
    ++ran;
  }
  return ran;
}

std::int64_t NextTimerDueMs() {
  Service& s = S();
  std::int64_t now = GetClock().NowMs();
  std::lock_guard lock(s.m);
  std::int64_t best = -1;
  for (auto& [key, e] : s.timers) {
    // Overdue timers count as 0; -1 is returned only when there are no timers at all.
    std::int64_t in = e.deadline - now;
    if (in < 0) in = 0;
    if (best < 0 || in < best) best = in;
  }
  return best;
}

void AdvanceTime(FakeClock& clock, std::int64_t ms) {
  const std::int64_t target = clock.NowMs() + ms;
  for (;;) {
    RunDueTimers();
    std::int64_t next = NextTimerDueMs();
    // Example: now 0, ms 100, timers at 30 and 150: the clock moves to 30 and that timer runs,
    // then 150 lies past 100, so the loop ends and the clock is set to 100.
    if (next < 0 || clock.NowMs() + next > target) break;
    clock.SetNowMs(clock.NowMs() + next);
  }
  clock.SetNowMs(target);
  RunDueTimers();
}

void ResetTimers() {
  Service& s = S();
  // Swapping under the lock leaves the old callbacks in dropped, destroyed after the lock is
  // released.
  decltype(s.timers) dropped;
  std::lock_guard lock(s.m);
  dropped.swap(s.timers);
}

}  // namespace plat
