/*
 * Builds the subscriber window: a bar of radio buttons choosing the type (settings or charges),
 * the block (one per port with a number) and the view (pages or tables), and below it a view
 * window. ShowView rebuilds that view from the globals g_TlnDlgType, g_TlnDlgBlock and
 * g_TlnDlgView, which TlnDlgControl updates from the pressed button's value. Pages and table pages
 * build their content when they become current and discard it when they stop being current, so
 * their controls store into the record as they go. OpenTlnDlg opens no window while g_TlnDlg is
 * set.
 */
#include "config_windows/tln_dlg.h"

#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_record.h"
#include "config_windows/bound_controls.h"
#include "config_windows/tln_pages.h"
#include "config_windows/tln_rules.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

CTlnDlg* g_TlnDlg = nullptr;
// Value of the bar button chosen last; TlnDlgControl ignores pressing it again.
int g_TlnDlgButton = TLN_BUTTON_SETTINGS;
// The value 1 builds the settings pages; TlnDlgControl derives the type from the button value
// minus 30000.
int g_TlnDlgType = 1;
int g_TlnDlgBlock = 0;
// 1 for the page view, 0 for the table view.
int g_TlnDlgView = 1;
// Cleared and refilled by TlnNextPages each time a settings page notebook is built.
int g_TlnNextPage[10] = {};

namespace {

constexpr unsigned BAR_BUTTON_FLAGS = kit::OF_JUSTIFY_CENTER;
// The feature table's rows reach line 16 and a half.
constexpr int FEATURE_PAGE_LINES = 19;

// Every bar button reports to TlnDlgControl with its value.
CRadioButton* BarButton(const char* name, int value, const char* text, int left, int top, int width, bool selected) {
  return new CRadioButton(selected ? 1 : 0, name, left, top, width, text, kit::BF_RADIO_BUTTON, BAR_BUTTON_FLAGS,
                          TlnDlgControl, value);
}

// The unit's name in the bar: its role and its model.
std::string UnitPrompt(int roleMen, const CAnlUnit& u) {
  return FormatChecked("%s %s", {FmtArg(MenItem(roleMen)), FmtArg(u.GetModelText())});
}

// The port counts when it is present and its kind text equals MenItem(3).
bool PortIsInternalS0(const CAnlUnit& u, int port) {
  return u.Ports[port].Present && std::string(u.GetPortKindText(port)) == MenItem(3);
}

// The block buttons of a unit (unit 0: blocks 0-3 from column 1; unit 1: 4-7 from column 26).
void AddBlockButtons(UIW_GROUP* group, const CAnlUnit& u, int firstBlock, bool analogButton) {
  static const char* const names[TLN_BLOCKS] = {"30021", "30022", "30023", "30024",
                                                "30025", "30026", "30027", "30028"};
  const int column = firstBlock == 0 ? 1 : 26;
  const int second = firstBlock == 0 ? 13 : 39;  // column of the second and third port
  // Only unit 0's analogue button starts selected, matching g_TlnDlgBlock being reset to 0.
  if (analogButton) {
    const int men = firstBlock == 0 ? 137 : 139;
    group->Add(BarButton(names[firstBlock], TLN_BUTTON_BLOCK0 + firstBlock, MenItem(men), column, 2, 12, firstBlock == 0));
  }
  for (int port = 1; port <= 3; ++port) {
    const int block = firstBlock + port;
    // A port without internal S0, or a block without a number, gets no button.
    if (!PortIsInternalS0(u, port) || !BlockHasNumber(block)) continue;
    const std::string text = firstBlock == 0 ? FormatChecked(MenItem(138), {FmtArg(port + 1)}) : MenItem(140 + port);
    const int left = port == 1 ? column : second;
    const int top = port == 2 ? 2 : 3;
    group->Add(BarButton(names[block], TLN_BUTTON_BLOCK0 + block, text.c_str(), left, top, 12, false));
  }
}

}  // namespace

CTlnDlg::CTlnDlg(const char* name) : CEditWindow(name, HELP_TLN_DLG) {
  SetStringId(TLN_DLG_NAME);
  g_TlnDlg = this;
  CKfgRecord* rec = g_KfgRecord;
  CAnlUnit* u0 = TlnUnit(1);
  CAnlUnit* u1 = TlnUnit(0);
  // Without a record the window stays empty.
  if (!rec) return;

  // Nothing to show without an analogue extension of unit 0: the window says so and goes.
  if (u0 && u0->Ports[0].Present == 1 && !AnalogBlockHasNumber(0)) {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s\n%s", MsgItem(72), MsgItem(68), MsgItem(73));
    // The window asks itself to close instead of showing an empty bar.
    PutEvent(kit::S_CLOSE);
    return;
  }

  auto* types = new UIW_GROUP(0, 0, 15, 4, "");
  types->Add(BarButton("30011", TLN_BUTTON_SETTINGS, MenItem(178), 1, 1, 14, true));
  types->Add(BarButton("30012", TLN_BUTTON_CHARGES, MenItem(179), 1, 2, 14, false));

  auto* blocks = new UIW_GROUP(15, 0, 52, 4, "");
  if (u0) {
    // Unit 0 is named with MenItem(12) as master and MenItem(13) otherwise; unit 1 always takes
    // MenItem(14).
    blocks->Add(new UIW_PROMPT(1, 1, UnitPrompt(u0->Role == UNIT_ROLE_MASTER ? 12 : 13, *u0).c_str()));
    AddBlockButtons(blocks, *u0, 0, u0->Ports[0].Present == 1);
  }
  if (u1) {
    blocks->Add(new UIW_PROMPT(26, 1, UnitPrompt(14, *u1).c_str()));
    bool analog = u1->Ports[0].Present == 1;
    // Unit 1 loses its analogue button, with a message, when block 4 has no number.
    if (analog && !AnalogBlockHasNumber(4)) {
      ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(22));
      analog = false;
    }
    AddBlockButtons(blocks, *u1, 4, analog);
  }

  auto* views = new UIW_GROUP(67, 0, 15, 4, "");
  views->Add(BarButton("30031", TLN_BUTTON_PAGES, MenItem(184), 1, 1, 14, true));
  views->Add(BarButton("30032", TLN_BUTTON_TABLES, MenItem(185), 1, 2, 13, false));

  Add(types);
  Add(blocks);
  Add(views);
  // The globals are reset to match the buttons created selected: settings, block 0, page view.
  g_TlnDlgType = 1;
  g_TlnDlgBlock = 0;
  g_TlnDlgView = 1;
  g_TlnDlgButton = TLN_BUTTON_SETTINGS;
  ShowView();
}

CTlnDlg::~CTlnDlg() {
  if (g_TlnDlg == this) g_TlnDlg = nullptr;
}

EVENT_TYPE CTlnDlg::Event(const UI_EVENT& event) {
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HELP_TLN_DLG);
  // A next-extension button puts its page event for this window: it is the view's notebook's.
  if (event.type == kit::E_LOGICAL && event.code <= kit::S_PAGE_BASE && event.code > kit::S_FILL_ROW) {
    if (ViewNotebook) ViewNotebook->Event(event);
    return 0;
  }
  return UIW_WINDOW::Event(event);
}

// The pointers are cleared before the discard, so nothing reaches the old view while it goes.
void CTlnDlg::DropView() {
  UIW_WINDOW* view = ViewWindow;
  ViewWindow = nullptr;
  ViewNotebook = nullptr;
  Discard(view);
}

void CTlnDlg::ShowView() {
  DropView();
  ViewWindow = BuildTlnView(g_TlnDlgType, g_TlnDlgBlock, g_TlnDlgView);
  // The notebook is the view's first child, since BuildTlnView adds it first.
  ViewNotebook = dynamic_cast<UIW_NOTEBOOK*>(ViewWindow->Child(0));
  Add(ViewWindow);
}

EVENT_TYPE TlnDlgControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT) return ccode;
  CTlnDlg* dlg = g_TlnDlg;
  if (!object || !dlg) return ccode;
  const int value = object->Value();
  // Pressing the button chosen last does nothing.
  if (value == g_TlnDlgButton) return 0;
  if (value == TLN_BUTTON_SETTINGS || value == TLN_BUTTON_CHARGES) {
    // Rebuilds only when the type actually changes.
    if (g_TlnDlgType == value - 30000) return 0;
    g_TlnDlgType = value - 30000;
    // A block out of range falls back to 0 before the view is built.
    if (g_TlnDlgBlock < 0 || g_TlnDlgBlock >= TLN_BLOCKS) g_TlnDlgBlock = 0;
  } else if (value >= TLN_BUTTON_BLOCK0 && value < TLN_BUTTON_BLOCK0 + TLN_BLOCKS) {
    g_TlnDlgBlock = value - TLN_BUTTON_BLOCK0;
  } else if (value == TLN_BUTTON_PAGES || value == TLN_BUTTON_TABLES) {
    const int view = value == TLN_BUTTON_PAGES ? 1 : 0;
    if (g_TlnDlgView == view) return 0;
    g_TlnDlgView = view;
  } else {
    // Any other value is passed back as a plain selection.
    return kit::L_SELECT;
  }
  g_TlnDlgButton = value;
  dlg->ShowView();
  dlg->Redisplay();
  return 0;
}

// A block out of range falls back to 0, and the notebook gets the block's number, block + 1.
// g_TlnDlgView is set to the view actually built, so any pageView other than 1 gives the table
// view.
UIW_WINDOW* BuildTlnView(int type, int block, int pageView) {
  if (block < 0 || block >= TLN_BLOCKS) block = 0;
  // The view sits below the bar and its notebook fills it from the top, three lines taller than
  // thirteen, so that a settings page's lines and buttons show below the tabs unscrolled.
  auto* view = new UIW_WINDOW(0, 40, 830, 164, kit::OF_MINICELL);
  if (pageView == 1) {
    view->Add(new CTlnNotebook(type, block + 1, 0, 0, 82, 16));
    g_TlnDlgView = 1;
  } else {
    view->Add(new CTlnTableNotebook(type, block + 1, 0, 0, 82, 16));
    g_TlnDlgView = 0;
  }
  return view;
}

// ---- page notebook ----------------------------------------------------------------------

CTlnNotebook::CTlnNotebook(int type, int blockNumber, int left, int top, int width, int height)
    : UIW_NOTEBOOK(left, top, width, height) {
  SetStringId(TLN_NOTEBOOK_NAME);
  const int block = blockNumber - 1;
  // Block b's slots start at 10 * b: in block 2, slot 23 is at position 4 (23 - 20 + 1).
  const int d = 10 * block;
  const int unitSel = BlockUnitSel(block);
  const std::vector<int> slots = NumberedBlockSlots(block, true);
  // For settings the next-page table is rebuilt before the pages that use it.
  if (type == 1) {
    for (int& n : g_TlnNextPage) n = 0;
    TlnNextPages(slots, d, g_TlnNextPage);
  }
  const int analogEnd = d + BlockAnalogCount(block);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const int slot = slots[k];
    const char* number = g_KfgRecord->KfgSystemBlock.TlnNumbers[slot];
    // Intercom slots of an analogue block get a "Tfe" prefix on their tab.
    const bool tfeSlot = IsAnalogBlock(block) && slot >= d + TLN_TFE_OFFSET;
    const std::string label = tfeSlot ? FormatChecked("Tfe%s", {FmtArg(number)}) : std::string(number);
    if (type == 1) {
      // Below the tabs a page has a line less than the notebook's frame.
      Add(new CTlnPage(1, 1, width - 2, height - 3, slot - d + 1, label.c_str(), unitSel, slot, static_cast<int>(k)));
    } else {
      // Charge pages of analogue slots are a line shorter than the others.
      const int h = IsAnalogBlock(block) && slot < analogEnd ? height - 3 : height - 2;
      Add(new CTlnGebPage(1, 1, width - 2, h, slot - d + 1, label.c_str(), unitSel, slot));
    }
  }
}

CTlnNotebook::~CTlnNotebook() = default;

EVENT_TYPE CTlnNotebook::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_NOTEBOOK::Event(event);
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HELP_TLN_DLG);
  return r;
}

// The top argument is unused and the page is a line taller than asked for. Only the first page
// (pageIndex 0) builds its content at once; the others build it on S_CURRENT.
CTlnPage::CTlnPage(int left, int, int width, int height, int position, const char* label, int unitSel, int slot,
                   int pageIndex)
    : UIW_WINDOW(left, 0, width, height + 1), UnitSel(unitSel), Slot(slot), Position(position),
      // The content a cell narrower and a line lower than the page, so the page need not scroll.
      ContentLeft(0), ContentTop(0), ContentWidth(width - 1), ContentHeight(height) {
  Add(new UIW_TITLE(label));
  if (pageIndex == 0) {
    Content = BuildContent();
    Add(Content);
  }
}

CTlnPage::~CTlnPage() = default;

UI_WINDOW_OBJECT* CTlnPage::BuildContent() {
  return new CTlnSettingsPage(ContentLeft, ContentTop, ContentWidth, ContentHeight, UnitSel, Slot, Position);
}

EVENT_TYPE CTlnPage::Event(const UI_EVENT& event) {
  // Content is built when the page becomes current and discarded when it stops, as the table pages
  // do.
  if (event.type == kit::E_LOGICAL && event.code == kit::S_CURRENT && !Content) {
    Content = BuildContent();
    Add(Content);
    Redisplay();
    return UIW_WINDOW::Event(event);
  }
  if (event.type == kit::E_LOGICAL && event.code == kit::S_NON_CURRENT && Content) {
    // Taken off first: its controls store on the way.
    UI_WINDOW_OBJECT* content = Content;
    Content = nullptr;
    Discard(content);
    return UIW_WINDOW::Event(event);
  }
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HELP_TLN_DLG);
  return r;
}

// ---- table notebook ---------------------------------------------------------------------

CTlnTableNotebook::CTlnTableNotebook(int type, int blockNumber, int left, int top, int width, int height)
    : UIW_NOTEBOOK(left, top, width, height) {
  SetStringId(TLN_NOTEBOOK_NAME);
  // Settings give three pages: rights, features and the MenItem(244) page. Only the rights page
  // builds its table now; the others build on S_CURRENT. Charges give one page.
  if (type == 1) {
    static const int titles[3] = {188, 207, 244};
    for (int kind = 0; kind < 3; ++kind) {
      // Inside the notebook's frame and below its tabs, as the pages of the page view; the
      // feature page is as tall as its rows and scrolls.
      auto* page = new CTlnTablePage(kind, blockNumber, 1, 1, width - 2, kind == 1 ? FEATURE_PAGE_LINES : height - 2);
      page->Add(new UIW_TITLE(MenItem(titles[kind])));
      if (kind == 0) AddRightsLabels(page);
      if (kind == 1) {
        AddFeatureLabels(page, blockNumber);
        page->Add(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));
      }
      if (kind == 2) AddUmlLabels(page);
      if (kind == 0) page->BuildTable();
      Add(page);
    }
    return;
  }
  auto* page = new UIW_WINDOW(1, 0, width - 2, height - 2);
  page->Add(new UIW_TITLE(MenItem(179)));
  AddGebLabels(page, blockNumber - 1);
  // With width 82 the table is (82 - 24) * 10 = 580 wide.
  page->Add(new CTlnGebTable(210, 0, (width - 24) * 10, 120, blockNumber - 1));  // ends on its page
  Add(page);
}

CTlnTableNotebook::~CTlnTableNotebook() = default;

CTlnTablePage::CTlnTablePage(int kind, int blockNumber, int left, int top, int width, int height)
    : UIW_WINDOW(left, top, width, height), Kind(kind), BlockNumber(blockNumber), Width(width) {}

CTlnTablePage::~CTlnTablePage() = default;

void CTlnTablePage::BuildTable() {
  // Does nothing while a table exists, so repeated S_CURRENT events build only one.
  if (Table) return;
  const int block = BlockNumber - 1;
  switch (Kind) {
    case 0: Table = new CTlnRightsTable(21, 0, Width - 22, 12, block); break;
    // The feature table is 18 lines tall, one less than its page.
    case 1: Table = new CTlnFeatureTable(25, 0, Width - 26, FEATURE_PAGE_LINES - 1, block); break;  // ends on the page
    default: Table = new CTlnUmlTable(21, 0, Width - 22, 12, block); break;
  }
  Add(Table);
}

// Unlike CTlnPage, the base handles the event first; only then is the table built or discarded.
EVENT_TYPE CTlnTablePage::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type == kit::E_LOGICAL && event.code == kit::S_CURRENT && !Table) {
    BuildTable();
    Redisplay();
  } else if (event.type == kit::E_LOGICAL && event.code == kit::S_NON_CURRENT && Table) {
    UIW_WINDOW* table = Table;
    Table = nullptr;
    Discard(table);
  }
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HELP_TLN_TABLE_PAGE);
  return r;
}

void OpenTlnDlg() {
  // No second window, and none without a record.
  if (!g_KfgRecord || g_TlnDlg) return;
  ShowEditWindow(new CTlnDlg(TLN_DLG_NAME));
}
