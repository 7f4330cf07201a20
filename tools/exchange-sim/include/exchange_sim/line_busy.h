// How long a paced line has carried bytes in at least one direction: the union of the two
// directions' busy intervals, from the line's own byte times (µs).
//
// Each direction's intervals come in the order the line carries them (a direction never
// starts a byte before its previous one has ended), so everything before the earlier of the
// two directions' latest ends is settled: it is summed and forgotten, and the memory held
// stays small however long the line runs. While one direction stays silent for long,
// everything before the other's latest run settles; a byte the silent one later dates
// before that run counts from its start on.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

class LineBusy {
 public:
  enum Direction { kToProgram = 0, kFromProgram = 1 };

  void Add(Direction d, std::int64_t start, std::int64_t end) {
    start = std::max(start, settledUntil_);
    if (end <= start) return;
    std::vector<Span>& runs = runs_[d];
    if (!runs.empty() && start <= runs.back().second)
      runs.back().second = std::max(runs.back().second, end);
    else
      runs.emplace_back(start, end);
    lastEnd_[d] = std::max(lastEnd_[d], end);
    if (runs_[0].size() + runs_[1].size() > kCompactAt) Compact();
  }

  // µs of line time with a byte on it in either direction.
  std::int64_t Total() const { return settled_ + Union(runs_[0], runs_[1], INT64_MAX); }

 private:
  using Span = std::pair<std::int64_t, std::int64_t>;
  static constexpr std::size_t kCompactAt = 512;

  // The union's length below `until` of two sorted lists of disjoint intervals.
  static std::int64_t Union(const std::vector<Span>& a, const std::vector<Span>& b, std::int64_t until) {
    std::int64_t total = 0, curStart = 0, curEnd = INT64_MIN;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      const Span& s = (j >= b.size() || (i < a.size() && a[i].first <= b[j].first)) ? a[i++] : b[j++];
      if (s.first >= until) break;
      const std::int64_t second = std::min(s.second, until);
      if (s.first > curEnd) {
        if (curEnd > curStart) total += curEnd - curStart;
        curStart = s.first;
        curEnd = second;
      } else {
        curEnd = std::max(curEnd, second);
      }
    }
    if (curEnd > curStart) total += curEnd - curStart;
    return total;
  }

  void SettleBefore(std::int64_t until) {
    if (until <= settledUntil_) return;
    settled_ += Union(runs_[0], runs_[1], until);
    for (std::vector<Span>& runs : runs_) {
      std::vector<Span> kept;
      for (const Span& r : runs)
        if (r.second > until) kept.emplace_back(std::max(r.first, until), r.second);
      runs.swap(kept);
    }
    settledUntil_ = until;
  }

  void Compact() {
    if (lastEnd_[0] > INT64_MIN && lastEnd_[1] > INT64_MIN) SettleBefore(std::min(lastEnd_[0], lastEnd_[1]));
    if (runs_[0].size() + runs_[1].size() <= kCompactAt / 2) return;
    // One direction has been silent for long: everything before the latest run settles.
    std::int64_t latest = INT64_MIN;
    for (const std::vector<Span>& runs : runs_)
      if (!runs.empty()) latest = std::max(latest, runs.back().first);
    SettleBefore(latest);
  }

  std::vector<Span> runs_[2];
  std::int64_t lastEnd_[2] = {INT64_MIN, INT64_MIN};
  std::int64_t settled_ = 0;  // the union before settledUntil_
  std::int64_t settledUntil_ = INT64_MIN;
};

}  // namespace sim
