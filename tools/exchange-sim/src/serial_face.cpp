/*
 * Plays the exchange's end of a serial line to the program under test, over a pseudo-terminal it
 * creates or a real device it opens, and carries frames between that line and an Exchange. A line
 * thread started by Start runs Run, which reads bytes and passes each through Process. Process
 * routes READY, ACK and NAK to the sender state machine and every other byte to the receiver state
 * machine, while Flush writes the bytes that Emit queues. Frames accepted from the program go to
 * Exchange::Receive, its replies join txQueue_, and StartNext sends them one at a time with
 * retries. All protocol state sits under m_, shared by the thread and callers such as Send,
 * SetFaults and Stats, and an eventfd wakes the thread after each change.
 */
#include "exchange_sim/serial_face.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace sim {
namespace {

// Control bytes of the line as the exchange uses them.
constexpr std::uint8_t ESC = 0xE0, POKE = 0xE1, RTS = 0xE2, READY = 0xE3, ACK = 0xE4, NAK = 0xE5,
                       RESET = 0xE6, RESET_ACK = 0xE7, END = 0xE8;
// Each frame gets this many sends in all: StartNext loads it into txTries_ and SenderFailed
// repeats while the decremented count stays above zero, so a frame gets one send and two repeats
// before it counts in droppedOut.
constexpr int kTries = 3;
constexpr int kGapMs = 2000;          // a frame from the program that stalls this long is abandoned
constexpr std::size_t kMaxIn = 257;   // 255 frame bytes and the checksum

// The control range is all sixteen values 0xE0 to 0xEF, wider than the named bytes, so any byte in
// it is escaped on output.
bool IsControl(std::uint8_t b) { return (b & 0xF0) == 0xE0; }

// A line hit: control bytes become data and some data bytes control bytes.
std::uint8_t Garbled(std::uint8_t b) { return static_cast<std::uint8_t>(b ^ 0x5A); }

// Escapes a control byte as ESC followed by its low nibble, so 0xE8 goes out as ESC, 0x08;
// ReceiverByte restores it by OR-ing 0xE0 back in.
void PutEscaped(std::vector<std::uint8_t>& out, std::uint8_t b) {
  if (IsControl(b)) {
    out.push_back(ESC);
    out.push_back(static_cast<std::uint8_t>(b & 0x0F));
  } else {
    out.push_back(b);
  }
}

// Wire form: each data byte escaped, then the checksum high byte first (also escaped), then an
// unescaped END that closes the frame.
std::vector<std::uint8_t> EncodeLine(const std::uint8_t* bytes, std::size_t n, std::uint16_t sum) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < n; ++i) PutEscaped(out, bytes[i]);
  PutEscaped(out, static_cast<std::uint8_t>(sum >> 8));
  PutEscaped(out, static_cast<std::uint8_t>(sum & 0xFF));
  out.push_back(END);
  return out;
}

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Any rate not listed maps to B9600.
speed_t Speed(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    default: return B9600;
  }
}

// Raw mode makes the line discipline pass every byte unchanged; CLOCAL ignores the modem lines and
// CREAD turns the receiver on.
bool MakeRaw(int fd, int baud) {
  termios t{};
  if (tcgetattr(fd, &t) < 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, Speed(baud));
  cfsetospeed(&t, Speed(baud));
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Reads errno, so it must run before anything else that can change errno; it returns false so
// callers can return its result directly.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

// Sixteen-bit rotate-then-add sum: the running value is rotated one bit right, then the byte is
// added modulo 65536. For bytes 01 02: 0 becomes 0x0001, which rotates to 0x8000 and adds to
// 0x8002. An empty run gives 0.
std::uint16_t LineChecksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sum = ((sum & 1u) << 15) | (sum >> 1);
    sum = (sum + bytes[i]) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(sum);
}

// frame[0] is the length of the body that follows, clamped to the bytes present, so {5, a, b, c}
// sends three bytes; an empty frame encodes to nothing.
std::vector<std::uint8_t> EncodeLineFrame(const Frame& frame) {
  if (frame.empty()) return {};
  std::size_t n = std::min<std::size_t>(frame[0], frame.size() - 1);
  return EncodeLine(frame.data() + 1, n, LineChecksum(frame.data() + 1, n));
}

SerialFace::SerialFace(Exchange& exchange, SerialFaceOptions options)
    : exchange_(exchange), options_(options) {
  // A positive baud is needed because Flush and TakeIn divide by it.
  if (options_.baud <= 0) options_.baud = 9600;
}

// Stops the thread before closing the descriptors it polls.
SerialFace::~SerialFace() {
  Stop();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// master_ becomes the end this face reads and writes, and path_ names the other end for the
// program to open; that end is also kept open here and set raw at the configured baud.
bool SerialFace::CreatePty(std::string* error) {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m < 0) return Fail(error, "posix_openpt");
  char name[256] = {};
  if (grantpt(m) < 0 || unlockpt(m) < 0 || ptsname_r(m, name, sizeof name) != 0) {
    close(m);
    return Fail(error, "pseudo-terminal");
  }
  int s = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s < 0 || !MakeRaw(s, options_.baud)) {
    // Fail runs before close so the message carries the errno of the failed step.
    Fail(error, std::string("cannot set up ") + name);
    if (s >= 0) close(s);
    close(m);
    return false;
  }
  master_ = m;
  slave_ = s;
  path_ = name;
  return true;
}

bool SerialFace::OpenDevice(const std::string& path, std::string* error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open " + path);
  if (!MakeRaw(fd, options_.baud)) {
    Fail(error, "cannot configure " + path);
    close(fd);
    return false;
  }
  // Discards bytes already waiting in either direction, so the first frame is not mixed with old
  // traffic.
  tcflush(fd, TCIOFLUSH);
  master_ = fd;
  path_ = path;
  return true;
}

// Needs a line from CreatePty or OpenDevice; a second call while the thread runs does nothing.
// wake_ exists before the thread starts, so Run can poll it from its first pass.
bool SerialFace::Start(std::string* error) {
  if (master_ < 0) {
    errno = EBADF;
    return Fail(error, "no line");
  }
  if (thread_.joinable()) return true;
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) return Fail(error, "eventfd");
  run_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void SerialFace::Stop() {
  if (!thread_.joinable()) return;
  // run_ is cleared before the eventfd write so the thread, woken out of ppoll, sees it and leaves
  // its loop before join.
  run_ = false;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = write(wake_, &one, sizeof one);
  thread_.join();
  close(wake_);
  wake_ = -1;
}

void SerialFace::HangUp() {
  Stop();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = slave_ = -1;
}

// Only queued here; the line thread starts it through StartNext once no other frame is in flight.
// Before Start, wake_ is -1 and the frame waits for the first pass of Run.
void SerialFace::Send(const Frame& frame) {
  {
    std::lock_guard lock(m_);
    txQueue_.push_back(frame);
  }
  std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]] ssize_t r = write(wake_, &one, sizeof one);
}

// Raw bytes go through Emit, so output faults and pacing apply to them, but neither state machine
// sees them.
void SerialFace::InjectBytes(const std::vector<std::uint8_t>& bytes) {
  {
    std::lock_guard lock(m_);
    EmitAll(bytes);
  }
  std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]] ssize_t r = write(wake_, &one, sizeof one);
}

void SerialFace::SetFaults(const LineFaults& faults) {
  {
    std::lock_guard lock(m_);
    // Only the step into silence resets state; changing other faults while silent, or leaving
    // silence, keeps the work in progress.
    if (faults.silent && !faults_.silent) {
      // A line that goes dead forgets what it was doing; the frame in hand is tried again later.
      out_.clear();
      outPos_ = 0;
      rx_ = Rx::Idle;
      rxDeadline_ = -1;
      if (tx_ != Tx::Idle) txQueue_.insert(txQueue_.begin(), txFrame_);
      tx_ = Tx::Idle;
      txDeadline_ = -1;
      txArmMs_ = 0;
    }
    faults_ = faults;
    // A positive silentMs becomes an absolute end time that Run checks, and it is zeroed in the
    // stored copy. With silentMs 0 the silence lasts until SetFaults clears it.
    silentUntil_ = faults.silent && faults.silentMs > 0 ? NowMs() + faults.silentMs : -1;
    faults_.silentMs = 0;
  }
  std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]] ssize_t r = write(wake_, &one, sizeof one);
}

LineFaults SerialFace::Faults() {
  std::lock_guard lock(m_);
  return faults_;
}

SerialFaceStats SerialFace::Stats() {
  std::lock_guard lock(m_);
  SerialFaceStats s = stats_;
  s.lineBusyUs = busy_.Total();
  return s;
}

bool SerialFace::Idle() {
  std::lock_guard lock(m_);
  // True only when nothing is queued, no frame awaits READY or ACK, and every pending output byte
  // has been written.
  return tx_ == Tx::Idle && txQueue_.empty() && outPos_ == out_.size();
}

bool SerialFace::InputDrained() {
  std::lock_guard lock(m_);  // the line thread reads and handles under this lock
  int n = 0;
  // Both the bytes still in the master's kernel buffer and the paced bytes waiting in inLine_ must
  // be zero.
  return ioctl(master_, FIONREAD, &n) == 0 && n == 0 && inLine_.empty();
}

std::string SerialFace::Trace() {
  std::lock_guard lock(m_);
  return trace_;
}

// Drives the state machines straight from the caller's bytes, without the thread or the
// descriptor: pending answers are taken from out_ and returned instead of written, so they are
// neither traced nor counted in bytesOut.
std::vector<std::uint8_t> SerialFace::HandleLineBytes(const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(m_);
  const std::int64_t now = NowMs();
  for (std::size_t i = 0; i < count; ++i) Process(bytes[i], now);
  if (tx_ == Tx::Idle) StartNext(now);
  std::vector<std::uint8_t> out(out_.begin() + static_cast<long>(outPos_), out_.end());
  out_.clear();
  outPos_ = 0;
  return out;
}

void SerialFace::Note(char dir, std::uint8_t b) {
  static const char* hex = "0123456789ABCDEF";
  // Each byte takes four characters, so dropping 32768 at a time keeps entries aligned and holds
  // the trace near 64 KiB.
  if (trace_.size() > 65536) trace_.erase(0, 32768);
  trace_ += dir;
  trace_ += hex[b >> 4];
  trace_ += hex[b & 15];
  trace_ += ' ';
}

std::int64_t SerialFace::NowMs() { return NowUs() / 1000; }

// Output faults act before queuing, so the dropped or garbled bytes are exactly what the program
// sees. The first byte of a new burst also fixes when that burst may begin.
void SerialFace::Emit(std::uint8_t b) {
  if (faults_.dropOut > 0) {
    --faults_.dropOut;
    return;
  }
  if (faults_.garbleOut > 0) {
    --faults_.garbleOut;
    b = Garbled(b);
  }
  if (outPos_ == out_.size()) {
    out_.clear();
    outPos_ = 0;
    // Paced: an answer starts when the byte it answers was carried, however late this thread
    // got to it; the line's clock then catches up.
    const std::int64_t from = dueUs_ >= 0 ? dueUs_ : NowUs();
    nextOutUs_ = std::max<std::int64_t>(nextOutUs_, from + faults_.delayOutMs * 1000LL);
  }
  out_.push_back(b);
}

void SerialFace::EmitAll(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) Emit(b);
}

// Returns microseconds until the next byte is due, or -1 once nothing is left. At 9600 baud the
// interval is 10,000,000 / 9600 = 1041 µs, ten bit times per byte.
std::int64_t SerialFace::Flush(std::int64_t now) {
  const std::int64_t interval = options_.pace ? 10'000'000LL / options_.baud : 0;
  const std::int64_t delay = faults_.delayOutMs * 1000LL;
  while (outPos_ < out_.size()) {
    std::int64_t us = NowUs();
    if (us < nextOutUs_) return nextOutUs_ - us;
    // Unpaced bytes go out together; paced or delayed ones one at a time.
    std::size_t n = (interval == 0 && delay == 0) ? out_.size() - outPos_ : 1;
    ssize_t w = write(master_, out_.data() + outPos_, n);
    if (w < 0) {
      if (errno == EAGAIN || errno == EINTR) return 5;  // the program is not reading: try again soon
      // Any other write error discards the rest of the burst.
      out_.clear();
      outPos_ = 0;
      break;
    }
    for (ssize_t i = 0; i < w; ++i) Note('>', out_[outPos_ + static_cast<std::size_t>(i)]);
    outPos_ += static_cast<std::size_t>(w);
    stats_.bytesOut += static_cast<int>(w);
    if (interval) {
      const std::int64_t slot = delay ? us : nextOutUs_;
      busy_.Add(LineBusy::kToProgram, slot, slot + interval);
    }
    // Paced bytes keep to the line's clock: one that went out late does not delay the next.
    if (delay)
      nextOutUs_ = us + interval + delay;
    else if (interval)
      nextOutUs_ += interval;
  }
  // The READY or ACK wait is timed from when the last byte left, not from when it was queued, so
  // slow pacing does not use up the wait.
  if (outPos_ == out_.size() && txArmMs_ > 0) {
    txDeadline_ = now + txArmMs_;
    txArmMs_ = 0;
  }
  return -1;
}

void SerialFace::Queue(const std::vector<Frame>& frames) {
  txQueue_.insert(txQueue_.end(), frames.begin(), frames.end());
}

void SerialFace::Run() {
  // Paced bytes are due to the microsecond, so the waits are not stretched.
  prctl(PR_SET_TIMERSLACK, 1000UL);
  std::uint8_t buf[512];
  // Each pass does the timed work under m_, finds the soonest wake-up in microseconds, then sleeps
  // in ppoll on the line and the eventfd without the lock.
  while (run_) {
    std::int64_t timeout = -1;  // µs
    auto sooner = [&timeout](std::int64_t us) {
      if (us >= 0 && (timeout < 0 || us < timeout)) timeout = us;
    };
    {
      std::lock_guard lock(m_);
      sooner(ProcessDue());
      const std::int64_t now = NowMs();
      // Timed silence ends here; while it lasts the thread wakes again when it is due.
      if (faults_.silent && silentUntil_ >= 0) {
        if (now >= silentUntil_) {
          faults_.silent = false;
          silentUntil_ = -1;
        } else {
          sooner((silentUntil_ - now) * 1000);
        }
      }
      // While silent no deadline fires and nothing is flushed, so the frame in flight neither
      // times out nor goes out.
      if (!faults_.silent) {
        if (rxDeadline_ >= 0 && now >= rxDeadline_) {
          rx_ = Rx::Idle;
          rxDeadline_ = -1;
        }
        if (txDeadline_ >= 0 && now >= txDeadline_) {
          txDeadline_ = -1;
          SenderFailed(now);
        }
        if (tx_ == Tx::Idle) StartNext(now);
        sooner(Flush(now));
        for (std::int64_t d : {rxDeadline_, txDeadline_})
          if (d >= 0) sooner(std::max<std::int64_t>(0, d - now) * 1000);
      }
    }
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // Splits the microsecond timeout, e.g. 1500 µs into 0 s and 1,500,000 ns.
    timespec wait{static_cast<time_t>(timeout / 1000000), static_cast<long>(timeout % 1000000) * 1000};
    int r = ppoll(p, 2, timeout < 0 ? nullptr : &wait, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (p[1].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t x = read(wake_, &v, sizeof v);
    }
    if (p[0].revents & (POLLHUP | POLLERR)) {
      // The other end is not there (a device hung up): do not spin.
      pollfd w{wake_, POLLIN, 0};
      poll(&w, 1, 50);
    }
    if (p[0].revents & POLLIN) {
      // Reads until the line is empty, taking m_ per chunk so callers are not held off for a whole
      // burst.
      for (;;) {
        std::lock_guard lock(m_);
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        // With pacing, bytes are scheduled at line speed instead of being handled as soon as they
        // are read.
        if (options_.pace) {
          TakeIn(buf, static_cast<std::size_t>(n));
          continue;
        }
        const std::int64_t now = NowMs();
        for (ssize_t i = 0; i < n; ++i) Process(buf[i], now);
      }
    }
  }
}

// Gives each byte an arrival time one byte interval after the previous one, starting no earlier
// than now. At 9600 baud, three bytes read at t are due at t+1041, t+2082 and t+3123 µs, and a
// later read continues from the last slot if it still lies ahead.
void SerialFace::TakeIn(const std::uint8_t* bytes, std::size_t count) {
  const std::int64_t interval = 10'000'000LL / options_.baud;
  inNextUs_ = std::max(inNextUs_, NowUs());
  for (std::size_t i = 0; i < count; ++i) {
    inNextUs_ += interval;
    inLine_.emplace_back(bytes[i], inNextUs_);
    busy_.Add(LineBusy::kFromProgram, inNextUs_ - interval, inNextUs_);
  }
  ProcessDue();
}

// Hands over each scheduled byte whose time has come, oldest first, and returns microseconds until
// the next one, or -1 when none wait. dueUs_ is set while the byte is processed, so any answer it
// triggers is paced from its arrival time.
std::int64_t SerialFace::ProcessDue() {
  while (!inLine_.empty()) {
    const std::int64_t us = NowUs();
    if (inLine_.front().second > us) return inLine_.front().second - us;
    const std::uint8_t b = inLine_.front().first;
    dueUs_ = inLine_.front().second;
    inLine_.pop_front();
    Process(b, us / 1000);
    dueUs_ = -1;
  }
  return -1;
}

// While silent, bytes are counted as ignored and not traced; otherwise each byte is traced before
// input faults act, so the trace shows what the program sent.
void SerialFace::Process(std::uint8_t b, std::int64_t now) {
  if (faults_.silent) {
    ++stats_.ignoredIn;
    return;
  }
  ++stats_.bytesIn;
  Note('<', b);
  if (faults_.dropIn > 0) {
    --faults_.dropIn;
    return;
  }
  if (faults_.garbleIn > 0) {
    --faults_.garbleIn;
    b = Garbled(b);
  }
  // Ready and acknowledgements always answer the exchange's own sender.
  if (b == READY || b == ACK || b == NAK)
    SenderByte(b, now);
  else
    ReceiverByte(b, now);
}

// Idle waits for RTS, Receiving collects data until END, and Escape takes the byte after ESC. Each
// byte of an open frame pushes the gap deadline kGapMs further, and Run abandons the frame once
// that deadline passes.
void SerialFace::ReceiverByte(std::uint8_t b, std::int64_t now) {
  auto startFrame = [&] {
    rxBuf_.clear();
    rxOverlong_ = false;
    Emit(READY);
    rx_ = Rx::Receiving;
    rxDeadline_ = now + kGapMs;
  };
  // Bytes past kMaxIn are dropped but mark the frame, so CheckFrame rejects it at END instead of
  // checking a cut body.
  auto store = [&](std::uint8_t v) {
    if (rxBuf_.size() >= kMaxIn)
      rxOverlong_ = true;
    else
      rxBuf_.push_back(v);
  };
  switch (rx_) {
    case Rx::Idle:
      if (b == RTS) {
        startFrame();
      } else if (b == RESET) {
        ++stats_.resetsIn;
        Emit(RESET_ACK);
      } else if (b == POKE) {
        ++stats_.pokesIn;
      }
      return;
    case Rx::Escape:
      // The byte after ESC carries the low nibble; OR-ing 0xE0 restores the control value, e.g.
      // 0x08 back to 0xE8.
      store(static_cast<std::uint8_t>(b | 0xE0));
      rx_ = Rx::Receiving;
      rxDeadline_ = now + kGapMs;
      return;
    case Rx::Receiving:
      rxDeadline_ = now + kGapMs;
      if (!IsControl(b)) {
        store(b);
      } else if (b == ESC) {
        rx_ = Rx::Escape;
      } else if (b == END) {
        CheckFrame(now);
      } else if (b == RTS) {
        // An RTS in mid-frame restarts collection and discards what was gathered.
        startFrame();
      } else if (b == RESET) {
        ++stats_.resetsIn;
        Emit(RESET_ACK);
        rx_ = Rx::Idle;
        rxDeadline_ = -1;
      } else if (b == POKE) {
        ++stats_.pokesIn;
      } else if (b != RESET_ACK) {
        rx_ = Rx::Idle;  // a byte the line does not know: the frame is abandoned
        rxDeadline_ = -1;
      }
      return;
  }
}

// The last two collected bytes are the checksum, high byte first, over all bytes before them, so
// at least one data byte is needed (n of 3 or more). A bad or fault-marked frame gets NAK; a good
// one gets ACK unless withheld.
void SerialFace::CheckFrame(std::int64_t) {
  rx_ = Rx::Idle;
  rxDeadline_ = -1;
  const std::size_t n = rxBuf_.size();
  bool good = !rxOverlong_ && n >= 3 &&
              LineChecksum(rxBuf_.data(), n - 2) == ((rxBuf_[n - 2] << 8) | rxBuf_[n - 1]);
  if (good && faults_.corruptIn > 0) {
    --faults_.corruptIn;
    good = false;
  }
  if (!good) {
    ++stats_.rejectedIn;
    Emit(NAK);
    return;
  }
  // A repeat matches the last accepted bytes exactly; it is acknowledged again but not passed to
  // the exchange twice.
  const bool repeat = rxBuf_ == lastIn_;  // the program missed our E4 and sent it again
  bool withhold = false;
  if (faults_.withholdAcks > 0) {
    --faults_.withholdAcks;
    withhold = true;
  } else if (!repeat) {
    // withholdAckOf holds 1-based frame numbers; framesIn + 1 is the frame about to be accepted,
    // and each number is used once.
    withhold = faults_.withholdAckOf.erase(stats_.framesIn + 1) > 0;
  }
  if (!withhold) Emit(ACK);
  if (repeat) {
    ++stats_.duplicatesIn;
    return;
  }
  lastIn_ = rxBuf_;
  ++stats_.framesIn;
  // The length byte, then the frame without its checksum; sized at once (an insert after a
  // one-byte vector makes GCC 12 warn at -O2 with -Warray-bounds).
  Frame f(n - 1);
  f[0] = static_cast<std::uint8_t>(n - 2);
  std::copy(rxBuf_.begin(), rxBuf_.end() - 2, f.begin() + 1);
  // The exchange's replies go to the back of the send queue.
  Queue(exchange_.Receive(f));
}

// Takes the oldest queued frame and opens with RTS; txArmMs_ holds the READY wait, which Flush
// turns into txDeadline_ once RTS has been written.
void SerialFace::StartNext(std::int64_t) {
  if (tx_ != Tx::Idle || txQueue_.empty()) return;
  txFrame_ = txQueue_.front();
  txQueue_.erase(txQueue_.begin());
  txTries_ = kTries;
  Emit(RTS);
  tx_ = Tx::WaitReady;
  txArmMs_ = options_.readyWaitMs;
  txDeadline_ = -1;
}

void SerialFace::SendCurrentFrame() {
  if (txFrame_.empty()) return;
  // The length is clamped as in EncodeLineFrame.
  std::size_t n = std::min<std::size_t>(txFrame_[0], txFrame_.size() - 1);
  std::vector<std::uint8_t> bytes(txFrame_.begin() + 1, txFrame_.begin() + 1 + static_cast<long>(n));
  const std::uint16_t sum = LineChecksum(bytes.data(), n);
  if (faults_.corruptOut > 0 && n > 2) {
    --faults_.corruptOut;
    bytes[2] ^= 0x01;  // the sequence byte; the checksum still covers the original
  }
  EmitAll(EncodeLine(bytes.data(), n, sum));
}

// READY in WaitReady sends the frame, ACK in WaitAck completes it and starts the next, and NAK in
// WaitAck counts as a failure. Every other pairing, such as a READY during WaitAck, is ignored.
void SerialFace::SenderByte(std::uint8_t b, std::int64_t now) {
  if (tx_ == Tx::WaitReady && b == READY) {
    txDeadline_ = -1;
    SendCurrentFrame();
    tx_ = Tx::WaitAck;
    txArmMs_ = options_.ackWaitMs;
  } else if (tx_ == Tx::WaitAck && b == ACK) {
    // A lost ACK leaves the sender waiting, so the ACK deadline runs out and SenderFailed repeats
    // the frame.
    if (faults_.loseAcks > 0) {
      --faults_.loseAcks;
      return;
    }
    ++stats_.framesOut;
    tx_ = Tx::Idle;
    txDeadline_ = -1;
    txArmMs_ = 0;
    StartNext(now);
  } else if (tx_ == Tx::WaitAck && b == NAK) {
    txDeadline_ = -1;
    txArmMs_ = 0;
    SenderFailed(now);
  }
}

// Runs on a NAK or an expired deadline. A retry starts again from RTS; when no tries are left the
// frame is dropped and the next one starts.
void SerialFace::SenderFailed(std::int64_t now) {
  if (tx_ == Tx::Idle) return;
  if (--txTries_ <= 0) {
    ++stats_.droppedOut;
    tx_ = Tx::Idle;
    txDeadline_ = -1;
    txArmMs_ = 0;
    StartNext(now);
    return;
  }
  ++stats_.repeatsOut;
  Emit(RTS);
  tx_ = Tx::WaitReady;
  txArmMs_ = options_.readyWaitMs;
  txDeadline_ = -1;
}

}  // namespace sim
