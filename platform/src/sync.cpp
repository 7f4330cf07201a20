/*
 * Manual-reset event built from a mutex, a condition variable and a flag: Set wakes every waiter,
 * and the flag stays set until Reset.
 */
#include "platform/sync.h"

namespace plat {

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(m_);
    set_ = true;
  }
  cv_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(m_);
  set_ = false;
}

bool ManualResetEvent::IsSet() {
  std::lock_guard lock(m_);
  return set_;
}

bool ManualResetEvent::Wait(int ms) {
  std::unique_lock lock(m_);
  if (ms < 0) {
    cv_.wait(lock, [this] { return set_; });
    return true;
  }
  // A negative ms waits without limit; otherwise false means the time ran out with the flag still
  // clear.
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
}

}  // namespace plat
