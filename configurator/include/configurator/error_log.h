// The exchange's error log: its window ("FEHLER_PROTO_DLG"), the job that reads it (and then
// deletes it in the exchange), the .err file and its print-out.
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

  UI_WINDOW_OBJECT* CloseButton = nullptr;  // object 1
  UIW_VT_LIST* List = nullptr;              // object 8

 private:
  std::vector<kit::Object*> rows_;  // the list's rows in order, for saving and printing
};
extern CFehlerProtoDlg* g_ErrList;  // the window whose rows the print-out reads

inline constexpr const char* ERR_FILE_HEAD = "[ERRORFILE]";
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

// The job, its menu commands 10440 and 10480 and the window's user function.
void RegisterErrorLog();
