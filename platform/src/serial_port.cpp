#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

constexpr int kWriteTimeoutMs = 1000;

std::string Reason(const std::string& what, const std::string& device) {
  return what + " " + device + ": " + std::strerror(errno);
}

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 2400: return B2400;
    case 4800: return B4800;
    default: return B9600;
  }
}

class TermiosPort : public SerialPort {
 public:
  explicit TermiosPort(int fd) : fd_(fd) {}
  ~TermiosPort() override {
    flock(fd_, LOCK_UN);
    ioctl(fd_, TIOCNXCL);
    close(fd_);
  }

  bool Write(const unsigned char* bytes, int count) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    int done = 0;
    while (done < count) {
      ssize_t n = ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
      if (n > 0) {
        done += static_cast<int>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLOUT, 0};
      int r = ::poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno != EINTR) break;
      if (r == 0) break;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
    }
    if (done == count) return true;
    // Time-out or a late failure: what is still queued is dropped too, so that the rest of a
    // frame never goes out late; the caller counts the write as failed.
    tcflush(fd_, TCOFLUSH);
    return false;
  }

  int Available() override {
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) < 0) return 0;
    return n;
  }

  int Read(unsigned char* buffer, int max) override {
    int want = Available();
    if (want > max) want = max;
    if (want <= 0) return 0;
    for (;;) {
      ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(want));
      if (n < 0 && errno == EINTR) continue;
      return n > 0 ? static_cast<int>(n) : 0;
    }
  }

  SerialWait WaitForInput(int wakeFd, int timeoutMs) override {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (r < 0) return errno == EINTR ? SerialWait::Timeout : SerialWait::Error;
    if (r == 0) return SerialWait::Timeout;
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return SerialWait::Woken;
    // A hung-up terminal reads as readable for ever, with nothing to read: only bytes that
    // are really there count as input then.
    const bool hangup = (p[0].revents & (POLLHUP | POLLERR)) != 0;
    if ((p[0].revents & POLLIN) && (!hangup || Available() > 0)) return SerialWait::Input;
    if (hangup) return SerialWait::Hangup;
    return SerialWait::Error;
  }

  bool SetDtr(bool on) override {
    int bits = TIOCM_DTR;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
    // A pseudo-terminal has no modem lines.
    return errno == ENOTTY || errno == EINVAL;
  }

  // A write that completed is on its way: the output gets the write time-out to leave the
  // device, and only what is still queued then is dropped. Flushing the output outright
  // would also take back bytes already written (on a pty: from the other end's input), such
  // as the acknowledgement of the frame that ended a job, and the peer would send it again.
  void Purge() override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    int queued = 0;
    while (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline) usleep(1000);
    tcflush(fd_, queued > 0 ? TCIOFLUSH : TCIFLUSH);
  }

 private:
  int fd_;
};

std::mutex& FactoryMutex() {
  static std::mutex m;
  return m;
}
SerialPortFactory& Factory() {
  static SerialPortFactory f;
  return f;
}

}  // namespace

std::string SerialDevicePath(unsigned port) {
  if (port == 0) return "";
  std::string var = "CTI_COM" + std::to_string(port);
  const char* over = std::getenv(var.c_str());
  if (over && *over) return over;
  return "/dev/ttyS" + std::to_string(port - 1);
}

int SerialBaudRate(int baudIndex) {
  static const int kRates[3] = {2400, 4800, 9600};
  if (baudIndex < 0 || baudIndex > 2) baudIndex = 2;
  return kRates[baudIndex];
}

std::unique_ptr<SerialPort> OpenTermiosPort(const std::string& device, int baud, std::string* error) {
  auto fail = [&](const std::string& what, int fd) -> std::unique_ptr<SerialPort> {
    if (error) *error = Reason(what, device);
    if (fd >= 0) close(fd);
    return nullptr;
  };
  if (device.empty()) {
    errno = ENOENT;
    return fail("no device for", -1);
  }
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot open", -1);
  if (!isatty(fd)) return fail("not a terminal:", fd);
  // Not shared: the advisory lock keeps out other users of the library even as root, where
  // TIOCEXCL alone does not.
  if (flock(fd, LOCK_EX | LOCK_NB) < 0) return fail("in use:", fd);
  if (ioctl(fd, TIOCEXCL) < 0) return fail("cannot make exclusive", fd);
  termios t{};
  if (tcgetattr(fd, &t) < 0) return fail("cannot read the settings of", fd);
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS | HUPCL;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VSTART] = 0x11;  // XON/XOFF stay off; the characters are kept as configured
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, SpeedOf(baud));
  cfsetospeed(&t, SpeedOf(baud));
  if (tcsetattr(fd, TCSANOW, &t) < 0) return fail("cannot configure", fd);
  // Stale input goes; what an earlier open of the device wrote stays on its way.
  tcflush(fd, TCIFLUSH);
  return std::make_unique<TermiosPort>(fd);
}

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& device, int baud, std::string* error) {
  SerialPortFactory f;
  {
    std::lock_guard lock(FactoryMutex());
    f = Factory();
  }
  if (f) return f(device, baud, error);
  return OpenTermiosPort(device, baud, error);
}

void SetSerialPortFactory(SerialPortFactory factory) {
  std::lock_guard lock(FactoryMutex());
  Factory() = std::move(factory);
}

}  // namespace plat
