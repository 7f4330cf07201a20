// Descriptor watches: callbacks that run on the GUI thread when a descriptor has something
// to read (or its peer hung up). They serve event sources that are not posted messages, such
// as the CTI server conversation socket.
//
// The GUI loop calls PollWatchedFds() every time it turns; WaitForWork() also returns when a
// watched descriptor is ready. A loop that waits on descriptors of its own watches WakeFd()
// and WatchFdsFd().
#pragma once
#include <functional>

namespace plat {

using FdCallback = std::function<void(int fd)>;

// GUI thread. Watching a descriptor again replaces its callback.
void WatchFd(int fd, FdCallback cb);
// Stops watching; call it before closing the descriptor. Safe inside any callback.
void UnwatchFd(int fd);
bool IsFdWatched(int fd);

// Any thread: runs fd's callback at the next poll even when nothing is readable (for data
// that was read ahead and waits in a buffer), and wakes the GUI thread.
void MarkFdReady(int fd);

// GUI thread: runs the callback of every watched descriptor that is ready or marked;
// returns how many ran. Never blocks.
int PollWatchedFds();

// A descriptor that is readable while a watched descriptor is (an epoll descriptor).
int WatchFdsFd();

// True when a descriptor was marked ready and its callback has not run yet.
bool WatchedFdsMarked();

}  // namespace plat
