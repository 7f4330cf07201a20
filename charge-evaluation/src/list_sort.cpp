/*
 * Sorts two kinds of record arrays in place by a chosen column. For each record, a key builder
 * turns that column into an unsigned 64-bit key. ExchangeSortOrder turns the keys into a list of
 * indices, and Reorder copies the records into that order. Number columns are keyed by a
 * case-blind rank of each record's number text, so the whole array is ranked before any key is
 * built.
 */
#include "charge_evaluation/list_sort.h"

#include <algorithm>
#include <string>

#include "charge_evaluation/time_keys.h"
#include "platform/text.h"

// Pairwise exchange sort over (key, index) pairs, O(n²): each slot i takes the best remaining key
// by swapping. The swaps can move equal keys past each other, so ties need not keep their input
// order. Example, ascending keys {3,1,2}: i=0 swaps with j=1 to give {1,3,2}, i=1 swaps with j=2
// to give {1,2,3}, and the result is {1,2,0}.
std::vector<int> ExchangeSortOrder(const std::vector<std::uint64_t>& keys, bool ascending) {
  struct Item {
    std::uint64_t key;
    int index;
  };
  const int n = static_cast<int>(keys.size());
  std::vector<Item> items(keys.size());
  for (int i = 0; i < n; ++i) items[static_cast<size_t>(i)] = {keys[static_cast<size_t>(i)], i};
  Item* a = items.data();
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (ascending ? a[j].key < a[i].key : a[j].key > a[i].key) std::swap(a[i], a[j]);
    }
  }
  std::vector<int> order(keys.size());
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = a[i].index;
  return order;
}

namespace {

// Shifts by 2^31 so that unsigned order matches signed order: -2147483648 becomes 0, -1 becomes
// 2147483647 and 0 becomes 2147483648.
std::uint64_t Signed(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + 0x80000000LL); }

template <class R>
std::uint32_t TimeKey(const R& r) {
  // The five time fields are passed to ComputeTimeKey in the order year, month, day, hour, minute.
  const std::uint8_t t[5] = {r.Year, r.Month, r.Day, r.Hour, r.Minute};
  return ComputeTimeKey(t);
}

// Each record's number text as its rank among the texts in case-blind order (equal texts share
// a rank).
template <class R>
std::vector<std::uint64_t> TextRanks(const R* records, int count) {
  std::vector<std::string> texts(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    char t[25];
    FormatRnrText(t, records[i].Number);
    texts[static_cast<size_t>(i)] = t;
  }
  std::vector<int> byText(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) byText[static_cast<size_t>(i)] = i;
  // Case-blind comparison through plat::CompareNoCase, used both to sort and to detect the rank
  // steps below.
  auto less = [&](int a, int b) { return plat::CompareNoCase(texts[static_cast<size_t>(a)], texts[static_cast<size_t>(b)]) < 0; };
  std::sort(byText.begin(), byText.end(), less);
  std::vector<std::uint64_t> rank(static_cast<size_t>(count));
  std::uint64_t r = 0;
  for (size_t k = 0; k < byText.size(); ++k) {
    // The rank rises only when the previous text is strictly less, so equal texts share one rank.
    // Example: "abc", "ABC", "b" get ranks 0, 0, 1.
    if (k > 0 && less(byText[k - 1], byText[k])) ++r;
    rank[static_cast<size_t>(byText[k])] = r;
  }
  return rank;
}

// order must be a permutation of 0..count-1. Records go to a temporary copy first, because writing
// in place would overwrite records that later indices still need.
template <class R>
void Reorder(R* records, const std::vector<int>& order) {
  std::vector<R> sorted;
  sorted.reserve(order.size());
  for (int i : order) sorted.push_back(records[i]);
  std::copy(sorted.begin(), sorted.end(), records);
}

}  // namespace

std::vector<std::uint64_t> GebSortKeys(const CGebRecord* records, int count, int code) {
  std::vector<std::uint64_t> keys(static_cast<size_t>(count));
  std::vector<std::uint64_t> ranks;
  // Ranks are built only for the number column, the one case that reads them.
  if (code == GEB_SORT_NUMBER) ranks = TextRanks(records, count);
  for (int i = 0; i < count; ++i) {
    const CGebRecord& r = records[i];
    std::uint64_t& k = keys[static_cast<size_t>(i)];
    switch (code) {
      case GEB_SORT_TLN: k = r.Tln; break;
      case GEB_SORT_DATE: k = TimeKey(r); break;
      case GEB_SORT_NUMBER:
        // The first two number bytes fill the top 16 bits, so records group by them before the
        // text rank orders each group. A rank is below count, so it stays in the low bits.
        k = static_cast<std::uint64_t>(r.Number[0]) << 56 | static_cast<std::uint64_t>(r.Number[1]) << 48 |
            ranks[static_cast<size_t>(i)];
        break;
      case GEB_SORT_AMOUNT: k = Signed(r.Amount); break;
      case GEB_SORT_DURATION: k = Signed(r.Duration); break;
      // Port and MSN combined into one key. Example: port 2, MSN 3 gives 23.
      case GEB_SORT_PORT_MSN: k = r.Port * 10u + r.Msn; break;
      case GEB_SORT_PROJECT: k = r.Project; break;
      default: k = 0; break;
    }
  }
  return keys;
}

std::vector<std::uint64_t> AnrSortKeys(const CAnrEntry* entries, int count, int code) {
  std::vector<std::uint64_t> keys(static_cast<size_t>(count));
  std::vector<std::uint64_t> ranks;
  if (code == ANR_SORT_NUMBER) ranks = TextRanks(entries, count);
  for (int i = 0; i < count; ++i) {
    const CAnrEntry& e = entries[i];
    std::uint64_t& k = keys[static_cast<size_t>(i)];
    switch (code) {
      case ANR_SORT_TLN: k = e.Tln; break;
      case ANR_SORT_DATE: k = TimeKey(e); break;
      // Only the first number byte sits above the rank here, in the top 8 bits.
      case ANR_SORT_NUMBER: k = static_cast<std::uint64_t>(e.Number[0]) << 56 | ranks[static_cast<size_t>(i)]; break;
      case ANR_SORT_DURATION: k = e.Duration; break;
      case ANR_SORT_PORT_MSN: k = e.Port * 10u + e.Msn; break;
      default: k = 0; break;
    }
  }
  return keys;
}

void SortGebRecords(CGebRecord* records, int count, int code, bool ascending) {
  // Codes out of range and arrays of fewer than two records leave the array unchanged.
  if (code < 0 || code >= GEB_SORT_COLUMNS || count < 2) return;
  Reorder(records, ExchangeSortOrder(GebSortKeys(records, count, code), ascending));
}

void SortAnrRecords(CAnrEntry* entries, int count, int code, bool ascending) {
  if (code < 0 || code >= ANR_SORT_COLUMNS || count < 2) return;
  Reorder(entries, ExchangeSortOrder(AnrSortKeys(entries, count, code), ascending));
}
