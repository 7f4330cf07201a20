/*
 * Runs the call-distribution window. The tool bar has two view buttons (grids or call assignment)
 * and one button per MSN or DDI port of each unit; below it is a notebook for the chosen port.
 * Ports are addressed by an index 1-8, with 1-4 for unit 0 and 5-8 for unit 1. Each press of a
 * tool-bar button discards the notebook and builds a new one for the view and port. A port's pages
 * are its MSNs or its single DDI number, and each page builds its content from that entry's flag
 * rows.
 */
#include "config_windows/call_distribution.h"

#include <cstring>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/text_field.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

CVertDlg* g_VertDlg = nullptr;

namespace {
constexpr unsigned MINI = kit::OF_MINICELL;
constexpr int VALUE_GRIDS = 30101;
constexpr int VALUE_ASSIGNMENT = 30102;
constexpr int VALUE_PORT_FIRST = 30104;  // 30104-30107 unit 0, 30108-30111 unit 1
constexpr int VALUE_ROW_FIRST = 10001;
const char* const kPortButtonNames[8] = {"30021", "30022", "30023", "30024", "30025", "30026", "30027", "30028"};

void GiveHelp(const UI_EVENT& event, unsigned long context) {
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, context);
}

bool IsMsnKind(std::uint8_t kind) { return kind == PORT_KIND_MSN || kind == PORT_KIND_MSN_S; }

CAnlUnit* UnitOfIndex(CKfgRecord& record, int portIndex, int& unitSel, int& port) {
  if (portIndex < 1 || portIndex > 8) return nullptr;
  // Index 6 gives unit 1 (UNITSEL_UNIT1) and port 1; index 3 gives unit 0 and port 2.
  const bool unit0 = portIndex <= 4;
  unitSel = unit0 ? UNITSEL_UNIT0 : UNITSEL_UNIT1;
  port = unit0 ? portIndex - 1 : portIndex - 5;
  return record.Units[unit0 ? 0 : 1];
}

// The tool-bar buttons carry their values as number ids, for scripts.
void NumberByValue(UIW_GROUP& group) {
  for (kit::Object* o : group.Children())
    if (dynamic_cast<UIW_BUTTON*>(o)) o->SetNumberId(o->Value());
}

std::string TabText(std::string_view number) {
  // Numbers longer than 9 characters show as ".." plus their last 7, so 0301234567890 becomes
  // ..4567890, nine characters in all.
  if (number.size() <= 9) return std::string(number);
  return ".." + std::string(number.substr(number.size() - 7));
}
}  // namespace

std::vector<VertPage> VertPortPages(CKfgRecord& record, int portIndex) {
  std::vector<VertPage> pages;
  int unitSel = 0, port = 0;
  CAnlUnit* u = UnitOfIndex(record, portIndex, unitSel, port);
  if (!u) return pages;
  const std::uint8_t kind = u->Ports[port].Kind;
  // MSN kinds give one page per MSN entry present in the port's table, and DDI gives a single page
  // at MSN index 0. Any other kind, or a missing table, gives no pages.
  if (IsMsnKind(kind) && u->MsnTables[port]) {
    for (int m = 0; m < KFG_MSN_COUNT; ++m) {
      if (!u->HasMsn(port, m)) continue;
      const std::string_view msn = FieldText(u->MsnTables[port]->Entries[m].Msn);
      pages.push_back({unitSel, port, m, TabText(msn), std::string(msn)});
    }
  } else if (kind == PORT_KIND_DDI && u->DdiPorts[port]) {
    const std::string number(FieldText(u->DdiPorts[port]->Number));
    pages.push_back({unitSel, port, 0, number, number});
  }
  return pages;
}

bool VertPortHasButton(const CAnlUnit& unit, int port) {
  if (port < 0 || port >= KFG_PORT_COUNT || !unit.Ports[port].Present) return false;
  return IsMsnKind(unit.Ports[port].Kind) || unit.Ports[port].Kind == PORT_KIND_DDI;
}

AvaFlags* VertPageVariants(CKfgRecord& record, int unitSel, int port, int msnIndex) {
  CAnlUnit* u = record.Units[unitSel == UNITSEL_UNIT0 ? 0 : 1];
  if (!u || port < 0 || port >= KFG_PORT_COUNT) return nullptr;
  // For DDI the MSN index is ignored and the port's own rows are used.
  if (u->Ports[port].Kind == PORT_KIND_DDI) return u->DdiPorts[port] ? u->DdiPorts[port]->Ava : nullptr;
  if (!u->MsnTables[port] || msnIndex < 0 || msnIndex >= KFG_MSN_COUNT) return nullptr;
  return u->MsnTables[port]->Entries[msnIndex].Ava;
}

// ---- the window --------------------------------------------------------------------------------

CVertDlg::CVertDlg(const char* name) : CEditWindow(name, 100227) {
  // Set first, so that a grid built during construction can already post its close to this window.
  g_VertDlg = this;
  SetTitle(MenItem(87));
  CKfgRecord* rec = g_KfgRecord;
  CAnlUnit* u0 = rec ? rec->Units[0] : nullptr;
  CAnlUnit* u1 = rec ? rec->Units[1] : nullptr;

  auto* toolBar = new UIW_WINDOW(0, 0, 820, 40, MINI);
  auto* views = new UIW_GROUP(0, 0, 16, 4, nullptr);
  views->Add(new CRadioButton(1, MsgItem(70), 1, 1, 15, MenItem(316), kit::BF_RADIO_BUTTON, kit::OF_JUSTIFY_CENTER,
                              VertDlgControl, VALUE_GRIDS));
  views->Add(new CRadioButton(0, MsgItem(71), 1, 2, 15, MenItem(105), kit::BF_RADIO_BUTTON, kit::OF_JUSTIFY_CENTER,
                              VertDlgControl, VALUE_ASSIGNMENT));
  toolBar->Add(views);
  auto* ports = new UIW_GROUP(16, 0, 52, 4, nullptr);
  if (u0) {
    ports->Add(new UIW_PROMPT(1, 1, AvaUnitText(*u0, 0).c_str()));
    AddPortButtons(*ports, 0);
  }
  if (u1) {
    ports->Add(new UIW_PROMPT(26, 1, AvaUnitText(*u1, 1).c_str()));
    AddPortButtons(*ports, 1);
  }
  NumberByValue(*views);
  NumberByValue(*ports);
  toolBar->Add(ports);
  toolBar->Add(new UIW_GROUP(68, 0, 14, 4, nullptr));
  Add(toolBar);

  LowerWindow = new UIW_WINDOW(0, 40, 830, 134, MINI);
  // Starts on port index 1 (unit 0, port 0), which is the button AddPortButtons selects.
  Notebook = new CMsnVertNotebook(1);
  LowerWindow->Add(Notebook);
  Add(LowerWindow);
  View = VERT_VIEW_GRIDS;
  PortIndex = 1;
}

CVertDlg::~CVertDlg() {
  if (g_VertDlg == this) g_VertDlg = nullptr;
}

void CVertDlg::AddPortButtons(UIW_GROUP& group, int unit) {
  CAnlUnit* u = g_KfgRecord ? g_KfgRecord->Units[unit] : nullptr;
  if (!u) return;
  for (int p = 0; p < KFG_PORT_COUNT; ++p) {
    if (!VertPortHasButton(*u, p)) continue;
    // Unit 0's ports 0-1 sit at column 1 and ports 2-3 at column 13; unit 1's sit at 26 and 39.
    // Each pair uses rows 2 and 3, so unit 1 port 3 gets left 39, width 11, name 30028 and value
    // 30111.
    const int left = unit == 0 ? (p < 2 ? 1 : 13) : (p < 2 ? 26 : 39);
    const int width = unit == 1 && p >= 2 ? 11 : 12;
    const std::string text = FormatChecked(MenItem(138), {FmtArg(p + 1)});
    group.Add(new CRadioButton(unit == 0 && p == 0, kPortButtonNames[unit * 4 + p], left, 2 + p % 2, width,
                               text.c_str(), kit::BF_RADIO_BUTTON, kit::OF_JUSTIFY_CENTER, VertDlgControl,
                               VALUE_PORT_FIRST + unit * 4 + p));
  }
}

void CVertDlg::ShowNotebook(int view, int portIndex) {
  Discard(Notebook);  // its pages store as they go
  // View and port are both kept, so a press of the other kind of tool-bar button can rebuild with
  // the unchanged half.
  View = view;
  PortIndex = portIndex;
  if (view == VERT_VIEW_GRIDS) Notebook = new CMsnVertNotebook(portIndex);
  else Notebook = new CRufzuNotebook(portIndex);
  LowerWindow->Add(Notebook);
  LowerWindow->Redisplay();
}

EVENT_TYPE VertDlgControl(UI_WINDOW_OBJECT* button, const UI_EVENT&, EVENT_TYPE ccode) {
  // The window of the pressed button: the extension window shares the stored name.
  auto* dlg = button ? dynamic_cast<CVertDlg*>(button->TopWindow()) : nullptr;
  if (!dlg || ccode != kit::L_SELECT) return ccode;
  const int value = button->Value();
  if (value == VALUE_GRIDS) dlg->ShowNotebook(VERT_VIEW_GRIDS, dlg->PortIndex);
  else if (value == VALUE_ASSIGNMENT) dlg->ShowNotebook(VERT_VIEW_ASSIGNMENT, dlg->PortIndex);
  else if (value >= VALUE_PORT_FIRST && value < VALUE_PORT_FIRST + 8) dlg->ShowNotebook(dlg->View, value - 30103);
  return ccode;
}

// ---- notebooks ----------------------------------------------------------------------------------

CMsnVertNotebook::CMsnVertNotebook(int portIndex) : UIW_NOTEBOOK(0, 0, 82, 15) {
  const std::vector<VertPage> pages = g_KfgRecord ? VertPortPages(*g_KfgRecord, portIndex) : std::vector<VertPage>{};
  for (const VertPage& p : pages) Add(new CMsnVertPage(p));
  // Without pages the notebook holds one group titled MSG 19; otherwise only the first page's
  // content is built here.
  if (pages.empty()) Add(new UIW_GROUP(1, 1, 80, 13, MsgItem(19)));
  else static_cast<CMsnVertPage*>(Page(0))->BuildContentNow();
}

EVENT_TYPE CMsnVertNotebook::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_NOTEBOOK::Event(event);
  GiveHelp(event, 100227);
  return r;
}

CRufzuNotebook::CRufzuNotebook(int portIndex) : UIW_NOTEBOOK(0, 0, 82, 15) {
  const std::vector<VertPage> pages = g_KfgRecord ? VertPortPages(*g_KfgRecord, portIndex) : std::vector<VertPage>{};
  for (const VertPage& p : pages) Add(new CRufzuPage(&p, p.Tab.c_str()));
  if (pages.empty()) Add(new CRufzuPage(nullptr, MsgItem(19)));
  else static_cast<CRufzuPage*>(Page(0))->BuildContentNow();
}

EVENT_TYPE CRufzuNotebook::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_NOTEBOOK::Event(event);
  GiveHelp(event, 100228);
  return r;
}

// ---- grid pages ----------------------------------------------------------------------------------

CMsnVertGrid::CMsnVertGrid(int, int, int, AvaFlags* rows)
    : CAvaGrid(*g_KfgRecord, rows, 14, 2, 50, 10, 100227) {
  if (ColumnCount() > 0) return;
  // Nothing can ring: the window says so and closes itself once the queue gets there, even
  // while it is still being built.
  ShowMessage(0, MSG_KIND_INFO, "%s\n%s\n%s", MsgItem(67), MsgItem(68), MsgItem(69));
  if (g_VertDlg) g_VertDlg->PutEvent(kit::S_CLOSE);
}

CMsnVertPage::CMsnVertPage(const VertPage& page)
    : CNotebookPage(1, 1, 80, 13, page.Tab.c_str()), UnitSel(page.UnitSel), Port(page.Port), MsnIndex(page.MsnIndex) {
  Add(new UIW_PROMPT(1, 0, MenItem(144)));
  Add(new UIW_PROMPT(16, 0, page.Number.c_str()));
  Add(new UIW_PROMPT(1, 1, MenItem(108)));
  Add(new UIW_PROMPT(15, 1, MsgItem(756)));  // over the grid's columns (MEN 145 is a rights class)
  static const char* const rows[] = {"1", "2", "3", "4", "5"};
  static const int promptLines[] = {37, 52, 67, 82, 97};
  static const int buttonLines[] = {46, 61, 76, 91, 106};
  for (int k = 0; k < AVA_PROFILE_COUNT; ++k) Add(new UIW_PROMPT(30, promptLines[k], rows[k], MINI));
  for (int k = 0; k < AVA_PROFILE_COUNT; ++k) {
    auto* row = new UIW_BUTTON(670, buttonLines[k], 90, MenItem(284), 0, MINI, MsnVertRowControl, VALUE_ROW_FIRST + k);
    row->SetNumberId(VALUE_ROW_FIRST + k);  // scripts press "#10001"
    Add(row);
  }
}

AvaFlags* CMsnVertPage::Variants() const {
  return g_KfgRecord ? VertPageVariants(*g_KfgRecord, UnitSel, Port, MsnIndex) : nullptr;
}

UI_WINDOW_OBJECT* CMsnVertPage::BuildContent() {
  AvaFlags* rows = Variants();
  if (!rows) return nullptr;
  // Returns null when the page's unit, port or MSN table is gone, which leaves the page without a
  // grid.
  return new CMsnVertGrid(UnitSel, Port, MsnIndex, rows);
}

EVENT_TYPE CMsnVertPage::Event(const UI_EVENT& event) {
  EVENT_TYPE r = CNotebookPage::Event(event);
  GiveHelp(event, 100227);
  return r;
}

EVENT_TYPE MsnVertRowControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  auto* button = dynamic_cast<UIW_BUTTON*>(object);
  if (ccode != kit::L_SELECT || !button || !g_KfgRecord) return ccode;
  // Row buttons carry 10001-10005, so the value minus 10001 gives the profile row 0-4.
  const int r = button->Value() - VALUE_ROW_FIRST;
  auto* page = dynamic_cast<CMsnVertPage*>(button->Parent());
  AvaFlags* rows = page ? page->Variants() : nullptr;
  if (r < 0 || r >= AVA_PROFILE_COUNT || !rows) return ccode;
  // The page's grid, if it has been built, is refreshed to show the new flags.
  ToggleAvaRow(*g_KfgRecord, *button, rows[r], page->Grid());
  return ccode;
}

// ---- call-assignment pages -----------------------------------------------------------------------------

CRufzuPage::CRufzuPage(const VertPage* page, const char* title)
    : CNotebookPage(1, 1, 80, 13, title), Placeholder(page == nullptr) {
  // A placeholder page records no port and builds no content.
  if (!page) return;
  UnitSel = page->UnitSel;
  Port = page->Port;
  MsnIndex = page->MsnIndex;
}

UI_WINDOW_OBJECT* CRufzuPage::BuildContent() {
  if (Placeholder) return nullptr;
  return new CRufzu(0, 0, 79, 11, UnitSel, Port, MsnIndex);
}

void OpenVertDlg() {
  // Opens only one window at a time, and only with a record loaded.
  if (!g_KfgRecord || g_VertDlg) return;
  ShowEditWindow(new CVertDlg("VERT_DLG"));
}
