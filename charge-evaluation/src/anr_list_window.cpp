/*
 * Shows the call list held in memory as a five-column table and keeps it in step with reads and
 * loads. The constructor builds header buttons and row fields from kColumns. ResetView maps each
 * table row to an entry index, and FillAnrListRow fills the row fields for that entry. A header
 * button leads through CbAnrListeDlg and SortByHead to SortAnrList, which sorts the image itself
 * and flips that column's direction. RegisterListWindows installs the hooks through which a
 * finished read opens or refreshes this window.
 */
#include <algorithm>
#include <cstdio>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/list_sort.h"
#include "charge_evaluation/list_text.h"
#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/read_windows.h"
#include "charge_evaluation/time_keys.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "common/telb_book.h"
#include "list_window_parts.h"

// The open list window, or null; the callbacks do nothing without it.
CAnrListeDlg* g_AnrListWindow = nullptr;
// Row to entry index, set to the identity by ResetView.
std::vector<std::uint16_t> g_AnrIndex;
int g_AnrShowNames = 1;
// Direction of the next sort per column, indexed by sort code: 1 sorts ascending.
int g_AnrSortDir[5] = {1, 1, 1, 1, 1};
// The column SortAnrList sorts by; it is set only for the length of one sort in SortByHead.
std::uint16_t g_AnrSortPending = LIST_SORT_NONE;

namespace {

// One column: its header button value, caption message, row field name, place and width, and sort
// code.
struct Column {
  int head;
  int caption;
  const char* field;
  int left, width;
  int sortCode;
};
const Column kColumns[] = {
    {ANR_HEAD_PORT_MSN, MSG_HEAD_PORT_MSN, "PORT", 0, 13, ANR_SORT_PORT_MSN},
    {ANR_HEAD_TLN, MSG_HEAD_TLN, "TLN", 14, 12, ANR_SORT_TLN},
    {ANR_HEAD_DATE, MSG_HEAD_DATE, "DATUM", 27, 15, ANR_SORT_DATE},
    {ANR_HEAD_DURATION, MSG_HEAD_DURATION, "DAUER", 43, 8, ANR_SORT_DURATION},
    {ANR_HEAD_NUMBER, MSG_HEAD_NUMBER, "RNR", 52, 27, ANR_SORT_NUMBER},
};
UIW_STRING* g_RowFields[5] = {};

const TelbBook* ShownNames() { return g_AnrShowNames && g_TelbBook && g_TelbBook->Loaded ? g_TelbBook : nullptr; }

// A value that names no column is ignored. The direction flips after the sort, so clicking the
// same header twice gives ascending, then descending.
void SortByHead(CAnrListeDlg* list, int head) {
  const Column* col = std::find_if(std::begin(kColumns), std::end(kColumns), [head](const Column& c) { return c.head == head; });
  if (col == std::end(kColumns)) return;
  const int code = col->sortCode;
  g_AnrSortPending = static_cast<std::uint16_t>(code);
  listwin::Busy(true);
  SortAnrList();
  if (list->Table) list->Table->Redisplay();
  listwin::Busy(false);
  g_AnrSortPending = LIST_SORT_NONE;
  g_AnrSortDir[code] = !g_AnrSortDir[code];
}

}  // namespace

CAnrListeDlg::CAnrListeDlg(UI_WINDOW_OBJECT*) : UIW_WINDOW("ANR_LISTE_DLG") {
  // Each new window starts every column ascending.
  std::fill(std::begin(g_AnrSortDir), std::end(g_AnrSortDir), 1);
  g_AnrListWindow = this;
  g_AnrShowNames = 1;
  g_AnrSortPending = LIST_SORT_NONE;

  Table = new UIW_TABLE(3, 1, 80, 13, ANR_IMAGE_ENTRIES);
  auto* header = new UIW_TABLE_HEADER(80, 1);
  auto* record = new UIW_TABLE_RECORD(80, 1, FillAnrListRow);
  for (int c = 0; c < 5; ++c) {
    const Column& col = kColumns[c];
    listwin::AddHeaderButton(header, col.left, col.width, MsgItem(col.caption), CbAnrListeDlg, col.head);
    // The row fields are kept globally so that FillAnrListRow can write each row's texts into
    // them.
    g_RowFields[c] = listwin::AddRowField(record, col.field, col.left, col.width);
  }
  Table->SetHeader(header);
  Table->SetRecord(record);
  Add(Table);
  ResetView();
}

CAnrListeDlg::~CAnrListeDlg() {
  g_AnrIndex.clear();
  // Nulling the fields makes FillAnrListRow return at once should the table still ask for rows.
  for (UIW_STRING*& f : g_RowFields) f = nullptr;
  // A newer window may already have taken the global; only this window's own entry is cleared.
  if (g_AnrListWindow == this) g_AnrListWindow = nullptr;
}

EVENT_TYPE CAnrListeDlg::Event(const UI_EVENT& event) {
  if (listwin::IsHelpEvent(event)) return kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_ANR_LIST);
  return UIW_WINDOW::Event(event);
}

void CAnrListeDlg::ResetView() {
  // Rows cover the current entry count; the lambda gives 0xFFFF for a row outside the map, which
  // FillAnrListRow shows blank.
  g_AnrIndex.assign(g_AnrImage.Header.Count, 0xFFFF);
  for (size_t i = 0; i < g_AnrIndex.size(); ++i) g_AnrIndex[i] = static_cast<std::uint16_t>(i);
  if (Table) {
    Table->SetRows(static_cast<int>(g_AnrIndex.size()), [](int r) {
      return r >= 0 && r < static_cast<int>(g_AnrIndex.size()) ? static_cast<int>(g_AnrIndex[static_cast<size_t>(r)])
                                                                : 0xFFFF;
    });
    Table->Redisplay();
  }
  // The statistics show the date range of the records now in memory.
  Filter.Range = g_AnrDateRange;
  ShowStatistics();
}

void CAnrListeDlg::ShowStatistics() {
  listwin::SetTextOf(this, "STAT_ANR_1", CountText(MSG_ANR_COUNT, g_AnrImage.Header.Count).c_str());
  listwin::SetTextOf(this, "STAT_ANR_2", RangeText(MSG_RANGE, Filter.Range).c_str());
  Redisplay();
}

void SortAnrList() {
  const int code = g_AnrSortPending;
  if (code >= ANR_SORT_COLUMNS) return;
  if (code == ANR_SORT_DATE) {
    SortAnrByTime(g_AnrSortDir[code]);
    return;
  }
  // The date column sorts by time key; every other column sorts the entries in place, so the
  // identity index map still fits afterwards.
  SortAnrRecords(g_AnrImage.Entries, g_AnrImage.Header.Count, code, g_AnrSortDir[code] == 1);
}

EVENT_TYPE FillAnrListRow(UI_WINDOW_OBJECT*, const UI_EVENT& event, EVENT_TYPE ccode) {
  if (ccode != kit::S_FILL_ROW || !g_RowFields[0]) return ccode;
  // The table hands over the entry index that the row maps to.
  const int index = static_cast<int>(event.data);
  // The rows keep the count of the time the window opened.
  if (index < 0 || index >= g_AnrImage.Header.Count) {
    // An index outside the entries, 0xFFFF included, shows an empty row rather than reading past
    // the image.
    for (UIW_STRING* f : g_RowFields) f->SetText("");
    return ccode;
  }
  const CAnrRowTexts t = AnrRowTexts(g_AnrImage.Entries[index], ShownNames());
  const std::string* texts[] = {&t.Port, &t.Tln, &t.Datum, &t.Dauer, &t.Rnr};
  for (int c = 0; c < 5; ++c) g_RowFields[c]->SetText(texts[c]->c_str());
  return ccode;
}

EVENT_TYPE CbAnrListeDlg(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object || !g_AnrListWindow) return ccode;
  // Any value other than save or print is taken as a header button.
  switch (const int value = object->Value()) {
    case ANR_BUTTON_SAVE:
      SaveDataFileAs(FILE_KIND_ANR);
      break;
    case ANR_BUTTON_PRINT:
      listwin::PrintFrom(g_AnrListWindow, PrintAnrListLine, PrintAnrListHeader, g_AnrImage.Header.Count);
      break;
    default:
      SortByHead(g_AnrListWindow, value);
      break;
  }
  return ccode;
}

int PrintAnrListHeader(kit::PrintJob* job, int h) {
  // Without a job, only the number of head lines is asked for the page layout.
  if (!job) return ANR_PRINT_HEAD_LINES;
  // With no open window the head is printed without a range.
  const CDateRange* range = g_AnrListWindow ? &g_AnrListWindow->Filter.Range : nullptr;
  const std::vector<CPrintText> lines = AnrPrintHead(range, g_AnrImage.Header.Count, h);
  listwin::PrintHead(job, lines);
  return static_cast<int>(lines.size());
}

int PrintAnrListLine(char* out, int entry) {
  out[0] = 0;
  if (entry < 0 || entry >= g_AnrImage.Header.Count) return 0;
  // Names are printed only when the phone book is loaded and showing names is on.
  std::snprintf(out, PRINT_LINE_SIZE, "%s", AnrPrintLine(g_AnrImage.Entries[entry], g_AnrShowNames != 0, ShownNames()).c_str());
  return 0;
}

void OpenAnrListCommand() {
  if (!g_AnrPresent) {
    // A file opened now would replace the entries a running read is filling.
    if (RefuseFileWhileReading()) return;
    std::uint16_t kind = FILE_KIND_ANR;
    if (!OpenDataFile(&kind)) return;
  }
  // Opening a file may fail or load nothing; an empty list opens no window.
  if (!g_AnrPresent || g_AnrImage.Header.Count == 0) return;
  if (g_AnrListWindow) {
    // An open window is brought back rather than opened twice.
    kit::App()->windows().Add(g_AnrListWindow);
    return;
  }
  auto* w = new CAnrListeDlg(g_MainWindow);
  kit::App()->windows().Center(w);
  kit::App()->windows().Add(w);
}

void ShowAnrListAfterRead() {
  if (g_AnrListWindow) {
    // The open window shows the new entries with a fresh identity index map.
    g_AnrListWindow->ResetView();
    return;
  }
  OpenAnrListCommand();
}

void RegisterListWindows() {
  static const kit::UserFunctionEntry entries[] = {
      {"CbGebListeDlg", CbGebListeDlg},
      {"CbAnrListeDlg", CbAnrListeDlg},
      {nullptr, nullptr},
  };
  // The resources name their callbacks by these strings, so the list ends with a null entry.
  kit::RegisterUserFunctions(entries);
  g_ShowGebList = ShowGebListAfterRead;
  g_ShowAnrList = ShowAnrListAfterRead;
  g_RefreshGebList = ShowHeldGebRecords;
  g_RefreshAnrList = [] {
    if (g_AnrListWindow) g_AnrListWindow->ResetView();
  };
}
