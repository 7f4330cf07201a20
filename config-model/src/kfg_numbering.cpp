// Default extension numbers, the number check and the slot walk.
#include <cstdio>
#include <cstring>
#include <string>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"

// The walk starts after slot, and any value of -1 or below starts it at 0; it stops at UsedSlots
// and returns -1 when no slot is left.
int CKfgRecord::NextTln(int slot, int includeSpecial) const {
  const int end = UsedSlots();
  for (int s = slot < -1 ? 0 : slot + 1; s < end; ++s) {
    if (KfgSystemBlock.TlnNumbers[s][0] == 0) continue;
    const CTlnEntry* e = TlnEntries[s];
    // A slot that has a number but no entry is still returned, even when special types are
    // excluded.
    if (!includeSpecial && e != nullptr && e->IsSpecialType()) continue;
    return s;
  }
  return -1;
}

// Returns 0 when the number may stay, -3 for one character, -2 for 98 or 99 when the slot's
// company reserves them, and -1 when another slot, the virtual extension or a call group has it.
// On any nonzero result the slot's number is emptied. An empty text or a negative slot returns 0
// and changes nothing.
int CKfgRecord::CheckTlnNumber(const char* text, int slot) {
  const KfgSystemData& s = KfgSystemBlock;
  if (slot < 0 || text == nullptr || text[0] == 0) return 0;
  // Compare a copy: text may be the slot's own number, which a refusal empties.
  const std::string copy = text;
  const char* number = copy.c_str();

  int result = 0;
  if (copy.size() == 1) {
    result = -3;
  } else if (std::strcmp(number, "98") == 0 || std::strcmp(number, "99") == 0) {
    const CTlnEntry* e = slot < KFG_SLOT_COUNT ? TlnEntries[slot] : nullptr;
    // A slot past the table or without an entry counts as company 0.
    const int firma = e != nullptr && e->Firma == 1 ? 1 : 0;
    if (s.FirmaEntry[firma].Reserves9899) result = -2;
  }
  if (result == 0) {
    for (int t = NextTln(-1, 1); t >= 0; t = NextTln(t, 1)) {
      if (t != slot && std::strcmp(s.TlnNumbers[t], number) == 0) {
        result = -1;
        break;
      }
    }
  }
  if (result == 0 && FieldEquals(s.VirtTln.Rnr, number)) result = -1;
  if (result == 0) {
    for (const auto& g : s.Rufgruppe) {
      if (!FieldEmpty(g.Rnr) && FieldEquals(g.Rnr, number)) {
        result = -1;
        break;
      }
    }
  }
  if (result != 0 && slot < KFG_SLOT_COUNT) SetText(KfgSystemBlock.TlnNumbers[slot], "");
  return result;
}

// Block -1 or -2 fills the first or second unit's analogue block from slot 0 or KFG_UNIT_SLOTS;
// blocks 1 to 3 and 5 to 7 fill ten slots from 10 * block; any other block returns 0 and changes
// nothing.
int CKfgRecord::SetDefaultNumbers(int block) {
  int first;
  const CAnlUnit* unit = nullptr;
  const bool analogue = block == -1 || block == -2;
  if (block == -1) {
    first = 0;
    unit = Units[0];
  } else if (block == -2) {
    first = KFG_UNIT_SLOTS;
    unit = Units[1];
  } else if ((block >= 1 && block <= 3) || (block >= 5 && block <= 7)) {
    first = 10 * block;
  } else {
    return 0;
  }
  const int tfe = unit != nullptr ? unit->TfeCount : 0;
  const int analog = unit != nullptr ? unit->AnalogCount : 0;

  for (int i = 0; i < 10; ++i) {
    const int slot = first + i;
    char number[12] = "";
    if (analogue) {
      if ((i == 8 && tfe >= 1) || (i == 9 && tfe >= 2)) {
        // door intercom: no number
      } else if (i >= analog) {
        continue;  // keeps its number
      } else {
        // An analogue slot gets its slot plus 11, so slot 3 gets 14.
        std::snprintf(number, sizeof number, "%d", slot + 11);
      }
    } else if (i < 5) {
      // Slots 20 to 24 of block 2 get 30 to 34, and slots 25 to 29 are emptied.
      std::snprintf(number, sizeof number, "%d", slot + 10);
    }
    if (CheckTlnNumber(number, slot) != 0) number[0] = 0;
    SetText(KfgSystemBlock.TlnNumbers[slot], number);
  }
  return 1;
}
