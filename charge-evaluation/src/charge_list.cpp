/*
 * Filters and totals the charge records shown in the list. ResetGebFilter seeds a filter from the
 * loaded records: it collects distinct subscriber numbers, port/MSN pairs and projects, up to
 * fixed capacities, and sets every selection back to "all". AssignGebGroups builds an array of
 * subscriber groups that runs parallel to the records. FilterGebRecords then tests each record
 * with GebRecordShown and adds its GebShownAmount to the total. The globals g_GebFilter,
 * g_PttFaktor and g_TlnIniTable are shared state.
 */
#include "charge_evaluation/charge_list.h"

#include <algorithm>

#include "charge_evaluation/time_keys.h"

CGebFilter g_GebFilter;

// A factor of 0 stands for the default, so callers never divide by zero.
std::uint16_t EffectivePtt(std::uint16_t ptt) { return ptt == 0 ? PTT_FAKTOR_DEFAULT : ptt; }
std::uint16_t EffectivePtt() { return EffectivePtt(g_PttFaktor); }

// Scans the whole table and returns the first live entry with this number. It returns null when
// there is none, so an unused slot never matches.
const TlnIniRecord* FindTlnEntry(std::uint8_t number) {
  // A deleted entry leaves an unused slot anywhere in the table.
  for (const TlnIniRecord& e : g_TlnIniTable)
    if (e.Number != TLN_UNUSED && e.Number == number) return &e;
  return nullptr;
}

// groups must have room for count entries. A record whose subscriber has no table entry gets group
// 0.
void AssignGebGroups(const CGebRecord* records, int count, std::uint8_t* groups) {
  for (int i = 0; i < count; ++i) {
    const TlnIniRecord* e = FindTlnEntry(records[i].Tln);
    groups[i] = e ? e->Group : 0;
  }
}

namespace {
// Keeps values in first-seen order. Once the list holds room values, later values are dropped,
// even new distinct ones.
template <class T, class Same>
void AddOnce(std::vector<T>& list, const T& v, int room, Same same) {
  if (static_cast<int>(list.size()) >= room) return;
  for (const T& x : list)
    if (same(x, v)) return;
  list.push_back(v);
}
}  // namespace

void ResetGebFilter(CGebFilter& f, const CGebRecord* records, int count, const CDateRange& range) {
  f.Range = range;
  // The range keeps only its dates, so a freshly reset filter covers whole days.
  f.Range.FromHour = f.Range.FromMinute = f.Range.ToHour = f.Range.ToMinute = 0;
  f.Projects.clear();
  f.Tlns.clear();
  f.PortMsn.clear();
  f.MinAmount = 0;
  f.SelTln = GEB_SEL_ALL;
  f.SelProject = GEB_SEL_ALL_PROJECTS;
  f.SelPort = GEB_SEL_ALL;
  f.SelMsn = GEB_SEL_ALL;
  f.SelGroup = 0;
  auto eq = [](auto a, auto b) { return a == b; };
  for (int i = 0; i < count; ++i) {
    const CGebRecord& r = records[i];
    AddOnce(f.Tlns, r.Tln, GEB_FILTER_TLNS, eq);
    AddOnce(f.PortMsn, CPortMsn{r.Port, r.Msn}, GEB_FILTER_PORT_MSNS,
            [](const CPortMsn& a, const CPortMsn& b) { return a.Port == b.Port && a.Msn == b.Msn; });
    // Records without a project add nothing to the project choices.
    if (r.Project != GEB_NO_PROJECT) AddOnce(f.Projects, r.Project, GEB_FILTER_PROJECTS, eq);
  }
}

bool GebRecordShown(const CGebRecord& r, const CGebFilter& f, bool rangeApplied, std::uint8_t group) {
  const CDateRange& d = f.Range;
  const std::uint32_t key = ComputeDayKey(r.Year, r.Month, r.Day);
  const std::uint32_t fromKey = ComputeDayKey(d.FromYear, d.FromMonth, d.FromDay);
  const std::uint32_t toKey = ComputeDayKey(d.ToYear, d.ToMonth, d.ToDay);
  // The time bounds below are checked whether or not rangeApplied is set.
  if (rangeApplied && (key < fromKey || key > toKey)) return false;
  const int time = r.Hour * 60 + r.Minute;
  // A from time of 10:30 gives 630 minutes. A record at 10:15 (615) on the from day is then
  // hidden.
  if (key == fromKey && time < d.FromHour * 60 + d.FromMinute) return false;
  const int toTime = d.ToHour * 60 + d.ToMinute;
  if (key == toKey && toTime != 0 && time > toTime) return false;  // 00:00: the whole day
  if (static_cast<std::uint32_t>(r.Amount) < f.MinAmount) return false;
  if (f.SelTln != GEB_SEL_ALL && f.SelTln != r.Tln) return false;
  if (f.SelProject != GEB_SEL_ALL_PROJECTS && static_cast<std::uint16_t>(f.SelProject) != r.Project) return false;
  // Port and MSN are selected as one pair, so both must match.
  if (f.SelPort != GEB_SEL_ALL && (f.SelPort != r.Port || f.SelMsn != r.Msn)) return false;
  if (f.SelGroup != 0 && f.SelGroup != group) return false;
  return true;
}

std::int32_t GebUnits(std::int32_t amount, std::uint16_t ptt) {
  // Integer division truncates. An amount of 1234 with factor 120 gives 10 units.
  return amount / static_cast<std::int32_t>(EffectivePtt(ptt));
}

// With one subscriber selected and found in the table, the amount becomes its units times that
// entry's factor. Otherwise the raw amount is used.
std::int64_t GebShownAmount(const CGebRecord& r, const CGebFilter& f, std::uint16_t ptt) {
  if (f.SelTln == GEB_SEL_ALL) return r.Amount;
  const TlnIniRecord* e = FindTlnEntry(f.SelTln);
  if (!e) return r.Amount;
  // Units x factor does not fit the record's i32.
  return static_cast<std::int64_t>(GebUnits(r.Amount, ptt)) * e->Factor;
}

// groups must be the array AssignGebGroups built for the same records. Index holds the shown
// records' positions in order.
void FilterGebRecords(const CGebRecord* records, int count, const CGebFilter& f, bool rangeApplied,
                      const std::uint8_t* groups, std::uint16_t ptt, CGebListResult& out) {
  out.Index.clear();
  out.Total = 0;
  for (int i = 0; i < count; ++i) {
    if (!GebRecordShown(records[i], f, rangeApplied, groups[i])) continue;
    out.Index.push_back(i);
    out.Total += GebShownAmount(records[i], f, ptt);
  }
}
