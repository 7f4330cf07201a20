// Serial ports: COMn on termios, an in-memory fake for tests, and the reader thread.
//
// COMn is /dev/ttyS{n-1} unless the environment variable CTI_COMn names another device (a
// pseudo-terminal in tests). A port is opened exclusively (TIOCEXCL plus flock), raw 8N1 with
// hardware flow control. A device without modem lines (a pty) accepts the DTR calls as done.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync.h"

namespace plat {

// The device of COMn ("" for port 0).
std::string SerialDevicePath(unsigned port);

// The line speeds by index; an index outside 0..2 gives 9600.
int SerialBaudRate(int baudIndex);

enum class SerialWait { Input, Woken, Timeout, Hangup, Error };

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Writes the bytes within the write time-out (1000 ms). True when every byte went to the
  // device; false when a write failed or the time-out passed first, and then what was not yet
  // sent (and what is still queued) is dropped, so no part of it goes out later.
  virtual bool Write(const unsigned char* bytes, int count) = 0;
  // Bytes waiting in the input queue.
  virtual int Available() = 0;
  // Reads min(Available(), max) bytes without blocking; 0 when nothing waits or on error.
  virtual int Read(unsigned char* buffer, int max) = 0;
  // Waits until input arrives, wakeFd becomes readable, or timeoutMs pass (-1: no limit).
  virtual SerialWait WaitForInput(int wakeFd, int timeoutMs) = 0;
  // Raises or lowers DTR; true also on a device without modem lines.
  virtual bool SetDtr(bool on) = 0;
  // Discards the input queue, and the output that has not left the device within the write
  // time-out; output already written is not taken back.
  virtual void Purge() = 0;
};

// Opens and configures a device: exclusive, raw, 8N1, CRTSCTS, the given speed, its input
// purged.
// nullptr with a reason in error when any step fails.
std::unique_ptr<SerialPort> OpenTermiosPort(const std::string& device, int baud, std::string* error);

// Where the programs get their ports; tests put a fake in between.
using SerialPortFactory =
    std::function<std::unique_ptr<SerialPort>(const std::string& device, int baud, std::string* error)>;
std::unique_ptr<SerialPort> OpenSerialPort(const std::string& device, int baud, std::string* error = nullptr);
void SetSerialPortFactory(SerialPortFactory factory);  // empty restores the termios one

// An in-memory port: the test pushes input and takes what was written.
class FakeSerialPort : public SerialPort {
 public:
  FakeSerialPort();
  ~FakeSerialPort() override;

  bool Write(const unsigned char* bytes, int count) override;
  int Available() override;
  int Read(unsigned char* buffer, int max) override;
  SerialWait WaitForInput(int wakeFd, int timeoutMs) override;
  bool SetDtr(bool on) override;
  void Purge() override;

  void PushInput(const std::vector<unsigned char>& bytes);
  std::vector<unsigned char> TakeOutput();
  bool Dtr();
  int Purges();
  // Bytes written, each with the clock time (GetClock) of its write.
  struct Written {
    std::int64_t atMs;
    unsigned char byte;
  };
  std::vector<Written> TakeTimedOutput();
  // Knob: writes fail at once.
  std::atomic<bool> failWrites{false};

 private:
  std::mutex m_;
  std::vector<unsigned char> input_;
  std::vector<Written> output_;
  bool dtr_ = false;
  int purges_ = 0;
  int dataFd_ = -1;
};

// The reader thread of a port: waits on poll with a wake-up descriptor of its own and hands
// every byte read, in chunks of at most 80, to the sink. When the other end hangs up (a pty
// whose master closed, a device that went away) it hands on what was still read, tells the
// hang-up sink once and ends: nothing more can come on that line. Stop() wakes it and joins it.
class SerialReader {
 public:
  using Sink = std::function<void(const unsigned char* bytes, int count)>;
  using HangupSink = std::function<void()>;
  SerialReader(SerialPort& port, Sink sink, HangupSink hangup = {});
  ~SerialReader();  // stops

  bool Start();  // false when the thread cannot be started
  void Stop();
  bool Running() const { return alive_.load(); }

  static constexpr int kChunk = 80;

  // The next reader fails to create its wake-up event (tests of that failure).
  static void FailNextEventForTest();

 private:
  void Run();

  SerialPort& port_;
  Sink sink_;
  HangupSink hangup_;
  std::thread thread_;
  std::atomic<bool> run_{false};
  std::atomic<bool> alive_{false};
  std::mutex m_;
  int wakeFd_ = -1;
};

}  // namespace plat
