/*
 * Runs the installation window. It holds a system group with the installation-type combo and an
 * optional main number, a unit group for the master or single unit, and in a pair a slave group
 * swapped in by view buttons. Beside these it shows either the default page for the current view
 * or a module page for one port. AnlagenartControl queues EVT_ANLAGENART_CHANGED, and Event turns
 * that into BuildSystemView(1, ...), which confirms the change, takes the pages off, creates or
 * deletes units and rebuilds the groups. AnlageViewControl maps button values to ShowModulePage or
 * to view switching. Pages hold pointers into unit data, so TakeOffPages must run before a unit's
 * model or tables change; ReleaseRetiredTables frees replaced tables afterwards.
 */
#include "config_windows/win_anlage.h"

#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/port_pages.h"
#include "configurator/help.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"

CWinAnlage* g_WinAnlage = nullptr;
// ShowModulePage asks this maker for a page and falls back to PlainModulePage when it is null or
// returns null.
ModulePageMaker g_ModulePageMaker = MakeModulePage;

namespace {
constexpr unsigned VIEW_BUTTON_FLAGS = 0xA21;  // the send-message flag among them
constexpr unsigned VIEW_OBJECT_FLAGS = 5;
constexpr char MAIN_NUMBER_MASK[] = "NNNNNNNNNNNNNNN";

// Null-tolerant string equality: if either side is null the result is false.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// Only 0 and 1 index Units; any other value, or a missing record, yields null.
CAnlUnit* UnitOf(int unit) { return g_KfgRecord && (unit == 0 || unit == 1) ? g_KfgRecord->Units[unit] : nullptr; }

// The page of a kind the maker has none for: its title and the frame text.
UIW_GROUP* PlainModulePage(int left, int top, int width, int height, const char* title, const char* frameText) {
  auto* page = new UIW_GROUP(left, top, width, height, title);
  page->Add(new UIW_PROMPT(1, 1, frameText));
  return page;
}

// Empties the numbers of a port's block that are set; an empty one is left byte for byte.
void ClearSetBlockNumbers(CKfgRecord& rec, int block) {
  // Block b covers slots 10*b to 10*b+9, capped at KFG_SLOT_COUNT; for example, block 5 clears
  // slots 50 to 59.
  for (int slot = 10 * block; slot < 10 * block + 10 && slot < KFG_SLOT_COUNT; ++slot)
    if (!FieldEmpty(rec.KfgSystemBlock.TlnNumbers[slot])) ::SetText(rec.KfgSystemBlock.TlnNumbers[slot], "");
}

// The new unit takes model Lvfv(14) and then the record's defaults for that model; g_KfgRecord
// must be non-null.
CAnlUnit* NewUnit(int role) {
  auto* u = new CAnlUnit(role);
  u->SetModelFromText(Lvfv(14));
  u->SetModelDefaults(*g_KfgRecord);
  return u;
}
}  // namespace

// The object is detached from its parent before deletion so the container keeps no pointer to it;
// null is ignored, and detached objects are simply deleted.
void Discard(UI_WINDOW_OBJECT* object) {
  if (!object) return;
  if (kit::Container* parent = object->Parent()) parent->Subtract(object);
  delete object;
}

// Returns the help table's own pointer when the name matches an entry, otherwise the caller's
// pointer unchanged.
const char* HelpName(const char* name) {
  for (int i = 0; i < HELP_TABLE_SIZE; ++i)
    if (g_HelpTable[i].Name && name && std::strcmp(g_HelpTable[i].Name, name) == 0) return g_HelpTable[i].Name;
  return name;
}

CWinAnlage::CWinAnlage(int left, int top, int width, int height)
    : CEditWindow(left, top, width, height, kit::OF_MINICELL, 100218) {
  if (g_KfgRecord) g_KfgRecord->AnlageWindow = this;
  Add(new UIW_BORDER());
  Add(new UIW_TITLE(MenItem(17)));
  auto* ok = new UIW_BUTTON(15, 16, 10, MenItem(93), VIEW_BUTTON_FLAGS, VIEW_OBJECT_FLAGS, nullptr, EVT_ANLAGE_OK);
  ok->SetNumberId(EVT_ANLAGE_OK);  // the unnamed buttons go by their values (scripts: "#11999")
  Add(ok);
  SetStringId("WINANLAGE");
  // The back button is created here but not added; ShowModulePage adds it when the first module
  // page appears.
  BackButton = new CRadioButton(0, "ZURUECK", 3, 13, 37, MenItem(118), VIEW_BUTTON_FLAGS, VIEW_OBJECT_FLAGS,
                                AnlageViewControl, 10501);
  g_WinAnlage = this;
  // The initial build uses mode 0, so there is no question and unit roles and defaults are left as
  // loaded.
  if (g_KfgRecord) BuildSystemView(0, g_KfgRecord->GetAnlagenartText());
}

CWinAnlage::~CWinAnlage() {
  // The pages store (-20) before the actor item of the menu is brought up to date.
  if (BackShown) Discard(CurrentPage);
  else if (CurrentPage != DefaultPage) Discard(CurrentPage);
  CurrentPage = nullptr;
  Discard(DefaultPage);
  DefaultPage = nullptr;
  UpdateAktorMenuItem(g_MainWindow);
  // Detached members such as the back button, hidden groups or the main-number controls are
  // deleted here as well.
  Discard(BackButton);
  Discard(MainNumberPrompt);
  Discard(MainNumberField);
  Discard(SlaveGroup);
  Discard(MasterGroup);
  Discard(MasterViewButton);
  Discard(SlaveViewButton);
  // Runs only after every page is gone, so no page still refers to the freed tables.
  ReleaseRetiredTables();
  if (g_KfgRecord && g_KfgRecord->AnlageWindow == this) g_KfgRecord->AnlageWindow = nullptr;
  if (g_WinAnlage == this) g_WinAnlage = nullptr;
}

void OpenWinAnlage() {
  if (!g_KfgRecord || g_WinAnlage) return;
  ShowEditWindow(new CWinAnlage(10, 10, 840, 190));
}

// ---- building -------------------------------------------------------------------------------

void CWinAnlage::BuildSystemGroup(const char* typeText) {
  // The old main-number prompt and field are deleted with the group; the new ones stay detached
  // until ShowMainNumber adds them.
  Discard(MainNumberPrompt);
  Discard(MainNumberField);
  Discard(SystemGroup);
  SystemGroup = new CHelpGroup(DEFAULT_PAGE_NAME, 1, 0, 40, 3, MenItem(132), 0, 0);
  SystemGroup->Add(new UIW_PROMPT(1, 1, MenItem(67)));
  auto* combo = new CListCombo("", HelpName("ANLAGENART"), 19, 1, 18, 6, 1, 0, 0);
  // The combo lists the four type texts Lvfv(1)..Lvfv(4), starts on typeText and reports
  // selections to AnlagenartControl.
  CListCombo::Fill(combo, typeText, AnlagenartControl, 4, Lvfv(1), Lvfv(2), Lvfv(3), Lvfv(4));
  SystemGroup->Add(combo);
  Add(SystemGroup);
  MainNumberPrompt = new UIW_PROMPT(1, 2, MenItem(76));
  // The field edits the record's HauptRnr in place.
  MainNumberField = new CMaskField(HelpName("RUF1"), 19, 2, 18, g_KfgRecord->KfgSystemBlock.HauptRnr,
                                   MAIN_NUMBER_MASK, 0);
  g_KfgRecord->AnlageWindow = this;
}

void CWinAnlage::ShowMainNumber() {
  // The prompt's parent shows whether the main number is on display; this keeps it from being
  // added twice.
  if (!SystemGroup || !MainNumberPrompt || MainNumberPrompt->Parent()) return;
  SystemGroup->Add(MainNumberPrompt);
  SystemGroup->Add(MainNumberField);
}

void CWinAnlage::HideMainNumber() {
  if (!SystemGroup || !MainNumberPrompt || MainNumberPrompt->Parent() != SystemGroup) return;
  SystemGroup->Subtract(MainNumberPrompt);
  SystemGroup->Subtract(MainNumberField);
}

void CWinAnlage::ShowViewButtons() {
  // Only buttons without a parent are added, so a repeated call adds nothing.
  for (UIW_BUTTON* b : {MasterViewButton, SlaveViewButton})
    if (b && !b->Parent()) Add(b);
}

void CWinAnlage::HideViewButtons() {
  for (UIW_BUTTON* b : {MasterViewButton, SlaveViewButton})
    if (b && b->Parent() == this) Subtract(b);
}

// Every page bound to a unit goes (storing first) before a unit or its tables are replaced;
// the view is left on its view buttons, without a page.
void CWinAnlage::TakeOffPages() {
  // With a module page on show: that page goes, the back button is removed, and the view buttons
  // return.
  if (BackShown) {
    if (CurrentPage != DefaultPage) Discard(CurrentPage);
    CurrentPage = nullptr;
    if (BackButton->Parent() == this) Subtract(BackButton);
    BackShown = 0;
    ShowViewButtons();
  }
  // Clears the pointer first so the default page is never discarded through two pointers.
  if (CurrentPage == DefaultPage) CurrentPage = nullptr;
  Discard(DefaultPage);
  DefaultPage = nullptr;
}

void CWinAnlage::ReleaseRetiredTables() {
  if (!g_KfgRecord) return;
  for (CAnlUnit* u : g_KfgRecord->Units)
    if (u) u->ReleaseRetired();
}

// Mode 0 builds the view for the current type; mode 1 is a user change of type and may reset roles
// and defaults.
void CWinAnlage::BuildSystemView(int mode, const char* typeText) {
  if (!g_KfgRecord || !typeText) return;
  CKfgRecord& rec = *g_KfgRecord;
  if (mode == 1) {
    // Choosing the type already in force changes nothing.
    if (Is(typeText, TypeText)) return;
    const std::string question = std::string(MsgItem(158)) + "\n" + MsgItem(159);
    // On any answer but yes, the record and combo go back to the old TypeText and the main number
    // is shown again for Lvfv(3)/Lvfv(4); units and pages are left untouched.
    if (ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s", question) != MSG_ANSWER_YES) {
      rec.SetAnlagenartFromText(TypeText);
      BuildSystemGroup(TypeText);
      if (Is(TypeText, Lvfv(3)) || Is(TypeText, Lvfv(4))) ShowMainNumber();
      Redisplay();
      return;
    }
    TakeOffPages();
  }
  ::SetText(TypeText, typeText);
  // Only the type Lvfv(1) counts as a pair.
  const bool pair = Is(typeText, Lvfv(1));
  BuildSystemGroup(TypeText);

  // Unit 0 is created on demand as a single unit.
  if (!rec.Units[0]) rec.Units[0] = NewUnit(UNIT_ROLE_SINGLE);
  CAnlUnit& u0 = *rec.Units[0];
  if (pair) {
    // In a pair, a unit 0 with model Lvfv(13) or Lvfv(14) is switched to model Lvfv(10).
    if (Is(u0.GetModelText(), Lvfv(13)) || Is(u0.GetModelText(), Lvfv(14))) u0.SetModelFromText(Lvfv(10));
    Discard(MasterGroup);
    // Role and model defaults are reset only on a user change of type (mode 1).
    if (mode == 1) {
      u0.Role = UNIT_ROLE_MASTER;
      u0.SetModelDefaults(rec);
    }
    MasterGroup = new CGruppeMaster(TypeText, 1, 3, 40, 9, AnlageViewControl, u0.GetModelText());
    Add(MasterGroup);
    // A pair sets TlnCount to 80, any other type to 40.
    rec.KfgSystemBlock.TlnCount = 80;
    if (!rec.Units[1]) rec.Units[1] = NewUnit(UNIT_ROLE_SLAVE);
    // An existing slave group is kept; SwitchGroups adds it when the view turns to the slave.
    if (!SlaveGroup) SlaveGroup = new CGruppeSlave(TypeText, 1, 3, 40, 9, AnlageViewControl, rec.Units[1]->GetModelText());
    HideMainNumber();
    // The view buttons are created only once and carry numeric ids 10502 and 10503.
    if (!MasterViewButton) {
      MasterViewButton = new UIW_BUTTON(3, 13, 16, MenItem(12), VIEW_BUTTON_FLAGS, VIEW_OBJECT_FLAGS,
                                        AnlageViewControl, 10502);
      SlaveViewButton = new UIW_BUTTON(21, 13, 16, MenItem(14), VIEW_BUTTON_FLAGS, VIEW_OBJECT_FLAGS,
                                       AnlageViewControl, 10503);
      MasterViewButton->SetNumberId(10502);
      SlaveViewButton->SetNumberId(10503);
      Add(MasterViewButton);
      Add(SlaveViewButton);
    }
  } else {
    // Without a pair, the view buttons, slave group and second unit are deleted, and View returns
    // to 1 (master).
    Discard(MasterViewButton);
    Discard(SlaveViewButton);
    MasterViewButton = SlaveViewButton = nullptr;
    Discard(SlaveGroup);
    SlaveGroup = nullptr;
    Discard(MasterGroup);
    View = 1;
    if (mode == 1) {
      u0.Role = UNIT_ROLE_SINGLE;
      u0.SetModelDefaults(rec);
    }
    MasterGroup = new CGruppeMaster(TypeText, 1, 3, 40, 9, AnlageViewControl, u0.GetModelText());
    Add(MasterGroup);
    HideMainNumber();
    delete rec.Units[1];
    rec.Units[1] = nullptr;
    rec.KfgSystemBlock.TlnCount = 40;
  }
  if (Is(typeText, Lvfv(3)) || Is(typeText, Lvfv(4))) ShowMainNumber();
  // Setting RebuildFlag makes RebuildRows(0, ...) rebuild the rows from the group's model.
  MasterGroup->RebuildFlag = 1;
  MasterGroup->RebuildRows(0, MasterGroup->ModelText);
  if (pair) {
    SlaveGroup->RebuildFlag = 1;
    SlaveGroup->RebuildRows(0, SlaveGroup->ModelText);
  }
  ShowDefaultPage(pair);
  // Tables replaced during the rebuild are freed only after the old pages have gone.
  ReleaseRetiredTables();
  Redisplay();
}

void CWinAnlage::ShowDefaultPage(int pair) {
  // A module page still on show goes too, and the view buttons come back.
  if (BackShown) TakeOffPages();
  if (CurrentPage == DefaultPage) CurrentPage = nullptr;
  Discard(DefaultPage);
  // In a pair, view 1 uses title 12 and view 0 title 14; a single installation uses 13.
  const int title = pair && View == 1 ? 12 : pair ? 14 : 13;
  DefaultPage = new CRs232AktorPage(View, 42, 0, 40, 18, MenItem(title), MenItem(63));
  DefaultPage->SetStringId(DEFAULT_PAGE_NAME);
  // Any other page still current is discarded before the new default page takes its place.
  if (CurrentPage) Discard(CurrentPage);
  Add(DefaultPage);
  CurrentPage = DefaultPage;
}

void CWinAnlage::ChangeUnitModel(int unit, const char* modelText) {
  CAnlUnit* u = UnitOf(unit);
  CUnitGroup* group = unit == 0 ? static_cast<CUnitGroup*>(MasterGroup) : SlaveGroup;
  if (!u || !group) return;
  // The pages hold pointers into the unit's tables and fields: they store and go first.
  const int pair = SlaveGroup != nullptr;
  TakeOffPages();
  u->SetModelFromText(modelText);
  u->SetModelDefaults(*g_KfgRecord);
  // RebuildRows(1, ...) rebuilds this unit's rows for the new model.
  group->RebuildRows(1, modelText);
  ShowDefaultPage(pair);
  u->ReleaseRetired();
  Redisplay();
}

// ---- pages -----------------------------------------------------------------------------------

int CWinAnlage::ShowModulePage(int unitSel, int code, const char* kindText) {
  if (!g_KfgRecord || !kindText) return 0;
  CKfgRecord& rec = *g_KfgRecord;
  UIW_GROUP* page = nullptr;
  // Returning to the default page needs the back button shown and a kept default page; that page
  // is added again at the end, not rebuilt.
  if (Is(kindText, DEFAULT_PAGE_NAME)) {
    if (!BackShown || !DefaultPage) return 0;
    Subtract(BackButton);
    BackShown = 0;
    ShowViewButtons();
    page = DefaultPage;
  } else {
    // Codes 0-3 and PAGE_ANALOG_UNIT0 belong to unit 0 and all others to unit 1; codes outside
    // -2..7 are refused.
    const int unit = (code == PAGE_ANALOG_UNIT0 || (code >= 0 && code <= 3)) ? 0 : 1;
    CAnlUnit* u = UnitOf(unit);
    if (!u || code < -2 || code > 7) return 0;
    // The port is code % 4, so code 6 is port 2 of unit 1; a negative code has no port, and its
    // frame text is kindText itself.
    const int port = code >= 0 ? code % 4 : -1;
    const std::string frame = code >= 0 ? FormatChecked(MenItem(101), {FmtArg(port + 1)}) : std::string(kindText);
    const bool numberedBlock = code % 4 != 0 && code > 0;  // blocks 1-3 and 5-7 belong to a port
    struct Row { int men; const char* tag; int titles[3]; };
    // Each kind text matches MenItem(men); the tag goes into the page name, and titles[] holds the
    // titles for a master unit 0, another-role unit 0, and unit 1.
    static const Row rows[] = {{1, "MEHR", {110, 109, 111}}, {2, "ANL", {113, 112, 114}},
                               {3, "TLN", {116, 115, 117}}, {62, "AB", {12, 13, 14}}};
    const Row* row = nullptr;
    for (const Row& r : rows)
      if (Is(kindText, MenItem(r.men))) {
        row = &r;
        break;
      }
    // A port's page comes only with a port; the unit button's only with a unit's code.
    if (row && (row->men == 62) != (code < 0)) row = nullptr;
    if (!row) {
      // Kind MenItem(4) or MenItem(0) on a port gives no page: the slot button is disabled and the
      // block's set numbers are emptied. The result is 1 only when the port's numbering page was
      // replaced by the default page, so the caller redisplays.
      if (code >= 0 && (Is(kindText, MenItem(4)) || Is(kindText, MenItem(0)))) {
        DisableSlotButton(code);
        // The port's numbering page, when on show, stores its edits and goes first (back to
        // the default page): the emptied numbers stay empty.
        char tlnPage[32];
        // The numbering page's name uses the same "%d+%s+%d" form built below, with the tag TLN.
        std::snprintf(tlnPage, sizeof tlnPage, "%d+TLN+%d", unitSel, code);
        const bool pageGoes = numberedBlock && BackShown && CurrentPage && CurrentPage->StringId() &&
                              Is(CurrentPage->StringId(), tlnPage);
        if (pageGoes) ShowModulePage(-1, -1, DEFAULT_PAGE_NAME);
        if (numberedBlock) ClearSetBlockNumbers(rec, code);
        return pageGoes ? 1 : 0;
      }
      return 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%d+%s+%d", unitSel, row->tag, code);
    // When a page with this name is already showing, nothing is rebuilt and 0 is returned.
    if (CurrentPage && CurrentPage->StringId() && Is(CurrentPage->StringId(), name)) return 0;
    // MEHR and ANL empty the block's set numbers and create the MSN table or DDI port for this
    // unit and port; TLN sets default numbers unless the port's kind was already MenItem(3).
    if (row->men == 1 || row->men == 2) {
      EnableSlotButton(code);
      if (numberedBlock) ClearSetBlockNumbers(rec, code);
      if (row->men == 1) rec.CreateMsnTable(unitSel, port);
      else rec.CreateDdiPort(unitSel, port);
    } else if (row->men == 3) {
      EnableSlotButton(code);
      if (!Is(u->GetPortKindText(port), MenItem(3))) rec.SetDefaultNumbers(code);
    }
    const char* titleText = MenItem(row->titles[unit == 1 ? 2 : u->Role == UNIT_ROLE_MASTER ? 0 : 1]);
    if (g_ModulePageMaker) page = g_ModulePageMaker(unitSel, code, row->men, 42, 0, 40, 18, titleText, frame.c_str());
    if (!page) page = PlainModulePage(42, 0, 40, 18, titleText, frame.c_str());
    page->SetStoredName(name);
    // The first module page brings up the back button and hides the view buttons.
    if (!BackShown) {
      Add(BackButton);
      BackShown = 1;
      HideViewButtons();
    }
    // The port's new kind is recorded after the page is built; the analog page has no port.
    if (row->men != 62) u->SetPortKindFromText(kindText, port);
  }
  if (CurrentPage) {
    // The default page is only detached, kept for the back button; any other page is deleted.
    if (CurrentPage == DefaultPage) Subtract(CurrentPage);
    else Discard(CurrentPage);
  }
  Add(page);
  CurrentPage = page;
  return 1;
}

void CWinAnlage::DisableSlotButton(int code) {
  // Codes 0-3 select the master group and 4-7 the slave group; only a shown row with a button is
  // changed.
  CUnitGroup* g = code >= 0 && code <= 3 ? static_cast<CUnitGroup*>(MasterGroup) : code >= 4 && code <= 7 ? SlaveGroup : nullptr;
  if (g && g->RowShown[code % 4] && g->SlotButtons[code % 4]) g->SlotButtons[code % 4]->Disable();
}

void CWinAnlage::EnableSlotButton(int code) {
  CUnitGroup* g = code >= 0 && code <= 3 ? static_cast<CUnitGroup*>(MasterGroup) : code >= 4 && code <= 7 ? SlaveGroup : nullptr;
  if (g && g->RowShown[code % 4] && g->SlotButtons[code % 4]) g->SlotButtons[code % 4]->Enable();
}

// ---- the port set-up as the check reads it ---------------------------------------------------

bool CWinAnlage::HasUnitGroup(int unit) const { return unit == 0 ? MasterGroup != nullptr : SlaveGroup != nullptr; }

const char* CWinAnlage::GroupModelName(int unit) const {
  const CUnitGroup* g = unit == 0 ? static_cast<const CUnitGroup*>(MasterGroup) : SlaveGroup;
  // Null when the group is missing or its model text is empty.
  return g && g->ModelText[0] ? g->ModelText : nullptr;
}

const char* CWinAnlage::PortKindText(int unit, int port) const {
  const CUnitGroup* g = unit == 0 ? static_cast<const CUnitGroup*>(MasterGroup) : SlaveGroup;
  // Null for a port outside 0..3, a hidden row, or a row without a combo.
  if (!g || port < 0 || port > 3 || !g->RowShown[port] || !g->KindCombos[port]) return nullptr;
  return g->KindCombos[port]->Text();
}

// ---- events ------------------------------------------------------------------------------------

void CWinAnlage::SwitchGroups() {
  // View 1 shows the master group and view 0 the slave group.
  CUnitGroup* shown = View == 1 ? static_cast<CUnitGroup*>(MasterGroup) : SlaveGroup;
  CUnitGroup* hidden = View == 1 ? static_cast<CUnitGroup*>(SlaveGroup) : MasterGroup;
  if (hidden && hidden->Parent() == this) Subtract(hidden);
  if (shown && !shown->Parent()) Add(shown);
}

EVENT_TYPE CWinAnlage::Event(const UI_EVENT& event) {
  // The base window handles every event first; only logical events go on to the codes below.
  EVENT_TYPE r = CEditWindow::Event(event);
  if (event.type != kit::E_LOGICAL) return r;
  if (event.code == EVT_ANLAGE_OK) {
    // In a pair still on the master view, the slave group is brought up before the check.
    if (View == 1 && SlaveGroup) {
      View = 0;
      SwitchGroups();
    }
    // The window closes only when the port check returns 1; otherwise it stays open and
    // redisplays.
    if (g_KfgRecord && g_KfgRecord->CheckPortSetup() == 1) PutEvent(kit::S_CLOSE);
    else Redisplay();
    return 0;
  }
  if (event.code == EVT_ANLAGENART_CHANGED) {
    if (g_KfgRecord) BuildSystemView(1, g_KfgRecord->GetAnlagenartText());
    return 0;
  }
  return r;
}

EVENT_TYPE AnlageViewControl(UI_WINDOW_OBJECT* button, const UI_EVENT&, EVENT_TYPE ccode) {
  CWinAnlage* w = g_WinAnlage;
  if (ccode != kit::L_SELECT || !button || !w || !FindOpenWindow("WINANLAGE")) return ccode;
  const int value = button->Value();
  int shown = -1;
  // Gives the kind text of a shown port row, or null so that no page opens.
  auto kindOf = [](CUnitGroup* g, int p) -> const char* {
    return g && g->RowShown[p] && g->KindCombos[p] ? g->KindCombos[p]->Text() : nullptr;
  };
  // Master port buttons 10011..10014 give codes 0..3; slave buttons 10021..10024 give codes 4..7
  // through value - 10017.
  if (value >= 10011 && value <= 10014) {
    if (const char* kind = kindOf(w->MasterGroup, value - 10011)) shown = w->ShowModulePage(UNITSEL_UNIT0, value - 10011, kind);
  } else if (value == 10015) {
    shown = w->ShowModulePage(UNITSEL_UNIT0, PAGE_ANALOG_UNIT0, MenItem(62));
  } else if (value >= 10021 && value <= 10024) {
    if (const char* kind = kindOf(w->SlaveGroup, value - 10021)) shown = w->ShowModulePage(UNITSEL_UNIT1, value - 10017, kind);
  } else if (value == 10025) {
    shown = w->ShowModulePage(UNITSEL_UNIT1, PAGE_ANALOG_UNIT1, MenItem(62));
  } else if (value == 10501) {
    shown = w->ShowModulePage(-1, -1, DEFAULT_PAGE_NAME);
  } else if ((value == 10502 && w->View == 0) || (value == 10503 && w->View == 1)) {
    w->View = value == 10502 ? 1 : 0;
    w->ShowDefaultPage(1);
    w->SwitchGroups();
    w->Redisplay();
    return kit::L_SELECT;
  } else {
    return kit::L_SELECT;
  }
  // Redisplays only when ShowModulePage reported a change.
  if (shown == 1) w->Redisplay();
  return 0;
}

EVENT_TYPE AnlagenartControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !item || !g_KfgRecord || !g_WinAnlage || !FindOpenWindow("WINANLAGE")) return ccode;
  // Queues a rebuild only when the chosen type differs from the record's.
  if (g_KfgRecord->CompareAnlagenart(item->Text()) != 0) {
    g_KfgRecord->SetAnlagenartFromText(item->Text());
    // The rebuild deletes this combo: it runs from the queue.
    g_WinAnlage->PutEvent(EVT_ANLAGENART_CHANGED);
  }
  return ccode;
}
