// The forms in which the exchange sends its stored records, turned into the memory records:
// charges in 24 bytes (amount in thousandths) or 22 bytes (amount in hundredths, year as an
// offset), call-list entries in 19 bytes. All dwords little-endian.
#pragma once
#include <cstdint>

#include "charge_evaluation/geb_data.h"

inline constexpr int GEB_WIRE_RECORD_SIZE = 24;        // CGebWireRecord
inline constexpr int GEB_WIRE_RECORD_SHORT_SIZE = 22;  // CGebWireRecordShort
inline constexpr int ANR_WIRE_ENTRY_SIZE = 19;         // CAnrWireEntry
inline constexpr int GEB_PROJECT_LIMIT = 1000;         // project fields from here on name none

// (offset + 97) mod 100: offset 0 is 97, offset 3 is 00.
std::uint8_t YearFromOffset(unsigned offset);

CGebRecord DecodeGebWireRecord(const std::uint8_t* bytes24);
CGebRecord DecodeGebWireRecordShort(const std::uint8_t* bytes22);
CAnrEntry DecodeAnrWireEntry(const std::uint8_t* bytes19);

// The record size of a charge answer with n data bytes (two of them the echoed start): 24
// when n - 2 is a multiple of 24, else 22 when a multiple of 22, else 0 (neither form).
int GebRecordSize(int n);
