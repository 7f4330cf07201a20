/*
 * Shows the charge records in a table window with sorting, filtering and toggles between amounts
 * and units and between names and numbers, and prints them. The rows hold no records: g_GebIndex
 * lists the positions of the records that pass the filter, and FillGebListRow reads each shown
 * row's record through it into the six shared row fields. Sorting reorders the records themselves,
 * so a header sort is followed by FilterGebList, which rebuilds groups, index, count and total.
 * The window registers itself in g_GebListWindow, and the open and after-read functions reuse it
 * instead of building a second one.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/list_sort.h"
#include "charge_evaluation/list_text.h"
#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/read_windows.h"
#include "charge_evaluation/time_keys.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "list_window_parts.h"

// Record positions of the shown rows in display order; the table maps rows outside it to 0xFFFF.
std::vector<std::uint16_t> g_GebIndex;
std::uint16_t g_GebVisibleCount = 0;
std::int64_t g_GebTotal = 0;
int g_GebShowNames = 1;
int g_GebShowAmounts = 1;
// One direction per sort code, starting at 1; SortByHead flips the entry after each sort, so the
// next click on the same head sorts the other way.
int g_GebSortDir[7] = {1, 1, 1, 1, 1, 1, 1};
// Holds a real code only while a sort runs; SortGebList reads the column to sort from it.
std::uint16_t g_GebSortPending = LIST_SORT_NONE;
int g_GebFilterApplied = 0;
// Group of each record by position. It is rebuilt before every filter because sorting moves the
// records.
std::uint8_t g_GebGroups[GEB_IMAGE_RECORDS];
UIW_TABLE* g_GebTable = nullptr;
CGebListeDlg* g_GebListWindow = nullptr;

namespace {

const char kListName[] = "GEB_LISTE_DLG";

struct Column {
  int head;
  const char* field;
  int left, width;
};
const Column kColumns[] = {
    {GEB_HEAD_TLN, "TLN", 0, 12},      {GEB_HEAD_PORT_PRJ, "PROJECT", 13, 12}, {GEB_HEAD_DATE, "DATUM", 26, 15},
    {GEB_HEAD_DURATION, "DAUER", 42, 8}, {GEB_HEAD_NUMBER, "RNR", 51, 27},     {GEB_HEAD_AMOUNT, "BETRAG", 79, 9},
};
// The six fields of the single table record through which every row is filled; they are set back
// to null when the window goes, and FillGebListRow checks for that.
UIW_STRING* g_RowFields[6] = {};

int PortPrjHeadMsg() { return g_PortPrj == 1 ? MSG_HEAD_PORT_MSN : MSG_HEAD_PROJECT; }
int AmountHeadMsg() { return g_GebShowAmounts ? MSG_HEAD_AMOUNT : MSG_HEAD_UNITS; }

int SortCodeOf(int head) {
  switch (head) {
    case GEB_HEAD_TLN: return GEB_SORT_TLN;
    case GEB_HEAD_PORT_PRJ: return g_PortPrj == 1 ? GEB_SORT_PORT_MSN : GEB_SORT_PROJECT;
    case GEB_HEAD_DATE: return GEB_SORT_DATE;
    case GEB_HEAD_DURATION: return GEB_SORT_DURATION;
    case GEB_HEAD_NUMBER: return GEB_SORT_NUMBER;
    case GEB_HEAD_AMOUNT: return GEB_SORT_AMOUNT;
    default: return -1;
  }
}

// Names are used only when they are switched on and a loaded phone book exists; otherwise the
// result is null.
const TelbBook* ShownNames(int on) { return on && g_TelbBook && g_TelbBook->Loaded ? g_TelbBook : nullptr; }

CGebTextOptions TextOptions() {
  CGebTextOptions o;
  o.PortPrj = g_PortPrj == 1;
  o.Amounts = g_GebShowAmounts != 0;
  o.Names = ShownNames(g_GebShowNames);
  o.Filter = &g_GebFilter;
  o.Ptt = g_PttFaktor;
  return o;
}

// The table gets a row count and a function from row to record position, and it calls
// FillGebListRow with that position for each row it fills.
void ShowRows() {
  if (!g_GebTable) return;
  g_GebTable->SetRows(static_cast<int>(g_GebIndex.size()), [](int r) {
    return r >= 0 && r < static_cast<int>(g_GebIndex.size()) ? static_cast<int>(g_GebIndex[static_cast<size_t>(r)])
                                                              : 0xFFFF;
  });
  g_GebTable->Redisplay();
}

// The totals of the rows as they show now: the units are summed over the shown rows with the
// factor the rows divide by at this moment.
CGebTotals ShownTotals() {
  return {g_GebTotal, GebUnitsTotal(g_GebImage.Records, g_GebImage.Header.Count, g_GebIndex, g_PttFaktor)};
}

void ShowGebTotal(UIW_WINDOW* list) {
  listwin::SetTextOf(list, "STAT_GEB_3", GebTotalText(ShownTotals(), g_GebShowAmounts != 0).c_str());
}

// Maps the clicked head to a sort code, sorts the records, then refilters so that the index points
// at the moved records. The direction flips only after the sort: the first click on the duration
// head sorts with direction 1, the next with 0.
void SortByHead(int head) {
  const int code = SortCodeOf(head);
  // Values that are not column heads do nothing.
  if (code < 0) return;
  g_GebSortPending = static_cast<std::uint16_t>(code);
  listwin::Busy(true);
  SortGebList();
  if (g_GebListWindow) FilterGebList(g_GebListWindow);
  listwin::Busy(false);
  g_GebSortPending = LIST_SORT_NONE;
  g_GebSortDir[code] = !g_GebSortDir[code];
}

}  // namespace

// Each opening starts with every direction at 1, names and amounts shown, no filter applied, and
// an index of all records in stored order.
CGebListeDlg::CGebListeDlg(UI_WINDOW_OBJECT*) : UIW_WINDOW(kListName) {
  g_GebListWindow = this;
  std::fill(std::begin(g_GebSortDir), std::end(g_GebSortDir), 1);
  g_GebShowNames = 1;
  g_GebShowAmounts = 1;
  g_GebSortPending = LIST_SORT_NONE;
  g_GebFilterApplied = 0;
  g_GebIndex.assign(g_GebImage.Header.Count, 0xFFFF);
  for (size_t i = 0; i < g_GebIndex.size(); ++i) g_GebIndex[i] = static_cast<std::uint16_t>(i);
  // The button names the other choice, the one a press switches to, while the header names the
  // current one.
  if (kit::Object* b = FindObjectById(GEB_BUTTON_PORT_PRJ, this))
    b->SetText(MsgItem(g_PortPrj == 1 ? MSG_HEAD_PROJECT : MSG_HEAD_PORT_MSN));

  g_GebTable = new UIW_TABLE(1, 1, 89, 13, GEB_IMAGE_RECORDS);
  auto* header = new UIW_TABLE_HEADER(89, 1);
  const int captions[] = {MSG_HEAD_TLN, PortPrjHeadMsg(), MSG_HEAD_DATE, MSG_HEAD_DURATION, MSG_HEAD_NUMBER, MSG_HEAD_AMOUNT};
  auto* record = new UIW_TABLE_RECORD(89, 1, FillGebListRow);
  // Each column gets a header button whose value is its head code, which CbGebListeDlg passes on
  // to SortByHead, and a row field with the same left edge and width.
  for (int c = 0; c < 6; ++c) {
    const Column& col = kColumns[c];
    UIW_BUTTON* b = listwin::AddHeaderButton(header, col.left, col.width, MsgItem(captions[c]), CbGebListeDlg, col.head);
    if (col.head == GEB_HEAD_PORT_PRJ) PortPrjHeader = b;
    if (col.head == GEB_HEAD_AMOUNT) AmountHeader = b;
    g_RowFields[c] = listwin::AddRowField(record, col.field, col.left, col.width);
  }
  g_GebTable->SetHeader(header);
  g_GebTable->SetRecord(record);
  Add(g_GebTable);

  // The filter is reset from the records and the read's date range before the first filter runs.
  ResetFilter();
  FilterGebList(this);
  ShowGebStatistics(this);
}

CGebListeDlg::~CGebListeDlg() {
  // Clearing the shared pointers makes ShowRows and FillGebListRow do nothing once the window is
  // gone.
  g_GebIndex.clear();
  g_GebTable = nullptr;
  if (g_GebListWindow == this) g_GebListWindow = nullptr;
  for (UIW_STRING*& f : g_RowFields) f = nullptr;
}

bool CGebListeDlg::MayClose() {
  // "No" leaves them in memory, unsaved: the next read or the program's end offers them again.
  return OfferUnsaved(FILE_KIND_GEB, MSG_LIST_CLOSE_UNSAVED, true) != Offer::CANCELLED;
}

EVENT_TYPE CGebListeDlg::Event(const UI_EVENT& event) {
  if (listwin::IsHelpEvent(event)) return kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_GEB_LIST);
  // The filter dialog is created with this list and this event code; when the event arrives, the
  // rows and statistics are rebuilt.
  if (event.type == kit::E_LOGICAL && event.code == EVT_FILTER_APPLIED) {
    FilterGebList(this);
    ShowGebStatistics(this);
    return 0;
  }
  return UIW_WINDOW::Event(event);
}

void CGebListeDlg::ResetFilter() {
  const int count = g_GebImage.Header.Count;
  AssignGebGroups(g_GebImage.Records, count, g_GebGroups);
  ResetGebFilter(g_GebFilter, g_GebImage.Records, count, g_GebDateRange);
}

void FilterGebList(UIW_WINDOW*) {
  const int count = g_GebImage.Header.Count;
  // Sorting moves the records: the groups follow them here, not only at a reset.
  AssignGebGroups(g_GebImage.Records, count, g_GebGroups);
  CGebListResult result;
  // g_GebFilter is applied only while g_GebFilterApplied is 1; otherwise the index holds every
  // record.
  FilterGebRecords(g_GebImage.Records, count, g_GebFilter, g_GebFilterApplied == 1, g_GebGroups, g_PttFaktor, result);
  g_GebIndex.assign(result.Index.begin(), result.Index.end());
  g_GebVisibleCount = static_cast<std::uint16_t>(result.Index.size());
  g_GebTotal = result.Total;
  ShowRows();
}

void ShowGebStatistics(UIW_WINDOW* list) {
  if (!list) return;
  listwin::SetTextOf(list, "STAT_GEB_1", CountText(MSG_GEB_COUNT, g_GebVisibleCount).c_str());
  listwin::SetTextOf(list, "STAT_GEB_2", RangeText(MSG_RANGE, g_GebFilter.Range).c_str());
  ShowGebTotal(list);
  listwin::SetTextOf(list, "GEB_BUT_EINH_BETR", MsgItem(g_GebShowAmounts ? MSG_BUTTON_AMOUNTS : MSG_BUTTON_UNITS));
  // Only the record list window has an amount header; other windows passed in get only the named
  // texts.
  if (auto* w = dynamic_cast<CGebListeDlg*>(list); w && w->AmountHeader) w->AmountHeader->SetText(MsgItem(AmountHeadMsg()));
  listwin::SetTextOf(list, "GEB_BUT_TEL_EIN", MsgItem(g_GebShowNames ? MSG_BUTTON_NAMES : MSG_BUTTON_NUMBERS));
  list->Redisplay();
}

void SortGebList() {
  const int code = g_GebSortPending;
  // Codes from GEB_SORT_COLUMNS up, among them the pending value when no sort runs, sort nothing.
  if (code >= GEB_SORT_COLUMNS) return;
  // The date column sorts through its own time routine; all other columns go through
  // SortGebRecords, with direction 1 passed as true.
  if (code == GEB_SORT_DATE) {
    SortGebByTime(g_GebSortDir[code]);
    return;
  }
  SortGebRecords(g_GebImage.Records, g_GebImage.Header.Count, code, g_GebSortDir[code] == 1);
}

EVENT_TYPE FillGebListRow(UI_WINDOW_OBJECT*, const UI_EVENT& event, EVENT_TYPE ccode) {
  // Only row-fill requests are handled, and only while the row fields exist.
  if (ccode != kit::S_FILL_ROW || !g_RowFields[0]) return ccode;
  const int index = static_cast<int>(event.data);
  // A row kept from before a new read may name a record that is no longer there.
  if (index < 0 || index >= g_GebImage.Header.Count) {
    for (UIW_STRING* f : g_RowFields) f->SetText("");
    return ccode;
  }
  // The texts are built on each fill from the current options, so a toggle shows after ShowRows
  // without changing any record.
  const CGebRowTexts t = GebRowTexts(g_GebImage.Records[index], TextOptions());
  const std::string* texts[] = {&t.Tln, &t.Project, &t.Datum, &t.Dauer, &t.Rnr, &t.Betrag};
  for (int c = 0; c < 6; ++c) g_RowFields[c]->SetText(texts[c]->c_str());
  return ccode;
}

EVENT_TYPE CbGebListeDlg(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object) return ccode;
  auto* list = dynamic_cast<CGebListeDlg*>(FindObjectByNameUp(kListName, object));
  if (!list) return ccode;
  // Button values and header codes share one switch: any value not named below is taken for a
  // column head.
  const int value = object->Value();
  switch (value) {
    case GEB_BUTTON_FILTER: {
      auto* dlg = new CFilterDlg(&g_GebFilter, list, EVT_FILTER_APPLIED);
      kit::App()->windows().Center(dlg);
      kit::App()->windows().Add(dlg);
      // Set as soon as the dialog opens, so every later refilter applies g_GebFilter.
      g_GebFilterApplied = 1;
      break;
    }
    case GEB_BUTTON_NAMES:
      g_GebShowNames = !g_GebShowNames;
      // Without a loaded phone book the flag changes but the rows would look the same, so they are
      // not redrawn.
      if (g_TelbBook && g_TelbBook->Loaded) ShowRows();
      break;
    case GEB_BUTTON_PRINT:
      listwin::PrintFrom(list, PrintGebListLine, PrintGebListHeader, static_cast<int>(g_GebIndex.size()));
      break;
    case GEB_BUTTON_UNITS:
      g_GebShowAmounts = !g_GebShowAmounts;
      if (list->AmountHeader) list->AmountHeader->SetText(MsgItem(AmountHeadMsg()));
      object->SetText(MsgItem(g_GebShowAmounts ? MSG_BUTTON_AMOUNTS : MSG_BUTTON_UNITS));
      ShowGebTotal(list);  // the total speaks of what the column now shows
      ShowRows();
      break;
    case GEB_BUTTON_PORT_PRJ:
      // Flips the shared setting, which also decides whether the port/project head sorts by port
      // MSN or by project.
      g_PortPrj = g_PortPrj == 1 ? 0 : 1;
      if (list->PortPrjHeader) list->PortPrjHeader->SetText(MsgItem(PortPrjHeadMsg()));
      object->SetText(MsgItem(g_PortPrj == 1 ? MSG_HEAD_PROJECT : MSG_HEAD_PORT_MSN));
      ShowRows();
      break;
    default:
      SortByHead(value);
      break;
  }
  return ccode;
}

int PrintGebListHeader(kit::PrintJob* job, int h) {
  // With no job it only reports how many lines the head takes.
  if (job) listwin::PrintHead(job, GebPrintHead(TextOptions(), ShownTotals(), g_GebVisibleCount, h));
  return GEB_PRINT_HEAD_LINES;
}

// Writes at most PRINT_LINE_SIZE bytes, terminator included; a row outside the index, or one
// naming a record past Count, leaves out empty. Returns 0 in every case.
int PrintGebListLine(char* out, int row) {
  out[0] = 0;
  if (row < 0 || row >= static_cast<int>(g_GebIndex.size())) return 0;
  const int index = g_GebIndex[static_cast<size_t>(row)];
  if (index >= g_GebImage.Header.Count) return 0;
  const std::string line = GebPrintLine(g_GebImage.Records[index], TextOptions());
  std::snprintf(out, PRINT_LINE_SIZE, "%s", line.c_str());
  return 0;
}

void OpenGebListCommand() {
  // With no records in memory a file is opened first, unless a read in progress refuses it; a
  // cancelled open or an empty image opens no window.
  if (!g_GebPresent) {
    if (RefuseFileWhileReading()) return;
    std::uint16_t kind = FILE_KIND_GEB;
    if (!OpenDataFile(&kind)) return;
  }
  if (!g_GebPresent || g_GebImage.Header.Count == 0) return;
  // An existing list window is added to the window list again rather than built a second time.
  if (g_GebListWindow) {
    kit::App()->windows().Add(g_GebListWindow);
    return;
  }
  auto* w = new CGebListeDlg(g_MainWindow);
  kit::App()->windows().Center(w);
  kit::App()->windows().Add(w);
}

void ShowHeldGebRecords() {
  if (!g_GebListWindow) return;
  // The filter of the records that went: every row of the records held, as at opening.
  g_GebFilterApplied = 0;
  CGebListeDlg::ResetFilter();
  FilterGebList(g_GebListWindow);
  ShowGebStatistics(g_GebListWindow);
}

// After a read, an open list is refilled with the held records; otherwise the list is opened as by
// the command.
void ShowGebListAfterRead() {
  if (g_GebListWindow) {
    ShowHeldGebRecords();
    return;
  }
  OpenGebListCommand();
}
