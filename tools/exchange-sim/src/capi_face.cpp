/*
 * Plays the network side of a CAPI interface for one client program over a Unix seqpacket socket,
 * together with the exchange's end of the B channel that the calls carry. A thread started by
 * Start runs Run, which waits on the listening socket, the client connection and a wake pipe.
 * Calls, hang-ups, freezes and sends from other threads are queued as lambdas in actions_ under
 * m_, and a byte on the pipe wakes the thread to run them. Client packets pass through Packet and
 * Put, which answer with Emit; data requests go through DataIn to RawIn in download mode, or else
 * through WireIn, BlockIn and FrameBlockIn to the Exchange. Its answers leave one at a time
 * through the RTS, ready and ack handshake of StartNext, ControlIn and Tick, optionally paced
 * through Later and PacedEnd.
 */
#include "exchange_sim/capi_face.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "exchange_sim/capi_wire.h"
#include "exchange_sim/serial_face.h"

namespace sim {
namespace {

namespace w = capiwire;

// CAPI commands and subcommands, from the network's side.
constexpr std::uint8_t kConnect = 0x02, kConnectActive = 0x03, kDisconnect = 0x04, kListen = 0x05,
                       kConnectB3 = 0x82, kConnectB3Active = 0x83, kDisconnectB3 = 0x84, kDataB3 = 0x86;
// Put switches on cmd << 8 | sub, so each command and subcommand pair is a single case label.
constexpr std::uint8_t kReq = 0x80, kConf = 0x81, kInd = 0x82, kResp = 0x83;
constexpr std::uint16_t kIllegalController = 0x2002;
constexpr std::uint16_t kUserBusy = 0x3491, kNormalClearing = 0x3490;

// The link's bytes as the exchange knows them.
constexpr std::uint8_t kEsc = 0xE0, kRts = 0xE2, kReady = 0xE3, kAck = 0xE4, kNak = 0xE5, kReset = 0xE6,
                       kResetAck = 0xE7, kEnd = 0xE8, kNewConnection = 0xFF;
// A frame is offered at most kTries times, and each handshake step waits kWaitMs for the program's
// answer. After the last try StartNext drops the frame and moves on to the next one.
constexpr int kWaitMs = 1000;
constexpr int kTries = 3;
// The download mode's item and the DEL operation that leaves it.
constexpr std::uint8_t kItemDownload = 47, kOpDel = 3;

// Reverses the bit order, so bit 0 becomes bit 7. For example 0x01 gives 0x80 and 0x40 gives 0x02.
// Every byte on the channel passes through it in both directions.
std::uint8_t Rev(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>((r << 1) | ((b >> i) & 1));
  return r;
}

// Little-endian: {0x34, 0x12} gives 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Builds a CAPI message from an 8-byte header followed by little-endian parameters. The header
// holds the length, the application, the command, the subcommand and the message number. Done
// fills in the length and Emit fills in the application and the number, so Msg(kListen,
// kConf).D(1).W(0).Done() is 14 bytes with 14 in its first word.
class Msg {
 public:
  Msg(std::uint8_t cmd, std::uint8_t sub) : m_{0, 0, 0, 0, cmd, sub, 0, 0} {}
  Msg& W(std::uint16_t v) {
    m_.push_back(static_cast<std::uint8_t>(v));
    m_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // The low word goes first, so the dword as a whole is little-endian.
  Msg& D(std::uint32_t v) { return W(static_cast<std::uint16_t>(v)).W(static_cast<std::uint16_t>(v >> 16)); }
  Msg& Empty(int n = 1) {
    m_.insert(m_.end(), static_cast<std::size_t>(n), 0);
    return *this;
  }
  // Call it only after every parameter has been appended, because the length is taken from the
  // size at that moment.
  std::vector<std::uint8_t> Done() {
    m_[0] = static_cast<std::uint8_t>(m_.size());
    m_[1] = static_cast<std::uint8_t>(m_.size() >> 8);
    return m_;
  }

 private:
  std::vector<std::uint8_t> m_;
};

}  // namespace

CapiFace::CapiFace(Exchange& exchange) : exchange_(exchange) {}

CapiFace::~CapiFace() { Stop(); }

// Both clocks read the steady clock, so deadlines built from them are not moved by changes to the
// wall clock.
std::int64_t CapiFace::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t CapiFace::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sets the bytes per second for both directions. Zero or less turns pacing off, because every
// paced path first tests pace_ > 0.
void CapiFace::SetPace(int bytesPerSecond) {
  std::lock_guard lock(m_);
  pace_ = bytesPerSecond;
}

// Models each direction of the channel as busy until free, in microseconds. A block starts when
// the direction is free, or when the current timed action was due, whichever is later. For
// example, with pace_ 8000, 10 bytes and a start of 1,000,000, free becomes 1,001,250. It divides
// by pace_, so callers reach it only while pace_ > 0.
std::int64_t CapiFace::PacedEnd(std::int64_t& free, std::size_t bytes, LineBusy::Direction d) {
  // What the exchange sends in answer to a carried block starts when the block was carried,
  // however late this thread got to it.
  const std::int64_t start = std::max(free, dueUs_ >= 0 ? dueUs_ : NowUs());
  free = start + static_cast<std::int64_t>(bytes) * 1000000 / pace_;
  busy_.Add(d, start, free);
  return free;
}

// Removes any stale socket file at path, binds a seqpacket listener (each send arrives as one
// packet) and opens a nonblocking wake pipe before starting the thread. On failure it fills error
// with errno's text and returns false. Descriptors opened so far stay open until Stop closes them.
bool CapiFace::Start(const std::string& path, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  unlink(path.c_str());
  listen_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return fail("socket");
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Checking the length first keeps sun_path NUL-terminated after strncpy.
  if (path.size() >= sizeof a.sun_path) return fail("socket path too long");
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
    return fail(path.c_str());
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  path_ = path;
  run_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Only the first call after Start finds run_ true, wakes ppoll and joins the thread. A later call,
// such as the destructor's, only closes the descriptors still open and removes the socket file.
void CapiFace::Stop() {
  if (run_.exchange(false)) {
    const char b = 0;
    (void)!write(wake_[1], &b, 1);
    thread_.join();
  }
  for (int* fd : {&listen_, &conn_, &wake_[0], &wake_[1]})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  if (!path_.empty()) unlink(path_.c_str());
}

namespace {
// The pipe is nonblocking, so a full pipe drops the byte instead of blocking the caller. It is
// drained in Run anyway.
void Wake(int fd) {
  const char b = 0;
  (void)!write(fd, &b, 1);
}
}  // namespace

// Queues an incoming call; PlaceCall runs on the run thread under m_.
void CapiFace::Call() {
  std::lock_guard lock(m_);
  actions_.push_back([this] { PlaceCall(); });
  Wake(wake_[1]);
}

// A negative value turns off the call placed after each listen, since the listen case tests
// callAfterListenMs_ >= 0.
void CapiFace::SetCallAfterListen(int ms) {
  std::lock_guard lock(m_);
  callAfterListenMs_ = ms;
}

void CapiFace::SetNotices(std::function<void(CapiNotice)> notices) {
  std::lock_guard lock(m_);
  notices_ = std::move(notices);
}

// Every caller holds m_ on the run thread, so the callback runs with m_ held.
void CapiFace::Notice(CapiNotice n) {
  if (notices_) notices_(n);
}

// An incoming call needs a registered application that is listening, and it is refused as LineBusy
// while a PLCI exists. Incoming calls use PLCI 0x0101 and outgoing ones 0x0201. dialOut_ false
// makes the program's CONNECT_ACTIVE response lead to a CONNECT_B3 indication from this side.
void CapiFace::PlaceCall() {
  if (!listening_ || !appl_) return Notice(CapiNotice::NotListening);
  if (plci_) return Notice(CapiNotice::LineBusy);
  plci_ = 0x0101;
  dialOut_ = false;
  Emit(Msg(kConnect, kInd).D(plci_).W(2).Empty(8).Done());
  Notice(CapiNotice::Calling);
}

void CapiFace::HangUp() {
  std::lock_guard lock(m_);
  actions_.push_back([this] {
    if (!plci_) return Notice(CapiNotice::NoCall);
    DropConnection(true);
  });
  Wake(wake_[1]);
}

// Drops any call with indications, discards input held by a freeze and has the maintenance side
// answer DEL on the download item.
void CapiFace::Kill() {
  std::lock_guard lock(m_);
  actions_.push_back([this] {
    DropConnection(true);
    frozen_ = false;
    frozenIn_.clear();
    // It starts again out of download mode (its logins and sessions begin anew with the next call).
    exchange_.WithMaintenance([](SimMaintenance& m) { m.Answer(kItemDownload, kOpDel, {}); });
  });
  Wake(wake_[1]);
}

void CapiFace::Freeze() {
  std::lock_guard lock(m_);
  actions_.push_back([this] { frozen_ = true; });
  Wake(wake_[1]);
}

// Replays the blocks held during the freeze in their arrival order. The handshake's timeout is
// restarted so that the frozen time does not count, and then sending resumes.
void CapiFace::Thaw() {
  std::lock_guard lock(m_);
  actions_.push_back([this] {
    frozen_ = false;
    std::vector<std::vector<std::uint8_t>> in;
    in.swap(frozenIn_);
    for (const auto& bytes : in) DataIn(bytes.data(), bytes.size());
    if (tx_ != Tx::Idle) txDeadline_ = NowMs() + kWaitMs;  // its retries go on from now
    StartNext();
  });
  Wake(wake_[1]);
}

// The frame is copied into the lambda, so the caller's frame may change after this returns.
void CapiFace::Send(const Frame& frame) {
  std::lock_guard lock(m_);
  actions_.push_back([this, frame] {
    txQueue_.push_back(frame);
    StartNext();
  });
  Wake(wake_[1]);
}

void CapiFace::SetFaults(const CapiFaults& f) {
  std::lock_guard lock(m_);
  faults_ = f;
}
CapiFaults CapiFace::Faults() {
  std::lock_guard lock(m_);
  return faults_;
}
CapiFaceStats CapiFace::Stats() {
  std::lock_guard lock(m_);
  CapiFaceStats s = stats_;
  s.channelBusyUs = busy_.Total();
  return s;
}
bool CapiFace::Connected() {
  std::lock_guard lock(m_);
  return b3Up_;
}
bool CapiFace::Listening() {
  std::lock_guard lock(m_);
  return listening_;
}
// True when no frame is in the handshake and none is queued.
bool CapiFace::Idle() {
  std::lock_guard lock(m_);
  return tx_ == Tx::Idle && txQueue_.empty();
}

// Each pass computes the wait from the next deadline, waits, drains the wake pipe, accepts a new
// client, reads one packet, runs the queued actions and then Tick.
void CapiFace::Run() {
  // The channel's byte times are kept to the microsecond, so its waits are not stretched.
  prctl(PR_SET_TIMERSLACK, 1000UL);
  std::vector<std::uint8_t> buf(70000);
  while (run_) {
    // Paced blocks are due to the microsecond: a wait rounded to milliseconds would leave the
    // channel idle for up to a millisecond after each of them.
    std::int64_t timeoutUs = 200'000;
    {
      std::lock_guard lock(m_);
      const std::int64_t next = NextDeadlineUs();
      // For example, a deadline 3,500 µs away waits 3,500 µs, a past one waits 0 and no deadline
      // waits 200 ms.
      if (next >= 0) timeoutUs = std::clamp<std::int64_t>(next - NowUs(), 0, timeoutUs);
    }
    pollfd p[3] = {{listen_, POLLIN, 0}, {conn_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // 1,250,000 µs becomes 1 s and 250,000,000 ns.
    const timespec wait{static_cast<time_t>(timeoutUs / 1'000'000), static_cast<long>(timeoutUs % 1'000'000) * 1000};
    ppoll(p, 3, &wait, nullptr);
    if (p[2].revents & POLLIN) {
      char drain[64];
      while (read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (p[0].revents & POLLIN) {
      // The newest client replaces the old one. Its registration, listen, call, pending responses
      // and timed actions are all reset.
      const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        std::lock_guard lock(m_);
        if (conn_ >= 0) close(conn_);
        conn_ = c;  // a new program: what the old one had is gone
        if (plci_) Notice(CapiNotice::CallEnded);
        appl_ = 0;
        listening_ = false;
        b3Up_ = false;
        plci_ = ncci_ = 0;
        outstanding_.clear();
        later_.clear();
      }
    }
    // POLLHUP and POLLERR are included so a closed peer is noticed. recv then returns 0 or less,
    // and the connection's call state is cleared.
    if (conn_ >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = recv(conn_, buf.data(), buf.size(), 0);
      std::lock_guard lock(m_);
      if (n <= 0) {
        close(conn_);
        conn_ = -1;
        if (plci_) Notice(CapiNotice::CallEnded);
        appl_ = 0;
        listening_ = false;
        b3Up_ = false;
        plci_ = ncci_ = 0;
      } else {
        Packet(buf.data(), static_cast<std::size_t>(n));
      }
    }
    // Queued actions run in the order they were queued, after the packet just read, and then Tick
    // fires the due timers and the send timeout.
    std::lock_guard lock(m_);
    std::vector<std::function<void()>> actions;
    actions.swap(actions_);
    for (auto& a : actions) a();
    Tick(NowMs());
  }
}

// Answers a wire operation with its letter and a 32-bit info, plus a 32-bit extra when extra >= 0.
// For example, Reply('r', 0, 5) sends 9 bytes and Reply('x', 0) sends 5.
void CapiFace::Reply(std::uint8_t op, std::uint32_t info, int extra) {
  std::vector<std::uint8_t> r(extra >= 0 ? 9 : 5);
  r[0] = op;
  w::PutU32(r.data() + 1, info);
  if (extra >= 0) w::PutU32(r.data() + 5, static_cast<std::uint32_t>(extra));
  if (conn_ >= 0) send(conn_, r.data(), r.size(), MSG_NOSIGNAL);
}

// Stamps the current application and the next message number into the header; the number wraps
// from 65535 to 0. Each indication is recorded in outstanding_ with its number, and a DATA_B3 one
// also with its handle at offset 18 (after the NCCI, the data pointer and the length), so that Put
// can check the program's response. The number advances even when no client is connected.
void CapiFace::Emit(std::vector<std::uint8_t> msg, const std::vector<std::uint8_t>& data) {
  msg[2] = static_cast<std::uint8_t>(appl_);
  msg[3] = static_cast<std::uint8_t>(appl_ >> 8);
  const std::uint16_t num = number_++;
  msg[6] = static_cast<std::uint8_t>(num);
  msg[7] = static_cast<std::uint8_t>(num >> 8);
  if (msg[5] == kInd) {
    std::uint16_t handle = 0;
    if (msg[4] == kDataB3) handle = U16(msg.data() + 18);
    outstanding_.push_back({msg[4], num, handle});
  }
  std::vector<std::uint8_t> packet{w::kMessage};
  packet.insert(packet.end(), msg.begin(), msg.end());
  packet.insert(packet.end(), data.begin(), data.end());
  if (conn_ >= 0) send(conn_, packet.data(), packet.size(), MSG_NOSIGNAL);
}

// later_ is unordered, so NextDeadlineUs and Tick scan all of it.
void CapiFace::Later(std::int64_t atUs, std::function<void()> act) { later_.push_back({atUs, std::move(act)}); }

void CapiFace::Packet(const std::uint8_t* p, std::size_t n) {
  switch (p[0]) {
    case w::kInstalled:
      Reply('i', faults_.notInstalled ? 0x1009 : 0);
      return;
    case w::kRegister:
      // A registration needs at least 13 bytes. Each refusal returns application 0 along with the
      // fault's info.
      if (faults_.notInstalled || faults_.refuseRegistration || n < 13) {
        Reply('r', faults_.notInstalled ? 0x1009 : 0x1108, 0);
        return;
      }
      ++stats_.registrations;
      // Each registration takes a new id and replaces the current application.
      appl_ = nextAppl_++;
      Reply('r', 0, static_cast<int>(appl_));
      return;
    case w::kRelease:
      ++stats_.releases;
      // Only the current application can be released. Release clears its call, pending responses,
      // timers and queued frames.
      if (n >= 5 && w::GetU32(p + 1) == appl_ && appl_) {
        if (plci_) Notice(CapiNotice::CallEnded);
        appl_ = 0;
        listening_ = false;
        b3Up_ = false;
        plci_ = ncci_ = 0;
        outstanding_.clear();
        later_.clear();
        txQueue_.clear();
        tx_ = Tx::Idle;
        Reply('x', 0);
      } else {
        Reply('x', 0x1101);
      }
      return;
    case w::kPut:
      // The put is acknowledged before Put runs, so the program sees 'p' before any message that
      // Put emits.
      if (n < 13 || w::GetU32(p + 1) != appl_ || appl_ == 0) {
        Reply('p', 0x1101);
        return;
      }
      Reply('p', 0);
      Put(p + 5, n - 5);
      return;
    default:
      return;
  }
}

// The message's own length must cover at least the 12-byte header plus NCCI and must fit in the
// received bytes. Responses are then matched and every message is dispatched on its command and
// subcommand.
void CapiFace::Put(const std::uint8_t* m, std::size_t n) {
  const std::uint16_t len = U16(m);
  if (len < 12 || len > n) {
    ++stats_.violations;
    stats_.lastViolation = "message length";
    return;
  }
  const std::uint8_t cmd = m[4], sub = m[5];
  const std::uint16_t num = U16(m + 6);
  const std::uint32_t id = w::GetU32(m + 8);
  auto violation = [&](const char* what) {
    ++stats_.violations;
    stats_.lastViolation = what;
  };
  if (sub == kResp) {
    // A response carries its indication's number (and a data response its handle).
    auto it = std::find_if(outstanding_.begin(), outstanding_.end(), [&](const Outstanding& o) { return o.command == cmd; });
    if (it == outstanding_.end() || it->number != num) {
      violation("response number");
    } else {
      if (cmd == kDataB3 && (len < 14 || U16(m + 12) != it->handle)) violation("data handle");
      outstanding_.erase(it);
    }
  }
  switch (cmd << 8 | sub) {
    case kListen << 8 | kReq:
      ++stats_.listens;
      listening_ = !faults_.noController;
      // The confirmation carries controller 1, or 0 with kIllegalController when there is no
      // controller.
      Emit(Msg(kListen, kConf).D(faults_.noController ? 0 : 1).W(faults_.noController ? kIllegalController : 0).Done());
      if (listening_) {
        Notice(CapiNotice::Listening);
        // One call per listen: a newer listen request takes the place of an older one's.
        const std::uint64_t listen = ++listenCount_;
        if (callAfterListenMs_ >= 0)
          Later(NowUs() + std::int64_t{callAfterListenMs_} * 1000, [this, listen] {
            if (listen == listenCount_) PlaceCall();
          });
      }
      return;
    case kConnect << 8 | kReq: {
      ++stats_.dials;
      // Checks the fields at offsets 12 to 18 against one expected form: the word 2, then 4, 0x80
      // and the digits CTI. A mismatch is counted, but the dial still goes ahead.
      const bool ok = len >= 19 && U16(m + 12) == 2 && m[14] == 4 && m[15] == 0x80 && std::memcmp(m + 16, "CTI", 3) == 0;
      if (!ok) violation("connect request");
      if (faults_.noController) {
        Emit(Msg(kConnect, kConf).D(0).W(kIllegalController).Done());
        return;
      }
      plci_ = 0x0201;
      dialOut_ = true;
      Emit(Msg(kConnect, kConf).D(plci_).W(0).Done());
      // busy ends the call right after the confirmation, and noAnswer leaves it pending with no
      // further indication.
      if (faults_.busy) {
        Emit(Msg(kDisconnect, kInd).D(plci_).W(kUserBusy).Done());
        plci_ = 0;
      } else if (!faults_.noAnswer) {
        Emit(Msg(kConnectActive, kInd).D(plci_).Empty(3).Done());
      }
      return;
    }
    case kConnect << 8 | kResp:
      // Only a response with 0 at offset 12 gets the active indication; any other value gets no
      // answer.
      if (len >= 14 && U16(m + 12) == 0) Emit(Msg(kConnectActive, kInd).D(plci_).Empty(3).Done());
      return;
    case kConnectActive << 8 | kResp:
      // Only on an incoming call does this side open the B3 connection; a dial-out waits for the
      // program's CONNECT_B3_REQ. For example, PLCI 0x0101 gives NCCI 0x10101.
      if (!dialOut_) {
        ncci_ = plci_ | 0x10000;
        Emit(Msg(kConnectB3, kInd).D(ncci_).Empty().Done());
      }
      return;
    case kConnectB3 << 8 | kReq:
      // A mismatch is counted, yet the connection is still confirmed and made active.
      if (!dialOut_ || id != plci_) violation("connect B3 request");
      ncci_ = plci_ | 0x10000;
      Emit(Msg(kConnectB3, kConf).D(ncci_).W(0).Done());
      Emit(Msg(kConnectB3Active, kInd).D(ncci_).Empty().Done());
      return;
    case kConnectB3 << 8 | kResp:
      Emit(Msg(kConnectB3Active, kInd).D(ncci_).Empty().Done());
      return;
    case kConnectB3Active << 8 | kResp:
      ConnectB3Up();
      return;
    case kDataB3 << 8 | kReq: {
      ++stats_.dataRequests;
      // 22 bytes cover the header, the NCCI, the data pointer, the length at 16, the handle at 18
      // and the flags at 20. The data itself follows the message at offset len.
      if (len < 22) return violation("data request length");
      const std::uint16_t dataLen = U16(m + 16);
      if (id != ncci_ || !b3Up_) {
        // Blocks the program queued before its hang-up may follow the disconnect: the network
        // refuses them, as it refuses any request for a connection that is gone.
        if (id == 0 || id != closedNcci_) {
          violation("data request NCCI");
          char what[96];
          std::snprintf(what, sizeof what, "data request NCCI %X (open %X, closed %X)", id, ncci_, closedNcci_);
          stats_.lastViolation = what;
        }
        Emit(Msg(kDataB3, kConf).D(id).W(0).W(kIllegalController).Done());
        return;
      }
      if (U16(m + 18) != 0 || U16(m + 20) != 0) violation("data request handle or flags");
      if (n < len + static_cast<std::size_t>(dataLen)) return violation("data request data");
      const std::uint8_t* data = m + len;
      // In download mode a raw block is the whole request, whatever its first byte says.
      const bool raw = exchange_.DownloadMode();
      // Outside download mode the first byte, reversed, must count the bytes after it, and the
      // last byte must be 0xFF. For example, a 3-byte block must start with 0x40, which reverses
      // to 2.
      if (dataLen < 2 || (!raw && Rev(data[0]) + 1 != dataLen) || data[dataLen - 1] != 0xFF) violation("block length");
      const std::vector<std::uint8_t> conf = Msg(kDataB3, kConf).D(id).W(0).W(0).Done();
      stats_.wireBytesIn += dataLen;
      // When paced, the confirmation and the delivery both wait until the channel has carried the
      // block, plus confirmDelayMs. When not paced, delivery is immediate and only the
      // confirmation can be delayed.
      if (pace_ > 0) {
        // The block reaches the exchange, and is confirmed, once the channel has carried it.
        std::vector<std::uint8_t> bytes(data, data + dataLen);
        Later(PacedEnd(inFreeUs_, dataLen, LineBusy::kFromProgram) + faults_.confirmDelayMs * 1000, [this, conf, bytes] {
          Emit(conf);
          DataIn(bytes.data(), bytes.size());
        });
        return;
      }
      if (faults_.confirmDelayMs > 0) Later(NowUs() + faults_.confirmDelayMs * 1000, [this, conf] { Emit(conf); });
      else Emit(conf);
      DataIn(data, dataLen);
      return;
    }
    case kDisconnectB3 << 8 | kReq:
      // After the exchange's own hang-up the connection that ended is already known.
      if (ncci_) closedNcci_ = ncci_;
      Emit(Msg(kDisconnectB3, kConf).D(id).W(0).Done());
      if (ncci_) Emit(Msg(kDisconnectB3, kInd).D(ncci_).W(0).Empty().Done());
      b3Up_ = false;
      ncci_ = 0;
      return;
    case kDisconnect << 8 | kReq:
      Emit(Msg(kDisconnect, kConf).D(id).W(0).Done());
      if (plci_) Emit(Msg(kDisconnect, kInd).D(plci_).W(kNormalClearing).Done());
      // false: the indication was already sent just above, so DropConnection only clears state.
      DropConnection(false);
      return;
    default:
      return;
  }
}

// Resets the receive assembler, the handshake and the duplicate filter. txQueue_ is kept, so
// frames queued earlier start at the next StartNext. The first indication carries two zero bytes:
// the length 2, a new handle, flags 0 and eight zero bytes.
void CapiFace::ConnectB3Up() {
  b3Up_ = true;
  ++stats_.connections;
  Notice(CapiNotice::CallUp);
  rxLength_ = 0;
  rxBlock_.clear();
  tx_ = Tx::Idle;
  txDeadline_ = -1;
  lastIn_.clear();
  // A transparent channel carries filler from the start.
  Emit(Msg(kDataB3, kInd).D(ncci_).D(0).W(2).W(dataHandle_++).W(0).Empty(8).Done(), {0x00, 0x00});
  ++stats_.dataIndications;
}

// With byExchange, the B3 disconnect indication (if an NCCI exists) and the call's disconnect
// indication are sent. Either way the call, the queued frames, the handshake and the receive state
// are cleared.
void CapiFace::DropConnection(bool byExchange) {
  if (ncci_) closedNcci_ = ncci_;
  if (plci_) Notice(CapiNotice::CallEnded);
  if (byExchange && plci_) {
    if (ncci_) Emit(Msg(kDisconnectB3, kInd).D(ncci_).W(0).Empty().Done());
    Emit(Msg(kDisconnect, kInd).D(plci_).W(kNormalClearing).Done());
  }
  b3Up_ = false;
  plci_ = ncci_ = 0;
  tx_ = Tx::Idle;
  txQueue_.clear();
  txDeadline_ = -1;
  rxLength_ = 0;
  rxBlock_.clear();
}

// ---- the exchange's end of the B channel ----

void CapiFace::DataIn(const std::uint8_t* data, std::size_t n) {
  // While frozen, blocks are copied and held for Thaw.
  if (frozen_) {
    frozenIn_.emplace_back(data, data + n);
    return;
  }
  // In download mode every data request but a control block is one raw block.
  const bool control = n == 3 && Rev(data[0]) == 2;
  if (!control && rxLength_ == 0 && exchange_.DownloadMode()) return RawIn(data, n);
  WireIn(data, n);
}

// Reverses every byte but the closing one. A block starting 0xAA 0xD0 is addressed by bytes 3 to
// 6: for example, 0x12 0x34 0x56 0x78 give 0x34127856. refuseRawAt counts down how many times each
// address is refused, and giveUpRawAt gives up at one address.
void CapiFace::RawIn(const std::uint8_t* data, std::size_t n) {
  ++stats_.rawBlocksIn;
  std::vector<std::uint8_t> b;
  for (std::size_t i = 0; i + 1 < n; ++i) b.push_back(Rev(data[i]));
  if (n == 0 || data[n - 1] != 0xFF) ++stats_.violations, stats_.lastViolation = "raw block close";
  if (b.size() >= 9 && b[0] == 0xAA && b[1] == 0xD0) {
    const std::uint32_t a = static_cast<std::uint32_t>(b[4] << 24 | b[3] << 16 | b[6] << 8 | b[5]);
    stats_.rawAddresses.push_back(a);
    Exchange::RawVerdict v = Exchange::RawVerdict::Take;
    if (faults_.giveUpRawAt != 0 && a == faults_.giveUpRawAt) {
      v = Exchange::RawVerdict::GiveUp;
    } else if (auto it = faults_.refuseRawAt.find(a); it != faults_.refuseRawAt.end() && it->second > 0) {
      --it->second;
      v = Exchange::RawVerdict::Refuse;
    }
    const Frame answer = exchange_.ReceiveRawBlock(b, v);
    // Counted as refused whenever byte 7 of the answer is anything but 0x19.
    if (answer[7] != 0x19) ++stats_.rawRefused;
    if (faults_.loseRawAnswersFrom != 0 && a >= faults_.loseRawAnswersFrom) {
      ++stats_.rawAnswersLost;
      return;
    }
    return SendRawFrame(answer);
  }
  // A frame sent raw (the end of download mode): its count byte first.
  if (b.size() >= 10 && b[1] == 0xAA && b[2] == 0xE0 && b[0] >= 9 && b[0] < b.size()) {
    const Frame f(b.begin(), b.begin() + 1 + b[0]);
    ++stats_.framesIn;
    for (const Frame& answer : exchange_.Receive(f)) SendRawFrame(answer);
    return;
  }
  ++stats_.violations;
  stats_.lastViolation = "raw block";
}

// While the program reads raw blocks, a frame goes as one block of its bytes, with no
// hand-shake and no checksum.
void CapiFace::SendRawFrame(const Frame& frame) {
  // The first byte counts the frame bytes plus the 0xFF that SendBlock appends. For example, a
  // 10-byte frame becomes 11, then its 10 bytes, then 0xFF.
  std::vector<std::uint8_t> block{static_cast<std::uint8_t>(frame[0] + 1)};
  block.insert(block.end(), frame.begin() + 1, frame.begin() + 1 + frame[0]);
  SendBlock(block);
}

// Keeps its state across calls, so a block may span several data requests. Between blocks, filler
// 0x00 and 0xFF are skipped, and the next byte, reversed, is the count of bytes to collect. The
// last collected byte must be 0xFF, and the count byte and the closing byte are stripped before
// BlockIn.
void CapiFace::WireIn(const std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[i];
    if (rxLength_ == 0) {
      if (b == 0x00 || b == 0xFF) continue;
      rxLength_ = Rev(b);
      rxBlock_.assign(1, static_cast<std::uint8_t>(rxLength_));
      continue;
    }
    rxBlock_.push_back(Rev(b));
    if (static_cast<int>(rxBlock_.size()) == rxLength_ + 1) {
      if (rxBlock_.back() != 0xFF) ++stats_.violations, stats_.lastViolation = "block close";
      BlockIn(std::vector<std::uint8_t>(rxBlock_.begin() + 1, rxBlock_.end() - 1));
      rxLength_ = 0;
      rxBlock_.clear();
    }
  }
}

// A one-byte content is a control byte. Anything that does not end in kEnd is taken as a raw
// block.
void CapiFace::BlockIn(const std::vector<std::uint8_t>& content) {
  if (content.size() == 1) return ControlIn(content[0]);
  if (content.empty() || content.back() != kEnd) {
    ++stats_.rawBlocksIn;  // a raw block (download mode): not the link's
    return;
  }
  FrameBlockIn(content);
}

// RTS from the program is answered with READY at once. READY, ACK and NAK matter only while a
// frame of ours waits for them, so a late or repeated one is ignored.
void CapiFace::ControlIn(std::uint8_t b) {
  switch (b) {
    case kRts:
      SendControl(kReady);
      return;
    case kReady:
      if (tx_ == Tx::WaitReady) {
        SendCurrent();
        tx_ = Tx::WaitAck;
        txDeadline_ = NowMs() + kWaitMs;
      }
      return;  // otherwise the program's invitation to send: nothing waits
    case kAck:
      if (tx_ == Tx::WaitAck) {
        ++stats_.framesOut;
        tx_ = Tx::Idle;
        txDeadline_ = -1;
        StartNext();
      }
      return;
    case kNak:
      if (tx_ == Tx::WaitAck) {
        ++stats_.nakIn;
        tx_ = Tx::Idle;
        // Each NAK uses up a try. When none is left the frame is dropped and the next one starts.
        if (--txTries_ > 0) {
          SendControl(kRts);
          tx_ = Tx::WaitReady;
          txDeadline_ = NowMs() + kWaitMs;
        } else {
          StartNext();
        }
      }
      return;
    case kReset:
      SendControl(kResetAck);
      return;
    case kNewConnection:
      ++stats_.newConnectionMarks;
      return;
    default:
      return;  // pokes, reset answers
  }
}

// kEsc followed by a byte stands for 0xE0 | that byte: for example, E0 02 gives E2. An escape with
// nothing after it before kEnd is kept as it is. The frame is at most 255 bytes plus a 2-byte
// big-endian checksum.
void CapiFace::FrameBlockIn(const std::vector<std::uint8_t>& content) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < content.size(); ++i) {
    if (content[i] == kEsc && i + 2 < content.size()) bytes.push_back(static_cast<std::uint8_t>(0xE0 | content[++i]));
    else bytes.push_back(content[i]);
  }
  if (bytes.size() < 3 || bytes.size() > 257) {
    ++stats_.badFramesIn;
    SendControl(kNak);
    return;
  }
  const std::size_t count = bytes.size() - 2;
  const std::uint16_t sum = LineChecksum(bytes.data(), count);
  if (sum != (bytes[count] << 8 | bytes[count + 1])) {
    ++stats_.badFramesIn;
    SendControl(kNak);
    return;
  }
  // The acknowledgement comes before the frame is handed on. A resent frame identical to the last
  // one is acknowledged again but not handed on twice.
  SendControl(kAck);
  if (bytes == lastIn_) return;  // our acknowledgement was missed: handed on once only
  lastIn_ = bytes;
  Frame f(1, static_cast<std::uint8_t>(count));
  f.insert(f.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
  ++stats_.framesIn;
  const std::vector<Frame> answers = exchange_.Receive(f);
  // The answer that enters download mode already goes the raw way: the program reads raw
  // blocks from the moment it asked.
  const bool raw = exchange_.DownloadMode();
  // In download mode answers go out at once as raw blocks; otherwise they wait their turn in the
  // handshake.
  for (const Frame& answer : answers) {
    if (raw) SendRawFrame(answer);
    else txQueue_.push_back(answer);
  }
  if (faults_.disconnectAfterFrames > 0 && stats_.framesIn >= faults_.disconnectAfterFrames) {
    // The fault fires once, because it is cleared before the drop.
    faults_.disconnectAfterFrames = 0;
    DropConnection(true);
    return;
  }
  StartNext();
}

// Does nothing while the channel is down. Bytes are reversed and closed with 0xFF, then followed
// by a 0x00 filler. The NCCI is captured so that a paced emit arriving after its call has ended,
// or after another call has begun, is dropped. Stats count the block when it is queued, while its
// handle is taken when it is emitted.
void CapiFace::SendBlock(const std::vector<std::uint8_t>& block) {
  if (!b3Up_) return;
  if (faults_.oversizedIndications > 0) {
    --faults_.oversizedIndications;
    Emit(Msg(kDataB3, kInd).D(ncci_).D(0).W(4000).W(dataHandle_++).W(0).Empty(8).Done(),
         std::vector<std::uint8_t>(4000, 0x00));
    ++stats_.dataIndications;
  }
  std::vector<std::uint8_t> wire;
  for (std::uint8_t b : block) wire.push_back(Rev(b));
  wire.push_back(0xFF);
  wire.push_back(0x00);  // filler: the program hands a block on when the next byte comes
  stats_.wireBytesOut += static_cast<int>(wire.size());
  ++stats_.dataIndications;
  const std::uint32_t ncci = ncci_;
  auto emit = [this, wire, ncci] {
    if (!b3Up_ || ncci != ncci_) return;  // the call ended meanwhile
    Emit(Msg(kDataB3, kInd).D(ncci).D(0).W(static_cast<std::uint16_t>(wire.size())).W(dataHandle_++).W(0).Empty(8).Done(),
         wire);
  };
  if (pace_ > 0) Later(PacedEnd(outFreeUs_, wire.size(), LineBusy::kToProgram), emit);
  else emit();
}

// Count 2 covers the control byte and the 0xFF that SendBlock adds.
void CapiFace::SendControl(std::uint8_t b) { SendBlock({2, b}); }

// Starts a frame only when nothing is frozen or in the handshake and the channel is up, and it
// resets the tries for that frame.
void CapiFace::StartNext() {
  if (frozen_ || tx_ != Tx::Idle || txQueue_.empty() || !b3Up_) return;
  txFrame_ = txQueue_.front();
  txQueue_.pop_front();
  txTries_ = kTries;
  SendControl(kRts);
  tx_ = Tx::WaitReady;
  txDeadline_ = NowMs() + kWaitMs;
}

void CapiFace::SendCurrent() {
  // Frame bytes and checksum unescaped inside the block, then the end marker.
  const std::size_t count = txFrame_[0];
  // count + 4 covers the frame bytes, the 2 checksum bytes, kEnd and the 0xFF that SendBlock
  // appends.
  std::vector<std::uint8_t> block{static_cast<std::uint8_t>(count + 4)};
  block.insert(block.end(), txFrame_.begin() + 1, txFrame_.begin() + 1 + static_cast<std::ptrdiff_t>(count));
  const std::uint16_t sum = LineChecksum(txFrame_.data() + 1, count);
  block.push_back(static_cast<std::uint8_t>(sum >> 8));
  block.push_back(static_cast<std::uint8_t>(sum));
  block.push_back(kEnd);
  if (faults_.garbleBlocks > 0) {
    --faults_.garbleBlocks;
    block[4] ^= 0x01;  // the sequence number: the checksum no longer fits
  }
  SendBlock(block);
}

// Returns the earliest of the send timeout (converted from ms, and ignored while frozen) and the
// timed actions, or -1 when none is due.
std::int64_t CapiFace::NextDeadlineUs() {
  std::int64_t next = txDeadline_ >= 0 && !frozen_ ? txDeadline_ * 1000 : -1;
  for (const Timed& t : later_)
    if (next < 0 || t.atUs < next) next = t.atUs;
  return next;
}

void CapiFace::Tick(std::int64_t now) {
  const std::int64_t nowUs = NowUs();
  for (std::size_t i = 0; i < later_.size();) {
    if (later_[i].atUs <= nowUs) {
      std::function<void()> act = std::move(later_[i].act);
      // dueUs_ makes PacedEnd inside the action start from the time the action was due rather than
      // from now. The action is moved out and erased first, because it may append to later_
      // through Later.
      dueUs_ = later_[i].atUs;
      later_.erase(later_.begin() + static_cast<std::ptrdiff_t>(i));
      act();
      dueUs_ = -1;
    } else {
      ++i;
    }
  }
  // A timeout uses up a try just as a NAK does, but it is not counted in nakIn.
  if (!frozen_ && txDeadline_ >= 0 && now >= txDeadline_ && tx_ != Tx::Idle) {
    tx_ = Tx::Idle;
    txDeadline_ = -1;
    if (--txTries_ > 0) {
      SendControl(kRts);
      tx_ = Tx::WaitReady;
      txDeadline_ = now + kWaitMs;
    } else {
      StartNext();
    }
  }
}

}  // namespace sim
