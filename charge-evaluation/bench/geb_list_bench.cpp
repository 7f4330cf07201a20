// The charge list on a full image of 2000 records with many equal keys: filter, re-pricing and
// total, then each column's sort in the list's own order, each against one std::sort of the
// same records by the same key; beside them one refresh of the list's visible rows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "charge_evaluation/charge_list.h"
#include "charge_evaluation/list_sort.h"
#include "charge_evaluation/list_windows.h"
#include "charge_fixture.h"
#include "list_fixture.h"

namespace chargetest {
namespace {

using Clock = std::chrono::steady_clock;
// Fills the charge image with 2000 records from a seeded generator, then times each sort column's
// SortGebRecords against computing GebSortKeys once and ordering indexes with std::sort by
// descending key. It then times group assignment plus filtering with extension 0x21 chosen at PTT
// factor 121. Last, it times one FillRow pass over the visible rows of the list that menu command
// 201 opens, scrolled to row 1000.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void FillImage() {
  // The fixed seed 7 gives every run the same records, so timings compare across runs.
  std::mt19937 rng(7);
  // pick(k) yields 0 to k-1 by modulo, so few distinct values give many equal keys.
  auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  const char* numbers[] = {"0301234", "0401", "123", "12", "", "#0"};
  ClearImages();
  for (int i = 0; i < GEB_IMAGE_RECORDS; ++i)
    AppendGebRecord(listtest::Geb(0x21 + pick(3), 121 * pick(20), 1 + pick(28), pick(24), pick(4) * 15, pick(3), pick(11),
                                  pick(5), 30 * pick(10), numbers[pick(6)]));
  g_GebPresent = 1;
}

TEST_F(ChargeTest, ChargeListOnAFullImage) {
  listtest::ExampleExtensions();
  FillImage();
  const char* names[] = {"extension", "date", "number", "amount", "duration", "port/MSN", "project"};
  for (int code = 0; code < GEB_SORT_COLUMNS; ++code) {
    // Both copies come from the unsorted image, so each sort starts from the same order.
    std::vector<CGebRecord> a(g_GebImage.Records, g_GebImage.Records + GEB_IMAGE_RECORDS), b = a;
    const auto t0 = Clock::now();
    SortGebRecords(a.data(), GEB_IMAGE_RECORDS, code, false);
    const auto t1 = Clock::now();
    // The same key, computed once, by std::sort.
    const std::vector<std::uint64_t> keys = GebSortKeys(b.data(), GEB_IMAGE_RECORDS, code);
    std::vector<int> order(GEB_IMAGE_RECORDS);
    for (int i = 0; i < GEB_IMAGE_RECORDS; ++i) order[static_cast<size_t>(i)] = i;
    // The greater-than comparison orders by descending key; std::sort is not stable, so equal keys
    // may end in either order.
    std::sort(order.begin(), order.end(), [&](int x, int y) { return keys[static_cast<size_t>(x)] > keys[static_cast<size_t>(y)]; });
    std::vector<CGebRecord> sorted;
    for (int i : order) sorted.push_back(b[static_cast<size_t>(i)]);
    const auto t2 = Clock::now();
    std::printf("sort by %-9s: %8.3f ms, std::sort %6.3f ms, ratio %6.1f\n", names[code], Ms(t0, t1), Ms(t1, t2),
                Ms(t0, t1) / Ms(t1, t2));
  }
  CGebFilter f;
  ResetGebFilter(f, g_GebImage.Records, GEB_IMAGE_RECORDS, g_GebDateRange);
  // 0x21 is one of the three extensions FillImage draws (0x21 to 0x23), so shown amounts are
  // re-priced.
  f.SelTln = 0x21;
  const auto t0 = Clock::now();
  // The timed span covers AssignGebGroups as well as the filter.
  std::uint8_t groups[GEB_IMAGE_RECORDS];
  AssignGebGroups(g_GebImage.Records, GEB_IMAGE_RECORDS, groups);
  CGebListResult result;
  FilterGebRecords(g_GebImage.Records, GEB_IMAGE_RECORDS, f, false, groups, 121, result);
  const auto t1 = Clock::now();
  std::printf("filter, re-price and total of 2000 records: %.3f ms (%zu shown)\n", Ms(t0, t1), result.Index.size());

  RunMenuCommand(201);
  ASSERT_NE(g_GebTable, nullptr);
  g_GebTable->SetTopRow(1000);
  const auto t2 = Clock::now();
  int filled = 0;
  for (int r = g_GebTable->TopRow(); r < g_GebTable->TopRow() + g_GebTable->VisibleRowCount(); ++r, ++filled)
    g_GebTable->FillRow(r);
  const auto t3 = Clock::now();
  std::printf("one refresh of the %d visible rows: %.3f ms\n", filled, Ms(t2, t3));
}

}  // namespace
}  // namespace chargetest
