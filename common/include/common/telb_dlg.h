// The phone-book dialog "TELB_DLG": a table of the book's entries that the user searches,
// sorts, adds to, changes, deletes from and prints; the fields above it show the current
// entry. Both programs build it, each with its own message numbers and help context
// (g_TelbDlgProgram); Tarvel98 also builds it unseen to print the book.
#pragma once
#include <cstdint>

#include "common/print_list.h"
#include "common/telb_book.h"
#include "kit/kit.h"

struct TelbDlgProgram {
  void (*Opened)() = nullptr;  // an editing window is open from now on (g_DialogOpen)
  void (*Closed)() = nullptr;
  TelbDialogRunner FileDialog;                 // the open and save dialogs of the book
  kit::PrintSetup* Print = nullptr;            // the printer set-up the prints start from
  bool KeepPrintSetup = false;                 // Orlin98: what is chosen stays for the run
};
extern TelbDlgProgram g_TelbDlgProgram;

// The table's index list: a count and positions into Order (0xFFFF = none).
struct TelbIndex {
  std::uint16_t Count = 0;
  std::uint16_t Positions[TELB_MAX_ENTRIES];
};
inline constexpr int TELB_SORT_NONE = 127;

class CTelbDlg;
extern CTelbDlg* g_TelbDlg;
extern TelbIndex* g_TelbIndex;
extern std::int16_t g_TelbCurrentRow;  // position of the selected entry, -1 = none
extern std::uint16_t g_TelbSortColumn;  // 0 name, 1 country, 2 area, 3 number, 5 speed dial
extern int g_TelbSortDescending[6];
extern UIW_TABLE* g_TelbTable;

class CTelbDlg : public UIW_WINDOW {
 public:
  // load 1: without a loaded book the user picks a file first (cancelled: the book stays as
  // it is, a new empty one when there was none).
  CTelbDlg(UIW_WINDOW* owner, int load);
  ~CTelbDlg() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;

  void BuildTable();
  void RebuildIndex();
  void ShowEntry(const TelbEntry* entry);
  // 1 when the fields hold an entry that may be stored (out gets it).
  int ReadEntryFields(TelbEntry& out);
  UIW_WINDOW* Owner() const { return owner_; }

 private:
  UIW_WINDOW* owner_;
};

// The message number n of the phone-book dialog in the running program.
int TelbDlgMsg(int n);

EVENT_TYPE TelbRowCallback(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE CbTelbSearchDlg(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE CbGebTelbDlg(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
void RegisterTelbDlgFunctions();

void SortTelb(int column);
// 1 when the entry may be stored: no other entry has its speed dial, and when adding no
// entry equals it.
int CheckTelbDuplicates(const TelbEntry& entry, const TelbEntry* old, int changing);
int TelbPrintHeader(kit::PrintJob* job, int lineHeight);
int TelbPrintLine(char* buffer, int index);
// Prints the book with the program's printer set-up; true when printed to its end.
bool PrintTelb(kit::Window* window);
// The title's file name: after the last '/' or '\\', the whole path when there is none.
const char* TelbFileTitle(const char* path);
// Asks to save a changed book ("%s\n%s" 82, 100) until it is saved or the user declines; a
// failed or cancelled save keeps Modified and asks again.
void OfferTelbSave();
// Lets the user choose another book: 0 when cancelled (the book stays as it is); 1 when the
// chosen file is loaded, or a new empty book was started for a name that does not exist (a
// file that gives no entry leaves the book as it was, with its own file).
int TelbOpenOther();
