// The configuration record: the exchange-wide settings (the system block), the extension
// numbers, the two units and the 81 extension entries, the .cfg path and the start-up
// password. There is one current record, g_KfgRecord; it owns its units and entries.
//
// The system block's fields are stored in this order and width without gaps (STORED_SIZE
// bytes); ints are signed 32-bit, texts NUL-terminated within their width.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "config_model/anl_unit.h"
#include "config_model/kfg_types.h"
#include "config_model/tln_entry.h"

#include "config_model/port_setup_view.h"
class CListingOutput;  // the listing being written

// System types (Anlagenart) and the LVFV text each one shows as; a code not in the table
// shows as the single unit, and a text not in it reads as one.
inline constexpr std::uint8_t ANLAGENART_SINGLE = 1;
inline constexpr std::uint8_t ANLAGENART_SYSTEM_LINE = 2;   // system connection
inline constexpr std::uint8_t ANLAGENART_MULTI_DEVICE = 4;  // multi-device connection
inline constexpr std::uint8_t ANLAGENART_PAIR = 8;          // master/slave pair
struct AnlagenartName {
  std::uint8_t Code;
  int Lvfv;
};
inline constexpr AnlagenartName ANLAGENART_NAMES[] = {
    {ANLAGENART_PAIR, 1}, {ANLAGENART_SYSTEM_LINE, 3}, {ANLAGENART_MULTI_DEVICE, 4}, {ANLAGENART_SINGLE, 2}};
// The two connection types have a main-exchange number (HauptRnr).
constexpr bool AnlagenartHasHauptRnr(std::uint8_t code) {
  return code == ANLAGENART_SYSTEM_LINE || code == ANLAGENART_MULTI_DEVICE;
}

// Factory settings of a fresh record.
inline constexpr char KFG_DEFAULT_VIRT_RNR[] = "88";
inline constexpr char KFG_DEFAULT_VIRT_PIN[] = "31475";
inline constexpr std::uint8_t KFG_DEFAULT_LANGUAGE = 2;  // announcements; also for a code above 14
inline constexpr char KFG_DEFAULT_ZEN_RNR = '0';

struct KfgFirma {
  int Reserves9899;
  char LogoText[33];
  static constexpr int STORED_SIZE = 37;
};

struct KfgX31Pair {
  char From[3];
  char To[3];
  static constexpr int STORED_SIZE = 6;
};

struct KfgX31Entry {
  char Mode[20];  // MEN 306, 307 or 308
  KfgX31Pair Pairs[4];
  static constexpr int STORED_SIZE = 44;
};

struct KfgVirtTln {
  char Rnr[3];
  char Pin[6];
  static constexpr int STORED_SIZE = 9;
};

struct KfgRufgruppe {
  char Rnr[3];  // empty = group not used
  AvaFlags Members;
  static constexpr int STORED_SIZE = 89;
};

struct KfgChefSek {
  char SekRnr[3];
  int SekAktiv;
  std::uint8_t SekNrA;  // 0-9, shown as 1-10
  std::uint8_t SekNrB;
  char Chef1Rnr[3];
  int Chef1Aktiv;
  std::uint8_t Chef1Nr;
  char Chef2Rnr[3];
  int Chef2Aktiv;
  std::uint8_t Chef2Nr;
  static constexpr int STORED_SIZE = 25;
};

struct KfgSystemData {
  int TlnCount;  // slots in use: 40 for one unit, 80 for a pair
  int FirmenEin;
  int FernAktor;
  int GebuehrErf;
  int MohMode;  // 1, 2, 3
  std::uint8_t Anlagenart;  // ANLAGENART_...
  std::uint8_t AnlLanguage;  // announcement language: LVFV 30 + AnlLanguage
  char TlnNumbers[KFG_SLOT_COUNT][3];
  char Lkz[6];
  char Okz[11];
  char PttText[9];
  char AnlCode[7];
  char PttRate[11];
  char FirmaCode[11];
  char HauptRnr[16];
  char Firma2Code[11];
  char FwzCode[5];
  char FreiNrList[3][20][25];
  KfgFirma FirmaEntry[2];
  KfgX31Entry X31Entry[4];
  KfgVirtTln VirtTln;
  KfgVirtTln VirtTln2;
  KfgRufgruppe Rufgruppe[4];
  KfgChefSek ChefSekEntry[2];
  char ZenRnr;
  std::uint8_t ZenRnrFlag;  // always 0; also ends ZenRnr as a one-character text
  std::uint8_t Reserved[20];
  static constexpr int STORED_SIZE = 2548;
};

class CKfgRecord {
 public:
  CKfgRecord();
  ~CKfgRecord();
  CKfgRecord(const CKfgRecord&) = delete;
  CKfgRecord& operator=(const CKfgRecord&) = delete;

  const char* GetAnlagenartText() const;
  int CompareAnlagenart(const char* text) const;
  void SetAnlagenartFromText(const char* text);
  int HasVirtTln() const;
  // The slot's three-byte number; a slot outside 0-80 gets a scratch buffer that is emptied
  // on every call, so nothing outside the table is touched.
  char* GetTlnNumber(int slot);
  static int IsNumberSet(const char* text);

  // Model counts, by code or LVFV name.
  static int AnalogCountOfModel(int code);
  static int PortCountOfModel(const char* name);
  static int AuxCountOfModel(const char* name);
  // Counts of unit 0 or unit 1; 0 when the unit does not exist.
  int GetMasterAnalogCount() const;
  int GetSlaveAnalogCount() const;
  int GetMasterTfeCount() const;
  int GetSlaveTfeCount() const;
  int GetMasterAktorCount() const;
  int GetSlaveAktorCount() const;
  int GetMasterRs232Count() const;
  int GetSlaveRs232Count() const;
  // unitSel 1 = unit 0, any other value = unit 1.
  int IsUnitModel52X(int unitSel) const;

  // Factory settings. name2 makes a master/slave pair; with both names null the models of
  // the units already there are kept. Anlagenart is left to the caller.
  void NewConfiguration(const char* name1, const char* name2);

  // Numbering: default numbers of a block (-1, -2 analogue slots of unit 0 / 1; 1-3, 5-7 the
  // internal S0 slots); 1, or 0 for an unknown block.
  int SetDefaultNumbers(int block);
  // 0 accepted, -1 in use, -2 reserved (98/99), -3 too short; a refused slot's number is emptied.
  int CheckTlnNumber(const char* text, int slot);
  // The next slot after slot (start with -1) below TlnCount whose number is set; the special
  // types are skipped unless includeSpecial. -1 at the end.
  int NextTln(int slot, int includeSpecial) const;

  // Empties the ten numbers of block 0-7 (slots 10 x block to 10 x block + 9).
  void ClearBlockNumbers(int block);
  // Create a port's table when it is missing (unitSel 1 = unit 0, any other value = unit 1);
  // a new MSN table of port 0 gets the default call assignment.
  void CreateMsnTable(int unitSel, int port);
  void CreateDdiPort(int unitSel, int port);

  // Music on hold 1, 2, 3 as MEN 5, 7, 6; an unknown text sets 0.
  const char* GetMohText() const;
  void SetMohFromText(const char* text);
  // 1-7 for the day texts MEN 153-159 (Monday to Sunday), else 0.
  static int DayFromText(const char* text);

  // Checks. Messages go through KfgReport (config_model/kfg_messages.h).
  // The numbers read from the exchange: 98/99 while reserved, duplicates and call-group
  // clashes are reported (ERR 2, ERR 0) and emptied. Returns 1.
  int CheckNumberTable();
  // The port set-up shown in AnlageWindow, taken into the units: 1 accepted, 0 refused
  // (ERR 4 to ERR 8). Without a view there is nothing to take: accepted.
  int CheckPortSetup();
  // Clears the group flags of the other company on every extension (two companies only).
  int ClearForeignGroupFlags();

  // Searches.
  // The first slot in NextTln order, special types included, with this number; -1 if none.
  int FindTlnByNumber(const char* text) const;
  // The slot of a two-byte packed-BCD number (len bytes available); -1 if none.
  int FindTlnByBcd(const unsigned char* bcd, int len = 2) const;
  // Port, MSN and unit of an MSN or DDI number; all 0 for a null or empty text or MEN 258.
  // As the callers expect, unit is 1 after an unmatched search when a slave exists: the
  // result (1 found, 0 not) tells the two apart.
  int FindPortOfNumber(const char* text, int& port, int& msn, int& unit) const;
  // The number of a DDI port or of MSN msn of an MSN port of unit 0 (unitFlag 0) or unit 1,
  // cut to dstSize; dst is left alone for other kinds or a missing table.
  void GetPortNumber(char* dst, int dstSize, int port, int msn, int unitFlag) const;
  template <std::size_t N>
  void GetPortNumber(char (&dst)[N], int port, int msn, int unitFlag) const {
    GetPortNumber(dst, static_cast<int>(N), port, msn, unitFlag);
  }
  // The next internal S0 port after port on the unit of g_CtiUnit; -1 when none.
  int NextInternalS0Port(int port) const;
  // The same for the next MSN or DDI port, on a unit chosen by the caller (0 or 1).
  int NextExternalPortOfUnit(int port, int unit) const;

  // After a read-out: weekday schedules equal on all seven days go into the all-days slot.
  void FoldMsnWeekdays();
  void FoldDdiWeekdays();
  void FoldTfeWeekdays();

  // TlnCount as an index bound: never beyond the 80 usable slots.
  int UsedSlots() const;

  // The listing of this record into a file made anew (config_model/kfg_listing.h); false,
  // with the reason in error, when it cannot be written.
  bool WriteListing(const char* path, std::string* error = nullptr);
  // Fills this record (the current one, fresh) from a listing: the layout the import was
  // written for, or the listing WriteListing writes. 0, or -1 after one error message; the
  // caller then discards the record.
  int ImportListing(const char* path);

  IPortSetupView* AnlageWindow;
  CListingOutput* ListingFile;
  CAnlUnit* Units[2];
  CTlnEntry* TlnEntries[KFG_SLOT_COUNT];
  KfgSystemData KfgSystemBlock;
  char KfgFileName[KFG_MAX_PATH];
  // 21 characters and the NUL that the settings reader writes after them.
  char StartPassword[22];

 private:
  char ScratchNumber[3];
};

extern CKfgRecord* g_KfgRecord;

// The choice texts of g_KfgRecord (MEN texts in the language now loaded) as small codes and
// back: encode before the language tables change or a file image is built, decode after the
// new tables are loaded or a file's codes are read. A decode only ever follows an encode.
// Both do nothing without a current record.
void EncodeKfgTexts();
void DecodeKfgTexts();

// The pairing of the two: encodes the current record once when made and decodes it on every
// way out of the scope that holds it, so a failure or an early return can never leave it
// coded (the next encode would turn every coded text into its fallback). A record that is
// no longer the current one when the scope ends is not touched, nor is one made meanwhile
// (its texts were never coded).
class KfgTextsCoded {
 public:
  KfgTextsCoded();
  ~KfgTextsCoded();
  KfgTextsCoded(const KfgTextsCoded&) = delete;
  KfgTextsCoded& operator=(const KfgTextsCoded&) = delete;

 private:
  CKfgRecord* record_;
};

// A coded choice text is compared as it fits in its field: a language's text longer than the
// field is held cut short, and the cut text still is that choice.
bool KfgTextIs(const char* field, std::size_t width, const char* text);
template <std::size_t N>
bool KfgTextIs(const char (&field)[N], const char* text) {
  return KfgTextIs(field, N, text);
}

// The next MSN or DDI port after port, below 4, of the unit of g_CtiUnit in g_KfgRecord;
// -1 when none.
int NextExternalPort(int port);

// 1 when the weekday slots 1 to 7 agree in every compared field.
int WeekdaySlotsEqual(const SchaltzeitSlot (&slots)[KFG_SLOT_DAYS]);
int WeekdaySlotsEqual(const TfeSlot (&slots)[KFG_SLOT_DAYS]);

// Fills count entries of list from entry first with length-prefixed packed-BCD numbers
// (a length byte, then that many bytes, at most 12 used). Stops at the end of the dataLen
// bytes of data and at the end of the list.
void UnpackBcdNumbers(char (*list)[25], int listSize, int first, int count,
                      const unsigned char* data, int dataLen);
template <std::size_t N>
void UnpackBcdNumbers(char (&list)[N][25], int first, int count, const unsigned char* data,
                      int dataLen) {
  UnpackBcdNumbers(list, static_cast<int>(N), first, count, data, dataLen);
}
