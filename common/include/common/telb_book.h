// The phone book: up to 950 entries in memory, the .tlb text file they are loaded from and
// saved to, the sort by number and the lookup of a name by dialled number. Both programs keep
// one book, g_TelbBook; its file is g_TelbookPath and the own codes come from the settings.
//
// Loading reads the file a line at a time, builds the new entries beside the book and replaces
// it only when the file gave at least one entry; saving writes the whole file at once. What the user has to be told comes
// back through a TelbReport, with the message numbers of the running program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int TELB_MAX_ENTRIES = 950;

struct TelbEntry {
  char Name[25];     // up to 24 characters
  char Lkz[6];       // country code "00" + digits; empty = the own country
  char Okz[8];       // area code "0" + up to 6 digits; empty = none
  char Rnr[25];      // digits, optionally ending in '*'s, each standing for one digit
  std::int32_t Kwz;  // speed-dial index: 0 (none) or 100..299
};

struct TelbBook {
  int Loaded = 0;    // a book is in use (loaded, or a new empty one)
  int Modified = 0;  // changed since it was loaded or saved
  TelbEntry* Order[TELB_MAX_ENTRIES] = {};  // used entries in display order, null after them
  TelbEntry Entries[TELB_MAX_ENTRIES] = {};

  TelbBook() = default;
  TelbBook(const TelbBook&) = delete;
  TelbBook& operator=(const TelbBook&) = delete;
};

extern TelbBook* g_TelbBook;
// Creates g_TelbBook once: empty, not loaded, not modified.
TelbBook& CreateTelbBook();

// Something a load or save has to tell the user.
struct TelbNotice {
  enum Kind {
    ErrorBox,     // the kit's error box: Msg formatted with Path, title TitleMsg
    InfoMessage,  // ShowMessage "%s\n%s" with Msg and Msg2, kind Info
    SkippedLine,  // a line of the file that gave no entry (Line, Text); no box of its own
    CutShort,     // ShowMessage Msg with Count and Path, kind Info: loaded, but the end is missing
    TooMany,      // ShowMessage Msg with Count, Total and Path, kind Info: the first Count of the
                  // file's Total entries loaded, the rest not kept (a save writes the book without them)
  };
  Kind kind = ErrorBox;
  int Msg = 0;
  int Msg2 = 0;
  int TitleMsg = 0;
  std::string Path;
  int Line = 0;      // 1 = the file's first line
  int Count = 0;     // the entries loaded
  int Total = 0;     // the entries the file holds (TooMany)
  std::string Text;  // why the line gave no entry, or why a save failed
};
using TelbReport = std::function<void(const TelbNotice&)>;
// The programs' report: the error box or the info message the notice asks for (a skipped line
// shows nothing).
void ShowTelbNotice(const TelbNotice& n);

// The message number n of Tarvel98's table, or the one Orlin98 uses in its place.
int TelbMsg(int n);

// All entries emptied, Order all null, Loaded and Modified 0.
void ClearTelb(TelbBook& book);
int TelbCount(const TelbBook& book);
// An entry that Order does not hold, or null when all 950 are used.
TelbEntry* TelbFreeEntry(TelbBook& book);
// An entry of these fields (each cut to its width).
TelbEntry MakeTelbEntry(const char* name, const char* lkz, const char* okz, const char* rnr, int kwz);
// Stores a copy in a free entry and appends it to Order: its position, or -1 when full.
int TelbAppend(TelbBook& book, const TelbEntry& entry);
// Takes the entry at that position out of Order (the following ones move up) and frees it.
void TelbRemove(TelbBook& book, int position);

// The number of entries read; 0 when the file could not be read, had no "[Telefonbuch]" head
// or gave no entry (one box says which), and the book is then as it was. A file without its
// end line loads what it holds and says so; so does a file of more than 950 entries, which
// loads its first 950. unreadable: the file could not be opened or read.
int LoadTelbText(TelbBook& book, std::string_view bytes, const std::string& path,
                 const TelbReport& report);
int LoadTelbFile(TelbBook& book, const std::string& path, const TelbReport& report,
                 bool* unreadable = nullptr);
std::string FormatTelbFile(const TelbBook& book);
// 1 when saved, 0 after telling why not.
int SaveTelbFile(const TelbBook& book, const std::string& path, const TelbReport& report);

// True when nothing at all stands at the path, so that a new book may take its name. A
// folder, a named pipe or a device is there: loading it is refused with the file message.
bool TelbFileMissing(const char* path);

// On g_TelbBook and g_TelbookPath: a failed load empties the path.
int LoadTelbFile(const TelbReport& report);
int SaveTelbFile(const TelbReport& report);
// When no book is loaded and a path is set: loads the file when it exists, else clears. A file
// that cannot be reached keeps its name (the settings go on naming it); one that is no book
// or holds no entry loses it.
void LoadTelbAtStart(const TelbReport& report);

// The open or save dialog the programs show for phone-book (kind 2) and project files.
struct TelbDialogRequest {
  bool Open = true;
  int TitleMsg = 0;
  std::vector<std::pair<std::string, std::string>> Filters;  // text, pattern; the first chosen
  std::string DefaultExt;
};
// Shows the dialog on the path buffer (pre-filled); 1 when a file was chosen, 0 when not.
using TelbDialogRunner =
    std::function<int(const TelbDialogRequest& request, char* path, std::size_t size)>;
TelbDialogRequest TelbDialogFor(int open, int kind);
// The dialog on g_TelbookPath; a phone book chosen for opening that does not exist clears it.
int TelbFileDialog(int open, int kind, const TelbDialogRunner& run);
// Asks for a new name and saves under it; cancelled, the old path stays. 1 only when saved.
int SaveTelbAs(const TelbDialogRunner& run, const TelbReport& report);

// One data line into an entry (fields split at the first four ';').
void ParseTelbLine(const char* line, TelbEntry& entry);

// The own ISDN number as the CAPI transport calls with it: the entry becomes "PC" without
// country and area code, and calling gets country, area and number (so the number alone).
void TelbMakeOwnNumber(TelbEntry* own, char* calling, int size);
// 1 when the line holds at least four ';'.
int IsTelbDataLine(const char* line);

// Replaces the number in text by the name of the first entry that matches it: the entry's
// position in Order, or -1 with the text unchanged. addOwnArea 1 puts the own area code in
// front of a number that begins with 1..9.
int FindTelbNameByNumber(const TelbBook& book, char* text, std::size_t size, int addOwnArea);
int FindTelbNameByNumber(char* text, std::size_t size, int addOwnArea);  // on g_TelbBook

// Mode 3 sorts Order by number; other modes do nothing.
void SortTelbByNumber(TelbBook& book, int mode);
// 1 when a sorts before b or with it.
int CompareDialNumbers(const char* a, const char* b);
// 1 when every character is a digit (the empty text too).
int IsAllDigits(const char* text);
// Removes all blanks in place; 1 when digits followed only by '*'s remain.
int IsWildcardNumber(char* text);
