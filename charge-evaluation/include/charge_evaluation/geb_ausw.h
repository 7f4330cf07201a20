// The charge program's main window "GEB_AUSW": carries the main menu, owns the link to the
// exchange (connect, login, link timer, polls, link loss) and hands every frame it does not
// handle itself to the read window of the current read mode.
#pragma once
#include <cstdint>
#include <memory>

#include "kit/kit.h"
#include "kit/services.h"

class CReadWindow;

// The printer set-up kept for every print of the run.
extern kit::PrintSetup g_PrintDlg;

class CGebAusw : public UIW_WINDOW {
 public:
  CGebAusw();  // loads "GEB_AUSW" and "MSG_TABELLE", fills g_PrintDlg
  ~CGebAusw() override;

  EVENT_TYPE Event(const UI_EVENT& event) override;

  // Makes readWindow the receiver and brings the link up: 1 when the link was up and the
  // first request may go out at once, 0 when it waits for the login answer or the link could
  // not be opened.
  int Connect(CReadWindow* readWindow);
  int RefuseConnect(int msg);  // shows why, ends the read's link state; returns 0
  // The read window is closing: ends its read (only the current one's).
  void EndReadOut(CReadWindow* readWindow);
  // Shows text in the read window while its work runs (modes 2 to 6), with MSG 17 on its
  // abort button when setAbortText; a window whose work is over keeps its result.
  void ShowReadStatus(int setAbortText, const char* text);
  // The running read or delete (modes 2 to 6) ends where it stands, for the reason reasonMsg
  // (MSG_LINK_LOST, MSG_LINK_TIMEOUT).
  void InterruptRead(int reasonMsg);
  // A request of the read window went unanswered: the link is given up as after the link
  // time-out, so that the next read logs in again.
  void AnswerTimedOut();
  // A job ended while the exchange still owes it an answer: its session is given up. The next
  // job logs in afresh, and the late answer, which carries the old session's link id, reaches
  // no read window.
  void LeaveSession();

  // The CTI server ended the conversation: a running read or delete ends as on a lost link
  // and says so; otherwise the program ends when that loses nothing, and says that the server
  // ended and stays when records, the phone book, projects or an editing window would go.
  void ServerEnded();

  // One WM_CTI_FRAME (frees the buffer); exposed for tests and the fuzz target. Only frames
  // of the current session reach the read window.
  void HandleFrame(plat::WPARAM wParam, plat::LPARAM lParam);

  CReadWindow* ReadWindow = nullptr;
  std::unique_ptr<kit::Timer> LinkTimer;
  std::uint16_t SessionLinkId = 0;
  plat::HWND WindowHandle = 0;

 private:
  void HandleReceived(plat::WPARAM wParam, const unsigned char* buf);
  void HandOn(plat::WPARAM wParam, const unsigned char* buf);
  void LinkTimeout();
  void StartLinkTimer();
  void Login();
  plat::HWND Handle();
};

extern CGebAusw* g_MainWindow;

// Sends the first request of the current read mode, once per read window; nothing for null
// or modes 0 and 1.
void StartReadOut(CReadWindow* readWindow);
// In ISDN dial-out mode: hangs up a registered CAPI application; read mode 0.
void HangUpCapiLink();
// Gives the link up: a dial-out call is released, another line closed.
void DropLink();

// How long the login answer may take.
inline constexpr unsigned long LINK_TIMEOUT_MS = 5000;

// The charge program's own texts (MSG items).
inline constexpr int MSG_LINK_LOST = 12;
inline constexpr int MSG_LINK_TIMEOUT = 13;
inline constexpr int MSG_LOGGED_IN = 15;
inline constexpr int MSG_LOGIN_REFUSED = 16;
inline constexpr int MSG_DONE_BUTTON = 17;
inline constexpr int MSG_ASK_DELETE_GEB = 18;
inline constexpr int MSG_ASK_DELETE_ANR = 19;
inline constexpr int MSG_CANNOT_CONNECT = 910;  // the ISDN reasons follow as 860 to 866
inline constexpr int MSG_READ_PROGRESS = 79;
inline constexpr int MSG_DELETING_GEB = 80;
inline constexpr int MSG_GEB_DELETED = 81;
inline constexpr int MSG_NO_CALLS = 82;
inline constexpr int MSG_DELETING_ANR = 83;
inline constexpr int MSG_ANR_DELETED = 84;
inline constexpr int MSG_UNKNOWN_FORM = 107;
inline constexpr int MSG_NO_CHARGES = 108;
inline constexpr int MSG_DROP_UNSAVED_GEB = 900;  // %d unsaved charges, replaced by the read: save first?
inline constexpr int MSG_DROP_UNSAVED_ANR = 901;
inline constexpr int MSG_DELETE_REFUSED = 902;    // %c: the exchange
// The settings file could not be read at start-up (%s the path, %s why), or saved at the end.
inline constexpr int MSG_INI_UNREADABLE = 972;
inline constexpr int MSG_INI_NOT_SAVED = 973;
// The CTI server ended the conversation; the program stays, since unsaved work would be lost.
inline constexpr int MSG_SERVER_ENDED = 990;
