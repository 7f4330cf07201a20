#include "configurator/fwz_session.h"

#include "common/language_tables.h"
#include "common/message.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

CFwzSession g_Fwz;

namespace {

// How long the exchange may take to log in after its call, to send its code after the login,
// and to answer the session's end.
constexpr unsigned long FWZ_BOUND_MS = 5000;

// What an end shows. faceMsg goes to the start window and 10460's, endMsg first when the
// exchange's part of the end is what went wrong; box: the text is also a box when no session
// window is on the screen and no job window said why. A refused end is told in a box always:
// its two sentences do not fit a status line in every language.
struct EndRow {
  FwzEnd why;
  int faceMsg;   // 0: none
  int endMsg;    // 0: none; else "endMsg faceMsg"
  bool box;
};
constexpr EndRow kEnds[] = {
    {FwzEnd::Cancelled, 0, 0, false},       // the window is closing: its close says it (148/149)
    {FwzEnd::ListenFailed, 0, 0, false},    // the start window says why the card refused
    {FwzEnd::NoLogin, 43, 0, false},
    {FwzEnd::NoCode, 43, 0, false},
    {FwzEnd::Refused, 76, 0, false},
    {FwzEnd::UserEnd, 115, 0, false},
    {FwzEnd::EndRefused, 115, 0, false},
    {FwzEnd::EndUnanswered, 115, 43, true},
    {FwzEnd::HungUp, MSG_FWZ_HUNG_UP, 0, true},
    {FwzEnd::HandedOver, 0, 0, false},      // the hand-over window says it
    {FwzEnd::Quit, 0, 0, false},
};

const EndRow& RowOf(FwzEnd why) {
  for (const EndRow& r : kEnds)
    if (r.why == why) return r;
  return kEnds[0];
}

bool Running(const CJobWindow* w) { return w && !w->Finished(); }

std::string Text(const EndRow& r) {
  if (!r.endMsg) return MsgItem(r.faceMsg);
  return std::string(MsgItem(r.endMsg)) + " " + MsgItem(r.faceMsg);
}

}  // namespace

const char* FwzStateName(FwzState s) {
  switch (s) {
    case FwzState::Off: return "OFF";
    case FwzState::Listening: return "LISTENING";
    case FwzState::Login: return "LOGIN";
    case FwzState::Code: return "CODE";
    case FwzState::Active: return "ACTIVE";
    case FwzState::Ending: return "ENDING";
  }
  return "?";
}

const char* FwzEndName(FwzEnd e) {
  switch (e) {
    case FwzEnd::Cancelled: return "cancelled";
    case FwzEnd::ListenFailed: return "listen failed";
    case FwzEnd::NoLogin: return "no login";
    case FwzEnd::NoCode: return "no code";
    case FwzEnd::Refused: return "refused";
    case FwzEnd::UserEnd: return "ended by the user";
    case FwzEnd::EndRefused: return "end refused";
    case FwzEnd::EndUnanswered: return "end unanswered";
    case FwzEnd::HungUp: return "hung up";
    case FwzEnd::HandedOver: return "handed over";
    case FwzEnd::Quit: return "program end";
  }
  return "?";
}

unsigned long CFwzSession::BoundMs() const {
  switch (state_) {
    case FwzState::Login: case FwzState::Code: case FwzState::Ending: return FWZ_BOUND_MS;
    default: return 0;  // no session, listening, or waiting for the user
  }
}

void CFwzSession::Reset() {
  state_ = FwzState::Off;
  face_ = endFace_ = nullptr;
  wrongCode_ = false;
  listenFailMsg_ = 0;
  Trace.clear();
}

void CFwzSession::Go(FwzState next, const char* event) {
  Trace += std::string(FwzStateName(state_)) + " -> " + FwzStateName(next) + " (" + event + ")\n";
  const bool wasOpen = Open();
  state_ = next;
  // The bound's timer is the main window's, which hands its expiry back here.
  if (g_MainWindow) {
    std::unique_ptr<kit::Timer>& timer = g_MainWindow->FwzTimer;
    if (timer) timer->Stop();
    if (const unsigned long ms = BoundMs()) {
      if (!timer) timer = std::make_unique<kit::Timer>(g_MainWindow, ms);
      timer->SetInterval(ms);
      timer->Restart();
    }
  }
  g_FwzSessionActive = Open() ? 1 : 0;
  if (wasOpen != Open() && g_MainWindow) g_MainWindow->UpdateTitle();
}

int CFwzSession::Admit(const CJobWindow* job) const {
  if (!job) return 0;
  switch (job->Mode()) {
    case JOB_FWZ_START:
      return state_ == FwzState::Off ? 0 : MSG_FWZ_ALREADY_ACTIVE;
    case JOB_FWZ_END:
      if (state_ == FwzState::Ending && job == endFace_) return 0;
      return state_ == FwzState::Active ? 0 : MSG_JOB_NEEDS_SESSION;
    default:
      // Outside a session the exchange does not call: a job would wait for nothing.
      return state_ == FwzState::Active ? 0 : MSG_JOB_NEEDS_SESSION;
  }
}

void CFwzSession::Listening(CJobWindow* face) {
  if (state_ != FwzState::Off) return;
  face_ = face;
  endFace_ = nullptr;
  wrongCode_ = false;
  Go(FwzState::Listening, "start");
}

void CFwzSession::CallUp() {
  if (state_ == FwzState::Listening) Go(FwzState::Login, "call");
}

bool CFwzSession::LoginAnswered() {
  if (state_ != FwzState::Login) return false;
  Go(FwzState::Code, "login answered");
  return true;
}

void CFwzSession::CodeRight() {
  if (state_ != FwzState::Code) return;
  Go(FwzState::Active, "code right");
  // The start is over ("OK"); its window shows the session from here on.
  EndJob(face_, JobEnd::LastAnswer, 113, "OK");
}

void CFwzSession::Refused() {
  if (state_ == FwzState::Login || state_ == FwzState::Code) End(FwzEnd::Refused);
}

void CFwzSession::EndAsked(CJobWindow* endJob) {
  if (state_ != FwzState::Active) return;
  endFace_ = endJob;
  Go(FwzState::Ending, "Fernwartung beenden");
}

void CFwzSession::EndAnswered(bool refused) {
  if (state_ == FwzState::Ending) End(refused ? FwzEnd::EndRefused : FwzEnd::UserEnd);
}

void CFwzSession::ListenFailed(int msg) {
  if (state_ != FwzState::Listening) return;
  listenFailMsg_ = msg;
  End(FwzEnd::ListenFailed);
}

void CFwzSession::HungUp() {
  if (Called()) End(FwzEnd::HungUp);
}

void CFwzSession::HandedOver() {
  if (state_ != FwzState::Off) End(FwzEnd::HandedOver);
}

void CFwzSession::Quit() {
  if (state_ != FwzState::Off) End(FwzEnd::Quit);
}

bool CFwzSession::WindowClosed(CJobWindow* w) {
  if (!w) return false;
  // The start window closed before the session opened: the user broke it off.
  if (w == face_ && (state_ == FwzState::Listening || state_ == FwzState::Login || state_ == FwzState::Code)) {
    End(FwzEnd::Cancelled);
    return true;
  }
  // Otherwise the session goes on (or ends within its bound) without that window.
  Forget(w);
  return false;
}

void CFwzSession::Forget(const CJobWindow* w) {
  if (w && w == face_) face_ = nullptr;
  if (w && w == endFace_) endFace_ = nullptr;
}

bool CFwzSession::TimerExpired(const kit::Object* source) {
  if (!g_MainWindow || !g_MainWindow->FwzTimer || source != g_MainWindow->FwzTimer.get()) return false;
  g_MainWindow->FwzTimer->Stop();
  switch (state_) {
    case FwzState::Login: End(FwzEnd::NoLogin); break;
    case FwzState::Code: End(FwzEnd::NoCode); break;
    case FwzState::Ending: End(FwzEnd::EndUnanswered); break;
    default: break;
  }
  return true;
}

void CFwzSession::ReleaseCall() {
  // The call goes (a registration still listening with it); the next start listens anew.
  if (g_CtiConn && g_CtiConn->ApplId != 0) {
    g_HangUpPending = 1;
    HangUpIfPending();
  }
  g_HangUpPending = 0;
  g_LinkUp = 0;
  g_CtiLinkId = 0;
  if (g_MainWindow) g_MainWindow->ForgetOwedAnswers();  // the call takes them with it
}

void CFwzSession::End(FwzEnd why) {
  if (state_ == FwzState::Off) return;
  const EndRow& row = RowOf(why);
  CJobWindow* face = face_;
  CJobWindow* endFace = endFace_;
  // A job running over the call (not the session's own windows) ends with the one reason.
  CJobWindow* job = g_MainWindow ? g_MainWindow->JobWindow : nullptr;
  if (!Running(job) || job == face || job == endFace) job = nullptr;
  const bool wasCalled = Called();
  Go(FwzState::Off, FwzEndName(why));
  face_ = endFace_ = nullptr;

  // A window that waited for an answer says the link is gone (its one reason); the session's
  // own end is then said in the other.
  bool told = job != nullptr;
  switch (why) {
    case FwzEnd::HungUp:
      if (job) EndJob(job, JobEnd::LinkLost);
      for (CJobWindow** w : {&face, &endFace}) {
        if (!Running(*w)) continue;
        EndJob(*w, JobEnd::LinkLost);
        *w = nullptr;
        told = true;
      }
      break;
    case FwzEnd::HandedOver:
      if (job) EndJob(job, JobEnd::HandedOver);
      if (Running(face)) EndJob(face, JobEnd::HandedOver);
      if (Running(endFace)) EndJob(endFace, JobEnd::HandedOver);
      if (g_MainWindow) g_MainWindow->MarkHandedOver();
      break;
    case FwzEnd::ListenFailed:
      EndJob(face, JobEnd::Refused, listenFailMsg_);
      break;
    case FwzEnd::NoLogin: case FwzEnd::NoCode:
      EndJob(face, JobEnd::AnswerTimeOut, why == FwzEnd::NoCode && wrongCode_ ? MSG_FWZ_WRONG_CODE : row.faceMsg);
      face = nullptr;  // its text is said
      break;
    case FwzEnd::Refused:
      EndJob(face, JobEnd::Refused, row.faceMsg);
      face = nullptr;
      break;
    case FwzEnd::UserEnd: case FwzEnd::EndRefused:
      EndJob(endFace, JobEnd::LastAnswer);
      break;
    case FwzEnd::EndUnanswered:
      EndJob(endFace, JobEnd::AnswerTimeOut);
      break;
    case FwzEnd::Cancelled: case FwzEnd::Quit:
      break;
  }
  wrongCode_ = false;

  // The call's fate: it is released whatever the exchange does (or already gone); a failed
  // listen closes the line it opened.
  if (why == FwzEnd::ListenFailed) {
    CtiClose();
    g_LinkUp = 0;
  } else if (why != FwzEnd::HandedOver) {
    ReleaseCall();
  }
  if (g_MainWindow && !Running(g_MainWindow->JobWindow)) g_JobState = JOB_NONE;

  if (!row.faceMsg) return;
  const std::string text = Text(row);
  if (face) ShowJobStatus(face, "%s", text.c_str());
  if (endFace) ShowJobStatus(endFace, "%s", text.c_str());
  // Nobody cancelled anything: the one word of the end is the end's own, in the session's
  // windows, or else in a box (a job's window has already said why).
  if (row.box && !face && !endFace && !told && wasCalled) ShowMessage(0, MSG_KIND_INFO, "%s", text.c_str());
  if (why == FwzEnd::EndRefused) ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(77), MsgItem(115));
}
