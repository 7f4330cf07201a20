// What a call costs, read on this thread's processor time: a busy machine stretches the wall
// clock, not this, so a bound read on it holds however many other programs run beside.
#pragma once
#include <time.h>

#include <chrono>

namespace kit::test {

inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace kit::test
