// The main window: carries the main menu, receives every frame from the exchange, handles
// link loss and return, login, polls, session and hand-over frames itself and passes every
// other frame to the running job. It also sets the link up for a starting job.
#pragma once
#include <cstdint>
#include <memory>

#include "kit/kit.h"

class CJobWindow;
enum class JobEnd;

class CHauptmenue : public UIW_WINDOW {
 public:
  CHauptmenue();  // from the stored window "HAUPTMENUE" of the current storage file
  ~CHauptmenue() override;

  EVENT_TYPE Event(const UI_EVENT& event) override;

  // 1 when the job's first request may go out at once, 0 when it waits for the login
  // answer or the link could not be opened.
  int Connect(CJobWindow* job);
  void JobEnded();
  // A job has ended (EndJob): what it still has coming is bounded from now on.
  void JobOver() { ArmSettleTimer(); }
  void UpdateTitle();
  // The pull-down menu of that id (10100 ... 10500), or nullptr.
  UI_WINDOW_OBJECT* Menu(int id);
  // Takes the item with that value below the menu out and deletes it; 1 when there was one.
  int RemoveMenuItem(int menu, int value);
  void PruneMenu();
  void UpdateFwzMenuItems();

  CJobWindow* JobWindow = nullptr;
  std::unique_ptr<kit::Timer> LinkTimer;
  // The bound of the remote-maintenance session's state (fwz_session.h).
  std::unique_ptr<kit::Timer> FwzTimer;

  // Answers the exchange still owes for the requests sent so far (by jobs, and by this window
  // ending a job's session). The link answers in order, so once they are in, nothing of an
  // ended job can reach the next: a new job's first request waits for them, 5000 ms per
  // answer at most, after which the link is given up and the job connects anew.
  int AnswersOwed = 0;
  void CountSent(std::uint32_t framesSentBefore);  // what went out since CtiFramesSent() was that
  // Of those, the raw DELs of the download item a job sent: the exchange answers one with a DEL
  // of its own (it has left download mode), which is no answer by its type. The job that sends
  // one marks it here; its count in AnswersOwed is the job handler's.
  int DownloadEndsOwed = 0;
  void DownloadEndSent() { ++DownloadEndsOwed; }
  void ForgetOwedAnswers();
  std::unique_ptr<kit::Timer> SettleTimer;
  plat::HWND WindowHandle = 0;

  // The CTI server ended the conversation: a running job ends at once as on a lost link and
  // says so in its window; otherwise the program ends when that loses nothing, and says that
  // the server ended and stays when the configuration, the phone book or an editing window
  // holds edits.
  void ServerEnded();
  // The link is gone (a lost link, the server's end): the running job ends with that as its
  // one reason (EndJob), the link is marked down and the next job connects anew.
  void LinkLost(JobEnd how);
  // The link's side of a lost link or a server's end: the link is given up and marked down.
  // Called by EndJob for the job window, by LinkLost when there is none.
  void MarkLinkGone(bool conversationEnded);
  // The link's side of the exchange's hand-over to the earlier program: the line is closed
  // (an ISDN dial-out call stays) and marked down. Called by EndJob for the job window, by the
  // hand-over itself when there is none.
  void MarkHandedOver();

  // Exposed for tests: the frame handling of one WM_CTI_FRAME (frees the buffer).
  void HandleFrame(plat::WPARAM wParam, plat::LPARAM lParam);

 private:
  struct Received;
  void HandleReceived(plat::WPARAM wParam, unsigned char* buf);
  // One handler per type byte received, each a switch of its items; true when the frame goes
  // on to the running job.
  bool OnAnlGet(const Received& f);
  bool OnAnlDel(const Received& f);
  bool OnAnlAnswer(const Received& f);
  bool OnAnlSetAnswer(const Received& f);
  bool OnAnlDelAnswer(const Received& f);
  bool OnAnlError(const Received& f);
  bool OnRemoteMaintenanceCode(const Received& f);
  // The session's start: a fresh registration listening for the exchange's call.
  int ListenForCall(CJobWindow* job);
  void PassToJob(plat::WPARAM wParam, unsigned char* buf);
  void StartLinkTimer(bool withTimeout);
  void AnswerCame();
  void StartJobWhenSettled();
  void SettleTimedOut();
  void ArmSettleTimer();
  bool jobWaits_ = false;  // JobWindow's first request waits for AnswersOwed
  plat::HWND Handle();
};

extern CHauptmenue* g_MainWindow;         // the one in use
extern CHauptmenue* g_ManagedMainWindow;  // the one the window manager holds
extern kit::WindowManager* g_AppWindowManager;

// ISDN release helpers.
void HangUpIfPending();         // modes 2, 4, 8
void HangUpDialOutIfPending();  // mode 4 only
// The link is given up: an ISDN call is released at once, another line is closed. Nothing
// asked on it can be answered any more.
void DropLinkNow();
// A job's last answer: EndJob with status MSG msg (unless -1), close text MSG 30, done; in
// mode 4 the call is to be released.
void FinishJob(CJobWindow* job, int msg);

// Hand-over to the earlier program (remote maintenance): shows its dialog when no window
// "FWZDOSDLG" is open. Installed by the remote-maintenance module; null until then.
extern void (*g_StartHandOverDialog)();

// The CTI server ended the conversation; the program stays, since unsaved edits would be lost.
inline constexpr int MSG_SERVER_ENDED = 886;
// The remote-maintenance session ended by the exchange hanging up; a second one refused while
// one is active.
inline constexpr int MSG_FWZ_HUNG_UP = 733;
inline constexpr int MSG_FWZ_ALREADY_ACTIVE = 734;

// A menu item with that value anywhere below root, or nullptr.
kit::MenuItem* FindMenuItem(kit::Object* root, int value);
