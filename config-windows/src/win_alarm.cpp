/*
 * Builds the alarm edit window. Each unit that exists and has alarm data gets a group of dial
 * numbers, a delay, UUS text and a button. That button calls AlarmUnitControl, which finds the
 * open window and has ShowDayGroup replace the day-schedule group with one for the chosen unit.
 * The day group holds a seven-page notebook of from/to times, an active box, and one or two actor
 * rows depending on the model's auxiliary count. All controls are bound directly to fields of the
 * unit's CAlarmData. g_WinAlarm marks the open instance so that OpenWinAlarm never creates a
 * second one.
 */
#include "config_windows/win_alarm.h"

#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/kfg_record.h"
#include "config_windows/bound_controls.h"
#include "configurator/help.h"

CWinAlarm* g_WinAlarm = nullptr;

namespace {
constexpr unsigned FIELD = kit::OF_BORDER;
constexpr char NUMBER_MASK[] = "NNNNNNNNNNNNNNNNNNNNNNNN";          // 24 digits
constexpr char UUS_MASK[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";     // 32 characters
// String ids are kept by pointer: static texts only.
constexpr const char* NUMBER_NAMES[3] = {"RUF1", "RUF2", "RUF3"};
// Button values that tell AlarmUnitControl which unit was chosen: UNIT0_BUTTON maps to unitSel 1,
// UNIT1_BUTTON to unitSel 0.
constexpr int UNIT0_BUTTON = 10001;
constexpr int UNIT1_BUTTON = 10002;

// The selector is inverted: any nonzero unitSel gives unit 0, and zero gives unit 1, but only in a
// pair installation; otherwise it returns null.
CAnlUnit* UnitOf(int unitSel) {
  if (!g_KfgRecord) return nullptr;
  if (unitSel) return g_KfgRecord->Units[0];
  return g_KfgRecord->KfgSystemBlock.Anlagenart == ANLAGENART_PAIR ? g_KfgRecord->Units[1] : nullptr;
}

// Menu item 12 when unit 0 is a master, 13 otherwise, including when there is no unit 0.
int Unit0TitleMen() {
  CAnlUnit* u = UnitOf(1);
  return u && u->Role == UNIT_ROLE_MASTER ? 12 : 13;
}

// Formats menu item men with one integer argument; for example, Numbered(289, 2) labels the second
// dial number.
std::string Numbered(int men, int n) { return FormatChecked(MenItem(men), {FmtArg(n)}); }

CCheckBox* ActiveBox(const char* name, int left, int top, int* value) {
  return new CCheckBox(name, left, top, 18, MenItem(253), value, kit::BF_CHECK_BOX, 1, ToggleCheckBox, 0);
}

UIW_SPIN_CONTROL* Spin(int left, int top, int width, UI_WINDOW_OBJECT* field) {
  return new UIW_SPIN_CONTROL(left, top, width, field);
}

void AddActorRow(UIW_GROUP* g, CAlarmData& a, int actor, int line) {
  // Actors are indexed from 0 but labelled from 1, so actor 0 is shown as 1.
  g->Add(new UIW_PROMPT(1, line, Numbered(298, actor + 1).c_str()));
  // A view-only combo bound to AktorZustand[actor], offering the three texts of menu items 300 to
  // 302.
  auto* state = new CStringCombo(actor == 0 ? "AKTOR1" : "AKTOR2", a.AktorZustand[actor], 17, line, 16, 6, 0,
                                 nullptr, nullptr, 0, kit::OF_VIEW_ONLY);
  for (int men : {300, 301, 302}) state->AddText(MenItem(men));
  g->Add(state);
  g->Add(new UIW_PROMPT(28, line + 1, MenItem(299)));
  // The alarm duration is limited to 0..999 and edited through a spin control.
  auto* duration = new CNumberField(a.AlarmDauer[actor], nullptr, nullptr, 0, 999);
  duration->SetStringId(actor == 0 ? "DAUER1" : "DAUER2");
  g->Add(Spin(17, line + 1, 10, duration));
}
}  // namespace

CAlarmDayGroup::CAlarmDayGroup(int unitSel, const char* title) : UIW_GROUP(42, 0, 40, 17, title) {
  SetStringId("ALARMTAGE");
  CAnlUnit* u = UnitOf(unitSel);
  // Without a unit or alarm data the group stays empty apart from its string id, and ActorRows is
  // not set here.
  if (!u || !u->AlarmData) return;
  CAlarmData& a = *u->AlarmData;
  auto* holder = new UIW_WINDOW(1, 1, 38, 8, 0);
  auto* notebook = new UIW_NOTEBOOK(0, 0, 38, 8);
  // One notebook page per day, d = 0..6, titled by menu items 237 to 243, each with from and to
  // time fields bound to AlarmZeit[d].
  for (int d = 0; d < 7; ++d) {
    auto* page = new UIW_WINDOW(0, 0, 40, 18, 0);
    page->SetTitle(MenItem(237 + d));
    page->Add(new UIW_PROMPT(1, 1, MenItem(293)));
    page->Add(new UIW_PROMPT(1, 3, MenItem(295)));
    auto* from = new CTimeField(a.AlarmZeit[d].From);
    from->SetStringId("VON");
    page->Add(Spin(17, 3, 10, from));
    page->Add(new UIW_PROMPT(1, 4, MenItem(296)));
    auto* to = new CTimeField(a.AlarmZeit[d].To);
    to->SetStringId("BIS");
    page->Add(Spin(17, 4, 10, to));
    notebook->Add(page);
  }
  holder->Add(notebook);
  Add(holder);
  Add(new UIW_PROMPT(1, 9, MenItem(294)));
  Add(ActiveBox("ALARMAKTIV", 17, 9, &a.AlarmAktiv));
  Add(new UIW_PROMPT(1, 11, MenItem(297)));
  AddActorRow(this, a, 0, 12);
  ActorRows = 1;
  // The second actor row is added only for models with more than one auxiliary; ActorRows records
  // 1 or 2 accordingly.
  if (CKfgRecord::AuxCountOfModel(u->GetModelText()) > 1) {
    AddActorRow(this, a, 1, 14);
    ActorRows = 2;
  }
}

CWinAlarm::CWinAlarm() : CEditWindow(WINALARM_NAME, 100207) {
  SetStringId(WINALARM_NAME);
  g_WinAlarm = this;
  if (CAnlUnit* u0 = UnitOf(1); u0 && u0->AlarmData) AddUnitGroup(MenItem(Unit0TitleMen()), *u0->AlarmData, 0, UNIT0_BUTTON);
  // A pair's record may come without its slave: then there is no second group.
  if (CAnlUnit* u1 = UnitOf(0); u1 && u1->AlarmData) AddUnitGroup(MenItem(14), *u1->AlarmData, 8, UNIT1_BUTTON);
  // No day group exists until a unit button is pressed.
  DayGroup = nullptr;
}

CWinAlarm::~CWinAlarm() {
  if (g_WinAlarm == this) g_WinAlarm = nullptr;
}

EVENT_TYPE CWinAlarm::Event(const UI_EVENT& event) {
  // A help request is answered and then still passed to the base window.
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HelpContext);
  return UIW_WINDOW::Event(event);
}

void CWinAlarm::AddUnitGroup(const char* title, CAlarmData& a, int line, int value) {
  // The top is 10 * line, so unit 0's group sits at 0 and unit 1's at 80.
  auto* g = new UIW_GROUP(10, 10 * line, 390, 82, title, kit::OF_MINICELL);
  const bool unit0 = value == UNIT0_BUTTON;
  g->SetStringId(unit0 ? "ALARM0" : "ALARM1");
  g->Add(new UIW_PROMPT(1, 1, MenItem(288)));
  g->Add(ActiveBox("ALARMWAHL", 20, 1, &a.AlarmWahl));
  // Three dial-number fields, named RUF1..RUF3, bound to AlarmRnr[0..2] and limited by the
  // 24-digit mask.
  for (int n = 1; n <= 3; ++n) {
    g->Add(new UIW_PROMPT(1, 1 + n, Numbered(289, n).c_str()));
    g->Add(new CMaskField(NUMBER_NAMES[n - 1], 20, 1 + n, 18, a.AlarmRnr[n - 1], NUMBER_MASK, FIELD));
  }
  g->Add(new UIW_PROMPT(1, 5, MenItem(336)));
  // The alarm delay is limited to 0..255.
  auto* delay = new CNumberField(a.AlarmDelay, nullptr, MenItem(290), 0, 255);
  delay->SetStringId("DELAY");
  g->Add(Spin(20, 5, 7, delay));
  g->Add(new UIW_PROMPT(29, 5, MenItem(299)));
  g->Add(new UIW_PROMPT(1, 6, MenItem(291)));
  g->Add(new CMaskField("UUS", 20, 6, 18, a.AlarmUus, UUS_MASK, FIELD));
  // The button's value identifies the unit for AlarmUnitControl and also serves as its numeric id.
  auto* button = new UIW_BUTTON(1, 7, 18, MenItem(292), 0, 0, AlarmUnitControl, value);
  button->SetNumberId(value);
  g->Add(button);
  Add(g);
}

void CWinAlarm::ShowDayGroup(int unitSel) {
  if (DayGroup) {
    // Taking it off sends -20: its fields store before it goes.
    CAlarmDayGroup* old = DayGroup;
    // The member is cleared before the removal, so it never points at a group that is being taken
    // off or deleted.
    DayGroup = nullptr;
    Subtract(old);
    delete old;
  }
  // The title reads "<unit title> - <MenItem 292>", with the unit title chosen by the same rule as
  // the unit groups.
  const std::string title =
      FormatChecked("%s - %s", {FmtArg(MenItem(unitSel ? Unit0TitleMen() : 14)), FmtArg(MenItem(292))});
  DayGroup = new CAlarmDayGroup(unitSel, title.c_str());
  Add(DayGroup);
}

EVENT_TYPE AlarmUnitControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  auto* window = dynamic_cast<CWinAlarm*>(FindOpenWindow(WINALARM_NAME));
  // Only a selection on an open alarm window is handled; every other code passes through
  // unchanged.
  if (!window || !object || ccode != kit::L_SELECT) return ccode;
  const int value = object->Value();
  if (value != UNIT0_BUTTON && value != UNIT1_BUTTON) return ccode;
  window->ShowDayGroup(value == UNIT0_BUTTON ? 1 : 0);
  // Redisplays so the replaced day group appears.
  window->Event(UI_EVENT(kit::S_REDISPLAY));
  return ccode;
}

void OpenWinAlarm() {
  // Opens nothing without a record or when an alarm window already exists.
  if (!g_KfgRecord || g_WinAlarm) return;
  ShowEditWindow(new CWinAlarm());
}
