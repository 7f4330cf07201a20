/*
 * Builds the door intercom window: a tool bar with two view buttons and the names of the record's
 * units, above a lower window that holds one notebook. TfePages walks the record's subscriber
 * slots and gives each intercom slot a page, while TfePageEntry and FillTfeNumber map a page's
 * unit and index to the unit's intercom table entry and copy its call number into it. Pressing a
 * view button discards the notebook and builds the grid notebook or the settings notebook in its
 * place. OpenTfeDlg opens no window while g_TfeDlg is set.
 */
#include "config_windows/tfe_dlg.h"

#include <cstdio>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/lvfv.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

// Set by the constructor and cleared by the destructor only while it still points at that window.
CTfeDlg* g_TfeDlg = nullptr;

namespace {
constexpr unsigned MINI = kit::OF_MINICELL;
// Values of the two view buttons, which TfeDlgControl compares with the pressed button's value.
constexpr int VALUE_GRIDS = 30101;
constexpr int VALUE_SETTINGS = 30102;
// The row buttons carry this plus their row; TfeVertRowControl subtracts it to get the row back.
constexpr int VALUE_ROW_FIRST = 21;
// TlnTyp values that IsTfeType counts as intercom slots.
constexpr int TFE_TYPE_A = 5;
constexpr int TFE_TYPE_B = 6;
// FillTfeNumber adds these to the unit's base slot, which is 0 or KFG_UNIT_SLOTS.
constexpr int TFE_SLOT_A = 8;  // from the unit's first slot
constexpr int TFE_SLOT_B = 9;

// The caller still returns the result of its own event handling; this only passes help requests on
// with the given context.
void GiveHelp(const UI_EVENT& event, unsigned long context) {
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, context);
}

// True only for a non-null entry of one of the two intercom types.
bool IsTfeType(const CTlnEntry* e) { return e && (e->TlnTyp == TFE_TYPE_A || e->TlnTyp == TFE_TYPE_B); }

// The page of a door intercom the unit keeps no settings for.
UIW_GROUP* NoEntryGroup(int top, int height, const char* title) {
  auto* group = new UIW_GROUP(1, top, 80, height, title);
  group->Add(new UIW_PROMPT(1, 1, MsgItem(680)));
  return group;
}
}  // namespace

// Gives the pages in the order NextTln yields the slots. The index restarts at 0 for unit 1, but
// the title's number counts all pages so far: intercoms on slots 3 and 5 of unit 0 and on slot 2
// of unit 1 give indices 0, 1, 0 and titles numbered 1, 2, 3.
std::vector<TfePage> TfePages(CKfgRecord& record) {
  std::vector<TfePage> pages;
  // A '*' as the first character of Lvfv(50) gives no pages at all.
  if (Lvfv(50)[0] == '*') return pages;
  int unitSel = UNITSEL_UNIT0;
  int index = 0;
  // The walk starts with NextTln(-1, 1) and ends at the first negative slot.
  for (int slot = record.NextTln(-1, 1); slot >= 0; slot = record.NextTln(slot, 1)) {
    if (slot >= KFG_UNIT_SLOTS) {
      // Slots of a unit 1 the record does not have give no pages.
      if (!record.Units[1]) break;
      // The switch happens once, at the first slot of unit 1, so that unit's intercoms count from
      // 0 again.
      if (unitSel == UNITSEL_UNIT0) {
        unitSel = UNITSEL_UNIT1;
        index = 0;
      }
    }
    if (!IsTfeType(record.TlnEntries[slot])) continue;
    // The index picks the entry in the unit's intercom table, which is why it counts only within
    // the unit.
    pages.push_back({slot, unitSel, index++,
                     FormatChecked(MenItem(135), {FmtArg(static_cast<int>(pages.size()) + 1)})});
  }
  return pages;
}

// Null when the unit is absent, has no intercom table, or the index lies outside Entries.
// Otherwise it points into the record's own table, which the pages edit in place.
TfeEntry* TfePageEntry(CKfgRecord& record, int unitSel, int tfeIndex) {
  CAnlUnit* u = record.Units[unitSel == UNITSEL_UNIT0 ? 0 : 1];
  if (!u || !u->TfeTable || tfeIndex < 0 || tfeIndex >= static_cast<int>(std::size(u->TfeTable->Entries))) return nullptr;
  return &u->TfeTable->Entries[tfeIndex];
}

// Refreshes the entry's call number each time a page is built. Index 0 takes slot A's number if it
// is set. Failing that, a 52X unit with slot B also unset takes the unit's slot 0. Any other case,
// and any other index, takes slot B.
TfeEntry* FillTfeNumber(CKfgRecord& record, int unitSel, int tfeIndex) {
  TfeEntry* e = TfePageEntry(record, unitSel, tfeIndex);
  if (!e) return nullptr;
  // The slots of unit 1 follow those of unit 0 in TlnNumbers.
  const int base = unitSel == UNITSEL_UNIT0 ? 0 : KFG_UNIT_SLOTS;
  const char (&a)[3] = record.KfgSystemBlock.TlnNumbers[base + TFE_SLOT_A];
  const char (&b)[3] = record.KfgSystemBlock.TlnNumbers[base + TFE_SLOT_B];
  const char* number = b;
  if (tfeIndex == 0) {
    if (CKfgRecord::IsNumberSet(a)) number = a;
    else if (!CKfgRecord::IsNumberSet(b) && record.IsUnitModel52X(unitSel))
      number = record.KfgSystemBlock.TlnNumbers[base];  // the 52X models ring their intercom on slot 0
  }
  // "%.2s" reads at most two characters of the three-byte number, and snprintf stays within
  // TfeNumber.
  std::snprintf(e->TfeNumber, sizeof e->TfeNumber, "%.2s", number);
  return e;
}

// ---- the window --------------------------------------------------------------------------------

CTfeDlg::CTfeDlg(const char* name) : CEditWindow(name, 0) {
  g_TfeDlg = this;
  SetTitle(MenItem(88));
  // Without a record neither unit is known and the bar shows no unit names.
  CKfgRecord* rec = g_KfgRecord;
  CAnlUnit* u0 = rec ? rec->Units[0] : nullptr;
  CAnlUnit* u1 = rec ? rec->Units[1] : nullptr;

  auto* toolBar = new UIW_WINDOW(0, 0, 820, 40, MINI);
  auto* views = new UIW_GROUP(0, 0, 19, 4, nullptr);
  // The grids button is created selected, matching View being set to TFE_VIEW_GRIDS at the end.
  views->Add(new CRadioButton(1, MsgItem(70), 1, 1, 17, MenItem(104), kit::BF_RADIO_BUTTON, kit::OF_JUSTIFY_CENTER,
                              TfeDlgControl, VALUE_GRIDS));
  views->Add(new CRadioButton(0, MsgItem(71), 1, 2, 16, MenItem(106), kit::BF_RADIO_BUTTON, kit::OF_JUSTIFY_CENTER,
                              TfeDlgControl, VALUE_SETTINGS));
  toolBar->Add(views);
  auto* units = new UIW_GROUP(19, 0, 47, 4, nullptr);
  if (u0) {
    units->Add(new UIW_PROMPT(1, 1, AvaUnitText(*u0, 0).c_str()));
  }
  if (u1)
    units->Add(new UIW_PROMPT(24, 1, AvaUnitText(*u1, 1).c_str()));
  toolBar->Add(units);
  toolBar->Add(new UIW_GROUP(66, 0, 16, 4, nullptr));
  Add(toolBar);

  // The lower window starts at 40, directly below the tool bar.
  LowerWindow = new UIW_WINDOW(0, 40, 830, 133, MINI);
  // The grid notebook is built first, matching the selected button.
  Notebook = new CTfeVertNotebook();
  LowerWindow->Add(Notebook);
  Add(LowerWindow);
  View = TFE_VIEW_GRIDS;
}

// Only clears the pointer if it still names this window.
CTfeDlg::~CTfeDlg() {
  if (g_TfeDlg == this) g_TfeDlg = nullptr;
}

void CTfeDlg::ShowNotebook(int view) {
  Discard(Notebook);  // its pages store as they go
  View = view;
  if (view == TFE_VIEW_GRIDS) Notebook = new CTfeVertNotebook();
  else Notebook = new CTfezuNotebook();
  // The new notebook goes into the same lower window, which is redisplayed because it is already
  // on screen.
  LowerWindow->Add(Notebook);
  LowerWindow->Redisplay();
}

// Acts only on L_SELECT and returns ccode unchanged in every case. Pressing the button of the view
// already shown builds its notebook anew as well.
EVENT_TYPE TfeDlgControl(UI_WINDOW_OBJECT* button, const UI_EVENT&, EVENT_TYPE ccode) {
  // The window of the pressed button: other windows share the stored name.
  auto* dlg = button ? dynamic_cast<CTfeDlg*>(button->TopWindow()) : nullptr;
  // A button whose top window is not a CTfeDlg, or a dialog without a notebook, is left alone.
  if (!dlg || !dlg->Notebook || ccode != kit::L_SELECT) return ccode;
  if (button->Value() == VALUE_GRIDS) dlg->ShowNotebook(TFE_VIEW_GRIDS);
  else if (button->Value() == VALUE_SETTINGS) dlg->ShowNotebook(TFE_VIEW_SETTINGS);
  return ccode;
}

// ---- notebooks -----------------------------------------------------------------------------------

CTfeVertNotebook::CTfeVertNotebook() : UIW_NOTEBOOK(0, 0, 82, 13) {
  // Without a record or without intercom pages, a single group showing MsgItem(20) stands in for
  // the pages. Otherwise the first page's content is built at once, since it shows first.
  const std::vector<TfePage> pages = g_KfgRecord ? TfePages(*g_KfgRecord) : std::vector<TfePage>{};
  for (const TfePage& p : pages) Add(new CTfeVertPage(p));
  if (pages.empty()) Add(new UIW_GROUP(1, 1, 80, 11, MsgItem(20)));
  else static_cast<CTfeVertPage*>(Page(0))->BuildContentNow();
}

// A page whose unit has no entry for its index gets a NoEntryGroup page instead of controls.
CTfezuNotebook::CTfezuNotebook() : UIW_NOTEBOOK(0, 0, 82, 13) {
  const std::vector<TfePage> pages = g_KfgRecord ? TfePages(*g_KfgRecord) : std::vector<TfePage>{};
  for (const TfePage& p : pages) {
    // As tall as the summary and the ring duration below the day group need.
    if (TfePageEntry(*g_KfgRecord, p.UnitSel, p.TfeIndex)) Add(new CTfezu(1, 0, 80, 12, p.Title.c_str(), p.UnitSel, p.TfeIndex));
    else Add(NoEntryGroup(0, 12, p.Title.c_str()));
  }
  if (pages.empty()) Add(new UIW_GROUP(1, 1, 80, 10, MsgItem(20)));
}

// ---- grid pages ------------------------------------------------------------------------------------

CTfeVertGrid::CTfeVertGrid(AvaFlags* rows) : CAvaGrid(*g_KfgRecord, rows, 14, 2, 50, 10, 100242) {}

// The five-entry label and line arrays below mean AVA_PROFILE_COUNT rows of at most five.
CTfeVertPanel::CTfeVertPanel(int unitSel, int tfeIndex) : UIW_WINDOW(0, 0, 80, 12), UnitSel(unitSel), TfeIndex(tfeIndex) {
  TfeEntry* e = g_KfgRecord ? FillTfeNumber(*g_KfgRecord, unitSel, tfeIndex) : nullptr;
  Add(new UIW_PROMPT(1, 0, MenItem(144)));
  Add(new UIW_PROMPT(24, 0, e ? e->TfeNumber : ""));
  Add(new UIW_PROMPT(1, 1, MenItem(108)));
  Add(new UIW_PROMPT(14, 1, MsgItem(756)));  // over the grid's columns (MEN 145 is a rights class)
  static const char* const rows[] = {"1", "2", "3", "4", "5"};
  // Level with the grid's box rows.
  static const int promptLines[] = {37, 52, 67, 82, 97};
  static const int buttonLines[] = {46, 61, 76, 91, 106};
  for (int k = 0; k < AVA_PROFILE_COUNT; ++k) Add(new UIW_PROMPT(30, promptLines[k], rows[k], MINI));
  for (int k = 0; k < AVA_PROFILE_COUNT; ++k)
    Add(new UIW_BUTTON(670, buttonLines[k], 90, MenItem(284), 0, MINI, TfeVertRowControl, VALUE_ROW_FIRST + k));
  // Without an entry no grid is added.
  if (e) Add(Grid = new CTfeVertGrid(e->Ava));
}

// Looks the entry up anew on every call, returning null without a record or entry.
AvaFlags* CTfeVertPanel::Variants() const {
  TfeEntry* e = g_KfgRecord ? TfePageEntry(*g_KfgRecord, UnitSel, TfeIndex) : nullptr;
  return e ? e->Ava : nullptr;
}

EVENT_TYPE CTfeVertPanel::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  GiveHelp(event, 100242);
  return r;
}

CTfeVertPage::CTfeVertPage(const TfePage& page)
    : CNotebookPage(1, 0, 80, 12, page.Title.c_str()), UnitSel(page.UnitSel), TfeIndex(page.TfeIndex) {}

// Null without a record, a prompt with MsgItem(680) without an entry, else the panel.
UI_WINDOW_OBJECT* CTfeVertPage::BuildContent() {
  if (!g_KfgRecord) return nullptr;
  if (!TfePageEntry(*g_KfgRecord, UnitSel, TfeIndex)) return new UIW_PROMPT(1, 1, MsgItem(680));
  return new CTfeVertPanel(UnitSel, TfeIndex);
}

// The row comes from the button's value and the rows from the button's parent panel. ToggleAvaRow
// gets that row's flags and the panel's grid.
EVENT_TYPE TfeVertRowControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  auto* button = dynamic_cast<UIW_BUTTON*>(object);
  if (ccode != kit::L_SELECT || !button || !g_KfgRecord) return ccode;
  const int r = button->Value() - VALUE_ROW_FIRST;
  auto* panel = dynamic_cast<CTfeVertPanel*>(button->Parent());
  AvaFlags* rows = panel ? panel->Variants() : nullptr;
  // Guards the rows array against values outside the row range.
  if (r < 0 || r >= AVA_PROFILE_COUNT || !rows) return ccode;
  ToggleAvaRow(*g_KfgRecord, *button, rows[r], panel->Grid);
  return ccode;
}

// No second window, and none without a record. The mouse shows the wait state while the
// constructor builds the first notebook, and the view state before the window is shown.
void OpenTfeDlg() {
  if (!g_KfgRecord || g_TfeDlg) return;
  kit::Application* app = kit::App();
  if (app) app->events().DeviceState(kit::D_MOUSE, kit::DM_WAIT);
  auto* dlg = new CTfeDlg("VERT_DLG");
  if (app) app->events().DeviceState(kit::D_MOUSE, kit::DM_VIEW);
  ShowEditWindow(dlg);
}
