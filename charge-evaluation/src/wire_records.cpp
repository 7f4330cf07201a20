/*
 * Unpacks little-endian exchange records into CGebRecord and CAnrEntry: a long and a short charge
 * form, which share the bitfield dword decoded by DecodeWhen, and a call entry form. GebRecordSize
 * tells from a buffer length which charge form it holds.
 */
#include "charge_evaluation/wire_records.h"

#include <cstring>

namespace {
std::uint32_t Dword(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint8_t Bits(std::uint32_t v, int from, int count) {
  return static_cast<std::uint8_t>((v >> from) & ((1u << count) - 1));
}

// Day, hour, minute, port, MSN and project: the same dword in both charge forms.
void DecodeWhen(std::uint32_t d, CGebRecord& r) {
  r.Day = Bits(d, 0, 5);
  r.Hour = Bits(d, 5, 5);
  r.Minute = Bits(d, 10, 6);
  r.Port = Bits(d, 16, 2);
  r.Msn = Bits(d, 18, 4);
  const std::uint32_t project = d >> 22;
  // d >> 22 leaves ten bits, 0-1023; values at or above the limit read as no project.
  r.Project = project >= GEB_PROJECT_LIMIT ? GEB_NO_PROJECT : static_cast<std::uint16_t>(project);
}
}  // namespace

// Maps an offset onto a two-digit year: 0 gives 97, 2 gives 99, 3 gives 0.
std::uint8_t YearFromOffset(unsigned offset) { return static_cast<std::uint8_t>((offset + 97) % 100); }

CGebRecord DecodeGebWireRecord(const std::uint8_t* b) {
  CGebRecord r;
  const std::uint32_t d0 = Dword(b), d1 = Dword(b + 4);
  // Only 24 bits are taken, so the long form's amount is never negative.
  r.Amount = static_cast<std::int32_t>(d0 & 0xFFFFFF);
  r.Tln = static_cast<std::uint8_t>(d0 >> 24);
  r.Duration = static_cast<std::int32_t>(d1 & 0xFFFFF);
  r.Year = static_cast<std::uint8_t>((d1 >> 20) & 0xFF);
  r.Month = Bits(d1, 28, 4);
  DecodeWhen(Dword(b + 8), r);
  std::memcpy(r.Number, b + 12, 12);
  return r;
}

CGebRecord DecodeGebWireRecordShort(const std::uint8_t* b) {
  CGebRecord r;
  const std::uint32_t hundredths = static_cast<std::uint32_t>(b[0] | b[1] << 8);
  // Scaled by ten: 65535 becomes 655350.
  r.Amount = static_cast<std::int32_t>(hundredths * 10);
  const std::uint32_t d1 = Dword(b + 2);
  r.Duration = static_cast<std::int32_t>(d1 & 0xFFFF);
  r.Tln = Bits(d1, 16, 8);
  r.Year = YearFromOffset(Bits(d1, 24, 4));
  r.Month = Bits(d1, 28, 4);
  DecodeWhen(Dword(b + 6), r);
  std::memcpy(r.Number, b + 10, 12);
  return r;
}

CAnrEntry DecodeAnrWireEntry(const std::uint8_t* b) {
  CAnrEntry e;
  const std::uint32_t d = Dword(b);
  e.Year = YearFromOffset(Bits(d, 0, 6));
  e.Day = Bits(d, 6, 5);
  e.Hour = Bits(d, 11, 5);
  e.Month = Bits(d, 16, 4);
  e.Minute = Bits(d, 20, 6);
  e.Port = Bits(d, 26, 2);
  e.Msn = Bits(d, 28, 4);
  e.Duration = static_cast<std::uint16_t>(b[4] | b[5] << 8);
  e.Tln = b[6];
  std::memcpy(e.Number, b + 7, 12);
  return e;
}

int GebRecordSize(int n) {
  // The first two bytes are not records; the long size is tried first, so a length fitting both
  // forms decodes as long.
  if (n <= 2) return 0;
  if ((n - 2) % GEB_WIRE_RECORD_SIZE == 0) return GEB_WIRE_RECORD_SIZE;
  if ((n - 2) % GEB_WIRE_RECORD_SHORT_SIZE == 0) return GEB_WIRE_RECORD_SHORT_SIZE;
  return 0;
}
