// A CAPI 2.0 library for tests: it exports the seven entry points of the Linux CAPI library
// and hands every call to the simulated exchange's CAPI face over the socket that
// CTI_FAKE_CAPI_SOCKET names. Without the variable, or when the face does not answer, CAPI
// counts as not installed. A reader thread takes the face's messages into a queue, so a
// wait for messages and a put from another thread never hold each other up. Calls from
// several threads go out at once: the face answers them in the order they came.
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "exchange_sim/capi_wire.h"

namespace w = sim::capiwire;

namespace {

constexpr unsigned kNotInstalled = 0x1009;
constexpr unsigned kIllegalAppl = 0x1101;
constexpr unsigned kQueueEmpty = 0x1104;
constexpr unsigned kOsError = 0x1108;

struct Lib {
  // A call sent to the face: its answer, or the end of the connection it went out on.
  struct Pending {
    std::vector<std::uint8_t> reply;
    bool done = false;
    bool lost = false;
  };

  std::mutex m;  // everything below
  std::condition_variable cv;
  int fd = -1;
  bool failed = false;  // the face went away
  bool connecting = false;
  std::thread reader;
  std::deque<std::vector<std::uint8_t>> messages;
  // Calls on the present connection, in the order they were sent; one given up after its
  // time-out stays, so its late answer does not go to a later call.
  std::deque<std::shared_ptr<Pending>> calls;
  std::vector<std::uint8_t> taken;  // the message handed out by the latest get

  ~Lib() {
    int f;
    {
      std::lock_guard lock(m);
      f = fd;
    }
    if (f >= 0) shutdown(f, SHUT_RDWR);
    if (reader.joinable()) reader.join();
    if (f >= 0) close(f);
  }

  void Read(int from) {
    std::vector<std::uint8_t> buf(70000);
    for (;;) {
      const ssize_t n = recv(from, buf.data(), buf.size(), 0);
      std::lock_guard lock(m);
      if (n <= 0) {
        failed = true;
        LoseCalls();
        cv.notify_all();
        return;
      }
      if (buf[0] == w::kMessage) {
        messages.emplace_back(buf.begin() + 1, buf.begin() + n);
      } else if (buf[0] == w::kReleased) {
        messages.clear();
      } else if (!calls.empty()) {
        calls.front()->reply.assign(buf.begin(), buf.begin() + n);
        calls.front()->done = true;
        calls.pop_front();
      }
      cv.notify_all();
    }
  }

  // Called with m held: the calls still waiting get no answer.
  void LoseCalls() {
    for (const std::shared_ptr<Pending>& p : calls) p->lost = true;
    calls.clear();
  }

  // Called with m held, by one thread at a time. A face that went away is looked for again
  // on the next call (a new simulated exchange, say); what the old one had queued is gone
  // with it.
  bool Connect(std::unique_lock<std::mutex>& lock) {
    if (fd >= 0 && !failed) return true;
    LoseCalls();
    if (fd >= 0) {
      const int old = fd;
      fd = -1;
      shutdown(old, SHUT_RDWR);
      lock.unlock();
      if (reader.joinable()) reader.join();
      lock.lock();
      close(old);
      messages.clear();
    }
    failed = false;
    const char* path = std::getenv(w::kSocketEnv);
    if (!path || !*path) return false;
    sockaddr_un a{};
    // A name that does not fit would reach another socket: refused, as the face refuses it.
    if (std::strlen(path) >= sizeof a.sun_path) return false;
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path, std::strlen(path));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return false;
    }
    fd = s;
    reader = std::thread([this, s] { Read(s); });
    return true;
  }

  // One call: the request out, its answer back. Empty when the face is not there.
  std::vector<std::uint8_t> Call(const std::vector<std::uint8_t>& request) {
    std::unique_lock lock(m);
    // A face that went away since the last call may not have been noticed yet: one more try
    // on a new connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
      cv.wait(lock, [&] { return !connecting; });
      connecting = true;
      const bool connected = Connect(lock);
      connecting = false;
      cv.notify_all();
      if (!connected) return {};
      auto me = std::make_shared<Pending>();
      if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        failed = true;
        LoseCalls();
        cv.notify_all();
        continue;
      }
      calls.push_back(me);
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return me->done || me->lost; });
      if (me->done) return me->reply;
      if (!me->lost) return {};
    }
    return {};
  }
};

Lib& L() {
  static Lib lib;
  return lib;
}

unsigned Info(const std::vector<std::uint8_t>& r) { return r.size() >= 5 ? w::GetU32(r.data() + 1) : kOsError; }

std::vector<std::uint8_t> Request(std::uint8_t op, std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> r(1 + 4 * values.size());
  r[0] = op;
  std::size_t at = 1;
  for (std::uint32_t v : values) {
    w::PutU32(r.data() + at, v);
    at += 4;
  }
  return r;
}

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned capi20_isinstalled(void) {
  const std::vector<std::uint8_t> r = L().Call(Request(w::kInstalled, {}));
  return r.empty() ? kNotInstalled : Info(r);
}

__attribute__((visibility("default"))) unsigned capi20_register(unsigned maxLogicalConnection,
                                                                unsigned maxBDataBlocks, unsigned maxBDataLen,
                                                                unsigned* applId) {
  const std::vector<std::uint8_t> r =
      L().Call(Request(w::kRegister, {maxLogicalConnection, maxBDataBlocks, maxBDataLen}));
  if (r.empty()) return kNotInstalled;
  const unsigned info = Info(r);
  if (applId) *applId = info == 0 && r.size() >= 9 ? w::GetU32(r.data() + 5) : 0;
  return info;
}

__attribute__((visibility("default"))) unsigned capi20_release(unsigned applId) {
  const std::vector<std::uint8_t> r = L().Call(Request(w::kRelease, {applId}));
  {
    std::lock_guard lock(L().m);
    L().messages.clear();
  }
  return r.empty() ? kIllegalAppl : Info(r);
}

__attribute__((visibility("default"))) unsigned capi20_put_message(unsigned applId, unsigned char* msg) {
  const std::uint16_t len = U16(msg);
  if (len < 8) return 0x1103;  // bad message
  std::vector<std::uint8_t> req = Request(w::kPut, {applId});
  req.insert(req.end(), msg, msg + len);
  // A DATA_B3_REQ's data: behind the 64-bit pointer when the message carries one.
  if (msg[4] == 0x86 && msg[5] == 0x80 && len >= 22) {
    const std::uint16_t dataLen = U16(msg + 16);
    const unsigned char* data = nullptr;
    if (sizeof(void*) == 8 && len >= 30) {
      std::uint64_t p = 0;
      for (int i = 0; i < 8; ++i) p |= static_cast<std::uint64_t>(msg[22 + i]) << (8 * i);
      data = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(p));
    } else {
      std::uint32_t p = static_cast<std::uint32_t>(U16(msg + 12)) | (static_cast<std::uint32_t>(U16(msg + 14)) << 16);
      data = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(p));
    }
    if (!data && dataLen) return 0x1103;
    if (data) req.insert(req.end(), data, data + dataLen);
  }
  const std::vector<std::uint8_t> r = L().Call(req);
  return r.empty() ? kOsError : Info(r);
}

static bool Fits(const std::vector<std::uint8_t>& p) {
  if (p.size() < 8) return false;
  const std::size_t len = U16(p.data());
  if (len < 8 || len > p.size()) return false;
  const bool dataInd = p[4] == 0x86 && p[5] == 0x82;
  return !dataInd || (len >= 18 && len + U16(p.data() + 16) <= p.size());
}

__attribute__((visibility("default"))) unsigned capi20_get_message(unsigned, unsigned char** buf) {
  Lib& l = L();
  std::lock_guard lock(l.m);
  if (l.failed) return kIllegalAppl;
  // A packet whose message, or a DATA_B3_IND's data behind it, claims more than it holds is
  // dropped: the program reads as far as those lengths say.
  for (;;) {
    if (l.messages.empty()) return kQueueEmpty;
    l.taken = std::move(l.messages.front());
    l.messages.pop_front();
    if (Fits(l.taken)) break;
  }
  unsigned char* m = l.taken.data();
  // A DATA_B3_IND's data lies behind the message; its pointer fields say where.
  const std::uint16_t len = U16(m);
  if (l.taken.size() >= 30 && m[4] == 0x86 && m[5] == 0x82 && len >= 22) {
    const auto p = reinterpret_cast<std::uintptr_t>(m + len);
    if (len >= 30)
      for (int i = 0; i < 8; ++i) m[22 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(p) >> (8 * i));
  }
  *buf = m;
  return 0;
}

__attribute__((visibility("default"))) unsigned capi20_waitformessage(unsigned, struct timeval* timeout) {
  Lib& l = L();
  std::unique_lock lock(l.m);
  auto ready = [&] { return !l.messages.empty() || l.failed; };
  if (!timeout) {
    l.cv.wait(lock, ready);
  } else {
    const auto d = std::chrono::seconds(timeout->tv_sec) + std::chrono::microseconds(timeout->tv_usec);
    if (!l.cv.wait_for(lock, d, ready)) return kQueueEmpty;
  }
  return l.failed ? kIllegalAppl : 0;
}

__attribute__((visibility("default"))) unsigned capi20_get_profile(unsigned, unsigned char* buf) {
  if (buf) std::memset(buf, 0, 64);
  return 0;
}

}  // extern "C"
