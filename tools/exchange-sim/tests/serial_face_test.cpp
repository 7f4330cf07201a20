// The exchange's side of the line: its checksum and wire encoding from hand-derived vectors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "exchange_link_testing/bytes.h"
#include "exchange_sim/serial_face.h"

using linktest::Hex;

namespace {
// A raw pty pair; the master's descriptor (-1 on failure), the slave's path in slave.
int RawPtyMaster(std::string& slave) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    if (master >= 0) close(master);
    return -1;
  }
  termios t{};
  tcgetattr(master, &t);
  cfmakeraw(&t);
  tcsetattr(master, TCSANOW, &t);
  slave = name;
  return master;
}
}  // namespace

TEST(SerialFaceLine, ChecksumAndWireForm) {
  auto b = Hex("01 02 03");
  EXPECT_EQ(sim::LineChecksum(b.data(), b.size()), 0x4004);
  struct { const char* frame; const char* wire; } cases[] = {
      {"0B AA E0 7E FF 00 00 10 00 02 29 0E", "AA E0 00 7E FF 00 00 10 00 02 29 0E 16 A7 E8"},
      {"0B AA E0 10 FF 02 01 18 00 02 29 0E", "AA E0 00 10 FF 02 01 18 00 02 29 0E 38 A7 E8"},
      {"09 AA E0 7F 00 34 12 10 02 00", "AA E0 00 7F 00 34 12 10 02 00 E0 06 0E E8"},
      {"0A AA E0 B8 00 34 12 60 00 01 00", "AA E0 00 B8 00 34 12 60 00 01 00 E0 05 11 E8"},
      {"09 AA E0 80 00 E3 00 18 20 00", "AA E0 00 80 00 E0 03 00 18 20 00 9A 28 E8"},
      {"09 AA E0 80 00 34 12 18 20 00", "AA E0 00 80 00 34 12 18 20 00 E0 0A 1F E8"},
      {"09 AA E0 22 00 34 12 10 20 00", "AA E0 00 22 00 34 12 10 20 00 72 1C E8"},
  };
  for (auto& c : cases) EXPECT_EQ(sim::EncodeLineFrame(Hex(c.frame)), Hex(c.wire)) << c.frame;
}

TEST(SerialFaceLine, OpensAGivenDeviceAndAnswersOnIt) {
  // A pty made elsewhere: the face takes its slave, the test plays the program on the master.
  std::string name;
  const int master = RawPtyMaster(name);
  ASSERT_GE(master, 0);
  sim::Exchange ex;
  sim::SerialFace face(ex);
  std::string error;
  EXPECT_FALSE(face.OpenDevice("/dev/cti-no-such-device", &error));
  EXPECT_NE(error.find("/dev/cti-no-such-device"), std::string::npos);
  ASSERT_TRUE(face.OpenDevice(name, &error)) << error;
  ASSERT_TRUE(face.Start(&error)) << error;
  // A reset, then the login frame: E7, then E3, E4 and the exchange's E2 for its answer.
  auto send = Hex("E6 E2 AA E0 00 7E FF 00 00 10 00 02 29 0E 16 A7 E8");
  ASSERT_EQ(write(master, send.data(), send.size()), static_cast<ssize_t>(send.size()));
  std::vector<std::uint8_t> got;
  for (int i = 0; i < 200 && got.size() < 4; ++i) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10);
    std::uint8_t buf[64];
    if (p.revents & POLLIN) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
  }
  EXPECT_EQ(got, Hex("E7 E3 E4 E2"));
  EXPECT_EQ(face.Stats().framesIn, 1);
  EXPECT_TRUE(ex.LoggedIn());
  face.Stop();
  close(master);
}

TEST(SerialFaceLine, APacedLineKeepsItsRateBothWays) {
  std::string name;
  const int master = RawPtyMaster(name);
  ASSERT_GE(master, 0);
  sim::Exchange ex;
  sim::SerialFaceOptions o;
  o.baud = 9600;
  o.pace = true;
  sim::SerialFace face(ex, o);
  std::string error;
  ASSERT_TRUE(face.OpenDevice(name, &error)) << error;
  ASSERT_TRUE(face.Start(&error)) << error;
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };

  // 480 bytes take half a second at 960 bytes a second, never less. How much longer is the
  // machine's: a busy one is late with the bytes, and the line's clock then catches up.
  auto start = Clock::now();
  face.InjectBytes(std::vector<std::uint8_t>(480, 0x41));
  std::size_t got = 0;
  while (got < 480 && Clock::now() - start < std::chrono::seconds(3)) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10);
    std::uint8_t buf[512];
    if (p.revents & POLLIN) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
  }
  EXPECT_EQ(got, 480u);
  EXPECT_GE(ms(Clock::now() - start), 490);

  // The other way the same: the bytes written at once reach the exchange at the line's rate.
  const std::vector<std::uint8_t> pokes(480, 0xE1);
  start = Clock::now();
  ASSERT_EQ(write(master, pokes.data(), pokes.size()), 480);
  while (face.Stats().pokesIn < 480 && Clock::now() - start < std::chrono::seconds(3)) usleep(2000);
  EXPECT_EQ(face.Stats().pokesIn, 480);
  EXPECT_GE(ms(Clock::now() - start), 490);
  face.Stop();
  close(master);
}

// The line's busy time comes from its own byte times: an answer follows the byte it answers
// without a gap however late the line's thread gets to it, and bytes under way both ways at
// once count once.
TEST(SerialFaceLine, APacedLineCountsTheTimeItCarriesBytes) {
  std::string name;
  const int master = RawPtyMaster(name);
  ASSERT_GE(master, 0);
  sim::Exchange ex;
  sim::SerialFaceOptions o;
  o.baud = 9600;
  o.pace = true;
  sim::SerialFace face(ex, o);
  std::string error;
  ASSERT_TRUE(face.OpenDevice(name, &error)) << error;
  ASSERT_TRUE(face.Start(&error)) << error;
  const std::int64_t byteUs = 10'000'000 / 9600;
  auto readUntil = [&](std::size_t want) {
    std::size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (got < want && std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 10);
      std::uint8_t buf[512];
      if (p.revents & POLLIN) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) got += static_cast<std::size_t>(n);
      }
    }
    return got;
  };
  EXPECT_EQ(face.Stats().lineBusyUs, 0);

  // A reset and its answer: two byte times, back to back.
  const std::uint8_t reset = 0xE6;
  ASSERT_EQ(write(master, &reset, 1), 1);
  ASSERT_EQ(readUntil(1), 1u);
  EXPECT_EQ(face.Stats().lineBusyUs, 2 * byteUs);

  // 100 bytes each way at the same time take little more than one direction's time.
  const std::int64_t before = face.Stats().lineBusyUs;
  face.InjectBytes(std::vector<std::uint8_t>(100, 0x41));
  const std::vector<std::uint8_t> pokes(100, 0xE1);
  ASSERT_EQ(write(master, pokes.data(), pokes.size()), 100);
  ASSERT_EQ(readUntil(100), 100u);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (face.Stats().pokesIn < 100 && std::chrono::steady_clock::now() < end) usleep(2000);
  const std::int64_t both = face.Stats().lineBusyUs - before;
  EXPECT_GE(both, 100 * byteUs);
  EXPECT_LT(both, 150 * byteUs);
  face.Stop();
  close(master);
}
