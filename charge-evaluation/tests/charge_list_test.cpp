// The charge list without windows: the filter examples with their rows, amounts, units and
// totals; the column sorts against a literal transcription of the exchange sort; the time and
// day keys; the row texts of both lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "charge_evaluation/charge_list.h"
#include "charge_evaluation/list_sort.h"
#include "charge_evaluation/list_text.h"
#include "charge_evaluation/time_keys.h"
#include "common/language_tables.h"
#include "kit/kit.h"
#include "list_fixture.h"
#include "platform/text.h"

namespace {

using namespace listtest;

// The German message table of the built storage file, for the numbered texts.
struct MsgTableFixture : ::testing::Test {
  // Loads the German MSG_TABELLE into the global g_MsgTable before the example extensions and
  // projects are set, so numbered texts such as the unit totals resolve.
  void SetUp() override {
    storage = std::make_unique<kit::Storage>((std::string(CTI_PROGRAM_DIR) + "/ORLIN98.GER.DAT").c_str());
    ASSERT_TRUE(storage->Ok()) << storage->Error();
    g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
    ASSERT_NE(g_MsgTable, nullptr);
    ExampleExtensions();
    ClearProjects();
  }
  // Frees the table and marks every extension entry unused again, so each test starts from an
  // empty extension table.
  void TearDown() override {
    delete g_MsgTable;
    g_MsgTable = nullptr;
    for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
    ClearProjects();
  }
  std::unique_ptr<kit::Storage> storage;
};

// Both ends fall in March 98; only the days and times vary between cases.
CDateRange Range(int fromDay, int fromHour, int fromMinute, int toDay, int toHour, int toMinute) {
  CDateRange d;
  d.FromYear = d.ToYear = 98;
  d.FromMonth = d.ToMonth = 3;
  d.FromDay = static_cast<std::uint8_t>(fromDay);
  d.FromHour = static_cast<std::uint8_t>(fromHour);
  d.FromMinute = static_cast<std::uint8_t>(fromMinute);
  d.ToDay = static_cast<std::uint8_t>(toDay);
  d.ToHour = static_cast<std::uint8_t>(toHour);
  d.ToMinute = static_cast<std::uint8_t>(toMinute);
  return d;
}

struct FilterCase {
  const char* name;
  std::function<void(CGebFilter&)> choose;
  // Passed as FilterGebRecords's flag: while false the date range is not applied, as the second
  // case shows.
  bool applied;
  // The PTT factor dividing amounts into units: 1210 / 121 gives 10 units.
  std::uint16_t ptt;
  // Indices into ExampleRecords in the order the result lists them.
  std::vector<int> rows;
  std::vector<std::string> amounts;  // empty: not checked
  std::vector<std::string> units;
  // Sum of the listed amounts in thousandths: E1 adds 1210 + 2420 + 100 + 1300 + 605 + 50 = 5685.
  std::int64_t total;
  const char* unitsTotal;  // MSG 49
};

// Each case starts from ResetGebFilter over the 5th 00:00 to the 8th 00:00, then changes its
// selections; amounts below one unit show as " > 0" and add nothing to the unit total, so E1
// counts 10 + 20 + 10 + 5 = 45 units.
const FilterCase kFilterCases[] = {
    {"E1 just opened", [](CGebFilter&) {}, false, 121, {0, 1, 2, 3, 4, 5},
     {"  1,210", "  2,420", "  0,100", "  1,300", "  0,605", "  0,050"}, {"  10", "  20", " > 0", "  10", "   5", " > 0"},
     5685, "Summe: 45 Einheiten"},
    {"range ignored until the filter dialog opened", [](CGebFilter& f) { f.Range = Range(6, 0, 0, 6, 0, 0); }, false, 121,
     {0, 1, 2, 3, 4, 5}, {}, {}, 5685, "Summe: 45 Einheiten"},
    {"E2 extension 21 re-priced", [](CGebFilter& f) { f.SelTln = 0x21; }, false, 121, {0, 1}, {"  1,000", "  2,000"},
     {"  10", "  20"}, 3000, "Summe: 30 Einheiten"},
    {"E3 factor 0", [](CGebFilter& f) { f.SelTln = 0x23; }, false, 121, {3}, {"  0,000"}, {"  10"}, 0, "Summe: 10 Einheiten"},
    {"E4 not in the table", [](CGebFilter& f) { f.SelTln = 0x24; }, false, 121, {4}, {"  0,605"}, {"   5"}, 605,
     "Summe: 5 Einheiten"},
    {"E5 re-priced to 0", [](CGebFilter& f) { f.SelTln = 0x22; }, false, 121, {2}, {"  0,000"}, {"   0"}, 0,
     "Summe: 0 Einheiten"},
    {"E6 group 1", [](CGebFilter& f) { f.SelGroup = 1; }, false, 121, {0, 1, 3}, {"  1,210", "  2,420", "  1,300"},
     {"  10", "  20", "  10"}, 4930, "Summe: 40 Einheiten"},
    {"E7 from time on the from day, to time 00:00", [](CGebFilter& f) { f.Range = Range(5, 8, 0, 7, 0, 0); }, true, 121,
     {1, 2, 3, 4}, {}, {}, 4425, "Summe: 35 Einheiten"},
    {"E8 to time 12:00", [](CGebFilter& f) { f.Range = Range(5, 8, 0, 7, 12, 0); }, true, 121, {1, 2, 3}, {}, {}, 3820,
     "Summe: 30 Einheiten"},
    {"from time does not hide the next day", [](CGebFilter& f) { f.Range = Range(5, 12, 0, 8, 0, 0); }, true, 121,
     {2, 3, 4, 5}, {}, {}, 2055, "Summe: 15 Einheiten"},
    {"E9 minimum 1,250", [](CGebFilter& f) { f.MinAmount = 1250; }, false, 121, {1, 3}, {}, {}, 3720, "Summe: 30 Einheiten"},
    {"E10 port 2 MSN 10", [](CGebFilter& f) { f.SelPort = 1, f.SelMsn = 10; }, false, 121, {2}, {}, {" > 0"}, 100,
     "Summe: 0 Einheiten"},
    {"E11 project 7", [](CGebFilter& f) { f.SelProject = 7; }, false, 121, {1, 2}, {}, {}, 2520, "Summe: 20 Einheiten"},
    {"E12 PTT factor 0 divides as 121", [](CGebFilter& f) { f.SelTln = 0x21; }, false, 0, {0, 1}, {"  1,000", "  2,000"},
     {"  10", "  20"}, 3000, "Summe: 30 Einheiten"},
    {"E13 extension 22 in group 1", [](CGebFilter& f) { f.SelTln = 0x22, f.SelGroup = 1; }, false, 121, {}, {}, {}, 0,
     "Summe: 0 Einheiten"},
};

struct FilterExamples : MsgTableFixture, ::testing::WithParamInterface<FilterCase> {};

// Re-priced rows are checked by text: in E2 the 10 and 20 units of extension 21 show as 1,000 and
// 2,000, and selections combine, so E13 lists nothing.
TEST_P(FilterExamples, RowsAmountsUnitsAndTotals) {
  const FilterCase& c = GetParam();
  const std::vector<CGebRecord> recs = ExampleRecords();
  const int n = static_cast<int>(recs.size());
  CGebFilter f;
  // Resetting first lists the records' values and clears earlier selections, so choose() sets the
  // only selections of the case.
  ResetGebFilter(f, recs.data(), n, Range(5, 0, 0, 8, 0, 0));
  c.choose(f);
  std::vector<std::uint8_t> groups(recs.size());
  // One group per record, in record order, for the group selections of E6 and E13.
  AssignGebGroups(recs.data(), n, groups.data());
  CGebListResult result;
  FilterGebRecords(recs.data(), n, f, c.applied, groups.data(), c.ptt, result);
  EXPECT_EQ(result.Index, c.rows);
  EXPECT_EQ(result.Total, c.total);
  // The pair holds the amount total and the unit total; false asks for the units wording checked
  // by unitsTotal.
  EXPECT_EQ(GebTotalText({result.Total, GebUnitsTotal(recs.data(), n, result.Index, c.ptt)}, false), c.unitsTotal);
  CGebTextOptions amounts;
  amounts.Filter = &f;
  amounts.Ptt = c.ptt;
  CGebTextOptions units = amounts;
  // Without amounts the Betrag column shows units instead, checked against c.units.
  units.Amounts = false;
  for (size_t k = 0; k < result.Index.size(); ++k) {
    const CGebRecord& r = recs[static_cast<size_t>(result.Index[k])];
    if (!c.amounts.empty()) {
      EXPECT_EQ(GebRowTexts(r, amounts).Betrag, c.amounts[k]) << k;
    }
    if (!c.units.empty()) {
      EXPECT_EQ(GebRowTexts(r, units).Betrag, c.units[k]) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, FilterExamples, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           // Test parameter names may hold only letters, digits and underscores,
                           // so every other character of a case name becomes '_'.
                           for (char& ch : s) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

TEST_F(MsgTableFixture, ResetListsTheDistinctValuesInRecordOrder) {
  std::vector<CGebRecord> recs = ExampleRecords();
  CGebFilter f;
  // Selections set beforehand, all cleared by the reset below.
  f.SelTln = 0x21, f.MinAmount = 5, f.SelGroup = 2;
  ResetGebFilter(f, recs.data(), static_cast<int>(recs.size()), Range(5, 9, 30, 8, 10, 0));
  // Values appear in first-seen record order, not sorted.
  EXPECT_EQ(f.Tlns, (std::vector<std::uint8_t>{0x21, 0x22, 0x23, 0x24, 0x00}));
  EXPECT_EQ(f.Projects, (std::vector<std::uint16_t>{7, 12}));
  ASSERT_EQ(f.PortMsn.size(), 5u);
  // The second distinct pair in record order is port 1 with MSN 10.
  EXPECT_EQ(f.PortMsn[1].Port, 1);
  EXPECT_EQ(f.PortMsn[1].Msn, 10);
  EXPECT_EQ(f.SelTln, GEB_SEL_ALL);
  EXPECT_EQ(f.MinAmount, 0u);
  EXPECT_EQ(f.SelGroup, 0);
  EXPECT_EQ(f.Range.FromHour + f.Range.FromMinute + f.Range.ToHour + f.Range.ToMinute, 0);
  // Full lists stop at their size and stay counted.
  std::vector<CGebRecord> many;
  // 1100 records carry more distinct projects, extensions and port and MSN pairs than the lists
  // keep: 1000, 62 and 40.
  for (int i = 0; i < 1100; ++i) many.push_back(Geb(i % 256, 1, 5, 0, 0, i % 50, i % 7, i, 0));
  ResetGebFilter(f, many.data(), static_cast<int>(many.size()), Range(5, 0, 0, 5, 0, 0));
  EXPECT_EQ(f.Projects.size(), 1000u);
  EXPECT_EQ(f.Tlns.size(), 62u);
  EXPECT_EQ(f.PortMsn.size(), 40u);
}

// The largest amount the exchange sends (24 bits) holds more than 16 bits of units: the row,
// the print line and the re-priced amount take them in full.
TEST_F(MsgTableFixture, UnitsOfTheLargestAmountAreNotCut) {
  // Extension 0x31 at factor 100 for the re-pricing below.
  SetExtension(3, 0x31, 0, 100, "Gross");
  // 16777215 is the largest 24-bit amount; 16777215 / 121 = 138654 units with the rest dropped,
  // above 65535.
  const CGebRecord r = Geb(0x31, 16777215, 5, 0, 0, 0, 0, NONE, 0);
  EXPECT_EQ(GebUnits(r.Amount, 121), 138654);
  CGebTextOptions o;
  o.Amounts = false;
  EXPECT_EQ(GebRowTexts(r, o).Betrag, "138654");
  const std::string line = GebPrintLine(r, o);
  EXPECT_EQ(line.substr(line.size() - 8), "| 138654") << line;
  CGebFilter f;
  f.SelTln = 0x31;
  // Re-priced at factor 100: 138654 × 100 = 13865400 thousandths.
  EXPECT_EQ(GebShownAmount(r, f, 121), 13865400);
}

// Wide totals: 2000 re-priced amounts of 65535 x 65535 thousandths.
TEST_F(MsgTableFixture, TotalsBeyond32Bits) {
  // Factor 65535, the largest 16-bit value.
  SetExtension(3, 0x31, 0, 65535, "Gross");
  // 65535 × 121 + 120 still gives 65535 units, since the remainder 120 is below 121.
  std::vector<CGebRecord> recs(2000, Geb(0x31, 65535 * 121 + 120, 5, 0, 0, 0, 0, NONE, 0));
  CGebFilter f;
  f.SelTln = 0x31;
  std::vector<std::uint8_t> groups(recs.size());
  CGebListResult result;
  FilterGebRecords(recs.data(), 2000, f, false, groups.data(), 121, result);
  // Each row re-prices to 65535 × 65535 = 4294836225 thousandths; 2000 of them exceed 2^32.
  EXPECT_EQ(result.Total, 2000LL * 65535 * 65535);
  // 8589672450000 thousandths shown with three decimals.
  EXPECT_EQ(GebTotalText({result.Total, 0}, true), "Summe: 8589672450,000");
  CGebTextOptions o;
  o.Filter = &f;
  EXPECT_EQ(GebRowTexts(recs[0], o).Betrag, "4294836,225");
  // Below 2^32 the texts are those of a 32-bit total.
  EXPECT_EQ(GebTotalText({4294967295LL, 0}, true), "Summe: 4294967,295");
}

// In each language an amount shows one separator: the row, the print line, both totals and the
// groups window's factor write it as the language's total does.
TEST(AmountSeparator, OneSeparatorPerLanguage) {
  // Only the English file writes '.'; the other languages use ','.
  struct Lang {
    const char* file;
    char sep;
  } const langs[] = {{"ORLIN98.GER.DAT", ','}, {"ORLIN98.GB.DAT", '.'}, {"ORLIN98.FRA.DAT", ','},
                     {"ORLIN98.ITA.DAT", ','}, {"ORLIN98.NL.DAT", ','}};
  for (const Lang& l : langs) {
    SCOPED_TRACE(l.file);
    kit::Storage storage((std::string(CTI_PROGRAM_DIR) + "/" + l.file).c_str());
    ASSERT_TRUE(storage.Ok()) << storage.Error();
    g_MsgTable = storage.LoadStringTable("MSG_TABELLE");
    ASSERT_NE(g_MsgTable, nullptr);
    const std::string amount = std::string("73") + l.sep + "084";
    CGebTextOptions o;
    const CGebRecord r = Geb(0x24, 73084, 5, 0, 0, 0, 0, NONE, 0);
    // The row text pads 73,084 to seven characters.
    EXPECT_EQ(GebRowTexts(r, o).Betrag, " " + amount);
    EXPECT_NE(GebPrintLine(r, o).find("|  " + amount + " "), std::string::npos) << GebPrintLine(r, o);
    const std::string total = GebTotalText({73084, 0}, true);
    EXPECT_EQ(total.substr(total.size() - amount.size()), amount) << total;
    const std::vector<CPrintText> head = GebPrintHead(o, {73084, 0}, 1, 10);
    EXPECT_NE(head[1].Text.find(" " + amount + " "), std::string::npos) << head[1].Text;
    // 1250 thousandths as whole units with the language's separator.
    EXPECT_EQ(ThousandthsText(1250), std::string("1") + l.sep + "250");
    delete g_MsgTable;
    g_MsgTable = nullptr;
  }
}

// A negative amount (a credit) shows its sign before the whole units in the row, the print
// line and both totals.
TEST_F(MsgTableFixture, NegativeAmountsKeepTheirSign) {
  struct Case {
    std::int32_t amount;
    const char* text;  // as the row shows it
  } const cases[] = {
      {-1, " -0,001"}, {-999, " -0,999"}, {-1000, " -1,000"}, {-123456, "-123,456"}, {-2147483647 - 1, "-2147483,648"},
      {0, "  0,000"},  {1, "  0,001"},    {1500, "  1,500"},
  };
  // The row pads to seven characters and does not cut longer texts, as -123,456 and -2147483,648
  // show; -2147483648 is the smallest int32_t.
  CGebTextOptions o;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const CGebRecord r = Geb(0x24, c.amount, 5, 0, 0, 0, 0, NONE, 0);  // 0x24: no extension entry
    EXPECT_EQ(GebRowTexts(r, o).Betrag, c.text);
    const std::string line = GebPrintLine(r, o);
    // The print line ends with the row text between " | " and one space.
    EXPECT_EQ(line.substr(line.size() - std::strlen(c.text) - 4), std::string(" | ") + c.text + " ");
    std::string units = c.text;
    // Totals carry no padding, so the leading spaces of the row text are dropped.
    units.erase(0, units.find_first_not_of(' '));
    EXPECT_EQ(GebTotalText({c.amount, 0}, true), "Summe: " + units);
    // The second print head line adds the record count after the total.
    EXPECT_EQ(GebPrintHead(o, {c.amount, 0}, 1, 10)[1].Text, "Summe: " + units + " aus 1 Geb\xFChren");
  }
}

// ---- sorting -------------------------------------------------------------------------------

// The Part's comparison of two records for a column: <0, 0, >0.
int CompareGeb(const CGebRecord& a, const CGebRecord& b, int code) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (code) {
    case GEB_SORT_TLN: return cmp(a.Tln, b.Tln);
    case GEB_SORT_AMOUNT: return cmp(a.Amount, b.Amount);
    case GEB_SORT_DURATION: return cmp(a.Duration, b.Duration);
    // Port and MSN fold into one key, so port 0 with MSN 10 ties with port 1 with MSN 0.
    case GEB_SORT_PORT_MSN: return cmp(a.Port * 10 + a.Msn, b.Port * 10 + b.Msn);
    case GEB_SORT_PROJECT: return cmp(a.Project, b.Project);
    case GEB_SORT_NUMBER: {
      // The first two number bytes decide before the formatted texts, which are compared without
      // case.
      if (int c = cmp(a.Number[0], b.Number[0])) return c;
      if (int c = cmp(a.Number[1], b.Number[1])) return c;
      char ta[25], tb[25];
      FormatRnrText(ta, a.Number);
      FormatRnrText(tb, b.Number);
      return plat::CompareNoCase(ta, tb);
    }
    default: {
      // Any other code sorts by the time key, in which years below 70 count after 99.
      const std::uint8_t ka[5] = {a.Year, a.Month, a.Day, a.Hour, a.Minute};
      const std::uint8_t kb[5] = {b.Year, b.Month, b.Day, b.Hour, b.Minute};
      return cmp(ComputeTimeKey(ka), ComputeTimeKey(kb));
    }
  }
}
int CompareAnr(const CAnrEntry& a, const CAnrEntry& b, int code) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (code) {
    case ANR_SORT_TLN: return cmp(a.Tln, b.Tln);
    case ANR_SORT_DURATION: return cmp(a.Duration, b.Duration);
    case ANR_SORT_PORT_MSN: return cmp(a.Port * 10 + a.Msn, b.Port * 10 + b.Msn);
    case ANR_SORT_NUMBER: {
      // Only the first byte decides before the texts, unlike CompareGeb.
      if (int c = cmp(a.Number[0], b.Number[0])) return c;
      char ta[25], tb[25];
      FormatRnrText(ta, a.Number);
      FormatRnrText(tb, b.Number);
      return plat::CompareNoCase(ta, tb);
    }
    default: {
      const std::uint8_t ka[5] = {a.Year, a.Month, a.Day, a.Hour, a.Minute};
      const std::uint8_t kb[5] = {b.Year, b.Month, b.Day, b.Hour, b.Minute};
      return cmp(ComputeTimeKey(ka), ComputeTimeKey(kb));
    }
  }
}
// The exchange sort as written: for each i and each j > i, swap the whole records when out of order.
template <class R, class Cmp>
void LiteralSort(std::vector<R>& v, bool ascending, Cmp compare) {
  // Not stable: ascending [22a, 22b, 21] swaps 22a with 21 at i = 0 and ends as [21, 22b, 22a].
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t j = i + 1; j < v.size(); ++j) {
      const int c = compare(v[i], v[j]);
      // Equal records are never swapped; for descending order a swap happens when the left one is
      // smaller.
      if (ascending ? c > 0 : c < 0) std::swap(v[i], v[j]);
    }
}

// Records with many equal keys, told apart by their amount's low digits... and their place.
std::vector<CGebRecord> RandomGeb(int n, unsigned seed) {
  std::mt19937 rng(seed);
  // Values in [0, k); the small ranges produce many equal keys.
  auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  const char* numbers[] = {"1", "10", "123", "12", "", "0301234", "#0", "*12"};
  std::vector<CGebRecord> v;
  for (int i = 0; i < n; ++i) {
    // Amounts are -100, 0, 100 or 200 and durations -30, 0 or 30, so negative values are sorted
    // too; about a quarter of the records have no project.
    CGebRecord r = Geb(0x20 + pick(3), pick(4) * 100 - 100, 1 + pick(3), pick(2) * 12, 0, pick(3), pick(12),
                       pick(4) == 0 ? NONE : pick(3), pick(3) * 30 - 30, numbers[pick(8)]);
    // About one record in ten gets a first number byte of 0xE0 to 0xE2.
    if (pick(10) == 0) r.Number[0] = static_cast<std::uint8_t>(0xE0 + pick(3));
    // Years 99 and 100 make the time sort cross the century.
    r.Year = static_cast<std::uint8_t>(pick(3) == 0 ? 100 : 99);
    v.push_back(r);
  }
  return v;
}
bool SameBytes(const CGebRecord& a, const CGebRecord& b) {
  // Compares field by field, including all twelve number bytes, so the place mark in byte 11 tells
  // ties apart.
  return a.Amount == b.Amount && a.Duration == b.Duration && a.Project == b.Project && a.Tln == b.Tln &&
         a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Port == b.Port && a.Msn == b.Msn && std::memcmp(a.Number, b.Number, 12) == 0;
}

TEST(ListSort, ChargeColumnsGiveTheLiteralOrderTiesIncluded) {
  // Sizes from empty through a single record and pairs up to 2000, for every column and both
  // directions.
  for (int n : {0, 1, 2, 3, 17, 300, 2000}) {
    for (int code = 0; code < GEB_SORT_COLUMNS; ++code) {
      if (n == 2000 && code == GEB_SORT_NUMBER) continue;  // the literal form formats texts per comparison
      for (bool asc : {true, false}) {
        // Each record is marked by its place so that a tie put in another order shows.
        std::vector<CGebRecord> v = RandomGeb(n, static_cast<unsigned>(n * 31 + code));
        for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)].Number[11] = static_cast<std::uint8_t>(i);
        std::vector<CGebRecord> want = v;
        LiteralSort(want, asc, [code](const CGebRecord& a, const CGebRecord& b) { return CompareGeb(a, b, code); });
        // The library sort must produce the exact order of the swap loop, not only a sorted one.
        SortGebRecords(v.data(), n, code, asc);
        bool same = true;
        for (int i = 0; i < n; ++i) same = same && SameBytes(v[static_cast<size_t>(i)], want[static_cast<size_t>(i)]);
        EXPECT_TRUE(same) << "n " << n << " code " << code << " ascending " << asc;
      }
    }
  }
}

TEST(ListSort, CallColumnsGiveTheLiteralOrderTiesIncluded) {
  std::mt19937 rng(5);
  const char* numbers[] = {"1", "10", "123", "12", "", "0221", "#0"};
  std::vector<CAnrEntry> base;
  // A full image of call entries with durations 0-2, days 1-3, two extensions and eleven MSNs, so
  // ties are common.
  for (int i = 0; i < ANR_IMAGE_ENTRIES; ++i) {
    CAnrEntry e;
    e.Duration = static_cast<std::uint16_t>(rng() % 3);
    e.Tln = static_cast<std::uint8_t>(rng() % 2 ? 0x21 : TLN_AVA);
    e.Year = 99, e.Month = 1, e.Day = static_cast<std::uint8_t>(1 + rng() % 3);
    e.Port = static_cast<std::uint8_t>(rng() % 2);
    e.Msn = static_cast<std::uint8_t>(rng() % 11);
    PackNumber(e.Number, numbers[rng() % 7]);
    // The place mark is compared below instead of the whole entry.
    e.Number[11] = static_cast<std::uint8_t>(i);
    base.push_back(e);
  }
  for (int code = 0; code < ANR_SORT_COLUMNS; ++code)
    for (bool asc : {true, false}) {
      std::vector<CAnrEntry> v = base, want = base;
      LiteralSort(want, asc, [code](const CAnrEntry& a, const CAnrEntry& b) { return CompareAnr(a, b, code); });
      SortAnrRecords(v.data(), static_cast<int>(v.size()), code, asc);
      // ASSERT ends the test at the first misplaced entry.
      for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i].Number[11], want[i].Number[11]) << code << " " << asc << " " << i;
    }
}

// Formats each record's number as text, in vector order.
std::vector<std::string> Numbers(const std::vector<CGebRecord>& v) {
  std::vector<std::string> t;
  for (const auto& r : v) {
    char s[25];
    FormatRnrText(s, r.Number);
    t.push_back(s);
  }
  return t;
}

TEST(ListSort, ExamplesOfTiesAndNumberColumns) {
  // [22a, 22b, 21] ascending by extension: [21, 22b, 22a]; a stable sort would keep 22a first.
  std::vector<CGebRecord> v = {Geb(0x22, 1, 5, 0, 0, 0, 0, NONE, 0), Geb(0x22, 2, 5, 0, 0, 0, 0, NONE, 0),
                               Geb(0x21, 3, 5, 0, 0, 0, 0, NONE, 0)};
  SortGebRecords(v.data(), 3, GEB_SORT_TLN, true);
  EXPECT_EQ((std::vector<int>{v[0].Amount, v[1].Amount, v[2].Amount}), (std::vector<int>{3, 2, 1}));
  std::vector<CGebRecord> d = {Geb(0x21, 3, 5, 0, 0, 0, 0, NONE, 0), Geb(0x22, 1, 5, 0, 0, 0, 0, NONE, 0),
                               Geb(0x22, 2, 5, 0, 0, 0, 0, NONE, 0)};
  SortGebRecords(d.data(), 3, GEB_SORT_TLN, false);
  // Descending from [21, 22a, 22b]: i = 0 swaps 21 with 22a, i = 1 swaps 21 with 22b, giving
  // amounts 1, 2, 3.
  EXPECT_EQ((std::vector<int>{d[0].Amount, d[1].Amount, d[2].Amount}), (std::vector<int>{1, 2, 3}));

  // The charge list compares the second byte before the texts, the call list does not.
  std::vector<CGebRecord> n;
  for (const char* s : {"1", "10", "123", "12"}) n.push_back(Geb(0x21, 0, 5, 0, 0, 0, 0, NONE, 0, s));
  std::vector<CGebRecord> up = n, down = n;
  SortGebRecords(up.data(), 4, GEB_SORT_NUMBER, true);
  SortGebRecords(down.data(), 4, GEB_SORT_NUMBER, false);
  // The charge column compares the second byte first, so "1" sorts last ascending and first
  // descending.
  EXPECT_EQ(Numbers(up), (std::vector<std::string>{"10", "123", "12", "1"}));
  EXPECT_EQ(Numbers(down), (std::vector<std::string>{"1", "12", "123", "10"}));
  std::vector<CAnrEntry> calls(4);
  const char* texts[] = {"1", "10", "123", "12"};
  for (int i = 0; i < 4; ++i) PackNumber(calls[static_cast<size_t>(i)].Number, texts[i]);
  SortAnrRecords(calls.data(), 4, ANR_SORT_NUMBER, true);
  std::vector<std::string> got;
  for (auto& c : calls) {
    char s[25];
    FormatRnrText(s, c.Number);
    got.push_back(s);
  }
  // Without the second byte, "12" comes before "123" here, unlike in the charge list.
  EXPECT_EQ(got, (std::vector<std::string>{"10", "12", "123", "1"}));

  // Port 0 MSN 10 and port 1 MSN 0 have the same key.
  std::vector<CGebRecord> p = {Geb(0x21, 1, 5, 0, 0, 1, 0, NONE, 0), Geb(0x21, 2, 5, 0, 0, 0, 10, NONE, 0)};
  SortGebRecords(p.data(), 2, GEB_SORT_PORT_MSN, true);
  // Equal keys are never swapped, so the stored order stays.
  EXPECT_EQ(p[0].Amount, 1);
}

// ---- keys and texts ------------------------------------------------------------------------

TEST(ListKeys, TimeAndDayKeys) {
  struct Row {
    int y, m, d, h, min;
    std::uint32_t time, day;
  };
  // Years 0 and 100 give the same keys; 80 lies after 70 in the time key but counts as 180 in the
  // day key (66992); year 255 wraps the time key to 1653845504.
  const Row rows[] = {
      {98, 3, 5, 14, 7, 908460420u, 36554u},  {98, 3, 6, 8, 30, 908526600u, 36555u},
      {99, 12, 31, 23, 59, 966988740u, 37231u}, {0, 1, 1, 0, 0, 966988800u, 37232u},
      {100, 1, 1, 0, 0, 966988800u, 37232u},  {124, 2, 29, 12, 30, 1743510600u, 46219u},
      {80, 1, 1, 0, 0, 324172800u, 66992u},   {255, 1, 1, 0, 0, 1653845504u, 94892u},
  };
  for (const Row& r : rows) {
    const std::uint8_t t[5] = {static_cast<std::uint8_t>(r.y), static_cast<std::uint8_t>(r.m), static_cast<std::uint8_t>(r.d),
                               static_cast<std::uint8_t>(r.h), static_cast<std::uint8_t>(r.min)};
    EXPECT_EQ(ComputeTimeKey(t), r.time) << r.y;
    EXPECT_EQ(ComputeDayKey(t[0], t[1], t[2]), r.day) << r.y;
  }
}

TEST_F(MsgTableFixture, ChargeRowTexts) {
  // Names project 7 so the project column can show a name.
  NameProject(7, "Kantine");
  struct Row {
    CGebRecord r;
    bool portPrj;
    CGebRowTexts want;
  };
  // 3725 s shows as 1.02:05 (1 h 2 min 5 s) and 524288 s as 145.38:08; 1048575 s, 291 h 16 min 15
  // s, shows 35 hours, 291 modulo 256.
  const Row rows[] = {
      {Geb(0x21, 1234567, 5, 14, 7, 0, 1, 7, 3725), true, {"Ab Tln 21", "P1:Msn1", "  5. 3.98 14:07", " 1.02:05", "0301234", "1234,567"}},
      {Geb(0x24, 0, 5, 14, 7, 0, 10, 12, 59), true, {" 24", "Q1", "  5. 3.98 14:07", " 0.00:59", "0301234", "  0,000"}},
      {Geb(0x05, -500, 5, 14, 7, 0, 12, 12, 524288), true, {"  5", "P1", "  5. 3.98 14:07", "145.38:08", "0301234", " -0,500"}},
      {Geb(0x00, 0, 5, 14, 7, 0, 12, 12, 1048575), false, {" NN", "012", "  5. 3.98 14:07", "35.16:15", "0301234", "  0,000"}},
      {Geb(0x00, 0, 5, 14, 7, 0, 12, 7, 0), false, {" NN", "Kantine", "  5. 3.98 14:07", " 0.00:00", "0301234", "  0,000"}},
      {Geb(0x00, 0, 5, 14, 7, 0, 12, NONE, 0, ""), false, {" NN", "", "  5. 3.98 14:07", " 0.00:00", "", "  0,000"}},
  };
  for (const Row& row : rows) {
    CGebTextOptions o;
    // PortPrj picks the port and MSN text ("P1:Msn1", "Q1" for MSN 10) over the project, which
    // shows its name when named, three digits when not and nothing without one.
    o.PortPrj = row.portPrj;
    const CGebRowTexts t = GebRowTexts(row.r, o);
    EXPECT_EQ(t.Tln, row.want.Tln);
    EXPECT_EQ(t.Project, row.want.Project);
    EXPECT_EQ(t.Datum, row.want.Datum);
    EXPECT_EQ(t.Dauer, row.want.Dauer);
    EXPECT_EQ(t.Rnr, row.want.Rnr);
    EXPECT_EQ(t.Betrag, row.want.Betrag);
  }
  TelbBook book;
  // A number found in the book shows the book's name; another number shows its digits.
  OneEntryBook(book);
  CGebTextOptions names;
  names.Names = &book;
  EXPECT_EQ(GebRowTexts(Geb(0x21, 0, 5, 0, 0, 0, 0, NONE, 0), names).Rnr, "Meier");
  EXPECT_EQ(GebRowTexts(Geb(0x21, 0, 5, 0, 0, 0, 0, NONE, 0, "0401"), names).Rnr, "0401");
}

TEST_F(MsgTableFixture, CallRowTexts) {
  CAnrEntry e;
  e.Duration = 3725;
  e.Year = 99, e.Month = 3, e.Day = 5, e.Hour = 9, e.Minute = 4;
  e.Tln = TLN_AVA;
  e.Port = 0, e.Msn = 10;
  PackNumber(e.Number, "");
  // Without a book, TLN_AVA shows as AVA and an empty number as the message table's no-number
  // text.
  CAnrRowTexts t = AnrRowTexts(e, nullptr);
  EXPECT_EQ(t.Port, "Q1");
  EXPECT_EQ(t.Tln, "AVA");
  EXPECT_EQ(t.Datum, " 5. 3.99   9:04");
  EXPECT_EQ(t.Dauer, " 1.02:05");
  EXPECT_EQ(t.Rnr, "keine Rufnummer");
  e.Msn = 12, e.Tln = 0;
  PackNumber(e.Number, "0301234");
  TelbBook book;
  OneEntryBook(book);
  // Extension 0 shows as NN, and MSN 12 on port 0 as P1, the same as in the charge rows.
  t = AnrRowTexts(e, &book);
  EXPECT_EQ(t.Port, "P1");
  EXPECT_EQ(t.Tln, " NN");
  EXPECT_EQ(t.Rnr, "Meier");
}

}  // namespace
