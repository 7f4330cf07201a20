// Time and pauses, injectable so that tests of long timelines never sleep.
#pragma once
#include <cstdint>
#include <ctime>
#include <mutex>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() = 0;            // monotonic milliseconds
  virtual std::int64_t CalendarSeconds() = 0;  // seconds since 1970
  std::tm LocalTime();                         // local calendar time of CalendarSeconds()
};

class SystemClock : public Clock {
 public:
  std::int64_t NowMs() override;
  std::int64_t CalendarSeconds() override;
};

// A clock that moves only when told to.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::int64_t startMs = 0, std::int64_t calendar = 1) : now_(startMs), cal_(calendar) {}
  std::int64_t NowMs() override;
  std::int64_t CalendarSeconds() override;
  void SetNowMs(std::int64_t ms);
  void AdvanceMs(std::int64_t ms);
  void SetCalendarSeconds(std::int64_t s);

 private:
  std::mutex m_;
  std::int64_t now_;
  std::int64_t cal_;
};

// The clock everything reads; the system clock unless a test set another.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the system clock

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(unsigned ms) = 0;
};

class SystemSleeper : public Sleeper {
 public:
  void Sleep(unsigned ms) override;
};

// Records the pauses; moves a fake clock on by them when given one.
class FakeSleeper : public Sleeper {
 public:
  explicit FakeSleeper(FakeClock* clock = nullptr) : clock_(clock) {}
  void Sleep(unsigned ms) override;
  int calls = 0;
  std::int64_t totalMs = 0;

 private:
  FakeClock* clock_;
};

Sleeper& GetSleeper();
void SetSleeper(Sleeper* sleeper);  // nullptr restores the real sleeper
inline void Sleep(unsigned ms) { GetSleeper().Sleep(ms); }

}  // namespace plat
