#include "configurator/job_window.h"

#include <cstring>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "configurator/capi_seam.h"
#include "configurator/error_log.h"
#include "configurator/fwz_session.h"
#include "configurator/kfg_write.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

JobHandler g_handlers[JOB_MODE_COUNT] = {};
JobStarter g_starters[JOB_MODE_COUNT] = {};

bool ValidMode(int mode) { return mode >= 0 && mode < JOB_MODE_COUNT; }

// Modes whose answers are guarded by the answer timer. Every mode that asks the exchange
// something is: the checksum, the actors, the flash erase and the bank switch too, since a
// lost answer would leave them waiting for good. Only the remote-maintenance session's start
// waits for no answer: it listens for the exchange's call (the login and the code after the
// call are guarded by the session). In the listen modes the session's end is the session's
// wait too, with the session's bound.
bool TimedMode(int mode) {
  const unsigned char cti = g_CtiMode.load();
  if (mode == JOB_FWZ_END && (cti == CTI_MODE_CAPI_WAIT || cti == CTI_MODE_CAPI_WAIT_2K)) return false;
  switch (mode) {
    case JOB_ANL_ITEM0C: case JOB_KFG_READ: case JOB_ORG_RNR_FA_READ: case JOB_KFG_WRITE:
    case JOB_ORG_RNR_FA_WRITE: case JOB_ANL_VERSION: case JOB_ANL_CRC: case JOB_ANL_CHECK:
    case JOB_FEHLERPROTOKOLL_READ: case JOB_FWZ_END: case JOB_AKTOR_MANUELL: case JOB_MOH_WRITE:
    case JOB_LD_WRITE: case JOB_MOH_READ: case JOB_LD_READ: case JOB_MEM_READ: case JOB_MOH_ERASE:
    case JOB_LD_ERASE: case JOB_LD_WRITE_RAW: case JOB_LD_WRITE_CAPI: case JOB_FLASH_INFO:
    case JOB_FLASH_SWITCH:
      return true;
    default:
      return false;
  }
}

kit::EventManager* Events() { return kit::App() ? kit::App()->eventsIfAny() : nullptr; }

void Put(EVENT_TYPE code, UI_WINDOW_OBJECT* target) {
  if (kit::EventManager* em = Events()) em->Put(UI_EVENT(code, target));
}

// Sends the first request of the running mode; 1 when the answer is to be waited for.
int SendFirstRequest(CJobWindow* job) {
  switch (g_JobState) {
    case JOB_ANL_ITEM0C:
      CtiGetAnlItem0C();
      return 1;
    case JOB_KFG_READ: case JOB_ORG_RNR_FA_READ: case JOB_KFG_WRITE: case JOB_ORG_RNR_FA_WRITE:
      if (g_JobState == JOB_KFG_WRITE) KfgWriteReset();
      job->SessionOpen = 1;
      g_CtiUnit = 0;
      CtiGetAnlKfgStart();
      return 1;
    case JOB_ANL_VERSION:
      CtiGetAnlItem03();
      return 1;
    case JOB_ANL_CRC:
      ShowJobStatus(job, MsgItem(42));
      CtiGetAnlItem19();
      return 1;
    case JOB_ANL_CHECK:
      CtiGetAnlItem1A();
      return 1;
    case JOB_FEHLERPROTOKOLL_READ:
      CtiGetAnlFehlerprotokoll(0);
      return 1;
    case JOB_FWZ_START:
      ShowJobStatus(job, MsgItem(114));
      return 1;
    case JOB_FWZ_END:
      CtiSetAnlItem1E();
      return 1;
    case JOB_MOH_ERASE:
      CtiDelAnlItem2C(0x190000, 0x1A0000);
      return 1;
    case JOB_LD_ERASE:
      CtiDelAnlItem2C(0x200000, 0x300000);
      return 1;
    case JOB_FLASH_INFO:
      CtiGetAnlItem2D(0);
      return 1;
    default:
      if (ValidMode(g_JobState) && g_starters[g_JobState]) return g_starters[g_JobState](job);
      return 0;
  }
}

}  // namespace

void SetJobHandler(int mode, JobHandler handler) {
  if (ValidMode(mode)) g_handlers[mode] = handler;
}
JobHandler GetJobHandler(int mode) { return ValidMode(mode) ? g_handlers[mode] : nullptr; }
void SetJobStarter(int mode, JobStarter starter) {
  if (ValidMode(mode)) g_starters[mode] = starter;
}
JobStarter GetJobStarter(int mode) { return ValidMode(mode) ? g_starters[mode] : nullptr; }

bool JobAvailable(int mode) {
  if (!ValidMode(mode)) return false;
  switch (mode) {
    case JOB_AKTOR_MANUELL: case JOB_MOH_WRITE: case JOB_MOH_READ: case JOB_LD_WRITE:
      if (!g_starters[mode]) return false;
      if (mode == JOB_LD_WRITE && !g_handlers[JOB_LD_WRITE_CAPI]) return false;
      break;
    default:
      break;
  }
  return g_handlers[mode] != nullptr;
}

void SetJobStatusText(CJobWindow* job, const char* text) {
  if (!job || !job->StatusLine) return;
  job->StatusLine->SetText(text);
}

bool RestartJob(CJobWindow* job, int mode) {
  if (!job || job->Run() != JOB_RUN_FINISHED || !ValidMode(mode)) return false;
  job->Done = 0;
  g_JobState = static_cast<std::uint16_t>(mode);
  job->SetRun(JOB_RUN_RUNNING);
  return true;
}

void StopAnswerTimer(CJobWindow* job) {
  if (!job || !job->TimerArmed) return;
  if (job->AnswerTimer) job->AnswerTimer->Stop();
  job->TimerArmed = 0;
}

const char* JobRunStateName(JobRunState state) {
  switch (state) {
    case JOB_RUN_STARTING: return "STARTING";
    case JOB_RUN_RUNNING: return "RUNNING";
    case JOB_RUN_FINISHED: return "FINISHED";
    case JOB_RUN_FINAL_WAIT: return "FINAL_WAIT";
    case JOB_RUN_NO_ANSWER: return "NO_ANSWER";
    case JOB_RUN_LINK_LOST: return "LINK_LOST";
    case JOB_RUN_REFUSED: return "REFUSED";
    case JOB_RUN_CLOSED: return "CLOSED";
  }
  return "?";
}

const char* JobEndName(JobEnd how) {
  switch (how) {
    case JobEnd::LastAnswer: return "last answer";
    case JobEnd::RestartWait: return "restart wait";
    case JobEnd::AnswerTimeOut: return "answer time-out";
    case JobEnd::WaitOver: return "wait over";
    case JobEnd::LinkLost: return "lost link";
    case JobEnd::ServerEnded: return "server end";
    case JobEnd::HandedOver: return "hand-over";
    case JobEnd::Refused: return "refused";
    case JobEnd::UserClose: return "close";
  }
  return "?";
}

void CJobWindow::SetRun(JobRunState next, const char* closeText) {
  if (next != run_) {
    RunTrace += std::string(JobRunStateName(run_)) + " -> " + JobRunStateName(next) + "\n";
    run_ = next;
  }
  if (!CloseButton) return;
  const bool running = run_ == JOB_RUN_STARTING || run_ == JOB_RUN_RUNNING;
  const char* text = running ? MsgItem(52) : closeText ? closeText : MsgItem(30);
  if (!CloseButton->Text() || std::strcmp(CloseButton->Text(), text) != 0) CloseButton->SetText(text);
}

unsigned long JobAnswerTimeMs(int mode) {
  // Erasing the 1 MB flash is slow: the exchange answers when it is through.
  return mode == JOB_LD_ERASE ? 60000ul : 5000ul;
}

void ArmAnswerTimer(CJobWindow* job) {
  if (!job) return;
  const unsigned long ms = JobAnswerTimeMs(g_JobState);
  if (!job->AnswerTimer) job->AnswerTimer = std::make_unique<kit::Timer>(job, ms);
  else job->AnswerTimer->SetInterval(ms);
  job->AnswerTimer->Restart();
  job->TimerArmed = 1;
}

void StartJob(CJobWindow* job, const unsigned char*) {
  if (!job || job->Finished()) return;
  int sent = 0;
  const std::uint32_t before = CtiFramesSent();
  if (!job->Done) sent = SendFirstRequest(job);
  if (g_MainWindow) g_MainWindow->CountSent(before);
  if (job->Finished()) return;  // the start itself ended it (a file that cannot be opened)
  if (CtiFramesSent() != before || sent) job->SetRun(JOB_RUN_RUNNING);
  if (!sent || !TimedMode(g_JobState)) return;
  ArmAnswerTimer(job);
}

void RunJobHandler(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  if (!job || job->Done) return;
  StopAnswerTimer(job);
  JobHandler h = GetJobHandler(g_JobState);
  if (!h) return;
  if (buf && wParam != CTI_WP_RAW_BLOCK && buf[CTI_OFS_TYPE] == CTI_ANSWER_ANL && buf[CTI_OFS_ITEM] == ANL_KFG_DATA_START)
    job->DataPhase = 1;
  // The link gives up a frame after three failed tries without a word, and an answer can be
  // lost on the way: every request a step of a timed job sends is guarded like the first, or
  // the job would wait for ever. Only the session's start, listening for the exchange's
  // call, is untimed; the flash erase has its own longer answer time.
  const std::uint32_t before = CtiFramesSent();
  h(job, wParam, buf);
  if (g_MainWindow) g_MainWindow->CountSent(before);
  // A job that is over (also one waiting out the exchange's restart) needs no answer: what
  // its last requests bring is settled before the next job speaks.
  if (!job->Done && !job->Finished() && TimedMode(g_JobState) && CtiFramesSent() != before) ArmAnswerTimer(job);
}

namespace {

// Arms the 10000 ms wait for the exchange's restart (the job's end sets its state).
void StartWaitTimer(CJobWindow* job) {
  if (!job->WaitTimer) job->WaitTimer = std::make_unique<kit::Timer>(job, 10000ul);
  job->WaitTimer->Restart();
}

bool WriteJob(int mode) { return mode == JOB_KFG_WRITE || mode == JOB_ORG_RNR_FA_WRITE; }

void StopTimers(CJobWindow* job) {
  if (job->AnswerTimer) job->AnswerTimer->Stop();
  job->TimerArmed = 0;
  if (job->WaitTimer) job->WaitTimer->Stop();
}

bool ListenMode(unsigned char mode) { return mode == CTI_MODE_CAPI_WAIT || mode == CTI_MODE_CAPI_WAIT_2K; }

// No answer in time: the link is dropped (serial and DDE closed, in the listen modes kept).
// A dial-out call is the job's own: it is released here, so that the next job dials anew
// instead of finding a call whose exchange may still be busy with this one. No login answer:
// the link is given up whole, an ISDN call released.
void DropLinkForNoAnswer(bool login) {
  const unsigned char mode = g_CtiMode.load();
  if (g_LinkUp != 1) return;
  g_JobState = JOB_NONE;
  if (login) {
    g_LinkUp = 0;
    DropLinkNow();
    return;
  }
  if (!ListenMode(mode)) g_LinkUp = 0;
  if (mode == CTI_MODE_CAPI_DIAL) {
    g_HangUpPending = 1;
    HangUpDialOutIfPending();
  } else if (!ListenMode(mode)) {
    CtiClose();
    if (g_MainWindow) g_MainWindow->ForgetOwedAnswers();
  }
}

// What became of the call when a job ended on it: kept for the remote-maintenance session,
// released in dial-out (0: no call to speak of).
int CallStateMsg() {
  const unsigned char mode = g_CtiMode.load();
  if (ListenMode(mode) && g_FwzSessionActive == 1) return MSG_FWZ_SESSION_GOES_ON;
  if (mode == CTI_MODE_CAPI_DIAL) return 149;
  return 0;
}

}  // namespace

void CJobWindow::ShowCutShortNote(int callMsg) {
  if (!DataPhase) return;
  if (WriteJob(mode_)) {
    ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(mode_ == JOB_KFG_WRITE ? MSG_KFG_WRITE_CUT_SHORT : MSG_KWZ_WRITE_CUT_SHORT));
    return;
  }
  // The flash or the music store may hold part of what was sent; and what became of the call.
  if (mode_ != JOB_LD_WRITE && mode_ != JOB_MOH_WRITE) return;
  const char* what = MsgItem(mode_ == JOB_LD_WRITE ? MSG_LD_WRITE_CUT_SHORT : MSG_MOH_WRITE_CUT_SHORT);
  if (callMsg) ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", what, MsgItem(callMsg));
  else ShowMessage(0, MSG_KIND_ERROR, "%s", what);
}

void EndJob(CJobWindow* job, JobEnd how, int msg, const char* closeText) {
  if (!job || job->run_ == JOB_RUN_CLOSED) return;
  job->EndOnce(how, msg, closeText);
  // What the job still has coming is bounded from its end, not from its window's close; a
  // job waiting out the exchange's restart still waits for nothing of it.
  if (g_MainWindow && how != JobEnd::UserClose && how != JobEnd::RestartWait && job->Finished()) g_MainWindow->JobOver();
}

void CJobWindow::EndOnce(JobEnd how, int msg, const char* closeText) {
  CJobWindow* job = this;
  switch (how) {
    case JobEnd::LastAnswer:
      // A job ended by a fault keeps that one reason; a finished one may change its wording.
      if (job->run_ == JOB_RUN_NO_ANSWER || job->run_ == JOB_RUN_LINK_LOST || job->run_ == JOB_RUN_REFUSED) return;
      if (!job->Finished()) {
        StopTimers(job);
        job->SetRun(JOB_RUN_FINISHED, closeText);
      } else if (closeText && job->run_ == JOB_RUN_FINISHED) {
        job->SetRun(JOB_RUN_FINISHED, closeText);
      }
      job->Done = 1;
      // The session's start is over and the session runs: its jobs may run over the call.
      if (job->mode_ == JOB_FWZ_START && g_FwzSessionActive == 1) g_JobState = JOB_IDLE;
      if (msg != -1) ShowJobStatus(job, MsgItem(msg));
      return;
    case JobEnd::RestartWait:
      if (job->Finished()) return;
      StopAnswerTimer(job);
      job->Done = 1;
      job->SetRun(JOB_RUN_FINAL_WAIT);
      if (msg != -1) ShowJobStatus(job, MsgItem(msg));
      StartWaitTimer(job);
      return;
    case JobEnd::AnswerTimeOut: {
      StopAnswerTimer(job);
      if (job->Finished()) return;
      // Still starting, the answer that did not come was the login's (the link timer).
      const bool login = job->run_ == JOB_RUN_STARTING;
      if (job->WaitTimer) job->WaitTimer->Stop();
      job->Done = 1;
      job->SetRun(JOB_RUN_NO_ANSWER);
      LeaveCutShortDownload(job);  // while the call can still carry it
      DropLinkForNoAnswer(login);
      ShowJobStatus(job, MsgItem(msg != -1 ? msg : 43));
      job->ShowCutShortNote(CallStateMsg());
      return;
    }
    case JobEnd::WaitOver:
      StopTimers(job);
      if (job->mode_ == JOB_KFG_WRITE)
        ShowMessageText(0, KfgWriteRefusedCount() ? MSG_KIND_ERROR : MSG_KIND_INFO, KfgWriteFinalText());
      else
        ShowMessage(0, MSG_KIND_INFO, "%s\n%s\n%s\n%s", MsgItem(57), MsgItem(58), MsgItem(59), MsgItem(60));
      job->Done = 1;
      job->SetRun(JOB_RUN_FINISHED);
      job->SessionOpen = 0;
      Put(kit::S_CLOSE, job);
      return;
    case JobEnd::LinkLost:
    case JobEnd::ServerEnded:
    case JobEnd::HandedOver:
      // A job waiting out the exchange's restart has its result: nothing more can come, so the
      // wait ends now with its box.
      if (job->run_ == JOB_RUN_FINAL_WAIT) {
        EndJob(job, JobEnd::WaitOver);
      } else {
        StopTimers(job);
        if (!job->Finished()) {
          job->Done = 1;
          job->SessionOpen = 0;  // nothing can end a session on a link that is gone
          job->SetRun(JOB_RUN_LINK_LOST);
          LeaveCutShortDownload(job, true);  // nothing to send it on: only marked
          ShowJobStatus(job, MsgItem(48));
          job->ShowCutShortNote();
        }
      }
      // Over or not, the link is down now and the next job connects anew.
      if (!g_MainWindow) return;
      if (how == JobEnd::HandedOver) g_MainWindow->MarkHandedOver();
      else g_MainWindow->MarkLinkGone(how == JobEnd::ServerEnded);
      return;
    case JobEnd::Refused:
      StopTimers(job);
      if (job->Finished()) return;
      job->Done = 1;
      job->SetRun(JOB_RUN_REFUSED);
      // Nothing of this job goes on; a session it opened was refused or never came.
      g_JobState = JOB_NONE;
      if (msg != -1) ShowJobStatus(job, MsgItem(msg));
      return;
    case JobEnd::UserClose:
      job->OnClose();
      return;
  }
}

CJobWindow::CJobWindow(UIW_WINDOW* owner, int mode) : UIW_WINDOW(0, 0, 80, 5), OwnerWindow(owner), mode_(mode) {
  Add(new UIW_BORDER());
  Add(new UIW_TITLE(MenItem(ValidMode(mode) ? g_JobTitleIds[mode] : 0)));
  auto* close = new UIW_BUTTON(35, 1, 10, MsgItem(52), 0, 0, nullptr, kit::S_CLOSE);
  CloseButton = close;
  Add(close);
  StatusBar = new UIW_STATUS_BAR(1);
  StatusLine = new UIW_STRING(0, 0, 76, "", 80);
  StatusBar->Add(StatusLine);
  Add(StatusBar);
  Build();
}

CJobWindow::CJobWindow(int mode) : UIW_WINDOW("FLASH_STATUS_DLG"), mode_(mode) {
  CloseButton = FindObjectById(1, this);
  StatusBar = dynamic_cast<UIW_STATUS_BAR*>(FindObjectById(25, this));
  StatusLine = new UIW_STRING(0, 0, 60, "", 61);
  if (StatusBar) StatusBar->Add(StatusLine);
  else Add(StatusLine);
  Build();
}

void CJobWindow::Build() {
  g_JobState = static_cast<std::uint16_t>(mode_);
  ShowJobStatus(this, MsgItem(53));
  Init();
}

void CJobWindow::Init() {
  if (FileHandle) std::fclose(FileHandle);
  FileHandle = nullptr;
  CurAddr = EndAddr = 0;
  BlockIndex = ItemIndex = ItemCount = ResendCount = 0;
  Started = Done = SessionOpen = TimerArmed = 0;
  g_KfgReadComplete = 0;
  if (kit::App()) {
    kit::WindowManager& wm = kit::App()->windows();
    wm.Center(this);
    wm.Add(this);
  }
}

void CJobWindow::DropFile() {
  if (FileHandle) std::fclose(FileHandle);
  FileHandle = nullptr;
  if (!TempPath.empty()) std::remove(TempPath.c_str());
  TempPath.clear();
}

CJobWindow::~CJobWindow() {
  DropFile();
  // An owner the window never showed is still ours.
  if (!closed_ && OwnerWindow && !OwnerWindow->Parent()) delete OwnerWindow;
  delete[] BlockBuffers[0];
  delete[] BlockBuffers[1];
  // A window deleted without its close (a failed start) leaves no job behind.
  if (!closed_ && g_MainWindow && g_MainWindow->JobWindow == this) g_MainWindow->JobWindow = nullptr;
  g_Fwz.Forget(this);
  ForgetDownloadOwner(this);
}

EVENT_TYPE CJobWindow::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type != kit::E_LOGICAL) return r;
  switch (event.code) {
    case kit::S_CURRENT:
      if (event.target == this || event.target == nullptr) {
        if (currentSeen_) break;
        currentSeen_ = true;
        if (mode_ == JOB_FWZ_START && g_CtiConn) g_CtiConn->CapiAllowed = 1;
        if (mode_ >= JOB_MOH_READ && mode_ <= JOB_MEM_READ && g_PathBuffer[0] == '\0')
          Put(kit::S_SUBTRACT, this);
        else
          Put(EVT_JOB_START, this);
      }
      break;
    case EVT_JOB_START:
      if (!Started) {
        if (g_MainWindow && g_MainWindow->Connect(this)) {
          StartJob(this, nullptr);
          Started = 1;
        }
        if (!g_FwzSessionActive) Started = 1;
      }
      break;
    case kit::E_TIMER:
      if (WaitTimer && event.source == WaitTimer.get()) EndJob(this, JobEnd::WaitOver);
      else if (AnswerTimer && event.source == AnswerTimer.get()) {
        // The B channel known to be down is why no answer came: a lost link, not a silence.
        const bool channelGone = CtiModeIsCapi(g_CtiMode.load()) && g_LinkUp == 1 && !CtiCapiGetState().bChannelUp;
        if (channelGone && g_MainWindow && g_MainWindow->JobWindow == this) g_MainWindow->LinkLost(JobEnd::LinkLost);
        else EndJob(this, JobEnd::AnswerTimeOut);
      }
      break;
    case kit::S_SUBTRACT:
      if (event.target == this || event.target == nullptr) EndJob(this, JobEnd::UserClose);
      break;
    default:
      break;
  }
  return r;
}

// The close of the window, the last of a job's ends (reached through EndJob only).
void CJobWindow::OnClose() {
  if (closed_) return;
  closed_ = true;
  const unsigned char ctiMode = g_CtiMode.load();
  // Whether the job had ended before its window closed: a close while it runs breaks it off.
  const bool finished = Finished();
  if (!finished) ShowCutShortNote();
  // The session's start closed before the session opened breaks it off (the call goes);
  // any other window closes without the session.
  const bool sessionBrokenOff = g_Fwz.WindowClosed(this);

  if (CtiModeIsCapi(ctiMode) && g_CtiConn && g_CtiConn->ApplId != 0) {
    // A download broken off leaves download mode, inside a session too, whose call stays.
    if (LeaveCutShortDownload(this)) {
      if (ctiMode == CTI_MODE_CAPI_DIAL) plat::Sleep(100);
    } else if (ctiMode == CTI_MODE_CAPI_DIAL && (g_JobState == JOB_FLASH_INFO || g_JobState == JOB_FLASH_SWITCH)) {
      g_HangUpPending = 1;
      HangUpDialOutIfPending();
    }
  }
  if (ctiMode == CTI_MODE_CAPI_DIAL) g_JobState = JOB_NONE;

  if (AnswerTimer) AnswerTimer->Stop();
  AnswerTimer.reset();
  TimerArmed = 0;
  if (WaitTimer) WaitTimer->Stop();
  WaitTimer.reset();
  SetRun(JOB_RUN_CLOSED);

  const std::uint16_t remembered = g_JobState;
  g_JobState = JOB_IDLE;
  if (g_MainWindow) g_MainWindow->JobEnded();

  if (SessionOpen == 1 && remembered != JOB_NONE) {
    Put(remembered == JOB_KFG_WRITE || remembered == JOB_ORG_RNR_FA_WRITE ? EVT_KFG_SESSION_CANCEL
                                                                          : EVT_KFG_SESSION_END,
        g_MainWindow);
  }

  if (OwnerWindow && kit::App()) {
    kit::WindowManager& wm = kit::App()->windows();
    wm.Center(OwnerWindow);
    wm.Add(OwnerWindow);
    // An error log without rows closes itself again.
    if (auto* log = dynamic_cast<CFehlerProtoDlg*>(OwnerWindow); log && log->RowCount() == 0)
      if (auto* close = dynamic_cast<kit::Button*>(log->CloseButton)) close->Press();
  }

  if (mode_ == JOB_KFG_READ) {
    // Decided by the window's own mode: a read-out that timed out or ran over a dial-out call
    // (whose hang-up clears the job state) must not leave the bare record behind.
    if (g_KfgReadComplete && g_KfgRecord) {
      g_KfgRecord->FoldMsnWeekdays();
      g_KfgRecord->FoldDdiWeekdays();
      g_KfgRecord->FoldTfeWeekdays();
      KfgNoteUnchanged();  // the exchange holds what was read
      if (g_MainWindow) UpdateAktorMenuItem(g_MainWindow);
    } else {
      ShowMessage(0, MSG_KIND_INFO, "%s\n%s", ErrItem(26), ErrItem(27));
      ReplaceRecordByDefault();
    }
    if (finished && ctiMode != CTI_MODE_CAPI_WAIT && ctiMode != CTI_MODE_CAPI_DIAL &&
        ctiMode != CTI_MODE_CAPI_WAIT_2K) {
      g_LinkUp = 0;
      CtiClose();
      if (g_MainWindow) g_MainWindow->ForgetOwedAnswers();
    }
    return;
  }

  if (!finished) {
    if (sessionBrokenOff) {
      // the session's end released the call
    } else if (mode_ == JOB_FWZ_END && ListenMode(ctiMode)) {
      return;  // the session ends within its bound all the same, and says so in the title
    } else if (remembered == JOB_FWZ_START) {
      g_HangUpPending = 1;
      HangUpIfPending();
      g_LinkUp = 0;
    } else if (g_FwzSessionActive) {
      // The session's call carries the next job: only this one ended.
      ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(148), MsgItem(MSG_FWZ_SESSION_GOES_ON));
      return;
    } else {
      g_HangUpPending = 1;
      HangUpDialOutIfPending();
    }
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(148), MsgItem(149));
  } else if (remembered != JOB_ORG_RNR_FA_READ && remembered != JOB_KFG_WRITE &&
             remembered != JOB_ORG_RNR_FA_WRITE && remembered != JOB_FEHLERPROTOKOLL_READ &&
             ctiMode != CTI_MODE_CAPI_WAIT && ctiMode != CTI_MODE_CAPI_DIAL &&
             ctiMode != CTI_MODE_CAPI_WAIT_2K) {
    g_LinkUp = 0;
    CtiClose();
    if (g_MainWindow) g_MainWindow->ForgetOwedAnswers();
  }
}
