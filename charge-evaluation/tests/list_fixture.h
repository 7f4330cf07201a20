// The charge records and the extension table of the charge-list examples: six records over
// four days, extensions 21 (group 1, factor 100), 22 (group 2, factor 150) and 23 (group 1,
// factor 0) in the table, 24 and 00 not; and a phone book with one entry for 0301234.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/projects.h"
#include "common/settings.h"
#include "common/telb_book.h"

namespace listtest {

// Packs a dialled number ('#' and '*' as 0xA and 0xB) into the 12 number bytes, 0xF after it.
inline void PackNumber(std::uint8_t* out, const std::string& digits) {
  std::memset(out, 0xFF, 12);
  for (size_t i = 0; i < digits.size() && i < 24; ++i) {
    const char c = digits[i];
    const int nibble = c == '#' ? 0xA : c == '*' ? 0xB : c - '0';
    std::uint8_t& b = out[i / 2];
    b = i % 2 == 0 ? static_cast<std::uint8_t>(nibble << 4 | 0x0F) : static_cast<std::uint8_t>((b & 0xF0) | nibble);
  }
}

inline CGebRecord Geb(int tln, std::int32_t amount, int day, int hour, int minute, int port, int msn, int project,
                      std::int32_t duration, const std::string& number = "0301234") {
  CGebRecord r;
  r.Tln = static_cast<std::uint8_t>(tln);
  r.Amount = amount;
  r.Year = 98;
  r.Month = 3;
  r.Day = static_cast<std::uint8_t>(day);
  r.Hour = static_cast<std::uint8_t>(hour);
  r.Minute = static_cast<std::uint8_t>(minute);
  r.Port = static_cast<std::uint8_t>(port);
  r.Msn = static_cast<std::uint8_t>(msn);
  r.Project = static_cast<std::uint16_t>(project);
  r.Duration = duration;
  PackNumber(r.Number, number);
  return r;
}

inline constexpr int NONE = GEB_NO_PROJECT;
inline std::vector<CGebRecord> ExampleRecords() {
  return {
      Geb(0x21, 1210, 5, 7, 59, 0, 1, NONE, 60), Geb(0x21, 2420, 5, 8, 0, 0, 1, 7, 125),
      Geb(0x22, 100, 6, 12, 0, 1, 10, 7, 3725),  Geb(0x23, 1300, 7, 0, 0, 1, 2, 12, 30),
      Geb(0x24, 605, 7, 23, 59, 0, 0, NONE, 5),  Geb(0x00, 50, 8, 10, 0, 2, 0, NONE, 0, ""),
  };
}

inline void SetExtension(int slot, int number, int group, int factor, const char* name) {
  TlnIniRecord& e = g_TlnIniTable[slot];
  e = TlnIniRecord{static_cast<std::uint16_t>(factor), static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(group), {}};
  std::snprintf(e.Key, sizeof e.Key, "%s", name);
}
inline void ExampleExtensions() {
  for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
  SetExtension(0, 0x21, 1, 100, "Ab Tln 21");
  SetExtension(1, 0x22, 2, 150, "Chef");
  SetExtension(2, 0x23, 1, 0, "Lager");
}

inline void NameProject(int number, const char* name) {
  g_PrjTable.Entries[number].Number = number;
  std::snprintf(g_PrjTable.Entries[number].Name, sizeof g_PrjTable.Entries[number].Name, "%s", name);
}

// One entry "Meier" for 030 1234.
inline void OneEntryBook(TelbBook& book) {
  ClearTelb(book);
  TelbEntry& e = book.Entries[0];
  std::snprintf(e.Name, sizeof e.Name, "Meier");
  std::snprintf(e.Okz, sizeof e.Okz, "030");
  std::snprintf(e.Rnr, sizeof e.Rnr, "1234");
  book.Order[0] = &e;
  book.Loaded = 1;
}

}  // namespace listtest
