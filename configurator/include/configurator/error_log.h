// The exchange's error log: its window ("FEHLER_PROTO_DLG"), the job that reads it (and then
// deletes it in the exchange), the .err file and its print-out.
//
// A log the read did not get to its end holds part of the exchange's log only: its window's
// title and a line below the list say so with the count, its print-out's head and its .err
// file carry that line (the file as its second line, "[INCOMPLETE] " and the note, which the
// loader takes back as the note and an older loader shows as a first row). A new read closes
// the incomplete windows of earlier reads: the exchange still holds what they showed.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "configurator/job_window.h"

class CFehlerProtoDlg : public UIW_WINDOW {
 public:
  CFehlerProtoDlg();
  ~CFehlerProtoDlg() override;
  // One row from an exchange entry, in the row format below.
  void AddLine(int process, int function, int errorCode, int line);
  // One row as it stands (a loaded file's line).
  void AddRow(const char* text);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const char* Row(int index) const;

  // A window the read fills: incomplete until the read's last answer.
  void StartRead();
  // The read got this far; total is the exchange's count, complete that every entry is in.
  void ReadProgress(int total, bool complete);
  // A loaded file's note (its "[INCOMPLETE]" line) makes the window incomplete.
  void SetFileNote(const std::string& note);
  bool Incomplete() const { return incomplete_; }
  bool FromRead() const { return fromRead_; }
  // The line that says the log is incomplete and how many entries it holds; empty when whole.
  std::string IncompleteNote() const;

  UI_WINDOW_OBJECT* CloseButton = nullptr;  // object 1
  UIW_VT_LIST* List = nullptr;              // object 8
  UIW_PROMPT* NoteLine = nullptr;           // below the list, while the log is incomplete

 private:
  void ShowState();
  std::vector<kit::Object*> rows_;  // the list's rows in order, for saving and printing
  std::string baseTitle_;
  std::string fileNote_;
  int total_ = 0;
  bool incomplete_ = false;
  bool fromRead_ = false;
};
extern CFehlerProtoDlg* g_ErrList;  // the window whose rows the print-out reads

inline constexpr const char* ERR_FILE_HEAD = "[ERRORFILE]";
inline constexpr const char* ERR_FILE_INCOMPLETE = "[INCOMPLETE]";
inline constexpr int ERR_ENTRIES_PER_ANSWER = 16;
// No .err file is larger: the exchange's log holds at most 255 entries, and 950 rows (a full
// print-out) of the longest line the loader keeps fill less. A larger file is refused unread.
inline constexpr std::size_t ERR_FILE_MAX_SIZE = 256u << 10;

void JobReadFehlerprotokoll(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
EVENT_TYPE FwzErrListControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// 1 when written; else the message was shown.
int SaveErrFile(CFehlerProtoDlg* window, const char* path);
// Menu 10480 asks for the file; this reads it into a new window (shown when it has rows).
CFehlerProtoDlg* LoadErrFileFrom(const char* path);
void LoadErrFile();
int PrintErrLine(char* buffer, int index);
int PrintErrHeader(kit::PrintJob* job, int lineHeight);

// Texts: the incomplete log's note (%d entries of %d), its title (%s the window's title), and
// the delete whose answer did not come.
inline constexpr int MSG_ERRLOG_INCOMPLETE = 740;
inline constexpr int MSG_ERRLOG_INCOMPLETE_TITLE = 741;
inline constexpr int MSG_ERRLOG_DELETE_UNCONFIRMED = 742;

// The delete sent after a complete read waits for its answer (the main window hands it on).
// Its answer, an error answer, or the end of waiting for it (the link dropped, the owed
// answers given up) ends the wait; all but the answer say that the exchange's log may not
// have been cleared.
void ErrLogDeleteAnswer(unsigned char type);
void ErrLogDeleteUnanswered();
bool ErrLogDeleteOwed();

// The job, its menu commands 10440 and 10480 and the window's user function.
void RegisterErrorLog();
