/*
 * Sets up the configuration record and its system block. The constructor zeroes the block and then
 * applies its defaults. The destructor frees the extension entries and the two units the record
 * holds. The other methods convert the system type between its code and its Lvfv text, and read
 * extension numbers by slot. The compile-time checks require each stored structure's field widths
 * to add up to its STORED_SIZE, so adding, removing or resizing a field stops the build until the
 * size is updated. Other code reaches the record through g_KfgRecord, which starts as null.
 */
#include "config_model/kfg_record.h"

#include <cstring>

#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

// W gives a member's byte width as an int so that the sums below compare like types; it is
// undefined after the checks.
#define W(T, f) static_cast<int>(sizeof(T::f))
static_assert(W(KfgFirma, Reserves9899) + W(KfgFirma, LogoText) == KfgFirma::STORED_SIZE);
static_assert(W(KfgX31Pair, From) + W(KfgX31Pair, To) == KfgX31Pair::STORED_SIZE);
static_assert(W(KfgX31Entry, Mode) + 4 * KfgX31Pair::STORED_SIZE == KfgX31Entry::STORED_SIZE);
static_assert(W(KfgVirtTln, Rnr) + W(KfgVirtTln, Pin) == KfgVirtTln::STORED_SIZE);
static_assert(W(KfgRufgruppe, Rnr) + W(KfgRufgruppe, Members) == KfgRufgruppe::STORED_SIZE);
static_assert(W(KfgChefSek, SekRnr) + W(KfgChefSek, SekAktiv) + W(KfgChefSek, SekNrA) +
                  W(KfgChefSek, SekNrB) + W(KfgChefSek, Chef1Rnr) + W(KfgChefSek, Chef1Aktiv) +
                  W(KfgChefSek, Chef1Nr) + W(KfgChefSek, Chef2Rnr) + W(KfgChefSek, Chef2Aktiv) +
                  W(KfgChefSek, Chef2Nr) ==
              KfgChefSek::STORED_SIZE);
// Repeated sub-blocks count as their stored size times their count: two firms, four X31 entries,
// two virtual extensions, four call groups and two Chef/Sek entries.
static_assert(W(KfgSystemData, TlnCount) + W(KfgSystemData, FirmenEin) +
                  W(KfgSystemData, FernAktor) + W(KfgSystemData, GebuehrErf) +
                  W(KfgSystemData, MohMode) + W(KfgSystemData, Anlagenart) +
                  W(KfgSystemData, AnlLanguage) + W(KfgSystemData, TlnNumbers) +
                  W(KfgSystemData, Lkz) + W(KfgSystemData, Okz) + W(KfgSystemData, PttText) +
                  W(KfgSystemData, AnlCode) + W(KfgSystemData, PttRate) +
                  W(KfgSystemData, FirmaCode) + W(KfgSystemData, HauptRnr) +
                  W(KfgSystemData, Firma2Code) + W(KfgSystemData, FwzCode) +
                  W(KfgSystemData, FreiNrList) + 2 * KfgFirma::STORED_SIZE +
                  4 * KfgX31Entry::STORED_SIZE + 2 * KfgVirtTln::STORED_SIZE +
                  4 * KfgRufgruppe::STORED_SIZE + 2 * KfgChefSek::STORED_SIZE +
                  W(KfgSystemData, ZenRnr) + W(KfgSystemData, ZenRnrFlag) +
                  W(KfgSystemData, Reserved) ==
              KfgSystemData::STORED_SIZE);
#undef W

CKfgRecord* g_KfgRecord = nullptr;

CKfgRecord::CKfgRecord() {
  KfgSystemData& s = KfgSystemBlock;
  // Zeroing the whole block first leaves every field that is not set below at zero. TlnCount then
  // starts at one unit's slots.
  std::memset(&s, 0, sizeof s);
  s.TlnCount = KFG_UNIT_SLOTS;

  // Null pointers here mean the destructor's deletes have nothing to free for entries that were
  // never filled.
  for (auto& e : TlnEntries) e = nullptr;
  Units[0] = Units[1] = nullptr;
  AnlageWindow = nullptr;
  ListingFile = nullptr;

  for (auto& c : s.ChefSekEntry) {
    std::memset(&c, 0, sizeof c);
    // Within each zeroed Chef/Sek entry, SekNrB = 1 is the only non-zero default.
    c.SekNrB = 1;
  }
  // Both virtual extensions get the same default number and PIN.
  for (KfgVirtTln* v : {&s.VirtTln, &s.VirtTln2}) {
    SetText(v->Rnr, KFG_DEFAULT_VIRT_RNR);
    SetText(v->Pin, KFG_DEFAULT_VIRT_PIN);
  }
  SetText(s.PttText, Lvfv(46));
  s.AnlLanguage = KFG_DEFAULT_LANGUAGE;
  s.ZenRnr = KFG_DEFAULT_ZEN_RNR;
  s.ZenRnrFlag = 0;
  for (auto& list : s.FreiNrList)
    for (auto& number : list) SetText(number, "");
  for (auto& x : s.X31Entry) {
    SetText(x.Mode, MenText(306));
    for (auto& p : x.Pairs) {
      SetText(p.From, "");
      SetText(p.To, "");
    }
  }
  // These buffers lie outside the system block, so the memset above did not clear them.
  std::memset(KfgFileName, 0, sizeof KfgFileName);
  SetText(s.FwzCode, "");
  std::memset(StartPassword, 0, sizeof StartPassword);
  std::memset(ScratchNumber, 0, sizeof ScratchNumber);
}

// Each pointer is nulled after its delete, so stale values do not stay behind.
CKfgRecord::~CKfgRecord() {
  for (auto& e : TlnEntries) {
    delete e;
    e = nullptr;
  }
  delete Units[0];
  Units[0] = nullptr;
  delete Units[1];
  Units[1] = nullptr;
}

// The first entry of ANLAGENART_NAMES whose code matches wins. An unknown code falls back to
// Lvfv(2).
const char* CKfgRecord::GetAnlagenartText() const {
  for (const AnlagenartName& n : ANLAGENART_NAMES)
    if (n.Code == KfgSystemBlock.Anlagenart) return Lvfv(n.Lvfv);
  return Lvfv(2);
}

// The result is 0 on a match and 1 otherwise, not strcmp's sign. A null text compares as empty.
int CKfgRecord::CompareAnlagenart(const char* text) const {
  return std::strcmp(text != nullptr ? text : "", GetAnlagenartText()) == 0 ? 0 : 1;
}

void CKfgRecord::SetAnlagenartFromText(const char* text) {
  const std::string_view t = text != nullptr ? text : "";
  // The type is reset to single first, so text that matches no name still leaves a defined type.
  KfgSystemBlock.Anlagenart = ANLAGENART_SINGLE;
  for (const AnlagenartName& n : ANLAGENART_NAMES) {
    if (t == Lvfv(n.Lvfv)) {
      KfgSystemBlock.Anlagenart = n.Code;
      return;
    }
  }
}

// Only the first virtual extension's number is checked; VirtTln2 does not count.
int CKfgRecord::HasVirtTln() const { return FieldEmpty(KfgSystemBlock.VirtTln.Rnr) ? 0 : 1; }

char* CKfgRecord::GetTlnNumber(int slot) {
  // An out-of-range slot gets the scratch buffer, cleared again on every such call. A caller that
  // writes through the pointer then cannot touch the system block.
  if (slot < 0 || slot >= KFG_SLOT_COUNT) {
    std::memset(ScratchNumber, 0, sizeof ScratchNumber);
    return ScratchNumber;
  }
  return KfgSystemBlock.TlnNumbers[slot];
}

// Returns 1 only for a non-null text whose first character is not the terminator.
int CKfgRecord::IsNumberSet(const char* text) { return text != nullptr && text[0] != 0 ? 1 : 0; }

int CKfgRecord::UsedSlots() const {
  // TlnCount is clamped to 0..2*KFG_UNIT_SLOTS. A negative count gives 0, and anything above two
  // units' slots gives the cap.
  const int n = KfgSystemBlock.TlnCount;
  if (n < 0) return 0;
  return n > 2 * KFG_UNIT_SLOTS ? 2 * KFG_UNIT_SLOTS : n;
}
