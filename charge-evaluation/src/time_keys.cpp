/*
 * Turns dates into integer keys and sorts the global charge and call images by time, through the
 * library sorts or, for call entries, an in-place ascending swap loop.
 */
#include "charge_evaluation/time_keys.h"

#include <utility>

#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/list_sort.h"

std::uint32_t ComputeDayKey(std::uint8_t year, std::uint8_t month, std::uint8_t day) {
  // Years up to 94 count as after 99: day 1.1 of year 0 gives 1 + 31 + 100 × 372 = 37232.
  const std::uint32_t y = year > 94 ? year : year + 100u;
  return day + month * 31u + y * 372u;
}

std::uint32_t ComputeTimeKey(const std::uint8_t* ymdhm) {
  const std::uint32_t y = ymdhm[0] >= 70 ? ymdhm[0] : ymdhm[0] + 100u;
  // 32140800 = 372 × 86400 seconds per year; 98-03-05 14:07 gives 28 × 32140800 + 8518020 =
  // 908460420.
  const std::uint32_t inYear = ((ymdhm[1] * 31u + ymdhm[2]) * 1440u + ymdhm[3] * 60u + ymdhm[4]) * 60u;
  return (y - 70u) * 32140800u + inYear;  // unsigned: wraps modulo 2^32
}

namespace {
std::uint32_t KeyOf(const CAnrEntry& e) {
  const std::uint8_t t[5] = {e.Year, e.Month, e.Day, e.Hour, e.Minute};
  return ComputeTimeKey(t);
}
}  // namespace

void SortGebByTime(int ascending) {
  SortGebRecords(g_GebImage.Records, g_GebImage.Header.Count, GEB_SORT_DATE, ascending == 1);
}

void SortAnrByTime(int ascending) {
  SortAnrRecords(g_AnrImage.Entries, g_AnrImage.Header.Count, ANR_SORT_DATE, ascending == 1);
}

void SortAnrEntries() {
  const int count = g_AnrImage.Header.Count;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (KeyOf(g_AnrImage.Entries[j]) < KeyOf(g_AnrImage.Entries[i]))
        std::swap(g_AnrImage.Entries[i], g_AnrImage.Entries[j]);
}
