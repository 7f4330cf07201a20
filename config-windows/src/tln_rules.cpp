/*
 * Holds the rules shared by the subscriber pages and tables: which unit and entry a selector or
 * slot maps to, which slots of a block are numbered and become columns, which features, groups and
 * type choices an entry may have, and the texts of the out-MSN list and the counter. Slots run
 * from 0 to 79, ten to a block. Most lookups into g_KfgRecord return null, zero or false while it
 * is unset.
 */
#include "config_windows/tln_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"

namespace {
constexpr int FEATURE_COUNT = 15;
constexpr int ACTOR_LIGHT_MEN = 8;
constexpr int CLIP_INDEX = 14;
}  // namespace

// Selector 1 is the first unit; any other selector means the second unit, which exists only in a
// pair installation.
CAnlUnit* TlnUnit(int unitSel) {
  CKfgRecord* r = g_KfgRecord;
  if (!r) return nullptr;
  if (unitSel == 1) return r->Units[0];
  return r->KfgSystemBlock.Anlagenart == ANLAGENART_PAIR ? r->Units[1] : nullptr;
}

CTlnEntry* TlnEntryOf(int slot) {
  if (!g_KfgRecord || slot < 0 || slot >= 80) return nullptr;
  return g_KfgRecord->TlnEntries[slot];
}

bool TlnSlotNumbered(int slot) {
  return g_KfgRecord && slot >= 0 && slot < 80 && CKfgRecord::IsNumberSet(g_KfgRecord->KfgSystemBlock.TlnNumbers[slot]);
}

// Type 5 or 6 marks a TFE entry; a null entry is never one.
bool IsTfeEntry(const CTlnEntry* entry) { return entry && (entry->TlnTyp == 5 || entry->TlnTyp == 6); }

int BlockAnalogCount(int block) {
  if (!IsAnalogBlock(block) || !TlnUnit(BlockUnitSel(block))) return 0;
  const int a = block == 0 ? g_KfgRecord->GetMasterAnalogCount() : g_KfgRecord->GetSlaveAnalogCount();
  // The clamp keeps the analog range d .. d + TLN_TFE_OFFSET - 1 below the TFE range, which
  // NumberedBlockSlots starts at d + TLN_TFE_OFFSET.
  return std::clamp(a, 0, TLN_TFE_OFFSET);
}

int BlockTfeCount(int block) {
  if (!IsAnalogBlock(block) || !TlnUnit(BlockUnitSel(block))) return 0;
  const int t = block == 0 ? g_KfgRecord->GetMasterTfeCount() : g_KfgRecord->GetSlaveTfeCount();
  // The cap at 10 - TLN_TFE_OFFSET keeps the TFE slots inside the block.
  return std::clamp(t, 0, 10 - TLN_TFE_OFFSET);
}

// Returns the numbered slots of a block in ascending order: for an analog block its analog slots
// and, if asked, its TFE slots; for any other block all ten are checked. Unnumbered slots are
// skipped.
std::vector<int> NumberedBlockSlots(int block, bool withTfe) {
  std::vector<int> slots;
  if (block < 0 || block >= TLN_BLOCKS || !TlnUnit(BlockUnitSel(block))) return slots;
  const int d = 10 * block;
  auto take = [&](int from, int count) {
    for (int s = from; s < from + count; ++s)
      if (TlnSlotNumbered(s)) slots.push_back(s);
  };
  if (IsAnalogBlock(block)) {
    take(d, BlockAnalogCount(block));
    if (withTfe) take(d + TLN_TFE_OFFSET, BlockTfeCount(block));
  } else {
    take(d, 10);
  }
  return slots;
}

// The column index is the position among the kept entries, so a skipped slot leaves no empty
// column: slots {40, 42, 45} become columns 0, 1 and 2.
std::vector<TlnColumn> TlnColumns(int block, bool withTfe) {
  std::vector<TlnColumn> columns;
  for (int slot : NumberedBlockSlots(block, withTfe))
    if (CTlnEntry* e = TlnEntryOf(slot)) columns.push_back({*e, slot, static_cast<int>(columns.size())});
  return columns;
}

int BlockHasNumber(int block) {
  if (block < 0 || block >= TLN_BLOCKS) return 0;
  for (int s = 10 * block; s < 10 * block + 10; ++s)
    if (TlnSlotNumbered(s)) return 1;
  return 0;
}

int AnalogBlockHasNumber(int block) {
  if (!IsAnalogBlock(block) || !TlnUnit(BlockUnitSel(block))) return 0;
  const int t = block == 0 ? g_KfgRecord->GetMasterTfeCount() : g_KfgRecord->GetSlaveTfeCount();
  // The scan runs from the block start to start + t + 7, capped at the block end: for block 4, t =
  // 0 gives 47, t = 1 gives 48, and t = 2 or more gives 49.
  const int last = std::min(10 * block + t + 7, 10 * block + 9);
  for (int s = 10 * block; s <= last; ++s)
    if (TlnSlotNumbered(s)) return 1;
  return 0;
}

// For each page slot, next[position] gets the index of the page that follows, or 0 for the last
// page. Slots outside the ten positions after firstSlot are skipped, and other entries are left
// untouched. With {40, 42, 45} and firstSlot 40, the result is next[0] = 1, next[2] = 2 and
// next[5] = 0.
void TlnNextPages(const std::vector<int>& pageSlots, int firstSlot, int (&next)[10]) {
  const int n = static_cast<int>(pageSlots.size());
  for (int k = 0; k < n; ++k) {
    const int position = pageSlots[k] - firstSlot;
    if (position >= 0 && position < 10) next[position] = k + 1 < n ? k + 1 : 0;
  }
}

// Index 8 is never shown. Indexes 9 and 10 show only when the unit's first or second AktorFunction
// text equals MenItem(8). The CLIP index shows only for slots 0 to 9 and 40 to 49.
bool TlnFeatureShown(int index, int slot, int unitSel) {
  if (index < 0 || index >= FEATURE_COUNT || index == 8) return false;
  if (index == 9 || index == 10) {
    const CAnlUnit* u = TlnUnit(unitSel);
    return u && std::strcmp(u->AktorFunction[index - 9], MenItem(ACTOR_LIGHT_MEN)) == 0;
  }
  if (index == CLIP_INDEX) return (slot >= 0 && slot <= 9) || (slot >= 40 && slot <= 49);
  return true;
}

// Features 2 and 11 count as set for any non-zero value; all others count as set only for the
// value 1.
CheckSense TlnFeatureSense(int index) { return index == 2 || index == 11 ? CheckSense::NonZero : CheckSense::One; }

// With companies off, all four groups appear under heading 338. With companies on, an entry with
// Firma 0 gets groups 0 and 1 under 339, and any other Firma gets 2 and 3 under 340. headingMen
// may be null.
std::vector<int> TlnOrgGroups(const CTlnEntry& entry, int* headingMen) {
  const bool companies = g_KfgRecord && g_KfgRecord->KfgSystemBlock.FirmenEin != 0;
  int men = 338;
  std::vector<int> groups{0, 1, 2, 3};
  if (companies && entry.Firma == 0) {
    men = 339;
    groups = {0, 1};
  } else if (companies) {
    men = 340;
    groups = {2, 3};
  }
  if (headingMen) *headingMen = men;
  return groups;
}

// The extra type is offered only on slot 0 or 40, only on a 52X unit model, and only while the
// slots 8 and 9 after it are unnumbered.
bool TlnExtraTypeAllowed(int slot, int unitSel) {
  if (slot != 0 && slot != 40) return false;
  if (!g_KfgRecord || !TlnUnit(unitSel) || !g_KfgRecord->IsUnitModel52X(unitSel)) return false;
  return !TlnSlotNumbered(slot + 8) && !TlnSlotNumbered(slot + 9);
}

namespace {
// For each present port, collects each set MSN of an MSN port, or the DDI number of a port whose
// kind text is MenItem(2) and that has a DDI record.
void AddPortNumbers(const CAnlUnit& u, std::vector<std::string>& out) {
  for (int p = 0; p < KFG_PORT_COUNT; ++p) {
    if (!u.Ports[p].Present) continue;
    if (u.Ports[p].Kind == PORT_KIND_MSN) {
      for (int m = 0; m < 10; ++m)
        if (u.HasMsn(p, m)) out.emplace_back(u.MsnTables[p]->Entries[m].Msn);
    } else if (std::strcmp(u.GetPortKindText(p), MenItem(2)) == 0 && u.DdiPorts[p]) {
      out.emplace_back(u.DdiPorts[p]->Number);
    }
  }
}
}  // namespace

// The list starts with MenItem(258), then the first unit's numbers. The second unit's numbers
// follow only if the first unit is not single and TlnUnit(0) finds the second, which needs a pair
// installation.
std::vector<std::string> TlnOutMsnChoices() {
  std::vector<std::string> out{MenItem(258)};
  const CAnlUnit* u0 = TlnUnit(1);
  if (!u0) return out;
  AddPortNumbers(*u0, out);
  if (u0->Role != UNIT_ROLE_SINGLE)
    if (const CAnlUnit* u1 = TlnUnit(0)) AddPortNumbers(*u1, out);
  return out;
}

std::string TlnGebCounterText(int counter) {
  if (counter < 0) return "???,???";
  char text[24];
  std::snprintf(text, sizeof text, "%3d,%03d", counter / 1000, counter % 1000);
  return text;
}
