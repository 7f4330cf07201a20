/*
 * Serves DDE-style conversations for one service and topic over a Unix sequenced-packet socket
 * whose path comes from DdeSocketPath. Listen places the socket and starts a thread in Run, which
 * polls an eventfd, the listening socket and every conversation. Accept admits same-user peers,
 * and Serve reads their packets, handing hellos, transactions and advise answers to the handler.
 * Other threads post advise data, disconnect, list or pause through methods that share the
 * conversation list under m_, while pausing uses its own mutex and condition variable to meet the
 * serving thread. Stop wakes the thread through the eventfd, joins it and closes everything.
 */
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dde_wire.h"
#include "platform/dde.h"

namespace plat {

using namespace ddewire;

namespace {
// Fills error only when the caller passed one, and returns false so each failure reads as a single
// return.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Fails when the path and its NUL would not fit sun_path, so a path of exactly sizeof sun_path
// characters is refused.
bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  addr = sockaddr_un{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a server answers on the socket at path.
bool SomeoneListens(const sockaddr_un& addr) {
  // A connect that succeeds means a live listener; a connect to a leftover socket file that nobody
  // serves fails and yields false.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool up = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return up;
}
}  // namespace

DdeServer::DdeServer(DdeServerHandler& handler) : handler_(handler) {}

DdeServer::~DdeServer() { Stop(); }

// Fails while already listening. An existing socket file that nobody answers on is removed and
// replaced; any other existing file, or a live server, makes it fail with the reason in error.
bool DdeServer::Listen(const std::string& service, const std::string& topic, std::string* error) {
  if (listenFd_ >= 0) return Fail(error, "already listening on " + path_);
  std::string path = DdeSocketPath(service, topic);
  sockaddr_un addr;
  if (!MakeAddress(path, addr)) return Fail(error, "socket path too long: " + path);

  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return Fail(error, path + " exists and is not a socket");
    if (SomeoneListens(addr)) return Fail(error, "another server listens on " + path);
    unlink(path.c_str());  // left behind by a server that died
  }

  // The socket is made under a name of its own and appears at its path only once it listens,
  // so a client that finds the path never meets a socket that still refuses.
  std::string made = path + "." + std::to_string(getpid()) + ".new";
  // When the temporary name is too long for sun_path, the socket is bound at its final path
  // directly, without the listen-before-visible order.
  sockaddr_un madeAddr;
  if (!MakeAddress(made, madeAddr)) {
    made = path;
    madeAddr = addr;
  }
  // Clears a leftover of an earlier process with the same pid, since bind fails on a name that
  // exists.
  unlink(made.c_str());
  // Non-blocking, so Accept can loop until the queue is empty without stalling the serving thread.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Fail(error, std::string("socket: ") + std::strerror(errno));
  if (bind(fd, reinterpret_cast<sockaddr*>(&madeAddr), sizeof madeAddr) != 0) {
    int e = errno;
    close(fd);
    return Fail(error, "cannot create " + path + ": " + std::strerror(e));
  }
  chmod(made.c_str(), 0600);  // the conversation is the user's own
  if (listen(fd, 16) != 0) {
    int e = errno;
    close(fd);
    unlink(made.c_str());
    return Fail(error, "cannot listen on " + path + ": " + std::strerror(e));
  }
  if (made != path) {
    // A link, not a rename: a server that came up meanwhile keeps its socket.
    const bool placed = link(made.c_str(), path.c_str()) == 0;
    // errno is saved before unlink can change it. link fails with EEXIST when the path was taken
    // meanwhile, and the temporary name is removed either way.
    const int e = errno;
    unlink(made.c_str());
    if (!placed) {
      close(fd);
      return Fail(error, "cannot create " + path + ": " + std::strerror(e));
    }
  }
  // The eventfd is what lets Stop and SetPaused interrupt the serving thread's poll.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    close(fd);
    unlink(path.c_str());
    return Fail(error, "eventfd failed");
  }
  // All state is set before the thread starts, so Run never sees a half-set server.
  listenFd_ = fd;
  path_ = path;
  service_ = service;
  topic_ = topic;
  stopping_ = false;
  {
    std::lock_guard lock(pauseM_);
    paused_ = inPause_ = false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

// stopping_ is set before the wake so that Run returns when it reads the eventfd. Conversations
// are closed only after the join, when no other thread reads them. A second call finds no thread
// to join and both descriptors at -1, so it only clears an empty list.
void DdeServer::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(wakeFd_, &one, sizeof one);
    thread_.join();
  }
  std::lock_guard lock(m_);
  for (Conv& c : convs_) close(c.fd);
  convs_.clear();
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(path_.c_str());
  }
  if (wakeFd_ >= 0) close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

// Builds a 'D' packet of format, item and data and sends it only to a welcomed conversation with
// that id. An unknown or unwelcomed id, an over-long name or a send that does not go out whole
// returns false; null data or zero size sends no data bytes.
bool DdeServer::PostAdvise(int conv, const std::string& item, const std::string& format, const void* data,
                           std::size_t size) {
  if (item.size() > kMaxName || format.size() > kMaxName) return false;
  Bytes packet{kAdvData};
  PutStr(packet, format);
  PutStr(packet, item);
  if (data && size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    packet.insert(packet.end(), bytes, bytes + size);
  }
  std::lock_guard lock(m_);  // the serving thread closes descriptors only under the lock
  for (Conv& c : convs_)
    if (c.id == conv && c.welcomed) return SendPacket(c.fd, packet);
  return false;
}

// shutdown keeps the descriptor open, so the serving thread's snapshot of descriptors stays valid;
// its next read sees the end, and Drop closes it and tells the handler if it was welcomed.
void DdeServer::Disconnect(int conv) {
  std::lock_guard lock(m_);
  for (Conv& c : convs_)
    if (c.id == conv) shutdown(c.fd, SHUT_RDWR);  // the serving thread sees the end and drops it
}

// Only welcomed conversations are listed; those still waiting for a hello are left out.
std::vector<int> DdeServer::Conversations() {
  std::lock_guard lock(m_);
  std::vector<int> ids;
  for (Conv& c : convs_)
    if (c.welcomed) ids.push_back(c.id);
  return ids;
}

// Unpausing returns at once. Pausing blocks the caller until Run has published inPause_, or until
// the server is stopping. Without a running thread only the flag is stored.
void DdeServer::SetPaused(bool paused) {
  std::unique_lock lock(pauseM_);
  paused_ = paused;
  if (wakeFd_ < 0 || !thread_.joinable()) return;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = write(wakeFd_, &one, sizeof one);
  // Paused means nothing more is read from here on: wait until the serving thread is there.
  if (paused) pauseCv_.wait(lock, [this] { return inPause_ || stopping_; });
}

// Each turn first publishes whether it is paused and wakes any SetPaused waiter.
void DdeServer::Run() {
  for (;;) {
    bool paused;
    {
      std::lock_guard lock(pauseM_);
      paused = paused_;
      inPause_ = paused;
    }
    pauseCv_.notify_all();
    // While paused only the eventfd is polled, so neither new connections nor conversation packets
    // are read until SetPaused or Stop writes to it.
    if (paused) {
      pollfd wake{wakeFd_, POLLIN, 0};
      if (poll(&wake, 1, -1) < 0 && errno != EINTR) return;
      std::uint64_t v;
      [[maybe_unused]] ssize_t r = read(wakeFd_, &v, sizeof v);
      if (stopping_) return;
      continue;
    }
    // Slots 0 and 1 are the eventfd and the listener; slot i from 2 on belongs to ids[i - 2]. The
    // list is a snapshot, so conversations accepted during this turn are first polled on the next.
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    std::vector<int> ids;
    {
      std::lock_guard lock(m_);
      for (Conv& c : convs_) {
        fds.push_back({c.fd, POLLIN, 0});
        ids.push_back(c.id);
      }
    }
    // Any poll failure other than an interruption ends the thread.
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents) {
      std::uint64_t v;
      // Reading resets the eventfd counter, so the next poll blocks again.
      [[maybe_unused]] ssize_t r = read(wakeFd_, &v, sizeof v);
      if (stopping_) return;
    }
    if (fds[1].revents & POLLIN) Accept();
    // Any revents, hang-ups and errors included, goes to Serve, whose read then reports the end
    // and drops the conversation.
    for (std::size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents) Serve(ids[i - 2], fds[i].fd);
  }
}

// Accepts until the queue is empty, and closes peers that run as another user at once. Each new
// conversation starts unwelcomed with the next id.
void DdeServer::Accept() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!SamePeerUser(fd)) {
      close(fd);
      continue;
    }
    std::lock_guard lock(m_);
    convs_.push_back(Conv{nextConv_++, fd, false});
  }
}

// The handler is told after the lock is released, so OnDisconnect may call PostAdvise or
// Disconnect, which take m_, without deadlocking.
void DdeServer::Drop(int id, bool tell) {
  {
    std::lock_guard lock(m_);
    for (auto it = convs_.begin(); it != convs_.end(); ++it) {
      if (it->id == id) {
        close(it->fd);
        convs_.erase(it);
        break;
      }
    }
  }
  if (tell) handler_.OnDisconnect(id);
}

// An unknown id counts as not welcomed.
bool DdeServer::Welcomed(int id) {
  std::lock_guard lock(m_);
  for (Conv& c : convs_)
    if (c.id == id) return c.welcomed;
  return false;
}

// Reads until no packet is waiting. The welcomed flag is read again for each packet because the
// hello below changes it.
void DdeServer::Serve(int id, int fd) {
  for (;;) {
    Bytes packet;
    int got = RecvPacket(fd, packet);
    if (got == 0) return;
    bool welcomed = Welcomed(id);
    // On a hang-up or error the handler hears of it only if the conversation had been welcomed.
    if (got < 0) {
      Drop(id, welcomed);
      return;
    }
    Reader rd(packet.data(), packet.size());
    std::uint8_t kind = 0;
    // An empty packet leaves kind at 0, which matches no packet kind.
    rd.U8(kind);
    // Before the welcome the only packet accepted is a hello naming this service and topic,
    // compared without regard to case. Anything else is answered with 'W' 0 and the conversation
    // is dropped without OnDisconnect.
    if (!welcomed) {
      unsigned codePage = 0;
      std::string service, topic;
      bool ok = kind == kHello && rd.U16(codePage) && rd.Str(service) && rd.Str(topic) &&
                strcasecmp(service.c_str(), service_.c_str()) == 0 && strcasecmp(topic.c_str(), topic_.c_str()) == 0;
      if (ok) {
        // A handler answer of None sends nothing and leaves the conversation unwelcomed, so its
        // next packet is judged as a hello again.
        const DdeAnswer hello = handler_.OnHello(id, service, topic, codePage);
        if (hello == DdeAnswer::None) continue;  // no welcome, and no refusal either
        ok = hello == DdeAnswer::Ack;
      }
      if (ok) {
        std::lock_guard lock(m_);
        for (Conv& c : convs_)
          if (c.id == id) c.welcomed = true;
      }
      SendPacket(fd, Bytes{kWelcome, static_cast<std::uint8_t>(ok ? 1 : 0)});
      if (!ok) {
        Drop(id, false);
        return;
      }
      continue;
    }
    if (kind == kTxn) {
      std::uint32_t txn = 0;
      unsigned type = 0;
      std::string format, item;
      // A malformed transaction is skipped without any answer.
      if (!rd.U32(txn) || !rd.U16(type) || !rd.Str(format) || !rd.Str(item)) continue;
      DdeAnswer answer = DdeAnswer::Nack;
      // Types other than advise start and poke get Nack without reaching the handler.
      if (type == XTYP_ADVSTART) {
        answer = handler_.OnAdvStart(id, item, format);
      } else if (type == XTYP_POKE) {
        // The poke data is whatever follows the item's NUL, possibly nothing.
        answer = handler_.OnPoke(id, item, format, Bytes(rd.Rest(), rd.Rest() + rd.RestSize()));
      }
      // None sends no 'A' packet and skips OnAnswerSent.
      if (answer == DdeAnswer::None) continue;
      // The reply echoes the client's transaction id and then 1 for Ack or 0 for Nack;
      // OnAnswerSent follows even if the send failed.
      Bytes reply{kTxnAnswer};
      PutU32(reply, txn);
      reply.push_back(answer == DdeAnswer::Ack ? 1 : 0);
      SendPacket(fd, reply);
      handler_.OnAnswerSent(id, type);
    } else if (kind == kAdvAnswer) {
      unsigned answer = 0;
      if (rd.U16(answer)) handler_.OnAdviseAnswer(id, answer);
    }
  }
}

}  // namespace plat
