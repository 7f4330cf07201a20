#include "configurator/main_window.h"

#include <cstring>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "configurator/capi_seam.h"
#include "configurator/error_log.h"
#include "configurator/fwz_session.h"
#include "configurator/help.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/main_menu.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_dde.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "kit/encoding.h"
#include "exchange_link/cti_conn.h"

CHauptmenue* g_MainWindow = nullptr;
CHauptmenue* g_ManagedMainWindow = nullptr;
kit::WindowManager* g_AppWindowManager = nullptr;
void (*g_StartHandOverDialog)() = nullptr;

namespace {

unsigned char Mode() { return g_CtiMode.load(); }
bool ListenMode(unsigned char m) { return m == CTI_MODE_CAPI_WAIT || m == CTI_MODE_CAPI_WAIT_2K; }
bool IsdnMode(unsigned char m) { return ListenMode(m) || m == CTI_MODE_CAPI_DIAL; }
// The B-channel block size of a dial-out job: the large one only for the firmware download.
int DialOutBlockSize() { return g_JobState == JOB_LD_WRITE ? CAPI_BLOCK_SIZE_LARGE : CAPI_BLOCK_SIZE; }

// The ISDN connection cannot be made: the job says so and can be closed, rather than wait
// for an answer that cannot come.
int RefuseIsdnJob(CJobWindow* job, int msg) {
  EndJob(job, JobEnd::Refused, msg);
  return 0;
}

// How long the login answer may take.
constexpr unsigned long LINK_TIMEOUT_MS = 5000;

// A dial-out call is released after the frame being handled.
void ReleaseDialOutAfterFrame() {
  if (Mode() == CTI_MODE_CAPI_DIAL) g_HangUpPending = 1;
}

// Releases a pending ISDN call when the mode is one that has a call.
void HangUpPendingCall(bool callMode) {
  if (!callMode || !g_HangUpPending) return;
  if (g_CtiConn && g_CtiConn->ApplId != 0) ShellCapiHangUp();
  g_JobState = JOB_NONE;
  g_HangUpPending = 0;
  if (g_MainWindow) g_MainWindow->ForgetOwedAnswers();  // the call and its answers are gone
}

}  // namespace

void DropLinkNow() {
  if (IsdnMode(Mode())) {
    g_HangUpPending = 1;
    HangUpPendingCall(true);
  } else {
    CtiClose();
  }
  if (g_MainWindow) g_MainWindow->ForgetOwedAnswers();
}

namespace {

// Sends a request of this window's own (a session's end, a logoff) and counts its answer as
// owed; a job's requests are counted where the job sends them.
template <class F>
void SendOwn(F send) {
  const std::uint32_t before = CtiFramesSent();
  send();
  if (g_MainWindow) g_MainWindow->CountSent(before);
}

// How long the exchange may take for each answer it owes.
constexpr unsigned long SETTLE_TIMEOUT_MS = 5000;

// The end of the download mode: blocks are framed again.
void LeaveRawMode() {
  CtiCapiClearRawMode();
  ReleaseDialOutAfterFrame();
}

// A read-out closed while the slave's nested session was open: that session is ended first,
// and its answer ends the master's, which would otherwise stay open.
bool g_EndMasterSessionNext = false;
// The same for a write-back: the slave's session is cancelled, then the master's.
bool g_CancelMasterSessionNext = false;

}  // namespace

kit::MenuItem* FindMenuItem(kit::Object* root, int value) {
  auto* c = dynamic_cast<kit::Container*>(root);
  if (!c) return nullptr;
  for (kit::Object* child : c->Children()) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(child); item && item->Value() == value) return item;
    if (kit::MenuItem* below = FindMenuItem(child, value)) return below;
  }
  return nullptr;
}

void HangUpIfPending() { HangUpPendingCall(IsdnMode(Mode())); }
void HangUpDialOutIfPending() { HangUpPendingCall(Mode() == CTI_MODE_CAPI_DIAL); }

void FinishJob(CJobWindow* job, int msg) {
  EndJob(job, JobEnd::LastAnswer, msg);
  ReleaseDialOutAfterFrame();
}

CHauptmenue::CHauptmenue() : UIW_WINDOW("HAUPTMENUE") {
  Add(new UIW_IMAGE(5, 0, 70, 70, Lvfv(5)));
  UpdateAktorMenuItem(this);
}

CHauptmenue::~CHauptmenue() = default;

plat::HWND CHauptmenue::Handle() {
  if (!WindowHandle) WindowHandle = NativeHandle();
  return WindowHandle;
}

UI_WINDOW_OBJECT* CHauptmenue::Menu(int id) { return FindObjectById(id, this); }

int CHauptmenue::RemoveMenuItem(int menu, int value) {
  UI_WINDOW_OBJECT* m = Menu(menu);
  if (!m) return 0;
  kit::MenuItem* item = FindMenuItem(m, value);
  if (!item || !item->Parent()) return 0;
  item->Parent()->Subtract(item);
  delete item;
  return 1;
}

void CHauptmenue::JobEnded() {
  g_JobState = JOB_IDLE;
  JobWindow = nullptr;
  jobWaits_ = false;
  // What the closed job still has coming is bounded from now on, whether or not a job follows.
  ArmSettleTimer();
}

void CHauptmenue::ArmSettleTimer() {
  if (AnswersOwed <= 0) return;
  if (!SettleTimer) SettleTimer = std::make_unique<kit::Timer>(this, SETTLE_TIMEOUT_MS);
  if (!SettleTimer->Running()) SettleTimer->Restart();
}

void CHauptmenue::CountSent(std::uint32_t framesSentBefore) {
  const auto sent = static_cast<int>(CtiFramesSent() - framesSentBefore);
  if (sent <= 0) return;
  AnswersOwed += sent;
  // While a job runs its own answer timer guards what it asked; the settle timer runs only
  // for what an ended job left (restarted by each answer).
  if (SettleTimer && SettleTimer->Running()) SettleTimer->Restart();
}

void CHauptmenue::ForgetOwedAnswers() {
  AnswersOwed = 0;
  DownloadEndsOwed = 0;
  if (SettleTimer) SettleTimer->Stop();
  ErrLogDeleteUnanswered();  // its answer cannot come any more
}

void CHauptmenue::AnswerCame() {
  if (AnswersOwed <= 0) return;
  if (--AnswersOwed == 0) {
    DownloadEndsOwed = 0;
    if (SettleTimer) SettleTimer->Stop();
  } else if (SettleTimer) {
    SettleTimer->Restart();
  }
}

void CHauptmenue::StartJobWhenSettled() {
  if (!jobWaits_ || AnswersOwed > 0) return;
  jobWaits_ = false;
  if (JobWindow && !JobWindow->Finished()) StartJob(JobWindow, nullptr);
}

void CHauptmenue::SettleTimedOut() {
  if (SettleTimer) SettleTimer->Stop();
  // A job that speaks has its own answer timer for what it waits for; an ended one whose
  // window is still open does not.
  if (AnswersOwed <= 0 || (JobWindow && !JobWindow->Finished() && !jobWaits_)) return;
  AnswersOwed = 0;
  DownloadEndsOwed = 0;
  ErrLogDeleteUnanswered();
  // An answer never came: something of the ended job may still be on its way. Serial and
  // DDE start afresh (a new conversation, a new login); an ISDN call is the job's own.
  if (!IsdnMode(Mode()) && g_LinkUp == 1) {
    g_LinkUp = 0;
    g_CtiLinkId = 0;
    CtiClose();
    if (g_JobState == JOB_IDLE) g_JobState = JOB_NONE;
  }
  if (!jobWaits_) return;
  jobWaits_ = false;
  CJobWindow* job = JobWindow;
  if (job && !job->Finished() && Connect(job)) StartJob(job, nullptr);
}

void CHauptmenue::UpdateTitle() {
  if (!g_KfgRecord) return;
  const char* mode = MsgItem(g_ServiceMode == 1 && g_FwzSessionActive == 1 ? 38 : 40);
  const char* name = g_KfgRecord->KfgFileName;
  std::string title;
  if (name[0]) {
    // The file name from its last separator on, as the title has always shown it.
    const char* tail = std::strrchr(name, '\\');
    const char* slash = std::strrchr(name, '/');
    if (!tail || (slash && slash > tail)) tail = slash;
    title = FormatChecked(MsgItem(39), {FmtArg(mode), FmtArg(kit::FileNameText(tail ? tail : name))});
  } else {
    title = mode;
  }
  SetTitle(title.c_str());
}

void CHauptmenue::StartLinkTimer(bool withTimeout) {
  if (!LinkTimer) {
    LinkTimer = std::make_unique<kit::Timer>(this, withTimeout ? LINK_TIMEOUT_MS : 0ul);
  } else {
    LinkTimer->SetInterval(LINK_TIMEOUT_MS);
  }
  LinkTimer->Restart();
}

int CHauptmenue::ListenForCall(CJobWindow* job) {
  const unsigned char mode = Mode();
  // Every session listens anew: whatever an earlier one left registered goes first.
  if (g_CtiConn && g_CtiConn->ApplId != 0) CtiClose();
  g_LinkUp = 0;
  g_CtiLinkId = 0;
  ForgetOwedAnswers();
  if (!ShellCapiLoad(mode == CTI_MODE_CAPI_WAIT_2K ? CAPI_BLOCK_SIZE_LARGE : CAPI_BLOCK_SIZE))
    return RefuseIsdnJob(job, 51);
  if (!CtiOpen(Handle(), static_cast<unsigned short>(g_ComPort), g_BaudIndex)) return RefuseIsdnJob(job, CapiFailureMsg());
  if (!ShellCapiListen()) {
    CtiClose();  // the threads the open started end, the registration goes
    return RefuseIsdnJob(job, CapiFailureMsg());
  }
  g_LinkUp = 1;
  g_Fwz.Listening(job);
  return 1;
}

int CHauptmenue::Connect(CJobWindow* job) {
  JobWindow = job;
  unsigned char mode = Mode();
  // In the listen modes the session decides: a job runs only in an active session, and the
  // session's start listens for the exchange's call.
  if (ListenMode(mode) && job) {
    if (const int refusal = g_Fwz.Admit(job)) return RefuseIsdnJob(job, refusal);
    if (job->Mode() == JOB_FWZ_START) return ListenForCall(job);
    if (job->Mode() == JOB_FWZ_END) g_Fwz.EndAsked(job);
  }
  // A conversation the DDE client gave up while no job ran (a poke the server left
  // unanswered) still counts as up: what is sent into it goes nowhere, and nothing owed on
  // it can come. It is closed, and the job opens a new one.
  if (g_LinkUp && CtiModeIsDde(mode) && !CtiDdeConnected()) {
    CtiClose();
    g_LinkUp = 0;
    g_CtiLinkId = 0;
    ForgetOwedAnswers();
  }
  // The link still owes answers to a job that ended: the new one speaks after them.
  if (g_LinkUp && AnswersOwed > 0 && job) {
    jobWaits_ = true;
    ArmSettleTimer();
    return 0;
  }
  if (!g_LinkUp) {
    // An active session has its call up: a listen mode gets here only without a job.
    if (ListenMode(mode)) return job ? RefuseIsdnJob(job, MSG_JOB_NEEDS_SESSION) : 0;
    if (mode == CTI_MODE_CAPI_DIAL) {
      if (!ShellCapiLoad(DialOutBlockSize())) return RefuseIsdnJob(job, 51);
    }
    if (!CtiOpen(Handle(), static_cast<unsigned short>(g_ComPort), g_BaudIndex)) {
      // The job ends here: nothing was sent, and no answer can come.
      if (IsdnMode(mode)) return RefuseIsdnJob(job, CapiFailureMsg());
      EndJob(job, JobEnd::Refused, 51);
      return 0;
    }
    if (mode == CTI_MODE_CAPI_DIAL) {
      if (g_CtiConn) g_CtiConn->MaxBDataLen = DialOutBlockSize();
      if (!ShellCapiDial()) return RefuseIsdnJob(job, CapiFailureMsg());
      g_LinkUp = 1;
    } else {
      g_LinkUp = 1;
    }
    StartLinkTimer(true);
    CtiLogin(CTI_CLIENT_TYPE);
    return 0;
  }
  if (mode == CTI_MODE_CAPI_DIAL && (!g_CtiConn || g_CtiConn->ApplId == 0)) ShellCapiDial();
  return 1;
}

EVENT_TYPE CHauptmenue::Event(const UI_EVENT& event) {
  if (event.type == kit::E_NATIVE && event.message == WM_CTI_FRAME) {
    // Ours alone: the kit has nothing to do with exchange frames.
    HandleFrame(event.wParam, event.lParam);
    return 0;
  }
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type == kit::E_NATIVE) {
    if (event.message == kit::NM_ACTIVATE) WindowHandle = event.hwnd;
    else HandleHelpEvent(event, StringId(), HELP_CONTEXT_MAIN_WINDOW);
    return r;
  }
  switch (event.code) {
    case kit::E_TIMER:
      if (LinkTimer && event.source == LinkTimer.get()) {
        LinkTimer->Stop();
        // The login answer did not come: a waiting job ends with no answer and gives the link
        // up; without one the link is given up here.
        if (JobWindow && !JobWindow->Finished()) {
          EndJob(JobWindow, JobEnd::AnswerTimeOut);
        } else if (g_LinkUp == 1) {
          g_JobState = JOB_NONE;
          g_LinkUp = 0;
          DropLinkNow();
        }
        // No frame is being handled: a dial-out call goes now, or the flag would release the
        // next job's call at its first frame.
        ReleaseDialOutAfterFrame();
        HangUpDialOutIfPending();
      } else if (SettleTimer && event.source == SettleTimer.get()) {
        SettleTimedOut();
      } else {
        g_Fwz.TimerExpired(event.source);
      }
      break;
    case EVT_KFG_SESSION_CANCEL:
      g_CancelMasterSessionNext = g_CtiUnit == 1;
      SendOwn(CtiSetAnlItem18);
      break;
    case EVT_KFG_SESSION_END:
      g_EndMasterSessionNext = g_CtiUnit == 1;
      SendOwn(CtiGetAnlKfgEnde);
      break;
    case kit::L_HELP:
      HandleHelpEvent(event, StringId(), HELP_CONTEXT_MAIN_WINDOW);
      break;
    default:
      break;
  }
  return r;
}

void CHauptmenue::HandleFrame(plat::WPARAM wParam, plat::LPARAM lParam) {
  auto* buf = reinterpret_cast<unsigned char*>(lParam);
  if (!buf) {
    if (wParam == CTI_WP_LINK_LOST) {
      LinkLost(JobEnd::LinkLost);
    } else if (wParam == CTI_WP_SERVER_ENDED) {
      ServerEnded();
    } else if (wParam == CTI_WP_LINK_BACK) {
      CtiLogin(CTI_CLIENT_TYPE);
    } else if (wParam == CTI_WP_CALL_UP && ListenMode(Mode())) {
      g_Fwz.CallUp();
    } else if (wParam == CTI_WP_LISTEN_FAILED && ListenMode(Mode())) {
      // No call can come: the session's start ends with the reason.
      g_Fwz.ListenFailed(CapiFailureMsg());
    }
    return;
  }
  // Every answer but the login's settles one request; the exchange's own requests (polls,
  // events) settle none. In download mode the answers come as raw blocks with a frame's head
  // (one for each raw block sent): they settle theirs too, or the next job would wait out the
  // settle time after every download. The exchange's word on leaving download mode (its own
  // DEL saying it left, a DEL answer or error) settles a DEL of the download item that is
  // owed, once, and nothing else: it may say two of them, or say it unasked.
  const bool framed = wParam != CTI_WP_RAW_BLOCK || (buf[CTI_OFS_SYNC1] == 0xAA && buf[CTI_OFS_SYNC2] == 0xE0);
  const unsigned char type = buf[CTI_OFS_TYPE];
  const bool downloadLeft = framed && buf[CTI_OFS_ITEM] == ANL_ITEM_2F &&
                            (type == CTI_DEL_ANL || type == CTI_DEL_ANSWER_ANL || type == (CTI_DEL_ANSWER_ANL | CTI_ERROR));
  const bool answer = framed && (type & CTI_ANSWER) && !(type == CTI_ANSWER_ANL && buf[CTI_OFS_ITEM] == ANL_LINK_ID);
  if (downloadLeft) {
    if (DownloadEndsOwed > 0) {
      --DownloadEndsOwed;
      AnswerCame();
    }
  } else if (answer) {
    AnswerCame();
  }
  HandleReceived(wParam, buf);
  HangUpIfPending();
  CtiFreeFrame(wParam, lParam);
  StartJobWhenSettled();
}

void CHauptmenue::MarkLinkGone(bool conversationEnded) {
  // No answer and no login can come on this link: nothing waits for one any more.
  if (LinkTimer) LinkTimer->Stop();
  jobWaits_ = false;
  DropLinkNow();
  g_JobState = JOB_NONE;
  g_CtiLinkId = 0;
  // The next job connects anew. An ISDN line keeps its flag: its next job calls or listens
  // again on the registration it holds. A conversation the server ended is opened anew.
  if (!IsdnMode(Mode()) || conversationEnded) g_LinkUp = 0;
}

void CHauptmenue::MarkHandedOver() {
  if (Mode() != CTI_MODE_CAPI_DIAL) {
    CtiClose();
    ForgetOwedAnswers();  // nothing asked on the closed line can come
  }
  g_LinkUp = 0;
}

void CHauptmenue::LinkLost(JobEnd how) {
  // The exchange's call went: the session ends, and with it what ran over the call.
  if (ListenMode(Mode()) && g_Fwz.Called()) {
    g_Fwz.HungUp();
    return;
  }
  // A running job ends now with the lost link as its one reason, and its end marks the link
  // gone; without a job window that is done here.
  if (JobWindow) EndJob(JobWindow, how);
  else MarkLinkGone(how == JobEnd::ServerEnded);
}

namespace {
// Work that would be lost if the program ended: edits in the configuration, the phone book
// or an editing window, and every window open besides the main window (an error log read
// from the exchange exists nowhere else; a job window runs until it is closed).
bool WorkOnScreen(const kit::Window* main) {
  if (g_DialogOpen > 0) return true;
  if (g_TelbBook && g_TelbBook->Loaded && g_TelbBook->Modified) return true;
  if (KfgChangedSinceNoted()) return true;
  if (!kit::App()) return false;
  for (kit::Object* w : kit::App()->windows().Children())
    if (w != main && dynamic_cast<kit::Window*>(w)) return true;
  return false;
}
}  // namespace

void CHauptmenue::ServerEnded() {
  const bool running = JobWindow && !JobWindow->Finished();
  LinkLost(JobEnd::ServerEnded);  // the next job opens a new conversation
  if (running) return;  // the job window says why it ended
  if (WorkOnScreen(this)) {
    ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(MSG_SERVER_ENDED));
    return;
  }
  // Nothing is lost: the program ends with the server, without the close box's question.
  if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::L_EXIT));
}

// A received frame's head, read once.
struct CHauptmenue::Received {
  plat::WPARAM WParam;
  unsigned char* Buf;
  unsigned char Item;
  unsigned char Unit;
  std::uint16_t LinkId;
  bool OwnLink;
  unsigned char Mode;
};

void CHauptmenue::HandleReceived(plat::WPARAM wParam, unsigned char* buf) {
  // A raw block without a frame's head is the download job's alone. A frame the exchange sends
  // in download mode is handled as any frame: its answers and its end of download mode too.
  if (wParam == CTI_WP_RAW_BLOCK && !(buf[CTI_OFS_SYNC1] == 0xAA && buf[CTI_OFS_SYNC2] == 0xE0)) {
    PassToJob(wParam, buf);
    return;
  }
  const unsigned char type = buf[CTI_OFS_TYPE];
  const std::uint16_t linkId = static_cast<std::uint16_t>(buf[CTI_OFS_LINK_ID] | buf[CTI_OFS_LINK_ID + 1] << 8);
  const Received f{wParam, buf, buf[CTI_OFS_ITEM], buf[CTI_OFS_UNIT], linkId, linkId == g_CtiLinkId.load(), Mode()};
  // The error log's delete is answered once its job is over.
  if (f.Item == ANL_FEHLERPROTOKOLL) ErrLogDeleteAnswer(type);

  if (JobWindow && JobWindow->Done) {
    if (type == CTI_GET_ANL && f.Item == ANL_POLL && f.OwnLink) CtiAnswerAnlItem20();
    // A download that stopped has finished its job, but the exchange's end of download mode
    // must still take the B channel out of raw mode (in the listen modes no hang-up does).
    if (f.Item == ANL_ITEM_2F && (type == CTI_DEL_ANL || type == CTI_ANSWER_ANL || type == CTI_DEL_ANSWER_ANL))
      CtiCapiClearRawMode();
    return;
  }

  // The answers to a GET and to a DEL of the download item alike end the raw mode. What the
  // exchange says of its download mode is the download's that asked for it: a job started
  // after it (a download too) does not take it for its own.
  const bool downloadWord = f.Item == ANL_ITEM_2F && (type == CTI_ANSWER_ANL || type == CTI_DEL_ANSWER_ANL || type == CTI_DEL_ANL);
  if (downloadWord && IsdnMode(f.Mode) && !OwnsDownloadMode(JobWindow)) {
    if (type == CTI_DEL_ANL) CtiCapiClearRawMode();
    else LeaveRawMode();
    return;
  }
  if ((type == CTI_ANSWER_ANL || type == CTI_DEL_ANSWER_ANL) && f.Item == ANL_ITEM_2F) {
    LeaveRawMode();
    PassToJob(wParam, buf);
    return;
  }
  bool pass = true;
  switch (type) {
    case CTI_GET_ANL: pass = OnAnlGet(f); break;
    case CTI_DEL_ANL: pass = OnAnlDel(f); break;
    case CTI_ANSWER_ANL: pass = OnAnlAnswer(f); break;
    case CTI_SET_ANSWER_ANL: pass = OnAnlSetAnswer(f); break;
    case CTI_DEL_ANSWER_ANL: pass = OnAnlDelAnswer(f); break;
    case CTI_ERROR_ANL: pass = OnAnlError(f); break;
    case CTI_GET_EVT: pass = false; break;  // exchange events: not used here
    default: break;
  }
  if (pass) PassToJob(wParam, buf);
}

void CHauptmenue::PassToJob(plat::WPARAM wParam, unsigned char* buf) {
  // A job waiting for its first request takes nothing: what comes belongs to the one before.
  if (jobWaits_) return;
  RunJobHandler(JobWindow, wParam, buf);
}

bool CHauptmenue::OnAnlGet(const Received& f) {
  if (f.Item != ANL_POLL) return true;
  if (f.OwnLink) CtiAnswerAnlItem20();
  return false;
}

bool CHauptmenue::OnAnlDel(const Received& f) {
  if (f.Item == ANL_ITEM_2F) CtiCapiClearRawMode();
  return true;
}

bool CHauptmenue::OnAnlAnswer(const Received& f) {
  switch (f.Item) {
    case ANL_LINK_ID:
      if (LinkTimer) LinkTimer->Stop();
      ShowJobStatus(JobWindow, MsgItem(44));
      // An answer cut short before its echo byte proves no claim: only link 0 is taken then.
      if (CtiFrameDataLen(f.WParam, f.Buf) >= 1) CtiSetLinkId(f.LinkId, f.Buf[CTI_OFS_DATA]);
      else if (f.LinkId == 0) CtiSetLinkId(0, 0);
      CtiSetWindow(Handle(), g_CtiLinkId.load());
      if (ListenMode(f.Mode)) {
        // Only a session that waits for the login asks for the code (its bound runs).
        if (g_Fwz.LoginAnswered()) SendOwn(CtiGetAnlItem1D);
        return false;
      }
      StartJob(JobWindow, f.Buf);
      return false;
    case ANL_KFG_ENDE:
      if (g_EndMasterSessionNext && f.Unit == 1 && (!JobWindow || jobWaits_)) {
        g_EndMasterSessionNext = false;
        g_CtiUnit = 0;
        SendOwn(CtiGetAnlKfgEnde);
        return false;
      }
      if (f.Mode == CTI_MODE_CAPI_DIAL && f.Unit == 0) g_HangUpPending = 1;
      return true;
    case ANL_ITEM_18:
      if (!g_FwzSessionActive) SendOwn(CtiGetAnlKfgEnde);
      return false;
    case ANL_ITEM_1D:
      return OnRemoteMaintenanceCode(f);
    case ANL_ITEM_1E:
      HangUpDialOutIfPending();
      return true;
    default:
      return true;
  }
}

bool CHauptmenue::OnRemoteMaintenanceCode(const Received& f) {
  if (f.Mode == CTI_MODE_CAPI_DIAL) {
    StartJob(JobWindow, f.Buf);
    return false;
  }
  // Only a waiting remote-maintenance job takes a code, and only a full one that matches a
  // code the user has set.
  const char* code = g_KfgRecord ? g_KfgRecord->KfgSystemBlock.FwzCode : "";
  const bool waiting = ListenMode(f.Mode) ? g_Fwz.CodeAwaited() : g_JobState == JOB_FWZ_START;
  const bool match = waiting && std::strlen(code) == 4 && CtiFrameDataLen(f.WParam, f.Buf) >= 4 &&
                     std::memcmp(f.Buf + CTI_OFS_DATA, code, 4) == 0;
  if (!match) {
    // Ignored, but the session's end will say that a code came.
    if (waiting && ListenMode(f.Mode)) g_Fwz.CodeWrong();
    return false;
  }
  CtiAnswerAnlItem24();
  if (ListenMode(f.Mode)) {
    if (g_CtiConn) g_CtiConn->CapiAllowed = 1;
    // The session's start is over ("OK"); with the session running no job does (JOB_IDLE).
    g_Fwz.CodeRight();
    SendOwn(CtiGetAnlKfgEnde);
  } else {
    StartJob(JobWindow, f.Buf);
  }
  return false;
}

bool CHauptmenue::OnAnlSetAnswer(const Received& f) {
  switch (f.Item) {
    case ANL_ITEM_18:
      if (g_CancelMasterSessionNext && f.Unit == 1 && (!JobWindow || jobWaits_)) {
        g_CancelMasterSessionNext = false;
        g_CtiUnit = 0;
        SendOwn(CtiSetAnlItem18);
        return false;
      }
      SendOwn(CtiGetAnlKfgEnde);
      return false;
    case ANL_ITEM_1E:
      if (ListenMode(f.Mode)) g_Fwz.EndAnswered(false);
      return false;
    case ANL_ITEM_25:
      CtiSetAnlItem25();
      if (JobWindow) {
        EndJob(JobWindow, JobEnd::LastAnswer);
        if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, JobWindow));
      }
      return false;
    case ANL_ITEM_2F:
      ShellCapiLinkStopTimers(Handle());
      CtiCapiSetRawMode();
      return true;
    case ANL_ITEM_26:
      // The hand-over comes only from our own session.
      if (!CtiFrameIsOwnSession(f.Buf)) return false;
      // A job running on the link ends now, not when its answer fails to come; a session
      // ends with it.
      if (ListenMode(f.Mode) && g_Fwz.State() != FwzState::Off) g_Fwz.HandedOver();
      else if (JobWindow && JobWindow->Run() != JOB_RUN_CLOSED) EndJob(JobWindow, JobEnd::HandedOver);
      else MarkHandedOver();
      if (g_StartHandOverDialog && !(g_AppWindowManager && FindObjectByName("FWZDOSDLG", g_AppWindowManager)))
        g_StartHandOverDialog();
      return false;
    default:
      return true;
  }
}

bool CHauptmenue::OnAnlDelAnswer(const Received& f) {
  switch (f.Item) {
    case ANL_LINK_ID:
      if (f.OwnLink) {
        g_CtiLinkId = 0;
        // A job's window keeps the reason its job ended with (the refused session).
        if (!JobWindow) g_JobState = JOB_NONE;
        else if (!JobWindow->Finished()) ShowJobStatus(JobWindow, MsgItem(41));
      }
      return false;
    case ANL_ITEM_2C:
      ReleaseDialOutAfterFrame();
      if (JobWindow) {
        // The erase is through: the job's last answer (no handler runs after it).
        EndJob(JobWindow, JobEnd::LastAnswer, 164);
        // The job is over: its file is closed, not just forgotten.
        if (JobWindow->FileHandle) std::fclose(JobWindow->FileHandle);
        JobWindow->FileHandle = nullptr;
      } else {
        g_JobState = JOB_NONE;
      }
      return true;
    default:
      return true;
  }
}

bool CHauptmenue::OnAnlError(const Received& f) {
  switch (f.Item) {
    case ANL_KFG_START:
    case ANL_KFG_DATA_START:
      // The exchange refuses the session or its data: the job cannot go on, and ends with that
      // reason (its answer timer would otherwise call it a missing answer).
      SendOwn(CtiLogoff);
      g_CtiLinkId = 0;
      if (JobWindow && !JobWindow->Finished()) EndJob(JobWindow, JobEnd::Refused, f.Item == ANL_KFG_START ? 46 : 47);
      else ShowJobStatus(JobWindow, MsgItem(f.Item == ANL_KFG_START ? 46 : 47));
      return false;
    case ANL_LINK_ID:
      if (f.OwnLink) {
        CtiLogin(CTI_CLIENT_TYPE);
        g_CtiLinkId = 0;
        ShowJobStatus(JobWindow, MsgItem(45));
      }
      return false;
    default:
      return true;
  }
}
