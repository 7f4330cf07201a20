// The column sorts of the charge list and the call list. Each is the exchange sort the lists
// have always used (for each place, every later element that is out of order is swapped in;
// equal elements stay): not stable, and the order of equal keys is part of the result. It
// moves the records themselves, so a saved file keeps the order.
//
// Every record's key is computed once per sort; the number texts enter as their rank in
// case-blind order, so no comparison formats a text.
#pragma once
#include <cstdint>
#include <vector>

#include "charge_evaluation/geb_data.h"

// Sort codes of the charge list's columns.
inline constexpr int GEB_SORT_TLN = 0;
inline constexpr int GEB_SORT_DATE = 1;
inline constexpr int GEB_SORT_NUMBER = 2;     // first byte, second byte, then the texts
inline constexpr int GEB_SORT_AMOUNT = 3;     // signed
inline constexpr int GEB_SORT_DURATION = 4;   // signed
inline constexpr int GEB_SORT_PORT_MSN = 5;   // port x 10 + MSN
inline constexpr int GEB_SORT_PROJECT = 6;
inline constexpr int GEB_SORT_COLUMNS = 7;
// Sort codes of the call list's columns.
inline constexpr int ANR_SORT_TLN = 0;
inline constexpr int ANR_SORT_DATE = 1;
inline constexpr int ANR_SORT_NUMBER = 2;     // first byte, then the texts
inline constexpr int ANR_SORT_DURATION = 3;
inline constexpr int ANR_SORT_PORT_MSN = 4;
inline constexpr int ANR_SORT_COLUMNS = 5;
inline constexpr int LIST_SORT_NONE = 127;    // no sort pending

// The places an exchange sort of these keys gives: order[k] is the index of the key that ends
// at place k.
std::vector<int> ExchangeSortOrder(const std::vector<std::uint64_t>& keys, bool ascending);

// The keys of a column, in the order the column compares (signed values offset to unsigned).
std::vector<std::uint64_t> GebSortKeys(const CGebRecord* records, int count, int code);
std::vector<std::uint64_t> AnrSortKeys(const CAnrEntry* entries, int count, int code);

// Sorts by that column in place; an unknown code leaves the order.
void SortGebRecords(CGebRecord* records, int count, int code, bool ascending);
void SortAnrRecords(CAnrEntry* entries, int count, int code, bool ascending);
