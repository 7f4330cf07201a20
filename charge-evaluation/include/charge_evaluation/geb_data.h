// The charge records and call-list entries in memory, the two images that hold them, the state
// beside the images, and the text of a dialled number.
//
// The images keep the layout of the program's current data files (header, then the records),
// so that a file is written and read as one block; the records here are plain fields, written
// to and read from bytes field by field.
#pragma once
#include <cstdint>

// One charge record (30 bytes in a .GDS V3.00 file).
struct CGebRecord {
  std::int32_t Amount = 0;     // thousandths of the currency unit
  std::int32_t Duration = 0;   // seconds
  std::uint16_t Project = 0;   // 0-999; GEB_NO_PROJECT = none
  std::uint8_t Tln = 0;        // two hexadecimal nibbles; 0 unknown
  std::uint8_t Year = 0;       // two digits as delivered
  std::uint8_t Month = 0;
  std::uint8_t Day = 0;
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Port = 0;       // 0-based
  std::uint8_t Msn = 0;
  std::uint8_t Number[12] = {};  // packed BCD, or a call-type code in byte 0
};

// One call-list entry (22 bytes in a .ANR V2.0 file).
struct CAnrEntry {
  std::uint16_t Duration = 0;
  std::uint8_t Year = 0;
  std::uint8_t Month = 0;
  std::uint8_t Day = 0;
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Tln = 0;  // 0 none, TLN_AVA
  std::uint8_t Port = 0;
  std::uint8_t Msn = 0;
  std::uint8_t Number[12] = {};
};

inline constexpr std::uint16_t GEB_NO_PROJECT = 0xFFFF;
inline constexpr std::uint8_t TLN_AVA = 0xAA;
inline constexpr int GEB_IMAGE_RECORDS = 2000;  // 1000 per exchange
inline constexpr int ANR_IMAGE_ENTRIES = 150;   // 75 per exchange
inline constexpr int GDS_HEADER_SIZE = 22;
inline constexpr int ANR_HEADER_SIZE = 18;

// Call-type codes in the first number byte of a charge record.
inline constexpr std::uint8_t CALL_TYPE_PRIVAT = 0xE0;
inline constexpr std::uint8_t CALL_TYPE_ENTPARKT = 0xE1;
inline constexpr std::uint8_t CALL_TYPE_REVERSE = 0xE3;
inline constexpr std::uint8_t CALL_TYPE_CREDITCARD = 0xE4;
inline constexpr std::uint8_t CALL_TYPE_CFU = 0xE5;
inline constexpr std::uint8_t CALL_TYPE_CFB = 0xE6;
inline constexpr std::uint8_t CALL_TYPE_CFNR = 0xE7;
inline constexpr std::uint8_t CALL_TYPE_CD = 0xE8;
inline constexpr std::uint8_t CALL_TYPE_CT = 0xE9;

// File kinds of the open and save commands.
inline constexpr std::uint16_t FILE_KIND_GEB = 0;
inline constexpr std::uint16_t FILE_KIND_ANR = 1;
inline constexpr std::uint16_t FILE_KIND_GEB_ANR = 4;

struct CGdsHeader {
  char Version[18] = "Gebuehrend. V3.00";
  std::uint8_t Reserved[2] = {};
  std::uint16_t Count = 0;
};
struct CAnrHeader {
  char Version[16] = "Anrufdaten V2.0";
  std::uint16_t Count = 0;
};

struct CGebImage {
  CGdsHeader Header;
  CGebRecord Records[GEB_IMAGE_RECORDS];
};
struct CAnrImage {
  CAnrHeader Header;
  CAnrEntry Entries[ANR_IMAGE_ENTRIES];
};

struct CDateRange {
  std::uint8_t FromYear = 0, FromMonth = 0, FromDay = 0, FromHour = 0, FromMinute = 0;
  std::uint8_t ToYear = 0, ToMonth = 0, ToDay = 0, ToHour = 0, ToMinute = 0;
};

extern CGebImage g_GebImage;
extern CAnrImage g_AnrImage;
extern int g_GebPresent;  // charges there for the lists
extern int g_AnrPresent;
extern int g_GebUnsaved;  // read from the exchange and not saved since
extern int g_AnrUnsaved;
extern CDateRange g_GebDateRange;
extern CDateRange g_AnrDateRange;

// Appends; false (and nothing stored) when the image is full.
bool AppendGebRecord(const CGebRecord& r);
bool AppendAnrEntry(const CAnrEntry& e);
// Empties both images and clears their flags (start-up).
void ClearImages();

// The text of a Number: the call-type text, or the digits ('#' for 0xA, '*' for 0xB) up to the
// first other nibble above 9; at most 24 characters and the NUL, so dst holds 25.
void FormatRnrText(char* dst, const std::uint8_t* number12);
