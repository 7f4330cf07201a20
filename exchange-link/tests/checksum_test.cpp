/*
 * Checks CtiChecksum in two ways: against hand-worked 16-bit sums for fixed byte strings, and
 * against the number printed by the system's `sum -r` for short, long and pseudo-random inputs.
 * SumR writes each input to a scratch file, runs the tool through a pipe and reads its first
 * field.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "exchange_link/cti_checksum.h"
#include "exchange_link_testing/bytes.h"
#include "platform/scratch_dir.h"

using linktest::Bytes;
using linktest::Hex;

namespace {
std::uint16_t Sum(const Bytes& b) { return CtiChecksum(b.data(), static_cast<int>(b.size())); }

// What `sum -r` (the BSD checksum) prints for these bytes; -1 when it cannot be run.
long SumR(const Bytes& b) {
  // Made on the first call only, so every later call overwrites and then removes the same
  // input.bin.
  static const std::string dir = plat::MakeScratchDir("cti-sum");  // the test program's own
  std::string path = dir + "/input.bin";
  {
    // The stream lives in its own block, so it is closed and flushed before the tool reads the
    // file.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::string cmd = "sum -r '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long value = -1;
  // A missing or non-numeric first field leaves -1, which the caller's ASSERT_GE reports as the
  // tool not running.
  if (std::fscanf(p, "%ld", &value) != 1) value = -1;
  pclose(p);
  std::remove(path.c_str());
  return value;
}
}  // namespace

TEST(Checksum, HandDerivedVectors) {
  struct { const char* bytes; std::uint16_t sum; } cases[] = {
      {"", 0x0000},
      {"01 02 03", 0x4004},
      {"01 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 0x4004},  // 16 zeros only rotate
      {"AA E0 7E FF 00 00 10 00 02 29 0E", 0x16A7},                          // login
      {"AA E0 7E 00 00 00 10 00 02 29 0E", 0x18A5},
      {"AA E0 10 FF 02 01 18 00 02 29 0E", 0x38A7},                          // login answer
      {"AA E0 7F 00 34 12 10 02 00", 0xE60E},
      {"AA E0 B8 00 34 12 60 00 01 00", 0xE511},
      {"AA E0 80 00 E3 00 18 20 00", 0x9A28},
      {"AA E0 22 00 34 12 10 20 00", 0x721C},
      {"AA E0 80 00 34 12 18 20 00", 0xEA1F},
      {"AA E0 81 00 34 12 13 00 00", 0xAE0E},
      {"AA D0 07 20 00 00 00", 0x980D},
  };
  for (auto& c : cases) EXPECT_EQ(Sum(Hex(c.bytes)), c.sum) << c.bytes;
}

TEST(Checksum, AgreesWithSumR) {
  std::vector<Bytes> inputs = {
      Hex("01 02 03"), Hex("AA E0 7E FF 00 00 10 00 02 29 0E"), Hex("AA E0 B8 00 34 12 60 00 01 00"),
      Hex("FF"), Bytes(1792, 0x00)};
  Bytes all(256), ramp(4096), noise(1000);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  // Adding i >> 8 shifts the pattern by one every 256 bytes (i = 256 gives 1793, byte 0x01), so
  // the 16 blocks differ.
  for (int i = 0; i < 4096; ++i) ramp[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  unsigned x = 12345;
  for (auto& b : noise) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
  inputs.insert(inputs.end(), {all, ramp, noise});
  for (const Bytes& in : inputs) {
    long expected = SumR(in);
    ASSERT_GE(expected, 0) << "sum -r did not run";
    EXPECT_EQ(Sum(in), expected) << linktest::ToHex(Bytes(in.begin(), in.begin() + std::min<std::size_t>(in.size(), 8)));
  }
}
