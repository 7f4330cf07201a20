// The charge list's filter, re-pricing and totals over any number of charge records, without
// any window: which records are shown, what each shown amount is, and their sum.
//
// An extension chosen in the filter re-prices every shown amount with its own charge factor:
// (amount / PTT factor) x the factor. A PTT factor of 0 divides as 121.
#pragma once
#include <cstdint>
#include <vector>

#include "charge_evaluation/geb_data.h"
#include "common/settings.h"

struct CPortMsn {
  std::uint8_t Port = 0;
  std::uint8_t Msn = 0;
};

// The filter lists keep at most this many distinct values each.
inline constexpr int GEB_FILTER_TLNS = 62;
inline constexpr int GEB_FILTER_PORT_MSNS = 40;
inline constexpr int GEB_FILTER_PROJECTS = 1000;
inline constexpr std::uint8_t GEB_SEL_ALL = 0xFF;     // SelTln, SelPort, SelMsn: every one
inline constexpr std::int16_t GEB_SEL_ALL_PROJECTS = -1;

struct CGebFilter {
  CDateRange Range;
  std::uint32_t MinAmount = 0;          // thousandths
  std::vector<std::uint16_t> Projects;  // distinct projects of the data, in record order
  std::vector<std::uint8_t> Tlns;       // distinct extensions
  std::vector<CPortMsn> PortMsn;        // distinct port and MSN pairs
  std::uint8_t SelPort = GEB_SEL_ALL;
  std::uint8_t SelMsn = GEB_SEL_ALL;    // compared only when a port is chosen
  std::int16_t SelProject = GEB_SEL_ALL_PROJECTS;
  std::uint8_t SelTln = GEB_SEL_ALL;
  std::uint8_t SelGroup = 0;            // 1-4, 0 = every group
};
extern CGebFilter g_GebFilter;

inline constexpr std::uint16_t PTT_FAKTOR_DEFAULT = 121;
// The PTT factor a division uses: 0 counts as 121.
std::uint16_t EffectivePtt(std::uint16_t ptt);
std::uint16_t EffectivePtt();  // of g_PttFaktor

// The used slot of the extension table that holds that number (all 62 slots searched), or null.
const TlnIniRecord* FindTlnEntry(std::uint8_t number);
// groups[i] := the group of record i's extension, 0 when the table does not hold it.
void AssignGebGroups(const CGebRecord* records, int count, std::uint8_t* groups);

// The filter for new data: the range (hours and minutes 0), no minimum, nothing chosen, and
// the lists of the values the records hold, in record order, each up to its size.
void ResetGebFilter(CGebFilter& filter, const CGebRecord* records, int count, const CDateRange& range);

// The eight conditions; the day range only when rangeApplied.
bool GebRecordShown(const CGebRecord& r, const CGebFilter& filter, bool rangeApplied, std::uint8_t group);
// The amount a row shows: re-priced when an extension is chosen and the table holds it.
std::int64_t GebShownAmount(const CGebRecord& r, const CGebFilter& filter, std::uint16_t ptt);
// Charge units of an amount: amount / ptt, in full (a 24-bit amount holds more than 16 bits
// of units).
std::int32_t GebUnits(std::int32_t amount, std::uint16_t ptt);

struct CGebListResult {
  std::vector<int> Index;  // record indexes of the shown rows, in image order
  std::int64_t Total = 0;            // sum of the shown amounts, thousandths
};

// The sum of the charge units that these rows show: each row shows its record's own units
// (GebUnits of the amount, never re-priced), so the total in units is theirs and not the
// amount total divided by the PTT factor. An index past count shows an empty row and adds
// nothing.
template <class Index>
std::int64_t GebUnitsTotal(const CGebRecord* records, int count, const Index& index, std::uint16_t ptt) {
  std::int64_t units = 0;
  for (const auto i : index)
    if (static_cast<int>(i) >= 0 && static_cast<int>(i) < count) units += GebUnits(records[i].Amount, ptt);
  return units;
}

// What the charge list's statistics and print head total: the shown amounts (thousandths,
// possibly re-priced) and the shown units.
struct CGebTotals {
  std::int64_t Amount = 0;
  std::int64_t Units = 0;
};
// groups: one per record (AssignGebGroups).
void FilterGebRecords(const CGebRecord* records, int count, const CGebFilter& filter, bool rangeApplied,
                      const std::uint8_t* groups, std::uint16_t ptt, CGebListResult& out);
