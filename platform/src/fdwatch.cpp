/*
 * Runs registered callbacks for descriptors that are readable or that were marked ready by hand.
 * One process-wide table guarded by a mutex holds an epoll set and the callbacks keyed by
 * descriptor. PollWatchedFds gathers marked and epoll-ready descriptors and runs their callbacks
 * outside the lock. WatchFdsFd exposes the epoll descriptor so a wait elsewhere can include it.
 */
#include "platform/fdwatch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/messages.h"

namespace plat {
namespace {

struct Watches {
  std::mutex m;
  int epfd = -1;
  // Callbacks are shared so that one can run while it is unwatched or replaced.
  std::map<int, std::shared_ptr<FdCallback>> callbacks;
  // Descriptors marked by MarkFdReady; they run on the next poll whether or not epoll reports
  // them.
  std::set<int> marked;

  Watches() { epfd = epoll_create1(EPOLL_CLOEXEC); }
};

// Never destroyed: watches may be dropped by objects that end at program exit.
Watches& W() {
  static Watches* w = new Watches;
  return *w;
}

}  // namespace

// Watching a descriptor again only swaps its callback; it is added to epoll once.
void WatchFd(int fd, FdCallback cb) {
  Watches& w = W();
  std::lock_guard lock(w.m);
  bool known = w.callbacks.count(fd) != 0;
  w.callbacks[fd] = std::make_shared<FdCallback>(std::move(cb));
  if (!known) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    epoll_ctl(w.epfd, EPOLL_CTL_ADD, fd, &ev);
  }
}

// dropped is declared before the lock, so the callback is destroyed after the lock is released.
void UnwatchFd(int fd) {
  Watches& w = W();
  std::shared_ptr<FdCallback> dropped;  // released outside the lock
  std::lock_guard lock(w.m);
  auto it = w.callbacks.find(fd);
  if (it == w.callbacks.end()) return;
  dropped = std::move(it->second);
  w.callbacks.erase(it);
  w.marked.erase(fd);
  epoll_ctl(w.epfd, EPOLL_CTL_DEL, fd, nullptr);
}

bool IsFdWatched(int fd) {
  Watches& w = W();
  std::lock_guard lock(w.m);
  return w.callbacks.count(fd) != 0;
}

// Descriptors that are not watched are ignored, and Wake is called outside the lock.
void MarkFdReady(int fd) {
  Watches& w = W();
  {
    std::lock_guard lock(w.m);
    if (!w.callbacks.count(fd)) return;
    w.marked.insert(fd);
  }
  Wake();
}

bool WatchedFdsMarked() {
  Watches& w = W();
  std::lock_guard lock(w.m);
  return !w.marked.empty();
}

// Does not block: epoll_wait gets a zero timeout and takes at most 32 events per call. A set
// merges a descriptor that is both marked and ready, so each callback runs at most once per call,
// in descriptor order. Returns the number of callbacks run.
int PollWatchedFds() {
  Watches& w = W();
  std::set<int> ready;
  {
    std::lock_guard lock(w.m);
    ready.swap(w.marked);
    // Marks are cleared even when nothing is watched.
    if (w.callbacks.empty()) return 0;
  }
  epoll_event events[32];
  int n = epoll_wait(w.epfd, events, 32, 0);
  for (int i = 0; i < n; ++i) ready.insert(events[i].data.fd);

  int ran = 0;
  for (int fd : ready) {
    std::shared_ptr<FdCallback> cb;
    {
      std::lock_guard lock(w.m);
      auto it = w.callbacks.find(fd);
      if (it == w.callbacks.end()) continue;  // unwatched by an earlier callback
      // The copy keeps the callback alive even if it unwatches or replaces itself while running.
      cb = it->second;
    }
    (*cb)(fd);
    ++ran;
  }
  return ran;
}

int WatchFdsFd() { return W().epfd; }

}  // namespace plat
