// The exchange's stored charges and call lists: the record bytes it sends (hand-derived
// vectors), its answers to the stored-data requests, and the state file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "exchange_sim/charge_store.h"
#include "exchange_sim/exchange.h"
#include "platform/scratch_dir.h"
#include "exchange_link_testing/bytes.h"

namespace sim {
namespace {

using linktest::Hex;

// Each encoder is checked byte for byte against a fixed vector: a charge in each of the two charge
// forms, and a call entry.
TEST(ChargeStore, RecordBytes) {
  SimCharge c{1210, 125, 0x21, 98, 3, 5, 14, 7, 0, 1, 7, "0421123456", 0};
  EXPECT_EQ(EncodeCharge(c, kChargeForm24), Hex("BA 04 00 21 7D 00 20 36 C5 1D C4 01 04 21 12 34 56 FF FF FF FF FF FF FF"));
  SimCharge s{7000, 3725, 0x22, 99, 12, 31, 23, 59, 1, 2, 1000, "0049301234", 0};
  EXPECT_EQ(EncodeCharge(s, kChargeForm22), Hex("BC 02 8D 0E 22 C2 FF EE 09 FA 00 49 30 12 34 FF FF FF FF FF FF FF"));
  SimCall a{42, 0xAA, 98, 4, 7, 9, 5, 1, 0, "0301234"};
  EXPECT_EQ(EncodeCall(a), Hex("C1 49 54 04 2A 00 AA 03 01 23 4F FF FF FF FF FF FF FF FF"));
}

TEST(ChargeStore, BlocksFromTheStartAskedAndEmptyForAnAbsentUnit) {
  Exchange ex;
  for (int i = 0; i < 10; ++i) ex.AddCharge(0, SimCharge{});
  auto ask = [&](std::uint8_t unit, std::uint8_t type, std::uint8_t item, std::uint16_t start) {
    // The start record number goes low byte first in the request's two data bytes, so 8 is sent as
    // 08 00.
    auto r = ex.Receive(MakeFrame(1, unit, 0, type, item, {static_cast<std::uint8_t>(start & 0xFF), static_cast<std::uint8_t>(start >> 8)}));
    return r.empty() ? Frame{} : r.front();
  };
  Frame f = ask(0, 0xB0, 0x0B, 8);
  ASSERT_GT(f.size(), 12u);
  EXPECT_EQ(f[7], 0xB8);
  // With 10 stored charges and start 8 the block holds 10 − 8 = 2 records of 24 bytes plus 2,
  // giving 50; f[10] echoes the start.
  EXPECT_EQ(f[9], 2 + 2 * 24);
  EXPECT_EQ(f[10], 8);
  // From start 0 only 8 of the 10 records fit in one block: 2 + 8 × 24 = 194.
  EXPECT_EQ(ask(0, 0xB0, 0x0B, 0)[9], 2 + 8 * 24);
  // Unit 1 holds no charges, so its block carries only the 2 bytes and no records.
  EXPECT_EQ(ask(1, 0xB0, 0x0B, 0)[9], 2);  // no exchange B
  // The answer type is again the request type plus 8, and after this request unit 0's store is
  // empty.
  EXPECT_EQ(ask(0, 0xB3, 0x0B, 0xFFFF)[7], 0xBB);
  EXPECT_EQ(ex.ChargeCount(0), 0u);
  OffFaults bad;
  bad.badLength = true;
  ex.AddCharge(0, SimCharge{});
  ex.SetOffFaults(bad);
  // With badLength, the block for a single stored charge reports 100 instead of 2 + 24.
  EXPECT_EQ(ask(0, 0xB0, 0x0B, 0)[9], 100);
}

// Faults of the stored-data answers: silent from a start on, and a single exchange that
// answers unit B's requests with its own unit byte.
TEST(ChargeStore, SilentFromAStartAndAbsentUnitAnsweringAsA) {
  Exchange ex;
  for (int i = 0; i < 20; ++i) ex.AddCharge(0, SimCharge{});
  auto ask = [&](std::uint8_t unit, std::uint8_t type, std::uint16_t start) {
    return ex.Receive(MakeFrame(1, unit, 0, type, 0x0B, {static_cast<std::uint8_t>(start & 0xFF), static_cast<std::uint8_t>(start >> 8)}));
  };
  OffFaults f;
  // Requests from start 8 on go unanswered, and unit 1's requests are answered as if by unit 0.
  f.silentFrom = 8;
  f.absentUnitAsA = true;
  ex.SetOffFaults(f);
  EXPECT_EQ(ask(0, 0xB0, 0).size(), 1u);
  EXPECT_TRUE(ask(0, 0xB0, 8).empty());
  EXPECT_TRUE(ask(0, 0xB0, 16).empty());
  const auto b = ask(1, 0xB3, 0xFFFF);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][7], 0xBB);
  // f[4] is the unit byte, 0 here although unit 1 was asked.
  EXPECT_EQ(b[0][4], 0);
  EXPECT_EQ(ask(0, 0xB3, 0xFFFF)[0][4], 0);
  EXPECT_EQ(ex.ChargeCount(0), 0u);
}

TEST(ChargeStore, StateFileKeepsTheStores) {
  const std::string dir = plat::MakeScratchDir("charge-store");
  const std::string path = dir + "/state.txt";
  Exchange ex;
  ex.AddCharge(1, SimCharge{121, 30, 0x51, 99, 2, 3, 4, 5, 1, 2, 1023, "0301234", 0});
  // A charge with an empty number and a nonzero last field checks that both survive the round
  // trip.
  ex.AddCharge(0, SimCharge{5, 6, 0x11, 0, 1, 1, 0, 0, 0, 0, 0, "", 0xE0});
  ex.AddCall(0, SimCall{9, 0xAA, 98, 1, 2, 3, 4, 0, 1, "0221"});
  ex.SetChargeForm(1, kChargeForm22);
  ASSERT_TRUE(ex.SetModel(1, 741));
  ASSERT_TRUE(ex.SaveState(path));
  Exchange back;
  std::string error;
  ASSERT_TRUE(back.LoadState(path, &error)) << error;
  std::string again = dir + "/state2.txt";
  ASSERT_TRUE(back.SaveState(again));
  std::ifstream a(path), b(again);
  // Loading and saving again must give the same file byte for byte, so nothing is lost or
  // reordered.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
  EXPECT_EQ(back.ChargeCount(0), 1u);
  EXPECT_EQ(back.CallCount(0), 1u);
  std::filesystem::remove(path);
  std::filesystem::remove(again);

  ChargeStore s;
  // Each malformed line must be refused by the parser.
  for (const char* bad : {"charge 2 1 1 11 98 1 1 0 0 0 0 0 -", "charge 0 1 1 11 98 1 1 0 0 0 0 1024 -",
                          "call 0 1 11 98 1 1 0 0 0", "chargeform 0 23"})
    EXPECT_FALSE(ParseChargeStateLine(bad, s)) << bad;
}

TEST(ChargeStore, DemoStateLoads) {
  Exchange ex;
  std::string error;
  ASSERT_TRUE(ex.LoadState(std::string(CTI_SOURCE_DIR) + "/scripts/demo/orlin98.state", &error)) << error;
  EXPECT_EQ(ex.ChargeCount(0), 20u);
  EXPECT_EQ(ex.ChargeCount(1), 6u);
  EXPECT_EQ(ex.Model(1), 741);
  // The extensions that the system-data read finds carry charge factors, so that the charge
  // program's prices are not all 0.
  for (auto [unit, number] : {std::pair{0, 0x11}, {0, 0x12}, {0, 0x13}, {0, 0x14}, {0, 0x15}, {1, 0x51}, {1, 0x52},
                              {1, 0x53}, {1, 0x54}, {1, 0x55}, {1, 0x60}, {1, 0x61}, {1, 0x62}, {1, 0x63}, {1, 0x64}}) {
    std::vector<std::uint8_t> entry;
    ASSERT_TRUE(ex.Lookup({static_cast<std::uint8_t>(unit), 3, 11, {static_cast<std::uint8_t>(number), 0xFF}}, entry))
        << unit << " " << std::hex << number;
    ASSERT_GE(entry.size(), 4u);
    // The factor is read high byte first, so 0x00 0x96 gives 150.
    const int factor = entry[2] << 8 | entry[3];
    EXPECT_GE(factor, 100) << unit << " " << std::hex << number;
    EXPECT_LE(factor, 200) << unit << " " << std::hex << number;
  }
}

}  // namespace
}  // namespace sim
