/*
 * Keeps a phone book in a TelbBook, where Entries is fixed storage and Order lists the used
 * entries as pointers up to the first null, so Order alone holds the book's order and count.
 * Loading checks the head line and parses each line with at least four semicolons. It replaces the
 * book only when at least one entry was read, then sorts by number. Problems go to the caller's
 * TelbReport as notices. Saving writes head, entries and end line in one atomic save. Other
 * functions find names for dialled numbers and run file dialogs on g_TelbookPath for the lazily
 * created global book.
 */
#include "common/telb_book.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/file_check.h"
#include "common/message.h"
#include "common/settings.h"
#include "platform/files.h"

TelbBook* g_TelbBook = nullptr;

namespace {

constexpr std::size_t kMaxLine = 259;  // longer lines are cut there
constexpr char kHead[] = "[Telefonbuch]";
constexpr char kEnd[] = "[Ende Telefonbuch]";

// Leading blanks and 0xFF bytes, then trailing blanks.
std::string Trimmed(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || static_cast<unsigned char>(s[b]) == 0xFF)) ++b;
  std::size_t e = s.size();
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Copies at most N - 1 bytes and zero-fills the rest, so the field is always terminated.
template <std::size_t N>
void SetText(char (&field)[N], std::string_view text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Reads up to the first zero, or all N bytes when the field has none.
template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// atoi-like, without overflow: blanks, a sign, digits; saturates.
long ParseLong(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Once another digit could overflow, further digits are read but not added.
    if (v < (LONG_MAX - 9) / 10) v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

// Area or country code as the file and the lookup hold it: without its first '0'.
std::string_view WithoutFirstZero(std::string_view code) {
  if (!code.empty() && code.front() == '0') code.remove_prefix(1);
  return code;
}

void Tell(const TelbReport& report, const TelbNotice& notice) {
  if (report) report(notice);
}

// Title and text are message numbers passed through TelbMsg, so each program shows its own texts.
TelbNotice ErrorBox(int msg, const std::string& path) {
  TelbNotice n;
  n.kind = TelbNotice::ErrorBox;
  n.Msg = TelbMsg(msg);
  n.TitleMsg = TelbMsg(103);
  n.Path = path;
  return n;
}

void SkippedLine(const TelbReport& report, int line, const char* why) {
  TelbNotice n;
  n.kind = TelbNotice::SkippedLine;
  n.Line = line;
  n.Text = why;
  Tell(report, n);
}

int CountChar(std::string_view s, char c) {
  int n = 0;
  for (char x : s) n += x == c;
  return n;
}

}  // namespace

// Numbers are given as Tarvel98's message numbers. In Orlin98 each listed number maps to that
// program's own (104 becomes 30), and others pass unchanged.
int TelbMsg(int n) {
  if (g_CtiProgram != CtiProgram::Orlin98) return n;
  switch (n) {
    case 104: return 30;
    case 103: return 21;
    case 111: return 96;
    case 106: return 37;
    case 112: return 98;
    case 80: return 39;
    case 105: return 35;
    case MSG_ENTRIES_CUT_SHORT: return 986;
    case MSG_TELB_TOO_MANY: return 987;
    case 107: return 92;
    case 108: return 93;
    case 109: return 94;
    case 110: return 95;
    default: return n;
  }
}

// The book is a function-local static, created and cleared once. Every call points g_TelbBook at
// it.
TelbBook& CreateTelbBook() {
  static std::unique_ptr<TelbBook> book;
  if (!book) {
    book = std::make_unique<TelbBook>();
    ClearTelb(*book);
  }
  g_TelbBook = book.get();
  return *book;
}

// Zeroes every entry, empties Order and clears Loaded, so LoadTelbAtStart will load again.
void ClearTelb(TelbBook& book) {
  std::memset(book.Entries, 0, sizeof book.Entries);
  for (auto& p : book.Order) p = nullptr;
  book.Loaded = 0;
  book.Modified = 0;
}

// Order is filled from the front without gaps, so the count is the index of the first null.
int TelbCount(const TelbBook& book) {
  int n = 0;
  while (n < TELB_MAX_ENTRIES && book.Order[n]) ++n;
  return n;
}

// Each text is cut to its field and terminated.
TelbEntry MakeTelbEntry(const char* name, const char* lkz, const char* okz, const char* rnr, int kwz) {
  TelbEntry e{};
  std::snprintf(e.Name, sizeof e.Name, "%s", name);
  std::snprintf(e.Lkz, sizeof e.Lkz, "%s", lkz);
  std::snprintf(e.Okz, sizeof e.Okz, "%s", okz);
  std::snprintf(e.Rnr, sizeof e.Rnr, "%s", rnr);
  e.Kwz = kwz;
  return e;
}

TelbEntry* TelbFreeEntry(TelbBook& book) {
  // Free means "not in Order": a used entry may have an empty name.
  bool used[TELB_MAX_ENTRIES] = {};
  for (int i = 0, n = TelbCount(book); i < n; ++i) {
    // Pointers outside Entries are ignored.
    auto at = book.Order[i] - book.Entries;
    if (at >= 0 && at < TELB_MAX_ENTRIES) used[at] = true;
  }
  for (int i = 0; i < TELB_MAX_ENTRIES; ++i)
    if (!used[i]) return &book.Entries[i];
  return nullptr;
}

// Returns the new position, or -1 when Order is full or no entry is free. The copied fields are
// terminated even when entry's fields were not.
int TelbAppend(TelbBook& book, const TelbEntry& entry) {
  int n = TelbCount(book);
  TelbEntry* slot = n < TELB_MAX_ENTRIES ? TelbFreeEntry(book) : nullptr;
  if (!slot) return -1;
  *slot = entry;
  slot->Name[sizeof slot->Name - 1] = '\0';
  slot->Lkz[sizeof slot->Lkz - 1] = '\0';
  slot->Okz[sizeof slot->Okz - 1] = '\0';
  slot->Rnr[sizeof slot->Rnr - 1] = '\0';
  book.Order[n] = slot;
  return n;
}

// Later entries move up one place. The removed entry gets an empty name and is free again because
// it leaves Order.
void TelbRemove(TelbBook& book, int position) {
  int n = TelbCount(book);
  if (position < 0 || position >= n) return;
  book.Order[position]->Name[0] = '\0';
  for (int i = position; i + 1 < n; ++i) book.Order[i] = book.Order[i + 1];
  book.Order[n - 1] = nullptr;
}

// Four semicolons give the four text fields and a rest that holds Kwz.
int IsTelbDataLine(const char* line) { return CountChar(line, ';') >= 4 ? 1 : 0; }

// For example, "Shop;;89;12345;150;" gives Name Shop, an empty Lkz, Okz 089, Rnr 12345 and Kwz
// 150, because ParseLong stops at the trailing ';'.
void ParseTelbLine(const char* line, TelbEntry& entry) {
  std::string_view rest(line);
  std::string_view field[4];
  for (auto& f : field) {
    auto semi = rest.find(';');
    f = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  std::memset(&entry, 0, sizeof entry);
  SetText(entry.Name, Trimmed(field[0]));

  std::string lkz = Trimmed(field[1]);
  if (!lkz.empty()) {
    SetText(entry.Lkz, "0" + lkz);
    // A country code equal to the own one is dropped, leaving Lkz empty.
    if (Text(entry.Lkz) == Text(g_EigeneLkz)) SetText(entry.Lkz, "");
  }
  std::string okz = Trimmed(field[2]);
  if (!okz.empty())
    SetText(entry.Okz, "0" + okz);
  else if (entry.Lkz[0] == '\0')
    SetText(entry.Okz, Text(g_EigeneOkz));

  SetText(entry.Rnr, Trimmed(field[3]));
  // A number starting with 0 clears Okz.
  if (entry.Rnr[0] == '0') SetText(entry.Okz, "");

  std::string kwz = Trimmed(rest);
  if (!kwz.empty()) {
    long v = ParseLong(kwz);
    // Kwz outside 100 to 299 is stored as 0.
    entry.Kwz = v >= 100 && v <= 299 ? static_cast<std::int32_t>(v) : 0;
  }
}

namespace {

// The next line of a phone book, at most kMaxLine characters of it (cut says whether more
// stood there); false after the last.
using TelbLineSource = std::function<bool(std::string& line, bool& cut)>;

// The book's rules over its lines: the first must be the head; the entries go into the book
// only when there is at least one. A book without its end line is cut short: what it holds is
// loaded and the user is told.
// -1 when the source failed: then the book is as it was and only skipped lines were told.
int LoadTelbLines(TelbBook& book, const TelbLineSource& next, const std::function<bool()>& failed,
                  const std::string& path, const TelbReport& report) {
  std::vector<TelbEntry> entries;
  std::string line;
  bool cut = false;
  int lineNo = 0;
  bool headOk = false;
  bool ended = false;
  int total = 0;  // the entries the file holds, also those past the 950th
  while (next(line, cut)) {
    ++lineNo;
    if (cut) SkippedLine(report, lineNo, "line too long, cut");
    // Only the first line is checked for the head, and any other first line stops reading at once.
    if (lineNo == 1) {
      headOk = line.compare(0, sizeof kHead - 1, kHead) == 0;
      if (!headOk) break;
      continue;
    }
    // The end line is only noted, and lines after it are still read.
    if (line.compare(0, sizeof kEnd - 1, kEnd) == 0) ended = true;
    if (!line.empty() && line.front() == '-') continue;
    if (line.compare(0, 9, "[Project ") == 0) continue;
    if (!IsTelbDataLine(line.c_str())) {
      // Lines with fewer than four semicolons are skipped, and only those with at least one are
      // reported.
      if (line.find(';') != std::string::npos) SkippedLine(report, lineNo, "missing field");
      continue;
    }
    TelbEntry e;
    ParseTelbLine(line.c_str(), e);  // a nameless entry is the user's too: kept, saved again
    if (++total > TELB_MAX_ENTRIES) {
      // Entries beyond the limit are still counted for the notice, but only the first of them is
      // reported as a skipped line.
      if (total == TELB_MAX_ENTRIES + 1) SkippedLine(report, lineNo, "more than 950 entries");
      continue;
    }
    entries.push_back(e);
  }
  // After a read error the collected entries are dropped and the book stays untouched.
  if (failed && failed()) return -1;
  // One box says why nothing was loaded: a file that is no phone book has no entries either.
  if (!headOk) {
    Tell(report, ErrorBox(111, path));
    return 0;
  }
  if (entries.empty()) {
    Tell(report, ErrorBox(106, path));
    return 0;
  }
  // The old book is replaced only here, with entries stored in file order before sorting.
  ClearTelb(book);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    book.Entries[i] = entries[i];
    book.Order[i] = &book.Entries[i];
  }
  book.Loaded = 1;
  SortTelbByNumber(book, 3);
  const int count = static_cast<int>(entries.size());
  if (total > count) {
    // The rest is not in the book: a save would write the file without it.
    TelbNotice n;
    n.kind = TelbNotice::TooMany;
    n.Msg = TelbMsg(MSG_TELB_TOO_MANY);
    n.Count = count;
    n.Total = total;
    n.Path = path;
    Tell(report, n);
  }
  if (!ended) {
    TelbNotice n;
    n.kind = TelbNotice::CutShort;
    n.Msg = TelbMsg(MSG_ENTRIES_CUT_SHORT);
    n.Count = count;
    n.Path = path;
    Tell(report, n);
  }
  return count;
}

}  // namespace

int LoadTelbText(TelbBook& book, std::string_view bytes, const std::string& path,
                 const TelbReport& report) {
  const std::string text = plat::TextModeFilter(bytes);
  std::size_t pos = 0;
  auto next = [&](std::string& line, bool& cut) {
    if (pos >= text.size()) return false;
    // A line ends at '\n', and the last line may have none. A 300-character line yields its first
    // 259 characters with cut set.
    auto nl = text.find('\n', pos);
    std::string_view whole = std::string_view(text).substr(
        pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    cut = whole.size() > kMaxLine;
    line.assign(whole.substr(0, kMaxLine));
    return true;
  };
  return LoadTelbLines(book, next, nullptr, path, report);
}

// Returns the entry count, or 0 on any failure. When unreadable is given, it tells a read failure
// apart from a file without entries.
int LoadTelbFile(TelbBook& book, const std::string& path, const TelbReport& report, bool* unreadable) {
  // Streamed, a line at a time: a book of any length keeps its first 950 entries, and what is
  // no regular file is refused before it can block.
  plat::TextLineReader in(path, kMaxLine);
  auto next = [&](std::string& line, bool& cut) { return in.Next(line, &cut); };
  const int count = LoadTelbLines(book, next, [&] { return in.Error() != 0; }, path, report);
  if (unreadable) *unreadable = count < 0;
  if (count >= 0) return count;
  Tell(report, ErrorBox(104, path));
  return 0;
}

// Codes are written without their first 0, which ParseTelbLine adds back, so Okz 089 is written as
// 89 and reads back as 089. A Kwz of 0 is written and reads back as 0.
std::string FormatTelbFile(const TelbBook& book) {
  std::string out = std::string(kHead) + "\n";
  for (int i = 0, n = TelbCount(book); i < n; ++i) {
    const TelbEntry& e = *book.Order[i];
    out += Text(e.Name);
    out += ';';
    out += WithoutFirstZero(Text(e.Lkz));
    out += ';';
    out += WithoutFirstZero(Text(e.Okz));
    out += ';';
    out += Text(e.Rnr);
    out += ';';
    out += std::to_string(e.Kwz);
    out += ";\n";
  }
  out += std::string(kEnd) + "\n";
  return out;
}

int SaveTelbFile(const TelbBook& book, const std::string& path, const TelbReport& report) {
  std::string error;
  if (plat::AtomicSave(path, FormatTelbFile(book), &error)) return 1;
  TelbNotice n;
  // An error text starting with "cannot create" becomes an info message with two texts; any other
  // failure becomes an error box.
  if (error.rfind("cannot create", 0) == 0) {
    n.kind = TelbNotice::InfoMessage;  // the file could not be created
    n.Msg = TelbMsg(112);
    n.Msg2 = TelbMsg(80);
  } else {
    n = ErrorBox(105, path);
  }
  n.Path = path;
  n.Text = error;
  Tell(report, n);
  return 0;
}

int LoadTelbFile(const TelbReport& report) {
  TelbBook& book = g_TelbBook ? *g_TelbBook : CreateTelbBook();
  int n = LoadTelbFile(book, g_TelbookPath, report);
  // A load that yields no entries also forgets the path.
  if (n == 0) g_TelbookPath[0] = '\0';
  return n;
}

int SaveTelbFile(const TelbReport& report) {
  TelbBook& book = g_TelbBook ? *g_TelbBook : CreateTelbBook();
  return SaveTelbFile(book, g_TelbookPath, report);
}

// Only a missing file, or a path through something that is no directory, counts as missing; an
// unreadable file that exists does not.
bool TelbFileMissing(const char* path) {
  struct stat st{};
  return stat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Does nothing once the book is loaded or when no path is set. A missing file gives an empty book
// and keeps the path. A file without entries clears the path, while an unreadable file keeps it.
void LoadTelbAtStart(const TelbReport& report) {
  TelbBook& book = g_TelbBook ? *g_TelbBook : CreateTelbBook();
  if (book.Loaded || g_TelbookPath[0] == '\0') return;
  if (TelbFileMissing(g_TelbookPath)) {
    ClearTelb(book);
    return;
  }
  bool unreadable = false;
  if (LoadTelbFile(book, g_TelbookPath, report, &unreadable) == 0 && !unreadable) g_TelbookPath[0] = '\0';
}

// Kind 2 is the .tlb phone book dialog, and any other kind the .prj project dialog; both also
// offer text files and all files. The title depends on whether the dialog opens or saves.
TelbDialogRequest TelbDialogFor(int open, int kind) {
  TelbDialogRequest r;
  r.Open = open != 0;
  if (kind == 2) {
    r.Filters = {{"Telefonbuch Files (*.tlb)", "*.tlb"}};
    r.DefaultExt = "tlb";
    r.TitleMsg = TelbMsg(open ? 108 : 107);
  } else {
    r.Filters = {{"Projekt Files (*.prj)", "*.prj"}};
    r.DefaultExt = "prj";
    r.TitleMsg = TelbMsg(open ? 110 : 109);
  }
  r.Filters.push_back({"Text Files (*.txt)", "*.txt"});
  r.Filters.push_back({"All Files (*.*)", "*.*"});
  return r;
}

// The runner edits g_TelbookPath in place, and its last byte is zeroed afterwards. Opening a phone
// book that does not exist empties the book.
int TelbFileDialog(int open, int kind, const TelbDialogRunner& run) {
  if (!run) return 0;
  int result = run(TelbDialogFor(open, kind), g_TelbookPath, sizeof g_TelbookPath);
  g_TelbookPath[sizeof g_TelbookPath - 1] = '\0';
  if (result && open && kind == 2 && TelbFileMissing(g_TelbookPath))
    ClearTelb(g_TelbBook ? *g_TelbBook : CreateTelbBook());
  return result;
}

// The dialog starts with an empty path. On cancel, or when the user refuses to replace the file,
// the old path is put back.
int SaveTelbAs(const TelbDialogRunner& run, const TelbReport& report) {
  char old[sizeof g_TelbookPath];
  std::memcpy(old, g_TelbookPath, sizeof old);
  g_TelbookPath[0] = '\0';
  // A file chosen here is replaced only when the user agrees; else the book keeps its old path.
  if (!TelbFileDialog(0, 2, run) || !MayReplaceFile(g_TelbookPath)) {
    std::memcpy(g_TelbookPath, old, sizeof old);
    return 0;
  }
  return SaveTelbFile(report);
}

// Returns the match's position in Order, or -1, and overwrites text with the name only on a match.
// Stars in Rnr match any digits at its end. For example, with Okz 089 and Rnr "1234**", the
// dialled "089123456" is compared as "0891234**" over its first 7 characters, and text becomes
// "Shop-56".
int FindTelbNameByNumber(const TelbBook& book, char* text, std::size_t size, int addOwnArea) {
  if (!text || size == 0 || text[0] == '\0' || !book.Loaded) return -1;
  std::string dialled(text, strnlen(text, size));
  if (addOwnArea == 1 && dialled[0] >= '1' && dialled[0] <= '9')
    dialled = std::string(Text(g_EigeneOkz)) + dialled;
  const std::size_t len = dialled.size();
  for (int i = 0, n = TelbCount(book); i < n; ++i) {
    const TelbEntry& e = *book.Order[i];
    std::string_view rnr = Text(e.Rnr);
    auto star = rnr.find('*');
    std::size_t w = star == std::string_view::npos ? 0 : rnr.size() - star;
    // This also guarantees that dialled[1] exists below.
    if (len < w + 2) continue;
    std::string compare;
    if (rnr.size() == 2) {
      compare = rnr;
    } else if (dialled[1] == '0') {
      compare = std::string(Text(e.Lkz)) + std::string(WithoutFirstZero(Text(e.Okz))) +
                std::string(rnr);
    } else {
      compare = std::string(Text(e.Okz)) + std::string(rnr);
    }
    if (compare.size() != len || compare.compare(0, len - w, dialled, 0, len - w) != 0) continue;
    std::string name(Text(e.Name));
    if (w > 0 && name.size() + w < 23) name += "-" + dialled.substr(len - w);
    std::size_t cut = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(text, name.data(), cut);
    text[cut] = '\0';
    return i;
  }
  return -1;
}

int FindTelbNameByNumber(char* text, std::size_t size, int addOwnArea) {
  if (!g_TelbBook) return -1;
  return FindTelbNameByNumber(*g_TelbBook, text, size, addOwnArea);
}

// Counts leading digits. While either count is above 9, the digits are stepped through in pairs,
// and a smaller digit in a returns 1 at once. The remaining digits, up to the shorter count, are
// compared as numbers, and 1 is returned when a's is not greater. For example, "123" against "45"
// compares 12 with 45 and gives 1.
int CompareDialNumbers(const char* a, const char* b) {
  std::size_t la = 0, lb = 0;
  while (a[la] >= '0' && a[la] <= '9') ++la;
  while (b[lb] >= '0' && b[lb] <= '9') ++lb;
  while ((la > 9 || lb > 9) && la != 0 && lb != 0) {
    if (*a < *b) return 1;
    ++a;
    ++b;
    --la;
    --lb;
  }
  std::size_t n = la < lb ? la : lb;
  long long va = 0, vb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    va = va * 10 + (a[i] - '0');
    vb = vb * 10 + (b[i] - '0');
  }
  return va <= vb ? 1 : 0;
}

// Only mode 3 sorts. Neighbours swap whenever CompareDialNumbers does not return 1 for them.
void SortTelbByNumber(TelbBook& book, int mode) {
  if (mode != 3) return;
  int n = TelbCount(book);
  // Exchange sort of neighbours; it ends with a pass that exchanges nothing.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; ++i) {
      if (CompareDialNumbers(book.Order[i]->Rnr, book.Order[i + 1]->Rnr) != 1) {
        std::swap(book.Order[i], book.Order[i + 1]);
        swapped = true;
      }
    }
  }
}

// An empty text counts as all digits.
int IsAllDigits(const char* text) {
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

// Removes every blank in place, then accepts digits followed only by stars. For example, "12 3**"
// becomes "123**" and gives 1, "1*2" gives 0, and an empty text gives 1.
int IsWildcardNumber(char* text) {
  char* out = text;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') *out++ = *p;
  *out = '\0';
  const char* p = text;
  while (*p >= '0' && *p <= '9') ++p;
  while (*p == '*') ++p;
  return *p == '\0' ? 1 : 0;
}

// Names the own entry PC, clears both codes and writes its Rnr into calling, cut to size bytes.
void TelbMakeOwnNumber(TelbEntry* own, char* calling, int size) {
  std::snprintf(own->Name, sizeof own->Name, "%s", "PC");
  own->Lkz[0] = '\0';
  own->Okz[0] = '\0';
  std::snprintf(calling, static_cast<std::size_t>(size), "%s%s%s", own->Lkz, own->Okz, own->Rnr);
}
