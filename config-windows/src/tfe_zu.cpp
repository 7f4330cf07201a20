// The settings page of a door intercom: its day schedules and ring duration, and a summary
// of who rings in each variant.
#include <cstring>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/tfe_dlg.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

// Text of the chosen day, written by DayChosen and shared by every CTfezu page through its
// CDayPage base.
std::string g_TfeDayText;

namespace {
constexpr unsigned MINI = kit::OF_MINICELL;

void GiveHelp(const UI_EVENT& event, unsigned long context) {
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, context);
}

// Named, with the buttons numbered 1 to 5, so that a script can choose a variant.
CRadioGroup* ProfileGroup(const char* name, int men, int* value, int top) {
  auto* group = new CRadioGroup(name, value, 5, 1, top, 26, 2, MenItem(men), 0, 0);
  AddProfileButtons(*group);
  for (int k = 0; k < group->Count(); ++k) group->Child(k)->SetNumberId(k + 1);
  return group;
}

// The name goes on the field itself, not on the spin control wrapping it.
UIW_SPIN_CONTROL* NamedSpin(int left, int top, int width, UIW_STRING* field, const char* name, unsigned flags) {
  field->SetStringId(name);
  return new UIW_SPIN_CONTROL(left, top, width, field, 1, flags);
}
}  // namespace

// Both profiles must be equal and both time fields must give the same FieldText.
bool SameTfeSchedule(const TfeSlot& a, const TfeSlot& b) {
  return a.ProfileA == b.ProfileA && a.ProfileB == b.ProfileB && FieldText(a.TimeA) == FieldText(b.TimeA) &&
         FieldText(a.TimeB) == FieldText(b.TimeB);
}

void CopyTfeSchedule(TfeSlot& to, const TfeSlot& from) {
  // The extra values and the slot text belong to each day.
  to.ProfileA = from.ProfileA;
  to.ProfileB = from.ProfileB;
  // The times are copied as whole arrays.
  std::memcpy(to.TimeA, from.TimeA, sizeof to.TimeA);
  std::memcpy(to.TimeB, from.TimeB, sizeof to.TimeB);
}

// Passes the chosen day on with EVT_TFE_DAY_CHANGED, the event every CTfezu page is built with.
EVENT_TYPE TfeDayListControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  return CDayPage::DayChosen(item, ccode, EVT_TFE_DAY_CHANGED, g_TfeDayText);
}

// ---- the day group ------------------------------------------------------------------------------

CTfezuDayGroup::CTfezuDayGroup(CTfeTable* table, int tfeIndex, int day, const char* title)
    : UIW_GROUP(1, 3, 42, 7, title), Table(table), TfeIndex(tfeIndex), Day(day) {
  // With a missing table or an index or day out of range, the group keeps only its title.
  if (!table || tfeIndex < 0 || tfeIndex >= static_cast<int>(std::size(table->Entries)) || day < 0 ||
      day >= KFG_SLOT_DAYS)
    return;
  TfeSlot& s = table->Entries[tfeIndex].Slots[day];
  // For day 0 the group keeps the slot's values as they were on opening; Event hands this copy to
  // SpreadAllDays on a store event.
  if (day == 0) {
    ProfileA = s.ProfileA;
    ProfileB = s.ProfileB;
    std::memcpy(TimeA, s.TimeA, sizeof TimeA);
    std::memcpy(TimeB, s.TimeB, sizeof TimeB);
  }
  // The radio groups and time fields bind directly to the slot in the record, so edits go straight
  // into it.
  Add(ProfileGroup("TFEPROFILA", 163, &s.ProfileA, 2));
  Add(new UIW_PROMPT(28, 2, MenItem(167)));
  Add(timeASpin_ = NamedSpin(28, 3, 10, new CTimeField(s.TimeA), "TFEZEITA", 0));
  Add(ProfileGroup("TFEPROFILB", 164, &s.ProfileB, 4));
  Add(new UIW_PROMPT(28, 4, MenItem(168)));
  Add(timeBSpin_ = NamedSpin(28, 5, 10, new CTimeField(s.TimeB), "TFEZEITB", 0));
}

EVENT_TYPE CTfezuDayGroup::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT) {
    // The time fields normalise their texts when they go, before slot 0 is compared.
    for (UIW_SPIN_CONTROL** spin : {&timeASpin_, &timeBSpin_}) {
      Discard(*spin);
      *spin = nullptr;
    }
  }
  // Only the day 0 group spreads, and only with a valid table and index.
  if (IsStoreEvent(event) && Day == 0 && Table && TfeIndex >= 0 && TfeIndex < static_cast<int>(std::size(Table->Entries))) {
    // Zero-initialised, so the fields not copied below stay zero.
    TfeSlot snapshot{};
    snapshot.ProfileA = ProfileA;
    snapshot.ProfileB = ProfileB;
    std::memcpy(snapshot.TimeA, TimeA, sizeof TimeA);
    std::memcpy(snapshot.TimeB, TimeB, sizeof TimeB);
    SpreadAllDays(Table->Entries[TfeIndex].Slots, snapshot, SameTfeSchedule, CopyTfeSchedule);
  }
  GiveHelp(event, 100239);
  return r;
}

// ---- the settings page --------------------------------------------------------------------------

CTfezu::CTfezu(int left, int top, int width, int height, const char* title, int unitSel, int tfeIndex)
    : CDayPage(left, top, width, height, EVT_TFE_DAY_CHANGED, &g_TfeDayText), UnitSel(unitSel), TfeIndex(tfeIndex) {
  SetStringId("TFEZU");
  SetTitle(title);
  // The call number is refreshed before the prompt shows it.
  TfeEntry* e = g_KfgRecord ? FillTfeNumber(*g_KfgRecord, unitSel, tfeIndex) : nullptr;
  // Without its entry the page has nothing to bind its controls to.
  if (!e) return;
  // Cannot be null here: FillTfeNumber returns an entry only when the unit and its table exist.
  Table = g_KfgRecord->Units[unitSel == UNITSEL_UNIT0 ? 0 : 1]->TfeTable;
  Add(new UIW_PROMPT(1, 0, MenItem(146)));
  Add(new UIW_PROMPT(20, 0, e->TfeNumber));
  Add(new UIW_PROMPT(1, 1, MenItem(151)));
  Add(NewDayList("TFETAGESWAHL", 12, 1, 20, 6, TfeDayListControl));
  // The page opens on day 0, matching CurrentDay below.
  DayGroup = MakeDayGroup(0, MenItem(152));
  Add(DayGroup);
  Add(new UIW_PROMPT(170, 105, MenItem(170), MINI));
  // The ring duration field spins within 0 to 255.
  Add(NamedSpin(290, 105, 70, new CNumberField(e->RingDuration, nullptr, MenItem(170), 0, 255), "TFERUFDAUER", MINI));
  Summary = new UIW_GROUP(44, 0, 36, 12, MenItem(285));
  // One summary row per variant.
  for (int v = 0; v < AVA_PROFILE_COUNT; ++v) AddSummaryRow(unitSel, v, tfeIndex);
  Add(Summary);
  CurrentDay = 0;
}

// Rows stack 21 apart from 10: variant 2 sits at 52 with the label "3 :". Without a summary, an
// entry or a valid variant, nothing is added.
void CTfezu::AddSummaryRow(int unit, int variant, int tfeIndex) {
  TfeEntry* e = g_KfgRecord ? TfePageEntry(*g_KfgRecord, unit, tfeIndex) : nullptr;
  if (!Summary || !e || variant < 0 || variant >= AVA_PROFILE_COUNT) return;
  const std::string label = FormatChecked("%d :", {FmtArg(variant + 1)});
  // Seven numbers to a line.
  AddAvaSummaryRow(*Summary, *g_KfgRecord, e->Ava[variant], 10 + 21 * variant, label.c_str(), 270, 310);
}

// Without a table no day group is made, so a page lacking its entry has none.
UIW_GROUP* CTfezu::MakeDayGroup(int day, const char* dayText) {
  if (!Table) return nullptr;
  return new CTfezuDayGroup(Table, TfeIndex, day, DayGroupTitle(dayText).c_str());
}

EVENT_TYPE CTfezu::Event(const UI_EVENT& event) {
  EVENT_TYPE r = CDayPage::Event(event);
  GiveHelp(event, 100239);
  return r;
}
