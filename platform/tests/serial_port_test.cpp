// The termios port and the reader thread over a real pseudo-terminal pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "platform/worker_box.h"

using namespace plat;

namespace {
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    char name[128] = {};
    ptsname_r(master, name, sizeof name);
    slave = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() { close(master); }
  void Put(const std::vector<unsigned char>& b) { ASSERT_EQ(write(master, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  std::vector<unsigned char> Get(std::size_t want, int ms = 2000) {
    std::vector<unsigned char> out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 50);
      unsigned char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
};

template <class Pred>
bool WaitFor(Pred pred, int ms = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(1000);
  }
  return true;
}
}  // namespace

TEST(SerialPort, DeviceNamesAndSpeeds) {
  unsetenv("CTI_COM1");
  setenv("CTI_COM3", "/dev/pts/77", 1);
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(4), "/dev/ttyS3");
  EXPECT_EQ(SerialDevicePath(3), "/dev/pts/77");
  EXPECT_EQ(SerialDevicePath(0), "");
  unsetenv("CTI_COM3");
  EXPECT_EQ(SerialDevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(SerialBaudRate(0), 2400);
  EXPECT_EQ(SerialBaudRate(1), 4800);
  EXPECT_EQ(SerialBaudRate(2), 9600);
  EXPECT_EQ(SerialBaudRate(-1), 9600);
  EXPECT_EQ(SerialBaudRate(3), 9600);
}

TEST(SerialPort, OpensRawExclusiveAndTransfers) {
  Pty pty;
  std::string error;
  EXPECT_EQ(OpenTermiosPort("/dev/cti-no-such-port", 9600, &error), nullptr);
  EXPECT_NE(error.find("/dev/cti-no-such-port"), std::string::npos);

  auto port = OpenTermiosPort(pty.slave, 4800, &error);
  ASSERT_NE(port, nullptr) << error;
  EXPECT_EQ(OpenTermiosPort(pty.slave, 4800, &error), nullptr) << "a second open must fail";

  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {  // root may open past TIOCEXCL; the settings are the port's
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
    close(fd);
  }
  EXPECT_TRUE(port->SetDtr(true));  // no modem lines on a pty: not an error
  EXPECT_TRUE(port->SetDtr(false));

  const unsigned char out[] = {0xE2, 0x00, 0xFF, 0x0A, 0x0D, 0x11, 0x13};
  EXPECT_TRUE(port->Write(out, sizeof out));
  EXPECT_EQ(pty.Get(sizeof out), std::vector<unsigned char>(out, out + sizeof out));

  pty.Put({0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F});
  ASSERT_TRUE(WaitFor([&] { return port->Available() == 6; }));
  unsigned char in[16];
  EXPECT_EQ(port->Read(in, 4), 4);
  EXPECT_EQ(std::vector<unsigned char>(in, in + 4), (std::vector<unsigned char>{0x0D, 0x0A, 0x11, 0x13}));
  port->Purge();
  EXPECT_EQ(port->Available(), 0);
  EXPECT_EQ(port->Read(in, 16), 0);

  port.reset();  // closing frees the device for the next user
  EXPECT_NE(OpenTermiosPort(pty.slave, 9600, &error), nullptr) << error;
}

// The acknowledgement of the frame that ended a job is written just before the port closes
// (purge) and is opened again for the next job: it must still reach the other end, or the
// exchange sends the frame again into the next connection. Input that waited is dropped.
TEST(SerialPort, WrittenBytesSurviveThePurgeAtCloseAndTheNextOpen) {
  Pty pty;  // the other end reads only after both
  auto port = OpenTermiosPort(pty.slave, 9600, nullptr);
  ASSERT_NE(port, nullptr);
  pty.Put({0x11, 0x22});
  ASSERT_TRUE(WaitFor([&] { return port->Available() == 2; }));
  const unsigned char ack[] = {0xE4};
  ASSERT_TRUE(port->Write(ack, 1));
  port->Purge();
  EXPECT_EQ(port->Available(), 0);
  port.reset();
  port = OpenTermiosPort(pty.slave, 9600, nullptr);
  ASSERT_NE(port, nullptr);
  const unsigned char rts[] = {0xE2};
  ASSERT_TRUE(port->Write(rts, 1));
  EXPECT_EQ(pty.Get(2), (std::vector<unsigned char>{0xE4, 0xE2}));
}

// A write that cannot go out within its time-out is a failed write, and its rest is dropped.
TEST(SerialPort, WriteGivesUpAfterItsTimeOut) {
  Pty pty;  // nobody reads the master: the line backs up
  auto port = OpenTermiosPort(pty.slave, 9600, nullptr);
  ASSERT_NE(port, nullptr);
  std::vector<unsigned char> big(1 << 20, 0x55);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port->Write(big.data(), static_cast<int>(big.size())));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 3000);
}

TEST(SerialReader, HandsOverBurstsInOrderInChunksAndStopsWhenBlocked) {
  Pty pty;
  auto port = OpenTermiosPort(pty.slave, 9600, nullptr);
  ASSERT_NE(port, nullptr);
  std::mutex m;
  std::vector<unsigned char> got;
  int largest = 0;
  SerialReader reader(*port, [&](const unsigned char* b, int n) {
    std::lock_guard lock(m);
    got.insert(got.end(), b, b + n);
    if (n > largest) largest = n;
  });
  ASSERT_TRUE(reader.Start());
  std::vector<unsigned char> burst(500);
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<unsigned char>(i * 13);
  pty.Put(burst);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(m);
    return got.size() == burst.size();
  }));
  {
    std::lock_guard lock(m);
    EXPECT_EQ(got, burst);
    EXPECT_LE(largest, SerialReader::kChunk);
  }
  usleep(20000);  // the reader is blocked in its wait again
  auto start = std::chrono::steady_clock::now();
  reader.Stop();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 1000);
  EXPECT_FALSE(reader.Running());
}

// The hang-up of the other end is told once, and the reader ends by itself instead of
// polling a line that reads as readable for ever.
TEST(SerialReader, TellsOnceWhenTheOtherEndHangsUpAndEnds) {
  auto pty = std::make_unique<Pty>();
  auto port = OpenTermiosPort(pty->slave, 9600, nullptr);
  ASSERT_NE(port, nullptr);
  std::atomic<int> bytes{0}, hangups{0};
  SerialReader reader(*port, [&](const unsigned char*, int n) { bytes += n; }, [&] { ++hangups; });
  ASSERT_TRUE(reader.Start());
  const unsigned char some[3] = {1, 2, 3};
  ASSERT_EQ(write(pty->master, some, 3), 3);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (bytes < 3 && std::chrono::steady_clock::now() < until) usleep(1000);
  EXPECT_EQ(bytes, 3);
  EXPECT_EQ(hangups, 0);
  pty.reset();
  while (reader.Running() && std::chrono::steady_clock::now() < until) usleep(1000);
  EXPECT_FALSE(reader.Running());
  usleep(50000);
  EXPECT_EQ(hangups, 1);
  reader.Stop();
}

TEST(SerialReader, FailedEventIsShownOnTheGuiThread) {
  FakeSerialPort port;
  ShowWorkerBoxes();
  SerialReader::FailNextEventForTest();
  SerialReader reader(port, [](const unsigned char*, int) {});
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(WaitFor([&] { return !reader.Running(); }));
  auto pending = PendingWorkerBoxes();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].text, "Failed to create event for thread!");
  EXPECT_EQ(pending[0].title, "TTY Error!");
  EXPECT_EQ(pending[0].flags, MB_ICONWARNING);
  std::vector<WorkerBox> shown;
  SetWorkerBoxShower([&](const WorkerBox& b) { shown.push_back(b); });
  EXPECT_EQ(ShowWorkerBoxes(), 1);
  SetWorkerBoxShower({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "TTY Error!");
  EXPECT_EQ(ShowWorkerBoxes(), 0);
  reader.Stop();
}
