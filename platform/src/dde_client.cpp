#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "dde_wire.h"
#include "platform/clock.h"
#include "platform/clock_wait.h"
#include "platform/dde.h"
#include "platform/fdwatch.h"

namespace plat {

using namespace ddewire;

namespace {
std::atomic<bool> g_initializeFails{false};

// Milliseconds left of a wait that started at `start`; never below 0.
int Remaining(std::chrono::steady_clock::time_point start, int timeoutMs) {
  using namespace std::chrono;
  auto spent = duration_cast<milliseconds>(steady_clock::now() - start).count();
  return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

// A transaction's wait: over when timeoutMs have passed on the program's clock (which tests
// move on), and never longer than timeoutMs of real time. It polls in short slices so that a
// clock that moves on while the wait runs is seen.
class TransactionWait {
 public:
  explicit TransactionWait(int timeoutMs)
      : timeoutMs_(timeoutMs),
        start_(std::chrono::steady_clock::now()),
        injected_(dynamic_cast<SystemClock*>(&GetClock()) == nullptr),
        clockStart_(GetClock().NowMs()) {}
  int Left() const {
    const int real = Remaining(start_, timeoutMs_);
    // The system clock's whole milliseconds would end the wait up to one early.
    if (!injected_) return real;
    const std::int64_t spent = GetClock().NowMs() - clockStart_;
    const int byClock = spent >= timeoutMs_ ? 0 : static_cast<int>(timeoutMs_ - spent);
    return byClock < real ? byClock : real;
  }
  // After a slice in which nothing came: whether the wait is over.
  bool Over() const {
    if (injected_) WaitingUntil(clockStart_ + timeoutMs_);
    return Left() == 0;
  }
  int Slice() const {
    const int left = Left();
    return left < kSliceMs ? left : kSliceMs;
  }

 private:
  static constexpr int kSliceMs = 20;
  int timeoutMs_;
  std::chrono::steady_clock::time_point start_;
  bool injected_;
  std::int64_t clockStart_;
};

// A non-blocking connect: a server whose backlog is full (one that has stopped accepting)
// fails at once instead of holding the caller until it accepts again.
int ConnectSocket(const std::string& path, DdeFailure& failure) {
  failure = DdeFailure::NoServer;
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (r < 0 && errno == EINTR);
  if (r != 0) {
    if (errno == EAGAIN || errno == EINPROGRESS) failure = DdeFailure::NoAnswer;
    close(fd);
    return -1;
  }
  failure = DdeFailure::None;
  return fd;
}
}  // namespace

void DdeClient::SetInitializeFails(bool fails) { g_initializeFails = fails; }

DdeClient::~DdeClient() { Uninitialize(); }

bool DdeClient::Initialize(DdeCallback callback, unsigned afCmd) {
  Uninitialize();
  if (g_initializeFails || afCmd != APPCMD_CLIENTONLY) return false;
  callback_ = std::move(callback);
  initialized_ = true;
  return true;
}

void DdeClient::Uninitialize() {
  CloseSocket();
  callback_ = nullptr;
  initialized_ = false;
}

void DdeClient::CloseSocket() {
  if (fd_ >= 0) {
    UnwatchFd(fd_);
    close(fd_);
  }
  fd_ = -1;
  hungUp_ = false;
  pending_.clear();
}

void DdeClient::Disconnect() { CloseSocket(); }

bool DdeClient::Connect(const std::string& service, const std::string& topic, const DdeConvContext* ctx,
                        int timeoutMs) {
  failure_ = DdeFailure::Refused;
  if (!initialized_ || inCallback_) return false;
  CloseSocket();
  int fd = ConnectSocket(DdeSocketPath(service, topic), failure_);
  if (fd < 0) return false;  // no server (nothing listens, no socket), or one that accepts nothing
  failure_ = DdeFailure::Refused;
  if (!SamePeerUser(fd)) {
    close(fd);
    return false;
  }
  Bytes hello{kHello};
  PutU16(hello, ctx ? ctx->codePage : 0);
  PutStr(hello, service);
  PutStr(hello, topic);
  const TransactionWait wait(timeoutMs);
  if (!SendPacket(fd, hello)) {
    failure_ = DdeFailure::NoAnswer;
    close(fd);
    return false;
  }
  // The server's first packet is its answer to the hello.
  Bytes answer;
  int got = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, wait.Slice());
    } while (r < 0 && errno == EINTR);
    if (r > 0) {
      got = RecvPacket(fd, answer);
      if (got != 0) break;
    }
    if (wait.Over()) {
      failure_ = DdeFailure::NoAnswer;
      close(fd);
      return false;
    }
  }
  if (got != 1 || answer.size() < 2 || answer[0] != kWelcome || answer[1] != 1) {
    if (got < 0) failure_ = DdeFailure::NoServer;  // the server went before it answered
    close(fd);
    return false;
  }
  failure_ = DdeFailure::None;
  fd_ = fd;
  WatchFd(fd_, [this](int) { OnReadable(); });
  return true;
}

bool DdeClient::ReadPacket(Bytes& packet, int timeoutMs, bool& hungUp) {
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  int got = RecvPacket(fd_, packet);
  if (got < 0) hungUp = true;
  return got == 1;
}

bool DdeClient::ClientTransaction(const void* data, std::size_t size, const std::string& item, unsigned format,
                                  unsigned type, int timeoutMs) {
  failure_ = hungUp_ ? DdeFailure::Ended : DdeFailure::Refused;
  if (!initialized_ || inCallback_ || fd_ < 0 || hungUp_) return false;
  std::string formatName = ClipboardFormatName(format);
  if (formatName.empty() || item.size() > kMaxName) return false;
  std::uint32_t id = nextTxn_++;
  Bytes txn{kTxn};
  PutU32(txn, id);
  PutU16(txn, type);
  PutStr(txn, formatName);
  PutStr(txn, item);
  if (data && size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    txn.insert(txn.end(), bytes, bytes + size);
  }
  // The time-out counts from the send: taken before the server can see the transaction.
  const TransactionWait wait(timeoutMs);
  if (!SendPacket(fd_, txn)) {
    if (errno == EPIPE || errno == ECONNRESET) {
      // The server has gone: its end, heard as such by the loop, not a wait that ran out.
      hungUp_ = true;
      failure_ = DdeFailure::Ended;
      MarkFdReady(fd_);
      return false;
    }
    // A peer that reads nothing any more (its socket's buffer is full) answers nothing either.
    failure_ = DdeFailure::NoAnswer;
    return false;
  }

  bool acked = false;
  for (;;) {
    const int slice = wait.Slice();
    Bytes packet;
    bool hungUp = false;
    if (!ReadPacket(packet, slice, hungUp)) {
      if (hungUp) {
        hungUp_ = true;
        failure_ = DdeFailure::Ended;
        break;
      }
      if (wait.Over()) {
        failure_ = DdeFailure::NoAnswer;
        break;
      }
      continue;
    }
    if (packet[0] == kAdvData) {
      // The callback must not run inside a transaction: keep the data for the GUI loop.
      pending_.push_back(std::move(packet));
      continue;
    }
    Reader rd(packet.data(), packet.size());
    std::uint8_t kind = 0, ok = 0;
    std::uint32_t answerId = 0;
    if (rd.U8(kind) && kind == kTxnAnswer && rd.U32(answerId) && rd.U8(ok) && answerId == id) {
      acked = ok == 1;
      failure_ = acked ? DdeFailure::None : DdeFailure::Refused;
      break;
    }
    // Anything else, such as the late answer to a transaction that timed out, is dropped.
  }
  if (!pending_.empty() || hungUp_) MarkFdReady(fd_);
  return acked;
}

void DdeClient::OnReadable() {
  while (fd_ >= 0 && !pending_.empty()) {
    Bytes packet = std::move(pending_.front());
    pending_.erase(pending_.begin());
    Deliver(packet);
  }
  while (fd_ >= 0 && !hungUp_) {
    Bytes packet;
    int got = RecvPacket(fd_, packet);
    if (got == 0) return;
    if (got < 0) {
      hungUp_ = true;
      break;
    }
    if (packet[0] == kAdvData) Deliver(packet);
  }
  if (fd_ >= 0 && hungUp_) HangUp();
}

void DdeClient::Deliver(const Bytes& packet) {
  Reader rd(packet.data(), packet.size());
  std::uint8_t kind = 0;
  std::string format, item;
  if (!rd.U8(kind) || kind != kAdvData || !rd.Str(format) || !rd.Str(item)) return;
  DdeData data{rd.Rest(), rd.RestSize()};
  unsigned answer = DDE_FNOTPROCESSED;
  if (DdeCallback cb = callback_) {  // a copy: the callback may end the instance
    inCallback_ = true;
    answer = cb(XTYP_ADVDATA, RegisterClipboardFormat(format), item, &data);
    inCallback_ = false;
  }
  if (fd_ >= 0) {
    Bytes reply{kAdvAnswer};
    PutU16(reply, answer);
    SendPacket(fd_, reply);
  }
}

void DdeClient::HangUp() {
  // The conversation is forgotten before the callback hears of its end.
  CloseSocket();
  if (DdeCallback cb = callback_) {
    inCallback_ = true;
    cb(XTYP_DISCONNECT, 0, std::string(), nullptr);
    inCallback_ = false;
  }
}

}  // namespace plat
