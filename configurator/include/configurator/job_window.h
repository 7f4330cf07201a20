// The job window and job control: one exchange job at a time, in a window that connects,
// sends the first request, guards every wait on the exchange (the 5000 ms answer timer, or
// the job's own longer wait), shows one status line and, on closing, ends the configuration
// session, applies or discards a read-out and drops the link. Every job ends through EndJob.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "common/format.h"
#include "configurator/job_state.h"
#include "kit/kit.h"

class CJobWindow;

// A write-back or speed-dial write cut short after its data phase began: what the exchange
// may hold now, and that the write is to be repeated.
inline constexpr int MSG_KFG_WRITE_CUT_SHORT = 720;
inline constexpr int MSG_KWZ_WRITE_CUT_SHORT = 721;
// An ISDN listen mode without a remote-maintenance session: no call comes for a job.
inline constexpr int MSG_JOB_NEEDS_SESSION = 722;
// The same for a firmware download (the flash may hold part of the image: load it again) and
// a music-on-hold upload.
inline constexpr int MSG_LD_WRITE_CUT_SHORT = 731;
inline constexpr int MSG_MOH_WRITE_CUT_SHORT = 732;
// A job that ended inside a remote-maintenance session: the session and its call go on.
inline constexpr int MSG_FWZ_SESSION_GOES_ON = 730;

// How far a job got. It changes only in the job's start (StartJob, RestartJob) and its end
// (EndJob); the close button's text follows it (MSG 52 while the job runs, MSG 30 or "OK"
// once it is over).
enum JobRunState {
  JOB_RUN_STARTING,    // open, its first request not sent yet (connecting, logging in)
  JOB_RUN_RUNNING,     // requests out, answers guarded by the answer timer (the session's
                       // start: listening for the exchange's call until it comes)
  JOB_RUN_FINISHED,    // the job's last answer came
  JOB_RUN_FINAL_WAIT,  // over, waiting out the exchange taking its data (the wait timer)
  JOB_RUN_NO_ANSWER,   // ended: an answer did not come in time
  JOB_RUN_LINK_LOST,   // ended: the link or the CTI server went away
  JOB_RUN_REFUSED,     // ended: it could not run (no connection, its file, the exchange refused)
  JOB_RUN_CLOSED,      // the window was closed
};
const char* JobRunStateName(JobRunState state);

// Every way a job ends. Each goes through EndJob, which stops both timers, sets Done, the run
// state, g_JobState and the link state, shows the one reason and closes or keeps the session.
enum class JobEnd {
  LastAnswer,     // the job's own last answer came (FinishJob)
  RestartWait,    // its last answer came and the exchange restarts with its data: the wait
                  // timer runs (FINAL_WAIT) and its end is WaitOver
  AnswerTimeOut,  // the answer timer (or the login's link timer) ran out
  WaitOver,       // the wait timer ran out: the final box, the window closes
  LinkLost,       // the transport reported the peer gone
  ServerEnded,    // the CTI server ended the conversation
  HandedOver,     // the exchange handed over to the earlier program: its link is closed
  Refused,        // it cannot run: the link cannot be opened, its file or the exchange refuses
  UserClose,      // the window is being closed (by the user, a handler or the program's end)
};
const char* JobEndName(JobEnd how);

// The handler of a job mode: gets every frame of the job that the main window passes on.
// wParam and buf are those of the WM_CTI_FRAME (CtiFrameDataLen bounds the data).
using JobHandler = void (*)(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
// The first step of a job mode whose start is more than one request (files, checks); it sends
// what it needs and returns 1, or ends the job (EndJob, Refused) with why nothing was sent and
// returns 0.
using JobStarter = int (*)(CJobWindow* job);
void SetJobHandler(int mode, JobHandler handler);
JobHandler GetJobHandler(int mode);
void SetJobStarter(int mode, JobStarter starter);
JobStarter GetJobStarter(int mode);
// A job of that mode can run in this build: it has a handler and, where needed, a starter.
bool JobAvailable(int mode);

class CJobWindow : public UIW_WINDOW {
 public:
  CJobWindow(UIW_WINDOW* owner, int mode);
  explicit CJobWindow(int mode);  // JOB_FLASH_INFO: the stored window "FLASH_STATUS_DLG"
  ~CJobWindow() override;

  EVENT_TYPE Event(const UI_EVENT& event) override;
  void Init();

  int Mode() const { return mode_; }
  JobRunState Run() const { return run_; }
  // The job is over, however it ended (the button shows MSG 30 or "OK").
  bool Finished() const { return run_ != JOB_RUN_STARTING && run_ != JOB_RUN_RUNNING; }
  // "OLD -> NEW" lines, one per change, for tests and traces.
  std::string RunTrace;

  UIW_STATUS_BAR* StatusBar = nullptr;
  UIW_STRING* StatusLine = nullptr;
  UIW_WINDOW* OwnerWindow = nullptr;
  UI_WINDOW_OBJECT* CloseButton = nullptr;
  UI_WINDOW_OBJECT* FlashButton = nullptr;
  std::unique_ptr<kit::Timer> AnswerTimer;
  std::unique_ptr<kit::Timer> WaitTimer;
  std::FILE* FileHandle = nullptr;
  // A file being written beside its target (memory reads): removed unless put in place.
  std::string TempPath, TargetPath;
  // Closes the job's file and removes a file being written beside its target. A job is
  // started again by a second login answer or remote-maintenance code: opening its file
  // drops the one opened before, which would stay open and, for a read, be left behind.
  void DropFile();
  std::uint32_t CurAddr = 0;
  std::uint32_t EndAddr = 0;
  unsigned char* BlockBuffers[2] = {nullptr, nullptr};
  int BlockIndex = 0;
  int ItemIndex = 0;
  int ItemCount = 0;
  int ResendCount = 0;
  int Started = 0;
  int Done = 0;
  int SessionOpen = 0;
  int TimerArmed = 0;
  // A write job got its data phase's start: the exchange may hold part of what it sends.
  int DataPhase = 0;

 private:
  // The one transition point. closeText, when given, is the finished button's text ("OK").
  void SetRun(JobRunState next, const char* closeText = nullptr);
  void Build();
  void OnClose();
  // The one end's work on this window (EndJob adds what the end means beyond it).
  void EndOnce(JobEnd how, int msg, const char* closeText);
  friend void EndJob(CJobWindow* job, JobEnd how, int msg, const char* closeText);
  friend void StartJob(CJobWindow* job, const unsigned char* frame);
  friend bool RestartJob(CJobWindow* job, int mode);
  friend struct JobWindowTesting;  // tests that drive a window's states by hand
  // What a job cut short leaves in the exchange, and callMsg (unless 0) what became of the call.
  void ShowCutShortNote(int callMsg = 0);
  int mode_;
  JobRunState run_ = JOB_RUN_STARTING;
  bool currentSeen_ = false;
  bool closed_ = false;
};

void StartJob(CJobWindow* job, const unsigned char* frame);
// The one end of a job, and the only code that stops a job's timers or sets its Done flag,
// its run state, g_JobState or the link state for it: every path goes through it once; a job
// that is over already is not ended again (a lost link after the last answer only marks the
// link down, a close still closes). msg, unless -1, is the status text of the end; closeText,
// when given, the close button's text of a finished job ("OK").
void EndJob(CJobWindow* job, JobEnd how, int msg = -1, const char* closeText = nullptr);
// A finished job window runs a job again (the flash window's switch to the other bank): the
// mode becomes the job state, the window runs (MSG 52). Only a job whose last answer came
// can be restarted; false otherwise. The caller sends the new job's first request.
bool RestartJob(CJobWindow* job, int mode);
// Hands an answer of the running job to the handler of its mode; whatever the handler sends
// re-arms the 5000 ms answer timer, so a request or answer lost on the line ends the job
// with a message instead of leaving it waiting.
void RunJobHandler(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf);
// Stops the answer timer while the answer it guards is handled (the handler re-arms it for
// what it sends next); the end of a job stops it through EndJob.
void StopAnswerTimer(CJobWindow* job);
// Guards the answer the job waits for with the job's answer time (5000 ms; longer for a
// flash erase), for a handler whose answer is still due although its last frame sent
// nothing (a block in flight behind it), or for a request sent outside the handler.
void ArmAnswerTimer(CJobWindow* job);
// How long a job of that mode waits for each answer: 5000 ms, or the mode's own longer wait.
unsigned long JobAnswerTimeMs(int mode);
void SetJobStatusText(CJobWindow* job, const char* text);

template <class... A>
void ShowJobStatus(CJobWindow* job, const char* format, const A&... args) {
  if (job) SetJobStatusText(job, FormatChecked(format, {FmtArg(args)...}, 128).c_str());
}
template <class... A>
void ShowElemInfo(CJobWindow* job, const char* format, const A&... args) {
  if (!job) return;
  std::string elem = FormatChecked(format, {FmtArg(args)...}, 119);
  SetJobStatusText(job, FormatChecked("ElemInfo:%s", {FmtArg(elem)}, 128).c_str());
}
