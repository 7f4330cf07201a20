/*
 * A serial port held in memory. Tests feed input with PushInput and collect the written bytes,
 * each stamped with the clock time of its write. An eventfd stands in for the device: PushInput
 * signals it and Read clears it once the input is empty, so WaitForInput polls it beside a wake
 * descriptor. DTR state and the purge count are recorded for checking.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace plat {

FakeSerialPort::FakeSerialPort() { dataFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

FakeSerialPort::~FakeSerialPort() {
  if (dataFd_ >= 0) close(dataFd_);
}

bool FakeSerialPort::Write(const unsigned char* bytes, int count) {
  // With failWrites set, the write fails before anything is recorded.
  if (failWrites) return false;
  std::int64_t now = GetClock().NowMs();
  std::lock_guard lock(m_);
  for (int i = 0; i < count; ++i) output_.push_back({now, bytes[i]});
  return true;
}

int FakeSerialPort::Available() {
  std::lock_guard lock(m_);
  return static_cast<int>(input_.size());
}

int FakeSerialPort::Read(unsigned char* buffer, int max) {
  std::lock_guard lock(m_);
  int n = static_cast<int>(input_.size());
  if (n > max) n = max;
  for (int i = 0; i < n; ++i) buffer[i] = input_[static_cast<std::size_t>(i)];
  input_.erase(input_.begin(), input_.begin() + n);
  // The descriptor is cleared only once all input is consumed, so a partial read leaves the port
  // readable.
  if (input_.empty()) {
    std::uint64_t v;
    [[maybe_unused]] ssize_t r = ::read(dataFd_, &v, sizeof v);
  }
  return n;
}

SerialWait FakeSerialPort::WaitForInput(int wakeFd, int timeoutMs) {
  pollfd p[2] = {{dataFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  // A negative wakeFd polls only the data descriptor.
  int r = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (r < 0) return SerialWait::Error;
  if (r == 0) return SerialWait::Timeout;
  // A wake takes precedence over pending input.
  if (wakeFd >= 0 && (p[1].revents & POLLIN)) return SerialWait::Woken;
  return SerialWait::Input;
}

bool FakeSerialPort::SetDtr(bool on) {
  std::lock_guard lock(m_);
  dtr_ = on;
  return true;
}

void FakeSerialPort::Purge() {
  std::lock_guard lock(m_);
  ++purges_;
  input_.clear();
}

void FakeSerialPort::PushInput(const std::vector<unsigned char>& bytes) {
  std::lock_guard lock(m_);
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(dataFd_, &one, sizeof one);
}

std::vector<unsigned char> FakeSerialPort::TakeOutput() {
  std::vector<unsigned char> out;
  // Drains the timed record, so the timestamps are lost as well.
  for (auto& w : TakeTimedOutput()) out.push_back(w.byte);
  return out;
}

std::vector<FakeSerialPort::Written> FakeSerialPort::TakeTimedOutput() {
  std::lock_guard lock(m_);
  std::vector<Written> out;
  out.swap(output_);
  return out;
}

bool FakeSerialPort::Dtr() {
  std::lock_guard lock(m_);
  return dtr_;
}

int FakeSerialPort::Purges() {
  std::lock_guard lock(m_);
  return purges_;
}

}  // namespace plat
