/*
 * Runs a thread that waits on a serial port and passes every chunk it reads to the sink, until it
 * is stopped or the line hangs up. The thread owns an eventfd published in wakeFd_ under the
 * mutex. Stop clears run_ and signals that descriptor so the blocking wait returns, then joins the
 * thread.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <system_error>

#include "platform/serial_port.h"
#include "platform/worker_box.h"

namespace plat {
namespace {
std::atomic<bool> g_failNextEvent{false};
constexpr int kHangupBackoffMs = 100;
}  // namespace

void SerialReader::FailNextEventForTest() { g_failNextEvent = true; }

SerialReader::SerialReader(SerialPort& port, Sink sink, HangupSink hangup)
    : port_(port), sink_(std::move(sink)), hangup_(std::move(hangup)) {}

SerialReader::~SerialReader() { Stop(); }

bool SerialReader::Start() {
  // Refused while an earlier thread is still unjoined.
  if (thread_.joinable()) return false;
  run_ = true;
  alive_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    run_ = false;
    alive_ = false;
    return false;
  }
  return true;
}

void SerialReader::Stop() {
  run_ = false;
  {
    std::lock_guard lock(m_);
    if (wakeFd_ >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t r = ::write(wakeFd_, &one, sizeof one);
    }
  }
  if (thread_.joinable()) thread_.join();
}

void SerialReader::Run() {
  // A test can make the next start fail here, taking the same path as a failed eventfd: a warning
  // box and a thread that ends at once.
  int fd = g_failNextEvent.exchange(false) ? -1 : eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    PostWorkerBox({"Failed to create event for thread!", "TTY Error!", MB_ICONWARNING});
    alive_ = false;
    return;
  }
  {
    std::lock_guard lock(m_);
    wakeFd_ = fd;
  }
  unsigned char chunk[kChunk];
  while (run_) {
    SerialWait w = port_.WaitForInput(fd, -1);
    // run_ is checked again so that a wake from Stop ends the loop without reading.
    if (!run_) break;
    if (w == SerialWait::Input) {
      // Reads until the port reports nothing, so one wake empties everything buffered.
      for (;;) {
        int n = port_.Read(chunk, kChunk);
        if (n <= 0) break;
        sink_(chunk, n);
      }
    } else if (w == SerialWait::Hangup) {
      // Nobody on the other end any more (a pty without its master): the line is gone.
      if (hangup_) hangup_();
      break;
    } else if (w == SerialWait::Error) {
      // Wait instead of spinning.
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, kHangupBackoffMs);
    }
  }
  {
    std::lock_guard lock(m_);
    // Cleared under the lock before the close, so Stop never signals a closed descriptor.
    wakeFd_ = -1;
  }
  close(fd);
  alive_ = false;
}

}  // namespace plat
