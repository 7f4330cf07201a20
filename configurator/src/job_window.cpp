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
#include "configurator/kfg_write.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

JobHandler g_handlers[JOB_MODE_COUNT] = {};
JobStarter g_starters[JOB_MODE_COUNT] = {};

bool ValidMode(int mode) { return mode >= 0 && mode < JOB_MODE_COUNT; }

// Modes whose first answer is guarded by the 5000 ms timer.
bool TimedMode(int mode) {
  switch (mode) {
    case JOB_ANL_ITEM0C: case JOB_KFG_READ: case JOB_ORG_RNR_FA_READ: case JOB_KFG_WRITE:
    case JOB_ORG_RNR_FA_WRITE: case JOB_ANL_VERSION: case JOB_ANL_CHECK:
    case JOB_FEHLERPROTOKOLL_READ: case JOB_FWZ_END: case JOB_MOH_WRITE: case JOB_LD_WRITE:
    case JOB_MOH_READ: case JOB_LD_READ: case JOB_MEM_READ: case JOB_MOH_ERASE:
    case JOB_FLASH_INFO: case JOB_LD_WRITE_CAPI:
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

void SetCloseText(CJobWindow* job, const char* text) {
  if (job && job->CloseButton) job->CloseButton->SetText(text);
}

void StopAnswerTimer(CJobWindow* job) {
  if (!job || !job->TimerArmed) return;
  if (job->AnswerTimer) job->AnswerTimer->Stop();
  job->TimerArmed = 0;
}

void ArmAnswerTimer(CJobWindow* job) {
  if (!job) return;
  if (!job->AnswerTimer) job->AnswerTimer = std::make_unique<kit::Timer>(job, 5000ul);
  job->AnswerTimer->Restart();
  job->TimerArmed = 1;
}

void StartJob(CJobWindow* job, const unsigned char*) {
  if (!job) return;
  int sent = 0;
  if (!job->Done) sent = SendFirstRequest(job);
  if (!sent || !TimedMode(g_JobState)) return;
  ArmAnswerTimer(job);
}

void RunJobHandler(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  if (!job || job->Done) return;
  StopAnswerTimer(job);
  JobHandler h = GetJobHandler(g_JobState);
  if (!h) return;
  // The link gives up a frame after three failed tries without a word, and an answer can be
  // lost on the way: every request a step of a timed job sends is guarded like the first, or
  // the job would wait for ever. The untimed jobs (erasing, flash switching, waiting for the
  // remote call) may be busy for longer than the answer time.
  const std::uint32_t before = CtiFramesSent();
  h(job, wParam, buf);
  // A job that is waiting out its wait timer (the exchange restarts) needs no answer.
  const bool waiting = job->WaitTimer && job->WaitTimer->Running();
  if (!job->Done && TimedMode(g_JobState) && CtiFramesSent() != before && !waiting) ArmAnswerTimer(job);
}

void StartWaitTimer(CJobWindow* job) {
  if (!job) return;
  if (!job->WaitTimer) job->WaitTimer = std::make_unique<kit::Timer>(job, 10000ul);
  job->WaitTimer->Restart();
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
  if (!closed_ && g_MainWindow && g_MainWindow->JobWindow == this) g_MainWindow->JobWindow = nullptr;
}

bool CJobWindow::Finished() const {
  if (!CloseButton) return false;
  const char* t = CloseButton->Text();
  if (!t) return false;
  return std::strcmp(t, "OK") == 0 || std::strcmp(t, MsgItem(30)) == 0;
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
      if (WaitTimer && event.source == WaitTimer.get()) {
        WaitTimer->Stop();
        if (mode_ == JOB_KFG_WRITE)
          ShowMessageText(0, KfgWriteRefusedCount() ? MSG_KIND_ERROR : MSG_KIND_INFO, KfgWriteFinalText());
        else
          ShowMessage(0, MSG_KIND_INFO, "%s\n%s\n%s\n%s", MsgItem(57), MsgItem(58), MsgItem(59), MsgItem(60));
        SetCloseText(this, MsgItem(30));
        Put(kit::S_CLOSE, this);
        SessionOpen = 0;
      } else if (AnswerTimer && event.source == AnswerTimer.get()) {
        AnswerTimer->Stop();
        TimerArmed = 0;
        unsigned char mode = g_CtiMode.load();
        if (g_LinkUp == 1) {
          g_JobState = JOB_NONE;
          if (mode != CTI_MODE_CAPI_WAIT && mode != CTI_MODE_CAPI_WAIT_2K) g_LinkUp = 0;
          if (mode != CTI_MODE_CAPI_WAIT && mode != CTI_MODE_CAPI_DIAL && mode != CTI_MODE_CAPI_WAIT_2K) CtiClose();
        }
        SetCloseText(this, MsgItem(30));
        ShowJobStatus(this, MsgItem(43));
      }
      break;
    case kit::S_SUBTRACT:
      if (event.target == this || event.target == nullptr) OnClose();
      break;
    default:
      break;
  }
  return r;
}

void CJobWindow::OnClose() {
  if (closed_) return;
  closed_ = true;
  const unsigned char ctiMode = g_CtiMode.load();

  if (ctiMode == CTI_MODE_CAPI_DIAL && g_CtiConn && g_CtiConn->ApplId != 0) {
    if (g_JobState >= JOB_LD_WRITE_RAW && g_JobState <= 25) {
      CtiDelAnlItem2F();
      plat::Sleep(100);
    } else if (g_JobState == JOB_FLASH_INFO || g_JobState == JOB_FLASH_SWITCH) {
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
    if (Finished() && ctiMode != CTI_MODE_CAPI_WAIT && ctiMode != CTI_MODE_CAPI_DIAL &&
        ctiMode != CTI_MODE_CAPI_WAIT_2K) {
      g_LinkUp = 0;
      CtiClose();
    }
    return;
  }

  if (!Finished()) {
    if (remembered == JOB_FWZ_START) {
      g_HangUpPending = 1;
      HangUpIfPending();
      g_LinkUp = 0;
    } else if (!g_FwzSessionActive) {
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
  }
}
