/*
 * Lets only one process per instance folder run: Acquire takes an exclusive flock on a lock file,
 * and when another process already holds it, sends that copy a request over its Unix socket and
 * returns false. The holder calls Listen afterwards to bind that socket and run the raise callback
 * on each connection. The destructor undoes both, and the lock lasts while lockFd_ stays open.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "charge_evaluation/orlin_app.h"
#include "platform/fdwatch.h"

namespace {
// The fd watch callback captures nothing and reaches the callback only through this pointer.
void (*g_Raise)() = nullptr;

bool SocketAddress(const std::string& path, sockaddr_un& a) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  // The memset left every byte zero, so refusing paths of sun_path's size or longer keeps a
  // terminating zero after the copied path.
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size());
  return true;
}
}  // namespace

std::string SingleInstance::Dir() const {
  for (const char* var : {"CTI_INSTANCE_DIR", "XDG_RUNTIME_DIR"})
    if (const char* d = std::getenv(var); d && *d) return d;
  return "/tmp";
}

bool SingleInstance::Acquire() {
  const std::string dir = Dir();
  socketPath_ = dir + "/Orlin98.raise";
  lockFd_ = ::open((dir + "/Orlin98.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without a lock file no copy can be found: this one runs.
  if (lockFd_ < 0) return true;
  // On success lockFd_ stays open, holding the lock until the destructor closes it.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(lockFd_);
  // At -1, Listen and the destructor do nothing in this process.
  lockFd_ = -1;
  sockaddr_un a;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && SocketAddress(socketPath_, a) && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const char request[] = "raise\n";
    (void)!::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
  }
  if (fd >= 0) ::close(fd);
  return false;
}

void SingleInstance::Listen(void (*raise)()) {
  if (lockFd_ < 0) return;
  g_Raise = raise;
  sockaddr_un a;
  if (!SocketAddress(socketPath_, a)) return;
  ::unlink(socketPath_.c_str());  // left by a copy that ended without removing it
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 4) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  plat::WatchFd(listenFd_, [](int fd) {
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    ::close(c);  // any connection asks for the front; its bytes say nothing more
    if (g_Raise) g_Raise();
  });
}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    plat::UnwatchFd(listenFd_);
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  g_Raise = nullptr;
}
