// The extension window "VERT_DLG": a bar of three button groups (settings or charges; the
// block of ten extensions; pages or tables) over one view window, which holds either a page
// notebook with a page per numbered extension of the block or a table notebook with the
// block's extensions side by side. Every change of the three choices replaces the view as a
// whole; its bound controls store as it goes.
#pragma once
#include "config_windows/editing_window.h"

inline constexpr char TLN_DLG_NAME[] = "VERT_DLG";
// Both notebooks of the view, the page one and the table one.
inline constexpr char TLN_NOTEBOOK_NAME[] = "TLNNOTEBOOK";

// Button values of the bar.
inline constexpr int TLN_BUTTON_SETTINGS = 30001;
inline constexpr int TLN_BUTTON_CHARGES = 30002;
inline constexpr int TLN_BUTTON_BLOCK0 = 30004;  // 30004-30011: blocks 0-7
inline constexpr int TLN_BUTTON_PAGES = 30012;
inline constexpr int TLN_BUTTON_TABLES = 30013;

inline constexpr unsigned long HELP_TLN_DLG = 100238;
inline constexpr unsigned long HELP_TLN_TABLE_PAGE = 100187;

class CTlnDlg : public CEditWindow {
 public:
  explicit CTlnDlg(const char* name);
  ~CTlnDlg() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Takes the shown view off (its controls store) and deletes it.
  void DropView();
  // Builds the view of the current choices and shows it.
  void ShowView();

  UIW_WINDOW* ViewWindow = nullptr;
  UIW_NOTEBOOK* ViewNotebook = nullptr;
};

// Module state of the open window.
extern CTlnDlg* g_TlnDlg;
extern int g_TlnDlgButton;
extern int g_TlnDlgType;   // 1 settings, 2 charges
extern int g_TlnDlgBlock;  // 0-7
extern int g_TlnDlgView;   // 1 pages, 0 tables
extern int g_TlnNextPage[10];

EVENT_TYPE TlnDlgControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// The view window of a type, block and view; sets g_TlnDlgView.
UIW_WINDOW* BuildTlnView(int type, int block, int pageView);

// One page per numbered extension of the block, in slot order.
class CTlnNotebook : public UIW_NOTEBOOK {
 public:
  CTlnNotebook(int type, int blockNumber, int left, int top, int width, int height);
  ~CTlnNotebook() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
};

// A settings page whose content exists while it is the page shown (the first from the start).
class CTlnPage : public UIW_WINDOW {
 public:
  CTlnPage(int left, int top, int width, int height, int position, const char* label, int unitSel, int slot,
           int pageIndex);
  ~CTlnPage() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  UI_WINDOW_OBJECT* BuildContent();

  UI_WINDOW_OBJECT* Content = nullptr;
  int UnitSel;
  int Slot;
  int Position;
  int ContentLeft, ContentTop, ContentWidth, ContentHeight;
};

class CTlnTableNotebook : public UIW_NOTEBOOK {
 public:
  CTlnTableNotebook(int type, int blockNumber, int left, int top, int width, int height);
  ~CTlnTableNotebook() override;
};

// A settings table page: 0 rights, 1 features, 2 forwarding.
class CTlnTablePage : public UIW_WINDOW {
 public:
  CTlnTablePage(int kind, int blockNumber, int left, int top, int width, int height);
  ~CTlnTablePage() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void BuildTable();

  int Kind;
  UIW_WINDOW* Table = nullptr;
  int BlockNumber;
  int Width;
};

// Menu 10230.
void OpenTlnDlg();
