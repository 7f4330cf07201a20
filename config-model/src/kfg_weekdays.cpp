// Weekday folding: a schedule that is the same on all seven days is the all-days schedule.
#include <string_view>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

namespace {

bool SameFields(const SchaltzeitSlot& a, const SchaltzeitSlot& b) {
  // Slots are equal when all profile numbers match and all time texts match by content.
  return a.ProfileA == b.ProfileA && a.ProfileB == b.ProfileB &&
         a.RwsProfileA == b.RwsProfileA && a.RwsProfileB == b.RwsProfileB &&
         FieldText(a.TimeA) == FieldText(b.TimeA) && FieldText(a.TimeB) == FieldText(b.TimeB) &&
         FieldText(a.RwsTimeA) == FieldText(b.RwsTimeA) &&
         FieldText(a.RwsTimeB) == FieldText(b.RwsTimeB);
}

bool SameFields(const TfeSlot& a, const TfeSlot& b) {
  // TFE slots also compare ExtraA/ExtraB and the slot text.
  return a.ProfileA == b.ProfileA && a.ProfileB == b.ProfileB && a.ExtraA == b.ExtraA &&
         a.ExtraB == b.ExtraB && FieldText(a.TimeA) == FieldText(b.TimeA) &&
         FieldText(a.TimeB) == FieldText(b.TimeB) && FieldText(a.SlotText) == FieldText(b.SlotText);
}

template <typename Slot>
int AllWeekdaysEqual(const Slot (&slots)[KFG_SLOT_DAYS]) {
  // Only days 1 to 7 are compared, each with the next, and slot 0 is never compared. The array
  // therefore needs at least eight slots.
  for (int d = 1; d < 7; ++d)
    if (!SameFields(slots[d], slots[d + 1])) return 0;
  return 1;
}

void CopyFields(SchaltzeitSlot& to, const SchaltzeitSlot& from) {
  // Each field is copied by itself; texts go through SetText rather than a bulk copy.
  to.ProfileA = from.ProfileA;
  to.ProfileB = from.ProfileB;
  to.RwsProfileA = from.RwsProfileA;
  to.RwsProfileB = from.RwsProfileB;
  SetText(to.TimeA, FieldText(from.TimeA));
  SetText(to.TimeB, FieldText(from.TimeB));
  SetText(to.RwsTimeA, FieldText(from.RwsTimeA));
  SetText(to.RwsTimeB, FieldText(from.RwsTimeB));
}

void CopyFields(TfeSlot& to, const TfeSlot& from) {
  to.ProfileA = from.ProfileA;
  to.ProfileB = from.ProfileB;
  to.ExtraA = from.ExtraA;
  to.ExtraB = from.ExtraB;
  SetText(to.TimeA, FieldText(from.TimeA));
  SetText(to.TimeB, FieldText(from.TimeB));
  SetText(to.SlotText, FieldText(from.SlotText));
}

template <typename Slot>
void Fold(Slot (&slots)[KFG_SLOT_DAYS]) {
  // When days 1 to 7 agree, slot 0 takes day 1's values. Days 1 to 7 stay as they are.
  if (WeekdaySlotsEqual(slots)) CopyFields(slots[0], slots[1]);
}

}  // namespace

// Returns 1 when days 1 to 7 are equal, 0 otherwise.
int WeekdaySlotsEqual(const SchaltzeitSlot (&slots)[KFG_SLOT_DAYS]) {
  return AllWeekdaysEqual(slots);
}

int WeekdaySlotsEqual(const TfeSlot (&slots)[KFG_SLOT_DAYS]) { return AllWeekdaysEqual(slots); }

// Only ports of an MSN kind that have a table are folded, and only entries with a non-empty MSN.
void CKfgRecord::FoldMsnWeekdays() {
  for (CAnlUnit* u : Units) {
    if (u == nullptr) continue;
    for (int k = 0; k < KFG_PORT_COUNT; ++k) {
      const std::uint8_t kind = u->Ports[k].Kind;
      if ((kind != PORT_KIND_MSN && kind != PORT_KIND_MSN_S) || u->MsnTables[k] == nullptr)
        continue;
      for (MsnEntry& e : u->MsnTables[k]->Entries)
        if (!FieldEmpty(e.Msn)) Fold(e.Slots);
    }
  }
}

// A DDI port is folded only when its kind text is MEN text 2 and its number is set.
void CKfgRecord::FoldDdiWeekdays() {
  for (CAnlUnit* u : Units) {
    if (u == nullptr) continue;
    for (int k = 0; k < KFG_PORT_COUNT; ++k) {
      CDdiPort* d = u->DdiPorts[k];
      if (d == nullptr || std::string_view(u->GetPortKindText(k)) != MenText(2) ||
          FieldEmpty(d->Number))
        continue;
      Fold(d->Slots);
    }
  }
}

// At most two TFE entries are folded, fewer if TfeCount is lower.
void CKfgRecord::FoldTfeWeekdays() {
  for (CAnlUnit* u : Units) {
    if (u == nullptr || u->TfeTable == nullptr) continue;
    for (int t = 0; t < u->TfeCount && t < 2; ++t) Fold(u->TfeTable->Entries[t].Slots);
  }
}
