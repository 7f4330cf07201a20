/*
 * Checks that LineBusy reports the length of the union of spans added in either direction, so that
 * time covered by both directions at once counts only once. BruteUnion, a sort-and-merge pass, is
 * the reference. A table of hand-worked cases covers gaps, overlaps, nesting, spans recorded out
 * of order and empty spans. A seeded random run compares against the reference while it runs, and
 * a final case adds one late span after thousands in the other direction.
 */
#include "exchange_sim/line_busy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace sim {
namespace {

using Span = std::pair<std::int64_t, std::int64_t>;

// After sorting by start, a span that begins past the current run's end closes that run and opens
// a new one. Any other span only stretches the end, so touching spans merge: {0,10},{10,20} gives
// 20.
std::int64_t BruteUnion(std::vector<Span> all) {
  std::sort(all.begin(), all.end());
  // The INT64_MIN end makes the first span open a run, and the end > start guard keeps that empty
  // sentinel run from adding anything.
  std::int64_t total = 0, start = 0, end = INT64_MIN;
  for (const Span& s : all) {
    if (s.first > end) {
      if (end > start) total += end - start;
      start = s.first;
      end = s.second;
    } else {
      end = std::max(end, s.second);
    }
  }
  // The last run is still open after the loop and is added here.
  if (end > start) total += end - start;
  return total;
}

TEST(LineBusy, BothDirectionsAtOnceCountOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<LineBusy::Direction, Span>> spans;
    std::int64_t busy;
  };
  const LineBusy::Direction to = LineBusy::kToProgram, from = LineBusy::kFromProgram;
  const std::vector<Case> cases = {
      {"nothing", {}, 0},
      {"one way, back to back", {{to, {0, 10}}, {to, {10, 20}}}, 20},
      {"one way with a gap", {{to, {0, 10}}, {to, {15, 20}}}, 15},
      {"overlapping both ways", {{to, {0, 10}}, {from, {5, 15}}}, 15},
      {"one inside the other", {{from, {0, 30}}, {to, {10, 20}}}, 30},
      {"the later one recorded first", {{to, {50, 60}}, {from, {0, 10}}}, 20},
      {"empty spans", {{to, {5, 5}}, {from, {9, 3}}}, 0},
  };
  for (const Case& c : cases) {
    LineBusy b;
    for (const auto& [d, s] : c.spans) b.Add(d, s.first, s.second);
    EXPECT_EQ(b.Total(), c.busy) << c.what;
  }
}

// Long runs settle as they go: the total stays the union of every span ever added.
TEST(LineBusy, SettlingKeepsTheUnionExact) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    LineBusy b;
    std::vector<Span> all;
    // free[d] is where direction d's last span ended; starts never go below it, so each direction
    // stays ordered and non-overlapping, while the two directions may overlap.
    std::int64_t free[2] = {0, 0}, now = 0;
    for (int i = 0; i < 5000; ++i) {
      const int d = static_cast<int>(rng() % 2);
      // Spans are dated around the time they are recorded, a little earlier or later; each
      // direction keeps its own order, and some follow their direction's last span at once.
      now += static_cast<std::int64_t>(rng() % 1200);
      // near falls between now - 300 and now + 1699, so a span may be dated before
      // earlier-recorded spans of the other direction.
      const std::int64_t near = now - 300 + static_cast<std::int64_t>(rng() % 2000);
      const std::int64_t start = rng() % 3 == 0 ? free[d] : std::max(free[d], near);
      const std::int64_t end = start + 1 + static_cast<std::int64_t>(rng() % 1500);
      free[d] = end;
      b.Add(static_cast<LineBusy::Direction>(d), start, end);
      all.emplace_back(start, end);
      // Compares at i = 0, 997, 1994, 2991, 3988 and 4985; ASSERT stops the test at the first
      // mismatch.
      if (i % 997 == 0) {
        ASSERT_EQ(b.Total(), BruteUnion(all)) << "round " << round << " span " << i;
      }
    }
    EXPECT_EQ(b.Total(), BruteUnion(all)) << "round " << round;
  }
}

TEST(LineBusy, OneDirectionSilentForLong) {
  LineBusy b;
  std::vector<Span> all;
  for (int i = 0; i < 3000; ++i) {
    b.Add(LineBusy::kToProgram, i * 100, i * 100 + 60);
    all.emplace_back(i * 100, i * 100 + 60);
  }
  // This overlaps the last to-program span [299900, 299960] by 30, so the union is 3000 * 60 + 570
  // - 30 = 180540.
  b.Add(LineBusy::kFromProgram, 299'930, 300'500);
  all.emplace_back(299'930, 300'500);
  EXPECT_EQ(b.Total(), BruteUnion(all));
}

}  // namespace
}  // namespace sim
