/*
 * Builds the call-assignment page for one MSN entry or DDI port of a unit, with a day list that
 * swaps a per-day group of schedule controls. Picking a day runs MsnDayListControl, which writes
 * the day text into g_MsnDayText and posts EVT_MSN_DAY_CHANGED to the enclosing CDayPage; the page
 * then reads that text and, when the day differs, replaces its group through MakeDayGroup. Each
 * CRufzuDayGroup binds profile groups and time fields directly to one SchaltzeitSlot, and the
 * day-0 group hands a snapshot taken before editing to SpreadAllDays on each store event. The page
 * also shows one summary row per AVA profile.
 */
#include "config_windows/day_schedule.h"

#include <cstring>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/ava_grid.h"
#include "config_windows/editing_window.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

// Written by DayChosen and read by CDayPage::Event, so it must still hold the chosen text when the
// posted event arrives.
std::string g_MsnDayText;

namespace {
constexpr unsigned MINI = kit::OF_MINICELL;

bool SameText(const char (&a)[10], const char (&b)[10]) { return FieldText(a) == FieldText(b); }

void GiveHelp(const UI_EVENT& event, unsigned long context) {
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, context);
}

// The groups, buttons and fields carry names and numbers for scripts: "PROFILB/#3" is
// variant 3 of profile B.
CRadioGroup* ProfileGroup(const char* name, int men, int* value, int left, int top, int width, int height,
                          unsigned flags) {
  // Buttons are numbered 1 upward in child order, which is the number a script gives after '#'.
  auto* group = new CRadioGroup(name, value, 5, left, top, width, height, MenItem(men), 0, flags);
  AddProfileButtons(*group);
  for (int k = 0; k < group->Count(); ++k) group->Child(k)->SetNumberId(k + 1);
  return group;
}
UIW_SPIN_CONTROL* Spin(const char* name, int left, int top, UIW_STRING* field) {
  // The string id goes on the field, not on the spin control around it.
  field->SetStringId(name);
  return new UIW_SPIN_CONTROL(left, top, 100, field, 1, MINI);
}
}  // namespace

// All eight members must match, times compared by their field texts; this is the test
// SpreadAllDays is given.
bool SameSchedule(const SchaltzeitSlot& a, const SchaltzeitSlot& b) {
  return a.ProfileA == b.ProfileA && a.ProfileB == b.ProfileB && a.RwsProfileA == b.RwsProfileA &&
         a.RwsProfileB == b.RwsProfileB && SameText(a.TimeA, b.TimeA) && SameText(a.TimeB, b.TimeB) &&
         SameText(a.RwsTimeA, b.RwsTimeA) && SameText(a.RwsTimeB, b.RwsTimeB);
}

void CopySchedule(SchaltzeitSlot& to, const SchaltzeitSlot& from) { to = from; }

CListCombo* NewDayList(const char* name, int left, int top, int width, int height, kit::UserFunction fn) {
  auto* list = new CListCombo("", name, left, top, width, height, 1, 0, 0);
  const char* days[8];
  // Day names are MenItem 152 to 159, and the first one becomes current.
  for (int i = 0; i < 8; ++i) days[i] = MenItem(152 + i);
  CListCombo::FillList(list, days[0], fn, days, 8);
  list->AddItem(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));  // after the fill, which empties the list
  return list;
}

std::string DayGroupTitle(const char* dayText) {
  // Example: the MenItem(160) text, then the day text and '>'; a null day text gives only the
  // prefix and '>'.
  return FormatChecked("%s%s%s", {FmtArg(MenItem(160)), FmtArg(dayText ? dayText : ""), FmtArg(">")});
}

// ---- the day page ------------------------------------------------------------------------------

CDayPage::CDayPage(int left, int top, int width, int height, int dayEvent, std::string* dayText)
    : UIW_WINDOW(left, top, width, height), dayEvent_(dayEvent), dayText_(dayText) {}

EVENT_TYPE CDayPage::Event(const UI_EVENT& event) {
  // The base handles the event first; the day event is then consumed, returning 0 whether or not
  // the day changed, and only a real change is redisplayed.
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type == kit::E_LOGICAL && event.code == dayEvent_ && dayText_) {
    const std::string text = *dayText_;
    if (SwitchDay(text.c_str())) Redisplay();
    return 0;
  }
  return r;
}

int CDayPage::SwitchDay(const char* text) {
  const int day = CKfgRecord::DayFromText(text);
  // Choosing the day already shown returns 0 and keeps the group and its controls; otherwise the
  // old group is discarded before the new one is made.
  if (day == CurrentDay) return 0;
  Discard(DayGroup);
  DayGroup = MakeDayGroup(day, text);
  if (DayGroup) Add(DayGroup);
  CurrentDay = day;
  return 1;
}

EVENT_TYPE CDayPage::DayChosen(UI_WINDOW_OBJECT* item, EVENT_TYPE ccode, int dayEvent, std::string& dayText) {
  if (ccode != kit::L_SELECT) return ccode;
  // Only an item whose parent is a combo box carries a day; other items return L_SELECT and change
  // nothing.
  if (!item || !dynamic_cast<kit::ComboBox*>(item->Parent())) return kit::L_SELECT;
  dayText = item->Text() ? item->Text() : "";
  // The list's own page takes the event: whatever window is in front when it arrives.
  CDayPage* page = nullptr;
  // Walks up the parents to the nearest CDayPage; without one, or without an application, the text
  // is still written but no event is posted.
  for (kit::Object* o = item->Parent(); o && !page; o = o->Parent()) page = dynamic_cast<CDayPage*>(o);
  if (page && kit::App()) kit::App()->events().Put(UI_EVENT(dayEvent, page));
  return kit::L_SELECT;
}

EVENT_TYPE MsnDayListControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  // Binds DayChosen to the MSN day list and its shared text; CRufzu listens for this same event
  // code.
  return CDayPage::DayChosen(item, ccode, EVT_MSN_DAY_CHANGED, g_MsnDayText);
}

// ---- the day group --------------------------------------------------------------------------------

CRufzuDayGroup::CRufzuDayGroup(CMsnTable* table, int msnIndex, int day, int left, int top, int width, int height,
                               const char* title)
    : UIW_GROUP(left, top, width, height, title, MINI), Day(day), IsMsnPort(1), MsnIndex(msnIndex), MsnTable(table) {
  Build();
}

CRufzuDayGroup::CRufzuDayGroup(CDdiPort* port, int day, int left, int top, int width, int height, const char* title)
    : UIW_GROUP(left, top, width, height, title, MINI), Day(day), IsMsnPort(0), MsnIndex(0), DdiPort(port) {
  Build();
}

SchaltzeitSlot* CRufzuDayGroup::Slots() {
  // An MSN table with a valid index takes precedence over a DDI port; null when neither gives
  // slots.
  if (MsnTable && MsnIndex >= 0 && MsnIndex < KFG_MSN_COUNT) return MsnTable->Entries[MsnIndex].Slots;
  if (DdiPort) return DdiPort->Slots;
  return nullptr;
}

void CRufzuDayGroup::Build() {
  SchaltzeitSlot* slots = Slots();
  // A day outside 0 to KFG_SLOT_DAYS-1 builds an empty group.
  if (!slots || Day < 0 || Day >= KFG_SLOT_DAYS) return;
  SchaltzeitSlot& s = slots[Day];
  // Only day 0 keeps a copy of its slot as it was before editing, for the spread done at store
  // time.
  if (Day == 0) Snapshot = s;
  // The text the RWS time fields show when no value is set; those fields take 0 to 120.
  const char* notSet = MenItem(100);
  Add(ProfileGroup("PROFILA", 163, &s.ProfileA, 10, 10, 260, 20, MINI));
  Add(new UIW_PROMPT(290, 10, MenItem(167), MINI));
  Add(TimeASpin = Spin("TIMEA", 290, 20, new CTimeField(s.TimeA)));
  Add(ProfileGroup("PROFILB", 164, &s.ProfileB, 10, 30, 260, 20, MINI));
  Add(new UIW_PROMPT(290, 30, MenItem(168), MINI));
  Add(TimeBSpin = Spin("TIMEB", 290, 40, new CTimeField(s.TimeB)));
  Add(new UIW_PROMPT(290, 55, MenItem(169), MINI));
  Add(RwsTimeASpin = Spin("RWSTIMEA", 290, 65, new CNumberField(s.RwsTimeA, notSet, nullptr, 0, 120)));
  Add(new UIW_PROMPT(290, 75, MenItem(169), MINI));
  Add(RwsTimeBSpin = Spin("RWSTIMEB", 290, 85, new CNumberField(s.RwsTimeB, notSet, nullptr, 0, 120)));
  Add(ProfileGroup("RWSPROFILA", 165, &s.RwsProfileA, 10, 55, 260, 20, MINI));
  Add(ProfileGroup("RWSPROFILB", 166, &s.RwsProfileB, 10, 75, 260, 20, MINI));
}

EVENT_TYPE CRufzuDayGroup::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT) {
    // The fields normalise their texts when they go.
    for (UIW_SPIN_CONTROL** spin : {&TimeASpin, &TimeBSpin, &RwsTimeASpin, &RwsTimeBSpin}) {
      // All four spin controls are discarded on removal and their pointers cleared, so none is
      // left pointing at a deleted control.
      Discard(*spin);
      *spin = nullptr;
    }
  }
  // Each store event on the day-0 group passes the slots and the snapshot to SpreadAllDays
  // together with the compare and copy helpers.
  if (IsStoreEvent(event) && Day == 0)
    if (SchaltzeitSlot* slots = Slots()) SpreadAllDays(slots, Snapshot, SameSchedule, CopySchedule);
  GiveHelp(event, 100077);
  return r;
}

// ---- the call-assignment page -------------------------------------------------------------------------

CRufzu::CRufzu(int left, int top, int width, int height, int unitSel, int port, int msnIndex)
    : CDayPage(left, top, width, height + 1, EVT_MSN_DAY_CHANGED, &g_MsnDayText),
      UnitSel(unitSel), Port(port), MsnIndex(msnIndex) {
  SetStringId("RUFZU");
  // UNITSEL_UNIT0 picks the first unit; any other selection picks the second.
  CAnlUnit* u = g_KfgRecord ? g_KfgRecord->Units[unitSel == UNITSEL_UNIT0 ? 0 : 1] : nullptr;
  if (u && port >= 0 && port < KFG_PORT_COUNT) {
    const char* kind = u->GetPortKindText(port);
    // A port whose kind text equals MenItem(2) is a DDI port; every other kind, a missing text
    // included, counts as an MSN port.
    IsMsnPort = !(kind && std::strcmp(kind, MenItem(2)) == 0);
    if (IsMsnPort) MsnTable = u->MsnTables[port];
    else DdiPort = u->DdiPorts[port];
  }
  // An out-of-range MSN index drops the table, so the page then builds no controls.
  if (MsnTable && (msnIndex < 0 || msnIndex >= KFG_MSN_COUNT)) MsnTable = nullptr;
  // A port without its table gets no controls: nothing to bind them to.
  if (!MsnTable && !DdiPort) return;
  // Busy and call-waiting flags come from the MSN entry or the DDI port, whichever was found.
  int* onBusy = MsnTable ? &MsnTable->Entries[msnIndex].OnBusy : &DdiPort->OnBusy;
  int* onCw = MsnTable ? &MsnTable->Entries[msnIndex].OnCw : &DdiPort->OnCw;
  Add(new UIW_PROMPT(1, 0, MenItem(351)));
  // Both go out as their byte.
  Add(new CCheckBox("ON_BUSY", 12, 0, 10, MenItem(349), onBusy, 0, 0, ToggleCheckBox, 0, CheckSense::LowByte));
  Add(new CCheckBox("ON_CW", 23, 0, 15, MenItem(350), onCw, 0, 0, ToggleCheckBox, 0, CheckSense::LowByte));
  Add(new UIW_PROMPT(1, 1, MenItem(151)));
  Add(NewDayList("MSNTAGESWAHL", 18, 1, 20, 6, MsnDayListControl));
  // Starts on day 0 with MenItem(152), the text the day list shows first, matching CurrentDay
  // below.
  DayGroup = MakeDayGroup(0, MenItem(152));
  Add(DayGroup);
  Summary = new UIW_GROUP(440, 0, 340, 117, MenItem(285), MINI);
  static const char* const labels[] = {"1 :", "2 :", "3 :", "4 :", "5 :"};
  // Rows sit 21 apart; the label and line tables give five entries.
  static const int lines[] = {13, 34, 55, 76, 97};
  for (int v = 0; v < AVA_PROFILE_COUNT; ++v) AddSummaryRow(msnIndex, lines[v], v, labels[v]);
  Add(Summary);
  CurrentDay = 0;
}

AvaFlags* CRufzu::Variants(int msnIndex) {
  // An MSN table needs a valid index; without a table the DDI port's variants are used.
  if (MsnTable) return msnIndex >= 0 && msnIndex < KFG_MSN_COUNT ? MsnTable->Entries[msnIndex].Ava : nullptr;
  return DdiPort ? DdiPort->Ava : nullptr;
}

void CRufzu::AddSummaryRow(int msnIndex, int line, int variant, const char* label) {
  AvaFlags* rows = Variants(msnIndex);
  // Nothing is added without a summary group, variants or record, or for a variant outside 0 to
  // AVA_PROFILE_COUNT-1.
  if (!Summary || !rows || !g_KfgRecord || variant < 0 || variant >= AVA_PROFILE_COUNT) return;
  AddAvaSummaryRow(*Summary, *g_KfgRecord, rows[variant], line, label, 230, 270);
}

UIW_GROUP* CRufzu::MakeDayGroup(int day, const char* dayText) {
  const std::string title = DayGroupTitle(dayText);
  // Every day group takes the same place below the day list, so a swap puts the new group where
  // the old one was.
  if (MsnTable) return new CRufzuDayGroup(MsnTable, MsnIndex, day, 10, 20, 420, 97, title.c_str());
  if (DdiPort) return new CRufzuDayGroup(DdiPort, day, 10, 20, 420, 97, title.c_str());
  return nullptr;
}

EVENT_TYPE CRufzu::Event(const UI_EVENT& event) {
  EVENT_TYPE r = CDayPage::Event(event);
  GiveHelp(event, 100228);
  return r;
}
