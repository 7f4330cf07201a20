/*
 * Runs a window that shows the entry book as a table and edits one entry at a time, with buttons
 * to print, clear, change, delete and add entries, header buttons to sort, and a name search.
 * State is shared through globals: the dialog pointer, the row index, the current row, the pending
 * sort column and the per-column sort direction. Every selection in the dialog's buttons goes
 * through CbGebTelbDlg, which runs the action and then RunSort, and RunSort only acts when a
 * header button has set a pending column. The table pulls each row's text from the book's Order
 * array through TelbRowCallback. The constructor loads or starts a book and builds the table, and
 * the destructor offers to save before it clears the globals.
 */
#include "common/telb_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/text_utils.h"
#include "kit/encoding.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Ids of the dialog's entry fields, looked up with FindObjectById.
constexpr int ID_NAME = 7, ID_NUMBER = 33, ID_LKZ = 35, ID_OKZ = 36, ID_KWZ = 23;
constexpr int V_PRINT = 6, V_CLEAR = 13, V_CHANGE = 14, V_DELETE = 15, V_ADD = 38, V_SEARCH = 40;
// Header buttons carry one value each from 5110 to 5114, one per table column.
constexpr int V_HEAD_FIRST = 5110, V_HEAD_LAST = 5114;

// Returns 1 and the chosen name copied into path, cut to size. A cancel or an empty choice empties
// path and returns 0, and without an application path is left as it is. Filters are joined as
// text|pattern pairs, so ("A","*.a") and ("B","*.b") give "A|*.a|B|*.b".
int KitFileDialog(const TelbDialogRequest& request, char* path, std::size_t size) {
  kit::Application* app = kit::App();
  if (!app) return 0;
  kit::FileDialogRequest r;
  r.save = !request.Open;
  r.title = MsgItem(request.TitleMsg);
  for (const auto& [text, pattern] : request.Filters) r.filter += (r.filter.empty() ? "" : "|") + text + "|" + pattern;
  r.defaultExt = request.DefaultExt;
  r.initialPath = path;
  r.mustExist = false;  // a name that does not exist starts a new book
  std::string chosen;
  if (!app->display().FileDialogs().Choose(r, chosen) || chosen.empty()) {
    path[0] = '\0';
    return 0;
  }
  std::snprintf(path, size, "%s", chosen.c_str());
  return 1;
}

// The book is created on first use.
TelbBook& Book() { return g_TelbBook ? *g_TelbBook : CreateTelbBook(); }

// Message numbers go through TelbDlgMsg so the same number works under either program variant.
const char* Msg(int n) { return MsgItem(TelbDlgMsg(n)); }

// A failed check: the check's message above the common second line.
void FieldError(int msg) { ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", Msg(msg), Msg(80)); }

// Null when the object is missing or has no text.
const char* FieldText(kit::Object* window, int id) {
  kit::Object* o = FindObjectById(id, window);
  return o && o->Text() ? o->Text() : nullptr;
}

void SetField(kit::Object* window, int id, const char* text) {
  if (kit::Object* o = FindObjectById(id, window)) {
    o->SetText(text);
    o->Redisplay();
  }
}

// The text of at most `width` characters, trimmed.
std::string Trimmed(const char* text, std::size_t width) {
  char buf[64];
  // The width is capped at 63 so the text and its terminator fit in buf; a width of 100 copies at
  // most 63 characters.
  std::snprintf(buf, sizeof buf, "%.*s", static_cast<int>(width < sizeof buf ? width : sizeof buf - 1), text);
  TrimBlanks(buf);
  return buf;
}

void Copy(char* dst, std::size_t size, const std::string& s) { std::snprintf(dst, size, "%s", s.c_str()); }

// Positions outside the array, including -1 for no current row, give null; in range, the Order
// slot is returned as it is.
TelbEntry* EntryAt(int position) {
  if (position < 0 || position >= TELB_MAX_ENTRIES) return nullptr;
  return Book().Order[position];
}

void Redisplay() {
  if (g_TelbTable) g_TelbTable->Redisplay();
}

// The index is the identity: positions 0..n-1 in order and 0xFFFF for the rest. Sorting reorders
// Order itself, so only a change of count needs this again.
void FillIndex() {
  if (!g_TelbIndex) return;
  int n = TelbCount(Book());
  g_TelbIndex->Count = static_cast<std::uint16_t>(n);
  for (int i = 0; i < TELB_MAX_ENTRIES; ++i) g_TelbIndex->Positions[i] = i < n ? static_cast<std::uint16_t>(i) : 0xFFFF;
  if (g_TelbTable) g_TelbTable->SetRows(n, g_TelbIndex->Positions);
}

// Makes the entry at that position the current one, in the table and the fields.
void SelectPosition(int position) {
  // A position without an entry becomes -1, so the fields are cleared and the table row is left
  // alone.
  g_TelbCurrentRow = static_cast<std::int16_t>(EntryAt(position) ? position : -1);
  if (g_TelbDlg) g_TelbDlg->ShowEntry(EntryAt(g_TelbCurrentRow));
  if (g_TelbTable && g_TelbCurrentRow >= 0) g_TelbTable->SetCurrentRow(g_TelbCurrentRow);
}

// The value must be 5110..5114; 5114 maps to column 5, which CompareColumn compares as a number.
int SortColumnOf(int value) {
  static const int columns[] = {0, 1, 2, 3, 5};
  return columns[value - V_HEAD_FIRST];
}

const char* ColumnText(const TelbEntry& e, int column) {
  switch (column) {
    case 0: return e.Name;
    case 1: return e.Lkz;
    case 2: return e.Okz;
    default: return e.Rnr;
  }
}

// <0, 0, >0 as a sorts before, with or after b in that column.
int CompareColumn(const TelbEntry& a, const TelbEntry& b, int column) {
  // Kwz compares numerically; the text columns compare without regard to case.
  if (column == 5) return a.Kwz < b.Kwz ? -1 : a.Kwz > b.Kwz ? 1 : 0;
  return plat::CompareNoCase(ColumnText(a, column), ColumnText(b, column));
}

// Consumes the pending column once. With fewer than two entries it returns before the direction
// flips, so the next sort of that column keeps its direction.
void RunSort() {
  TelbBook& book = Book();
  if (g_TelbSortColumn == TELB_SORT_NONE) return;
  const int column = g_TelbSortColumn;
  g_TelbSortColumn = TELB_SORT_NONE;
  if (TelbCount(book) < 2) return;
  kit::Application* app = kit::App();
  if (app) app->events().DeviceState(kit::D_MOUSE, kit::DM_WAIT);
  // The selection follows its entry, so that a change after the sort changes that entry.
  const TelbEntry* current = EntryAt(g_TelbCurrentRow);
  SortTelb(column);
  if (current) {
    for (int i = 0, n = TelbCount(book); i < n; ++i)
      if (book.Order[i] == current) SelectPosition(i);
  }
  Redisplay();
  if (app) app->events().DeviceState(kit::D_MOUSE, kit::DM_VIEW);
  // The flag starts at 1, so the first click on a header sorts descending and the second
  // ascending.
  g_TelbSortDescending[column] = !g_TelbSortDescending[column];
}

// Only an existing current entry can be changed. The duplicate check runs in change mode, so the
// entry may keep its own Kwz and match itself.
void Change(CTelbDlg* dlg) {
  TelbEntry* current = EntryAt(g_TelbCurrentRow);
  if (!current) {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", Msg(83), Msg(85));
    return;
  }
  TelbEntry e{};
  if (!dlg->ReadEntryFields(e) || !CheckTelbDuplicates(e, current, 1)) return;
  *current = e;
  Book().Modified = 1;
  SelectPosition(g_TelbCurrentRow);
  Redisplay();
}

// After a removal the index is rebuilt and the selection returns to the first entry, or to none.
void Delete() {
  TelbBook& book = Book();
  if (!EntryAt(g_TelbCurrentRow)) {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", Msg(83), Msg(86));
    return;
  }
  TelbRemove(book, g_TelbCurrentRow);
  book.Modified = 1;
  FillIndex();
  SelectPosition(TelbCount(book) > 0 ? 0 : -1);
  Redisplay();
}

// A negative position means TelbAppend took nothing, which is reported with message 84. On success
// RebuildIndex selects the last position.
void Add(CTelbDlg* dlg) {
  TelbEntry e{};
  if (!dlg->ReadEntryFields(e) || !CheckTelbDuplicates(e, nullptr, 0)) return;
  TelbBook& book = Book();
  int position = TelbAppend(book, e);
  if (position < 0) {
    ShowMessage(0, MSG_KIND_INFO, "%s", Msg(84));
    return;
  }
  dlg->ShowEntry(book.Order[position]);
  book.Modified = 1;
  dlg->RebuildIndex();
}

}  // namespace

// Only the file chooser hook is set by default; the callers test each of the other hooks for null.
TelbDlgProgram g_TelbDlgProgram{nullptr, nullptr, KitFileDialog, nullptr, false};
CTelbDlg* g_TelbDlg = nullptr;
TelbIndex* g_TelbIndex = nullptr;
// -1 means no current row.
std::int16_t g_TelbCurrentRow = -1;
std::uint16_t g_TelbSortColumn = TELB_SORT_NONE;
// One flag per sort column 0..5; 1 means the next sort of that column is descending.
int g_TelbSortDescending[6] = {1, 1, 1, 1, 1, 1};
UIW_TABLE* g_TelbTable = nullptr;

// Under the one variant checked here the same texts sit at other numbers, so 83 becomes 64.
// Numbers not listed, and every number under other variants, pass through.
int TelbDlgMsg(int n) {
  if (g_CtiProgram != CtiProgram::Orlin98) return n;
  switch (n) {
    case 147: return 62;
    case 82: return 63;
    case 100: return 90;
    case 83: return 64;
    case 84: return 65;
    case 85: return 66;
    case 86: return 67;
    case 92: return 71;
    case 93: return 72;
    case 94: return 73;
    case 75: return 1;
    case 95: return 74;
    case 80: return 39;
    case 87: return 68;
    case 90: return 69;
    case 91: return 70;
    case 101: return 100;
    case 102: return 101;
    case 81: return 44;
    case 96: return 75;
    case 97: return 76;
    case 98: return 77;
    case 99: return 78;
    default: return n;
  }
}

// Returns the part after the later of '/' and '\\'; "a/b\\c.x" gives "c.x", and a path without
// either comes back whole.
const char* TelbFileTitle(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  if (back && (!slash || back > slash)) slash = back;
  return slash ? slash + 1 : path;
}

void OfferTelbSave() {
  TelbBook& book = Book();
  // Until it is saved or the user declines: a failed or cancelled save asks again.
  while (book.Modified) {
    if (ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s\n%s", Msg(82), Msg(100)) != MSG_ANSWER_YES) return;
    int saved = g_TelbookPath[0] ? SaveTelbFile(ShowTelbNotice) : SaveTelbAs(g_TelbDlgProgram.FileDialog, ShowTelbNotice);
    // Only a result of 1 counts as saved; anything else loops back to the question.
    if (saved == 1) book.Modified = 0;
  }
}

// The path is emptied so the chooser starts blank, and a cancel restores it and returns 0. Every
// other case returns 1, including a failed load, which keeps the old path.
int TelbOpenOther() {
  TelbBook& book = Book();
  char old[sizeof g_TelbookPath];
  std::memcpy(old, g_TelbookPath, sizeof old);
  g_TelbookPath[0] = '\0';
  if (!g_TelbDlgProgram.FileDialog(TelbDialogFor(1, 2), g_TelbookPath, sizeof g_TelbookPath)) {
    std::memcpy(g_TelbookPath, old, sizeof old);
    return 0;
  }
  // The chooser's copy may have filled the buffer, so the last byte is forced to a terminator.
  g_TelbookPath[sizeof g_TelbookPath - 1] = '\0';
  if (TelbFileMissing(g_TelbookPath)) {
    ClearTelb(book);
    book.Loaded = 1;  // a new book under that name
  } else if (LoadTelbFile(book, g_TelbookPath, ShowTelbNotice) == 0) {
    std::memcpy(g_TelbookPath, old, sizeof old);  // the book stays with its own file
    if (!book.Loaded) book.Loaded = 1;
  }
  return 1;
}

// Each construction replaces the index and resets the selection and sort state. With load 1 and no
// book loaded yet, a cancel, a missing file or a failed read all end with an empty book marked
// loaded, so later dialogs do not ask again.
CTelbDlg::CTelbDlg(UIW_WINDOW* owner, int load) : UIW_WINDOW("TELB_DLG"), owner_(owner) {
  if (g_TelbDlgProgram.Opened) g_TelbDlgProgram.Opened();
  g_TelbDlg = this;
  delete g_TelbIndex;
  g_TelbIndex = new TelbIndex();
  g_TelbCurrentRow = -1;
  for (int& f : g_TelbSortDescending) f = 1;
  g_TelbSortColumn = TELB_SORT_NONE;
  TelbBook& book = Book();
  if (load == 1 && !book.Loaded) {
    if (!TelbFileDialog(1, 2, g_TelbDlgProgram.FileDialog)) {
      g_TelbookPath[0] = '\0';
      ClearTelb(book);
      book.Loaded = 1;
    } else if (TelbFileMissing(g_TelbookPath)) {
      ClearTelb(book);
      book.Loaded = 1;
    } else if (LoadTelbFile(ShowTelbNotice) == 0) {
      ClearTelb(book);  // nothing was read: a new empty book
      book.Loaded = 1;
    }
  }
  BuildTable();
  if (g_TelbookPath[0])
    SetTitle(FormatChecked(Msg(147), {FmtArg(kit::FileNameText(TelbFileTitle(g_TelbookPath)))}, 256).c_str());
}

// The save offer comes first, while the book and globals are still in place.
CTelbDlg::~CTelbDlg() {
  OfferTelbSave();
  if (g_TelbDlg == this) g_TelbDlg = nullptr;
  g_TelbTable = nullptr;
  delete g_TelbIndex;
  g_TelbIndex = nullptr;
  g_TelbCurrentRow = -1;
  if (g_TelbDlgProgram.Closed) g_TelbDlgProgram.Closed();
}

// The base window handles the event first; a help request additionally opens context help for the
// running program variant.
EVENT_TYPE CTelbDlg::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if ((event.type == kit::E_NATIVE && event.message == kit::NM_HELP) ||
      (event.type == kit::E_LOGICAL && event.code == kit::L_HELP)) {
    const bool orlin = g_CtiProgram == CtiProgram::Orlin98;
    kit::WinHelp(event.hwnd, orlin ? "Orlin98.hlp" : "Tarvel98.hlp", kit::HELP_CONTEXT, orlin ? 200127 : 100346);
  }
  return r;
}

// Each column gives its header button value, header message, the stored field name that
// TelbRowCallback fills, and a 1-based left edge and width. g_TelbTable is set before FillIndex,
// which only tells the table its rows when it exists.
void CTelbDlg::BuildTable() {
  struct Column {
    int value, msg;
    const char* field;
    int left, width;
  };
  static const Column columns[] = {
      {5110, 92, "NAME", 1, 30}, {5111, 93, "LKZ", 32, 7}, {5112, 94, "OKZ", 40, 8},
      {5113, 75, "RNR", 49, 25}, {5114, 95, "KWZ", 75, 8},
  };
  auto* table = new UIW_TABLE(1, 7, 84, 8, TELB_MAX_ENTRIES);
  auto* header = new UIW_TABLE_HEADER(84, 1);
  auto* record = new UIW_TABLE_RECORD(84, 1, TelbRowCallback);
  for (const Column& c : columns) {
    header->Add(new UIW_BUTTON(c.left - 1, 0, c.width, Msg(c.msg), 0, 0, CbGebTelbDlg, c.value));
    auto* field = new UIW_STRING(c.left - 1, 0, c.width, "", -1, kit::OF_VIEW_ONLY);
    field->SetStoredName(c.field);
    record->Add(field);
  }
  table->SetHeader(header);
  table->SetRecord(record);
  Add(table);
  g_TelbTable = table;
  FillIndex();
  SelectPosition(TelbCount(Book()) > 0 ? 0 : -1);
}

void CTelbDlg::RebuildIndex() {
  FillIndex();
  SelectPosition(TelbCount(Book()) - 1);
}

// A null entry clears every field and sets Kwz to 0.
void CTelbDlg::ShowEntry(const TelbEntry* e) {
  SetField(this, ID_NAME, e ? e->Name : "");
  SetField(this, ID_NUMBER, e ? e->Rnr : "");
  SetField(this, ID_LKZ, e ? e->Lkz : "");
  SetField(this, ID_OKZ, e ? e->Okz : "");
  if (auto* kwz = dynamic_cast<UIW_INTEGER*>(FindObjectById(ID_KWZ, this))) {
    kwz->Set(e ? e->Kwz : 0);
    kwz->Redisplay();
  }
}

// Returns 0 on a failed check after showing its error, and 1 otherwise, even when the number was
// rejected.
int CTelbDlg::ReadEntryFields(TelbEntry& out) {
  out = TelbEntry{};
  const char* name = FieldText(this, ID_NAME);
  if (!name || !*name) return FieldError(87), 0;
  std::string n = Trimmed(name, sizeof out.Name - 1);
  // The name ends before its first ';', so " Meyer ; x" becomes "Meyer".
  n = n.substr(0, n.find(';'));
  n = Trimmed(n.c_str(), n.size());
  if (n.empty()) return FieldError(90), 0;
  Copy(out.Name, sizeof out.Name, n);

  const char* number = FieldText(this, ID_NUMBER);
  if (!number || !*number) return FieldError(91), 0;
  std::string rnr = Trimmed(number, sizeof out.Rnr - 1);
  Copy(out.Rnr, sizeof out.Rnr, rnr);
  if (!IsWildcardNumber(out.Rnr)) {
    FieldError(91);
    out.Rnr[0] = '\0';  // the entry is kept, without its number
  }

  const char* country = FieldText(this, ID_LKZ);
  if (!country) return FieldError(101), 0;
  std::string lkz = Trimmed(country, 5);
  if (!IsAllDigits(lkz.c_str())) return FieldError(91), 0;
  // Two or more digits are brought to two leading zeros: "49" and "049" both become "0049", and
  // "1234" becomes "001234" and then "00123". The book's own Lkz and a bare "00" are stored empty;
  // a single digit is kept as typed.
  if (lkz.size() >= 2) {
    if (lkz[0] != '0') lkz = "00" + lkz;
    else if (lkz[1] != '0') lkz = "0" + lkz;
    lkz = lkz.substr(0, 5);
    if (lkz == g_EigeneLkz || lkz == "00") lkz.clear();
  }
  Copy(out.Lkz, sizeof out.Lkz, lkz);

  const char* area = FieldText(this, ID_OKZ);
  if (!area) return FieldError(102), 0;
  std::string okz = Trimmed(area, sizeof out.Okz - 1);
  if (!IsAllDigits(okz.c_str())) return FieldError(81), 0;
  // A one-digit Okz is replaced by the own Okz when an Lkz is set and the number does not start
  // with '0', else emptied. "30" becomes "030"; more than six digits without a leading zero are
  // rejected.
  if (okz.size() < 2) {
    okz = (!lkz.empty() && out.Rnr[0] != '0') ? g_EigeneOkz : "";
  } else if (okz[0] != '0') {
    if (okz.size() > 6) return FieldError(81), 0;
    okz = ("0" + okz).substr(0, 7);
  }
  Copy(out.Okz, sizeof out.Okz, okz);

  // When the three parts together exceed 24 characters, Lkz and Okz are dropped and the entry is
  // still accepted.
  if (std::strlen(out.Rnr) + std::strlen(out.Okz) + std::strlen(out.Lkz) > 24) {
    out.Lkz[0] = out.Okz[0] = '\0';
    ShowMessage(0, MSG_KIND_ERROR, "%s", Msg(96));
  }

  auto* kwz = dynamic_cast<UIW_INTEGER*>(FindObjectById(ID_KWZ, this));
  int k = kwz ? kwz->Get() : 0;
  // A Kwz outside 100..299 is stored as 0, which means none.
  out.Kwz = k >= 100 && k <= 299 ? k : 0;
  return 1;
}

// Returns 0 after a message when a nonzero Kwz is already used by an entry other than old, or,
// when not changing, when Name, Rnr, Okz and Lkz all match an entry exactly.
int CheckTelbDuplicates(const TelbEntry& entry, const TelbEntry* old, int changing) {
  const TelbBook& book = Book();
  for (int i = 0, n = TelbCount(book); i < n; ++i) {
    const TelbEntry* e = book.Order[i];
    if (entry.Kwz != 0 && e != old && e->Kwz == entry.Kwz) {
      ShowMessage(0, MSG_KIND_ERROR, "%s", Msg(97));
      return 0;
    }
    if (!changing && std::strcmp(e->Name, entry.Name) == 0 && std::strcmp(e->Rnr, entry.Rnr) == 0 &&
        std::strcmp(e->Okz, entry.Okz) == 0 && std::strcmp(e->Lkz, entry.Lkz) == 0) {
      ShowMessage(0, MSG_KIND_ERROR, "%s", Msg(98));
      return 0;
    }
  }
  return 1;
}

// An exchange sort of Order in place; columns outside 0..5 leave it untouched.
void SortTelb(int column) {
  if (column < 0 || column > 5) return;
  TelbBook& book = Book();
  const bool descending = g_TelbSortDescending[column] == 1;
  for (int i = 0, n = TelbCount(book); i < n; ++i) {
    for (int k = i + 1; k < n; ++k) {
      int c = CompareColumn(*book.Order[i], *book.Order[k], column);
      if (descending ? c < 0 : c > 0) std::swap(book.Order[i], book.Order[k]);
    }
  }
}

// event.data is the row position. Filling writes each stored-name field: Kwz as three digits with
// zeros and blank when 0, an Lkz shorter than two characters and a one-character Okz shown blank.
// A row becoming current sets g_TelbCurrentRow and shows the entry without touching the table.
EVENT_TYPE TelbRowCallback(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode) {
  if (!object) return ccode;
  const int position = event.data;
  // Positions past the book's 950 entries, or without an entry, show nothing.
  const TelbEntry* e = EntryAt(position);
  if (!e) return ccode;
  if (ccode == kit::S_FILL_ROW) {
    auto* record = dynamic_cast<kit::Container*>(object);
    if (!record) return ccode;
    char kwz[8] = "";
    if (e->Kwz != 0) std::snprintf(kwz, sizeof kwz, "%03d", static_cast<int>(e->Kwz));
    const char* texts[][2] = {{"NAME", e->Name},
                              {"LKZ", std::strlen(e->Lkz) < 2 ? "" : e->Lkz},
                              {"OKZ", std::strlen(e->Okz) == 1 ? "" : e->Okz},
                              {"RNR", e->Rnr},
                              {"KWZ", kwz}};
    for (const auto& t : texts)
      if (kit::Object* f = FindObjectByName(t[0], record)) f->SetText(t[1]);
  } else if (ccode == kit::S_CURRENT) {
    if (g_TelbDlg) g_TelbDlg->ShowEntry(e);
    g_TelbCurrentRow = static_cast<std::int16_t>(position);
  }
  return ccode;
}

// Selects the first entry in current order whose name begins with the field text, ignoring case;
// empty text matches the first entry, and no match changes nothing.
EVENT_TYPE CbTelbSearchDlg(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object || object->Value() != V_SEARCH || !g_TelbDlg) return ccode;
  kit::Object* field = FindObjectByName("TELB_EDIT_NAME", g_TelbDlg);
  const std::string wanted = field && field->Text() ? field->Text() : "";
  const TelbBook& book = Book();
  for (int i = 0, n = TelbCount(book); i < n; ++i) {
    std::string_view name = book.Order[i]->Name;
    if (plat::CompareNoCase(name.substr(0, wanted.size()), wanted) != 0) continue;
    if (i != g_TelbCurrentRow) {
      SelectPosition(i);
      Redisplay();
    }
    break;
  }
  return ccode;
}

EVENT_TYPE CbGebTelbDlg(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object || !g_TelbDlg) return ccode;
  const int value = object->Value();
  switch (value) {
    case V_PRINT: PrintTelb(g_TelbDlg); break;
    case V_CLEAR: g_TelbDlg->ShowEntry(nullptr); break;
    case V_CHANGE: Change(g_TelbDlg); break;
    case V_DELETE: Delete(); break;
    case V_ADD: Add(g_TelbDlg); break;
    default:
      // A header button only records the column; the RunSort below does the sort.
      if (value >= V_HEAD_FIRST && value <= V_HEAD_LAST) g_TelbSortColumn = static_cast<std::uint16_t>(SortColumnOf(value));
      break;
  }
  RunSort();
  return ccode;
}

// The table is closed by a null pair.
void RegisterTelbDlgFunctions() {
  static const kit::UserFunctionEntry entries[] = {
      {"CbTelbSearchDlg", CbTelbSearchDlg},
      {"CbGebTelbDlg", CbGebTelbDlg},
      {"TelbRowCallback", TelbRowCallback},
      {nullptr, nullptr},
  };
  kit::RegisterUserFunctions(entries);
}

// Writes a blank line, the heading, an underline as long as the heading but at most 120
// characters, and a blank line. It returns 4 in every case, including a null job.
int TelbPrintHeader(kit::PrintJob* job, int lineHeight) {
  if (!job) return 4;
  const std::string head = Msg(99);
  job->TextOut(0, 0, " ");
  job->TextOut(4, lineHeight, head);
  job->TextOut(4, 2 * lineHeight, std::string(head.size() < 120 ? head.size() : 120, '_'));
  job->TextOut(0, 3 * lineHeight, " ");
  return 4;
}

// The buffer must hold PRINT_LINE_SIZE bytes. An index past the count gives an empty line, a Kwz
// of 0 prints as "  0", and the result is always 0.
int TelbPrintLine(char* buffer, int index) {
  const TelbEntry* e = index >= 0 && index < TelbCount(Book()) ? Book().Order[index] : nullptr;
  if (!e) {
    buffer[0] = '\0';
    return 0;
  }
  std::snprintf(buffer, PRINT_LINE_SIZE, "     %-26s | %-4s | %-6s | %-12s | %3d", e->Name, e->Lkz, e->Okz,
                e->Rnr, static_cast<int>(e->Kwz));
  return 0;
}

// Uses the program's print setup when one is set, else a fresh local one, and KeepPrintSetup
// chooses PrintListKept.
bool PrintTelb(kit::Window* window) {
  kit::PrintSetup fresh;
  kit::PrintSetup* setup = g_TelbDlgProgram.Print ? g_TelbDlgProgram.Print : &fresh;
  if (g_TelbDlgProgram.KeepPrintSetup) return PrintListKept(TelbPrintLine, TelbPrintHeader, TELB_MAX_ENTRIES, window, *setup);
  return PrintList(TelbPrintLine, TelbPrintHeader, TELB_MAX_ENTRIES, window, *setup);
}
