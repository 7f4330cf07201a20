/*
 * Keeps one process-wide queue of posted messages addressed to numeric handles, guarded by one
 * mutex, with an eventfd that a loop can poll beside other descriptors. Handles are issued and
 * retired here. A message posted to a retired handle, or dropped when its handle is destroyed or
 * the queue is reset, is passed to the disposer registered for its message number, outside the
 * lock.
 */
#include "platform/messages.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/fdwatch.h"

namespace plat {
namespace {

struct Queue {
  std::mutex m;
  std::unordered_set<HWND> alive;
  HWND next = 1;
  std::deque<MSG> messages;
  std::unordered_map<UINT, DisposeFn> disposers;
  int fd = -1;

  Queue() { fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

  void Signal() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(fd, &one, sizeof one);
  }
  void Drain() {
    std::uint64_t v;
    [[maybe_unused]] ssize_t r = read(fd, &v, sizeof v);
  }
};

Queue& Q() {
  static Queue q;
  return q;
}

// Disposing runs outside the lock: a disposer may free memory or post again.
void DisposeAll(std::vector<MSG>& dropped, const std::unordered_map<UINT, DisposeFn>& disposers) {
  for (const MSG& msg : dropped) {
    auto it = disposers.find(msg.message);
    if (it != disposers.end() && it->second) it->second(msg);
  }
}

}  // namespace

HWND CreateWindowHandle() {
  Queue& q = Q();
  std::lock_guard lock(q.m);
  HWND h = q.next++;
  // Numbering wraps past 0, so 0 is never issued.
  if (q.next == 0) q.next = 1;
  q.alive.insert(h);
  return h;
}

void DestroyWindowHandle(HWND hwnd) {
  Queue& q = Q();
  std::vector<MSG> dropped;
  std::unordered_map<UINT, DisposeFn> disposers;
  {
    std::lock_guard lock(q.m);
    q.alive.erase(hwnd);
    for (auto it = q.messages.begin(); it != q.messages.end();) {
      if (it->hwnd == hwnd) {
        dropped.push_back(*it);
        it = q.messages.erase(it);
      } else {
        ++it;
      }
    }
    // The copy lets the disposers run unlocked, even if one of them calls SetDisposer.
    disposers = q.disposers;
  }
  DisposeAll(dropped, disposers);
}

bool IsWindow(HWND hwnd) {
  Queue& q = Q();
  std::lock_guard lock(q.m);
  return q.alive.count(hwnd) != 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue& q = Q();
  MSG msg{hwnd, message, wParam, lParam};
  DisposeFn dispose = nullptr;
  {
    std::lock_guard lock(q.m);
    if (q.alive.count(hwnd)) {
      q.messages.push_back(msg);
      q.Signal();
      return true;
    }
    auto it = q.disposers.find(message);
    if (it != q.disposers.end()) dispose = it->second;
  }
  // The message was not queued, so what it carries is handed to its disposer here.
  if (dispose) dispose(msg);
  return false;
}

void SetDisposer(UINT message, DisposeFn fn) {
  Queue& q = Q();
  std::lock_guard lock(q.m);
  q.disposers[message] = fn;
}

bool PeekMessage(MSG& out) {
  Queue& q = Q();
  std::lock_guard lock(q.m);
  // The counter is cleared, then set again only if messages remain, so after a peek the descriptor
  // is readable when more is waiting.
  q.Drain();
  if (q.messages.empty()) return false;
  out = q.messages.front();
  q.messages.pop_front();
  if (!q.messages.empty()) q.Signal();
  return true;
}

// Returns at once if a message or a marked watched descriptor is pending. Otherwise it sleeps
// until either descriptor is readable or timeoutMs passes, and a negative value waits without
// limit.
void WaitForWork(int timeoutMs) {
  Queue& q = Q();
  {
    std::lock_guard lock(q.m);
    if (!q.messages.empty()) return;
  }
  if (WatchedFdsMarked()) return;
  // Watched descriptors (the CTI server socket) wake the loop as a posted message does.
  pollfd p[2] = {{q.fd, POLLIN, 0}, {WatchFdsFd(), POLLIN, 0}};
  poll(p, 2, timeoutMs);
}

void Wake() { Q().Signal(); }

int WakeFd() { return Q().fd; }

int PendingMessages() {
  Queue& q = Q();
  std::lock_guard lock(q.m);
  return static_cast<int>(q.messages.size());
}

void ResetMessageQueue() {
  Queue& q = Q();
  std::vector<MSG> dropped;
  std::unordered_map<UINT, DisposeFn> disposers;
  {
    std::lock_guard lock(q.m);
    dropped.assign(q.messages.begin(), q.messages.end());
    q.messages.clear();
    q.alive.clear();
    disposers = q.disposers;  // the registrations stay: they belong to the libraries, not the test
    q.Drain();
  }
  DisposeAll(dropped, disposers);
}

}  // namespace plat
