// The company speed-dial numbers: the jobs that read the exchange's 200 numbers into the
// phone book (an entry's Kwz is the exchange index + 100) and write the book's speed dials back.
#pragma once
#include <cstddef>
#include <cstdint>

class CJobWindow;
struct TelbBook;

inline constexpr int KWZ_TABLE_SIZE = 200;
inline constexpr int KWZ_FIRST = 100;  // the Kwz of exchange index 0
inline constexpr int KWZ_LAST = 299;
inline constexpr int ORG_RNR_FA_SPEED_DIAL = 3;         // the list of ORG_RNR_FA requests
inline constexpr int ORG_RNR_FA_SPEED_DIAL_DEL = 104;   // the list its delete names

std::uint16_t ReadU16BE(const unsigned char* bytes);
// The ten numbers of one GET answer: data holds len bytes from the first length byte on.
void DecodeOrgRnrFa(CJobWindow* job, int start, const unsigned char* data, int len);
// Stores one number of the exchange in the book under that speed-dial index.
void AddKwzToTelb(const char* number, int kwz);
// Speed-dial indexes two entries share stay with one: the entry this read gave the index to,
// else the first in the book.
void RemoveDuplicateKwz(CJobWindow* job);
// From the position after `position`: the next entry with a speed dial; its Kwz (position and
// dial string set), or 0 at the end.
int NextKwzToSend(int& position, char* dial, std::size_t size);

void RegisterKwzJobs();
