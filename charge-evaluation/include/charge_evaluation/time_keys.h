// Date and time keys of the records and the time sorts that a read or a load ends with.
#pragma once
#include <cstdint>

// day + month * 31 + Y * 372, Y = year when year > 94, else year + 100.
std::uint32_t ComputeDayKey(std::uint8_t year, std::uint8_t month, std::uint8_t day);
// (Y - 70) * 32,140,800 + ((month * 31 + day) * 1440 + hour * 60 + minute) * 60 modulo 2^32,
// Y = year when year >= 70, else year + 100; ymdhm: year, month, day, hour, minute.
std::uint32_t ComputeTimeKey(const std::uint8_t* ymdhm);

// The charge image ordered by time (ascending 1, descending 0): an exchange sort of (key,
// index) pairs, equal keys not swapped, then the image rewritten in that order.
void SortGebByTime(int ascending);
// The call list by time the same way (the date column of the call list).
void SortAnrByTime(int ascending);
// The call list ascending by time: for each place, every later entry with a smaller key is
// swapped into it.
void SortAnrEntries();
