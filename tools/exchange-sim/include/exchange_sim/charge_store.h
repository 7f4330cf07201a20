// The exchange's stored charge records and call lists (class OFF), per unit, and how it sends
// them: charges in the 24-byte form (amount in thousandths) or the 22-byte form (amount in
// hundredths, year as an offset from 97), call-list entries in 19 bytes, blocks of 8 and 10
// from the start asked, all dwords little-endian. Written from the exchange's side.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SimCharge {
  std::uint32_t amount = 0;    // thousandths (the 22-byte form sends amount / 10)
  std::uint32_t duration = 0;  // seconds
  std::uint8_t ext = 0;        // packed extension number, 0x21 for "21"
  std::uint8_t year = 98, month = 1, day = 1, hour = 0, minute = 0;
  std::uint8_t port = 0, msn = 0;
  std::uint16_t project = 0;   // 10 bits on the wire
  std::string number;          // digits, '#', '*'
  std::uint8_t callType = 0;   // 0xE0..0xE9 instead of a number, 0 = none
};

struct SimCall {
  std::uint16_t duration = 0;
  std::uint8_t ext = 0;  // 0 none, 0xAA the operator position
  std::uint8_t year = 98, month = 1, day = 1, hour = 0, minute = 0;
  std::uint8_t port = 0, msn = 0;
  std::string number;
};

// What the stored-data answers do wrong on purpose.
struct OffFaults {
  bool stuckEcho = false;     // every answer repeats start 0
  bool badLength = false;     // charge answers carry n = 100, a length of neither form
  bool foreignUnit = false;   // answers carry the other unit's byte
  bool overlongN = false;     // n says more bytes than the frame holds
  int silentFrom = -1;        // read requests from this start on get no answer (-1: none)
  int silentUnit = -1;        // reads and deletes of this unit get no answer (-1: none)
  bool absentUnitAsA = false; // a unit that is not there answers reads and deletes as unit 0
};

inline constexpr int kChargeForm24 = 24, kChargeForm22 = 22;

struct ChargeStore {
  std::vector<SimCharge> charges[2];
  std::vector<SimCall> calls[2];
  int form[2] = {kChargeForm24, kChargeForm24};
  OffFaults faults;
};

// The record bytes as the exchange sends them.
std::vector<std::uint8_t> EncodeCharge(const SimCharge& c, int form);
std::vector<std::uint8_t> EncodeCall(const SimCall& c);
// 12 bytes of packed digits, 0xF after the last.
std::vector<std::uint8_t> PackDigits(const std::string& number);

// The state file's lines for the stores ("charge", "call", "chargeform"), and reading one
// such line back; false (with the store unchanged) when it is not one.
std::string ChargeStateText(const ChargeStore& store);
bool IsChargeStateLine(const std::string& line);
bool ParseChargeStateLine(const std::string& line, ChargeStore& store);

}  // namespace sim
