// The list windows of the charge program: the charge list "GEB_LISTE_DLG" with its filter
// dialog "FILTER_DLG", and the call list "ANR_LISTE_DLG". At most one of each list is open;
// a finished read refreshes an open one instead of opening another.
#pragma once
#include <cstdint>
#include <vector>

#include "charge_evaluation/charge_list.h"
#include "kit/kit.h"

inline constexpr int EVT_FILTER_APPLIED = 5100;  // the filter dialog closed: filter again
inline constexpr unsigned long HELP_GEB_LIST = 200069;
inline constexpr unsigned long HELP_FILTER = 200028;
inline constexpr unsigned long HELP_ANR_LIST = 200068;
inline constexpr int MSG_LIST_CLOSE_UNSAVED = 950;  // %d charges unsaved as the list closes: save?

// Header values of the charge list's columns, and of the call list's.
inline constexpr int GEB_HEAD_TLN = 5201, GEB_HEAD_PORT_PRJ = 5202, GEB_HEAD_DATE = 5203, GEB_HEAD_DURATION = 5204,
                     GEB_HEAD_NUMBER = 5205, GEB_HEAD_AMOUNT = 5206;
inline constexpr int ANR_HEAD_TLN = 5200, ANR_HEAD_DATE = 5201, ANR_HEAD_NUMBER = 5202, ANR_HEAD_PORT_MSN = 5203,
                     ANR_HEAD_DURATION = 5204;
// Button values of the list windows.
inline constexpr int GEB_BUTTON_FILTER = 2, GEB_BUTTON_NAMES = 3, GEB_BUTTON_PRINT = 4, GEB_BUTTON_UNITS = 95,
                     GEB_BUTTON_PORT_PRJ = 100;
inline constexpr int ANR_BUTTON_SAVE = 3, ANR_BUTTON_PRINT = 4;

// The charge list's state (one list window at a time).
extern std::vector<std::uint16_t> g_GebIndex;  // record indexes of the rows, in display order
extern std::uint16_t g_GebVisibleCount;
extern std::int64_t g_GebTotal;                // thousandths
extern int g_GebShowNames;
extern int g_GebShowAmounts;
extern int g_GebSortDir[7];                    // 1 ascending, 0 descending
extern std::uint16_t g_GebSortPending;         // LIST_SORT_NONE: none
extern int g_GebFilterApplied;                 // the day range takes effect
extern std::uint8_t g_GebGroups[GEB_IMAGE_RECORDS];
extern UIW_TABLE* g_GebTable;

class CGebListeDlg : public UIW_WINDOW {
 public:
  explicit CGebListeDlg(UI_WINDOW_OBJECT* parent = nullptr);  // parent is not used
  ~CGebListeDlg() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Unsaved charges are offered for saving first; Cancel keeps the list open.
  bool MayClose() override;

  // The filter for the data in memory; the rows stay until the next filter or sort.
  static void ResetFilter();

  UIW_BUTTON* PortPrjHeader = nullptr;
  UIW_BUTTON* AmountHeader = nullptr;
};
extern CGebListeDlg* g_GebListWindow;

void FilterGebList(UIW_WINDOW* listWindow);
void ShowGebStatistics(UIW_WINDOW* listWindow);
void SortGebList();  // by g_GebSortPending in that column's direction
EVENT_TYPE FillGebListRow(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE CbGebListeDlg(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
int PrintGebListHeader(kit::PrintJob* job, int lineHeight);
int PrintGebListLine(char* out, int row);

class CFilterDlg : public UIW_WINDOW {
 public:
  CFilterDlg(CGebFilter* filter, UIW_WINDOW* listWindow, int eventCode);
  ~CFilterDlg() override;  // writes the choices back and puts EventCode for the list window
  EVENT_TYPE Event(const UI_EVENT& event) override;

  UIW_WINDOW* ListWindow;
  int EventCode;
  CGebFilter* Filter;
};

// A choice of the filter dialog's combo boxes: the value it stands for, kept in the choice
// itself so that a new read emptying the filter lists cannot take it away.
class CFilterItem : public UIW_STRING {
 public:
  CFilterItem(const char* text, int id, bool all, int value);
  bool All;   // the choice that means every one
  int Value;  // extension, project, port x 256 + MSN, or group
};

// The call list's state.
class CAnrListeDlg;
extern CAnrListeDlg* g_AnrListWindow;
extern std::vector<std::uint16_t> g_AnrIndex;  // identity order of the count at opening
extern int g_AnrShowNames;
extern int g_AnrSortDir[5];
extern std::uint16_t g_AnrSortPending;

class CAnrListeDlg : public UIW_WINDOW {
 public:
  explicit CAnrListeDlg(UI_WINDOW_OBJECT* parent = nullptr);
  ~CAnrListeDlg() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void ResetView();       // the rows, the date range and the statistics of the calls in memory
  void ShowStatistics();

  UIW_TABLE* Table = nullptr;
  CGebFilter Filter;      // only its Range is used
};

void SortAnrList();
EVENT_TYPE FillAnrListRow(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE CbAnrListeDlg(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
int PrintAnrListHeader(kit::PrintJob* job, int lineHeight);
int PrintAnrListLine(char* out, int entry);

// Menu 201 and 202 (a data file is asked for first when nothing is in memory), and the read's
// list hooks: open the list, or refresh the open one.
void OpenGebListCommand();
void OpenAnrListCommand();
void ShowGebListAfterRead();
void ShowAnrListAfterRead();
// An open charge list shows the records in memory: the filter reset to them, every row, the total.
void ShowHeldGebRecords();
// Registers the list windows' user functions and the read's hooks.
void RegisterListWindows();
