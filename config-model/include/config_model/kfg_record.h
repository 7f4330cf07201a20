// The configuration record: the exchange-wide settings (the system block), the extension
// numbers, the two units and the 81 extension entries, the .cfg path and the start-up
// password. There is one current record, g_KfgRecord; it owns its units and entries.
//
// The system block's fields are stored in this order and width without gaps (STORED_SIZE
// bytes); ints are signed 32-bit, texts NUL-terminated within their width.
#pragma once
#include <cstdint>

#include "config_model/anl_unit.h"
#include "config_model/kfg_types.h"
#include "config_model/tln_entry.h"

class IPortSetupView;  // the open system view, as the port set-up check reads it
class CListingOutput;  // the listing being written

inline constexpr std::uint8_t ANLAGENART_PAIR = 8;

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
  std::uint8_t Anlagenart;  // 1, 2, 4 or ANLAGENART_PAIR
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

  // Numbering: default numbers of a block (-1, -2 analogue slots of unit 0 / 1; 1-3, 5-7 the
  // internal S0 slots); 1, or 0 for an unknown block.
  int SetDefaultNumbers(int block);
  // 0 accepted, -1 in use, -2 reserved (98/99), -3 too short; a refused slot's number is emptied.
  int CheckTlnNumber(const char* text, int slot);
  // The next slot after slot (start with -1) below TlnCount whose number is set; the special
  // types are skipped unless includeSpecial. -1 at the end.
  int NextTln(int slot, int includeSpecial) const;

  // TlnCount as an index bound: never beyond the 80 usable slots.
  int UsedSlots() const;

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
