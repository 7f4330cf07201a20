// A manual-reset event: set stays set until reset; waiters wake when it is set.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

class ManualResetEvent {
 public:
  void Set();
  void Reset();
  bool IsSet();
  // Waits up to ms milliseconds (-1: no limit); true when the event was set.
  bool Wait(int ms);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace plat
