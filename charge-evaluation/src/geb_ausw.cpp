#include "charge_evaluation/geb_ausw.h"

#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/projects.h"
#include "charge_evaluation/read_mode.h"
#include "charge_evaluation/read_windows.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/telb_book.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_dde.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "common/settings.h"

CGebAusw* g_MainWindow = nullptr;
kit::PrintSetup g_PrintDlg;
int g_ReadMode = READ_MODE_NONE;
std::uint8_t g_ReadUnit = 0;
int g_BExchangePresent = 0;

namespace {
unsigned char Mode() { return g_CtiMode.load(); }
// The link is given up when the read window of a dial-out call closes, so the next read
// dials again.
bool DialOut() { return Mode() == CTI_MODE_CAPI_DIAL; }
bool Listen() { return Mode() == CTI_MODE_CAPI_WAIT || Mode() == CTI_MODE_CAPI_WAIT_2K; }

// Records, the phone book or projects that exist only in memory, or a window the user may be
// editing in (every window but the main window, the read windows and the two lists, which
// show what the records hold).
bool WorkInMemory(const kit::Window* main) {
  if ((g_GebPresent && g_GebUnsaved) || (g_AnrPresent && g_AnrUnsaved)) return true;
  if (g_TelbBook && g_TelbBook->Loaded && g_TelbBook->Modified) return true;
  if (g_PrjChanged == 1) return true;
  kit::Application* app = kit::App();
  if (!app) return false;
  for (kit::Object* w : app->windows().Children()) {
    if (w == main || dynamic_cast<CReadWindow*>(w)) continue;
    const char* name = w->StringId();
    if (name && (std::string(name) == "GEB_LISTE_DLG" || std::string(name) == "ANR_LISTE_DLG")) continue;
    return true;
  }
  return false;
}
}  // namespace

CGebAusw::CGebAusw() : UIW_WINDOW("GEB_AUSW") {
  if (kit::Storage::defaultStorage) {
    delete g_MsgTable;
    g_MsgTable = kit::Storage::defaultStorage->LoadStringTable("MSG_TABELLE");
  }
  g_PrintDlg = kit::PrintSetup{};
  g_PrintDlg.copies = 1;
  g_PrintDlg.collate = true;
  g_PrintDlg.fromPage = 1;
  g_PrintDlg.toPage = 0xFFFF;
}

CGebAusw::~CGebAusw() {
  if (g_MainWindow == this) g_MainWindow = nullptr;
}

plat::HWND CGebAusw::Handle() {
  if (!WindowHandle) WindowHandle = NativeHandle();
  return WindowHandle;
}

void HangUpCapiLink() {
  if (!DialOut()) return;
  if (g_CtiConn && g_CtiConn->ApplId != 0) ShellCapiHangUp();
  g_ReadMode = READ_MODE_NONE;
}

// Closing alone would leave a dial-out call up (and its registration lost to the later
// hang-up): that call is released instead.
void DropLink() {
  if (DialOut()) HangUpCapiLink();
  else CtiClose();
}

void StartReadOut(CReadWindow* readWindow) {
  // A second login answer (a login of a job closed before its answer came, then the new
  // job's own) must not start a second chain of requests.
  if (!readWindow || g_ReadMode <= READ_MODE_IDLE || readWindow->RequestsStarted) return;
  readWindow->RequestsStarted = true;
  readWindow->StartRequests();
}

void CGebAusw::StartLinkTimer() {
  const unsigned long ms = Listen() ? 0xFFFFFFFFul : LINK_TIMEOUT_MS;
  if (!LinkTimer) LinkTimer = std::make_unique<kit::Timer>(this, ms);
  else LinkTimer->SetInterval(ms);
  LinkTimer->Restart();
}

// Every login of a connect or a returning line has the link timer running, so that a login
// that is never answered ends in the time-out. The repeats after a refusal keep it running.
void CGebAusw::Login() {
  StartLinkTimer();
  CtiLogin(CTI_CLIENT_TYPE);
}

// The link cannot be made: the read window says why and can be closed, rather than wait for
// an answer that cannot come.
int CGebAusw::RefuseConnect(int msg) {
  ShowReadStatus(1, MsgItem(msg));
  // The system-data read shows no link messages of the main window: it ends with the reason.
  if (ReadWindow && ReadWindow->Mode == READ_MODE_ANL) ReadWindow->Interrupt(msg);
  g_ReadMode = READ_MODE_NONE;
  return 0;
}

int CGebAusw::Connect(CReadWindow* readWindow) {
  // A read that takes over from one still waiting for an answer (the system-data read is not
  // refused while another runs) starts a session of its own: that answer is not its.
  if (ReadWindow && ReadWindow != readWindow && ReadWindow->AnswerOwed && ReadWindow->Running()) LeaveSession();
  ReadWindow = readWindow;
  // A conversation the DDE client gave up between reads (a poke the server left unanswered,
  // e.g. the answer to a poll) still counts as up: what is sent into it goes nowhere. It is
  // closed, and the read opens a new one and logs in anew.
  if (g_LinkUp && CtiModeIsDde(Mode()) && !CtiDdeConnected()) {
    if (LinkTimer) LinkTimer->Stop();
    CtiClose();
    g_LinkUp = 0;
    SessionLinkId = 0;
  }
  if (!g_LinkUp) {
    if (DialOut() || (Listen() && g_CtiConn && g_CtiConn->CapiAllowed)) {
      if (!ShellCapiLoad(CAPI_BLOCK_SIZE)) return RefuseConnect(MSG_CANNOT_CONNECT);
    }
    if (!CtiOpen(Handle(), static_cast<unsigned short>(g_ComPort), g_BaudIndex)) {
      CtiSetWindow(Handle(), 0);
      return RefuseConnect(Listen() || DialOut() ? CapiFailureMsg() : MSG_CANNOT_CONNECT);
    }
    if (Listen()) {
      if (!ShellCapiListen()) {
        CtiClose();  // the threads the open started end, the registration goes
        return RefuseConnect(CapiFailureMsg());
      }
      g_LinkUp = 1;
    } else if (DialOut()) {
      if (!ShellCapiDial()) return RefuseConnect(CapiFailureMsg());
      g_LinkUp = 1;
    } else {
      g_LinkUp = 1;
    }
    if (Listen()) StartLinkTimer();  // the library logs in itself when the exchange calls
    else Login();
    return 0;
  }
  if (DialOut() && (!g_CtiConn || g_CtiConn->ApplId == 0)) ShellCapiDial();
  if (Listen() && g_CtiConn && g_CtiConn->DialInAgain) {
    g_CtiConn->DialInAgain = 0;
    CtiOpen(Handle(), static_cast<unsigned short>(g_ComPort), g_BaudIndex);
    ShellCapiListen();
    StartLinkTimer();
  }
  // Without a session the first request waits for the login answer, which starts it: sent at
  // once it would go out with no link id, and its answer would reach no read window. A call
  // dialled again logs in as the first call did.
  if (!Listen() && SessionLinkId == 0) {
    Login();
    return 0;
  }
  return 1;
}

void CGebAusw::EndReadOut(CReadWindow* readWindow) {
  // A read window that is no longer the receiver (another read took over) ends nothing.
  if (readWindow != ReadWindow) return;
  HangUpCapiLink();
  g_ReadMode = READ_MODE_IDLE;
  ReadWindow = nullptr;
}

void CGebAusw::ShowReadStatus(int setAbortText, const char* text) {
  if (!ReadWindow || g_ReadMode < READ_MODE_GEB || g_ReadMode > READ_MODE_ANL || !ReadWindow->Running()) return;
  if (setAbortText) ReadWindow->ShowDone(text);
  else ReadWindow->ShowStatus(text);
}

void CGebAusw::InterruptRead(int reasonMsg) {
  if (!ReadWindow || g_ReadMode < READ_MODE_GEB || g_ReadMode > READ_MODE_ANL || ReadWindow->Mode != g_ReadMode) return;
  ReadWindow->Interrupt(reasonMsg);
}

void CGebAusw::LeaveSession() { SessionLinkId = 0; }

void CGebAusw::ServerEnded() {
  const bool running = ReadWindow && g_ReadMode > READ_MODE_IDLE && ReadWindow->Mode == g_ReadMode &&
                       ReadWindow->Running();
  // What runs ends as on a lost link, and keeps what it read; the system-data read too. A
  // read window whose work is over keeps its result.
  if (running) {
    ShowReadStatus(1, MsgItem(MSG_LINK_LOST));
    InterruptRead(MSG_LINK_LOST);
  }
  // No login can follow on this conversation: the next read opens a new one.
  if (LinkTimer) LinkTimer->Stop();
  g_ReadMode = READ_MODE_NONE;
  g_LinkUp = 0;
  SessionLinkId = 0;
  CtiClose();
  if (running) return;  // the read window says why it ended
  if (WorkInMemory(this)) {
    ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(MSG_SERVER_ENDED));
    return;
  }
  // Nothing is lost: the program ends with the server, as a close of this window ends it.
  plat::PostMessage(Handle(), plat::WM_CLOSE, 0, 0);
}

void CGebAusw::LinkTimeout() {
  LinkTimer->Stop();
  ShowReadStatus(1, MsgItem(MSG_LINK_TIMEOUT));
  InterruptRead(MSG_LINK_TIMEOUT);
  AnswerTimedOut();
}

void CGebAusw::AnswerTimedOut() {
  if (LinkTimer) LinkTimer->Stop();
  if (g_LinkUp == 1) {
    g_ReadMode = READ_MODE_NONE;
    g_LinkUp = 0;
    SessionLinkId = 0;
    DropLink();
  }
}

EVENT_TYPE CGebAusw::Event(const UI_EVENT& event) {
  if (event.type == kit::E_NATIVE && event.message == WM_CTI_FRAME) {
    HandleFrame(event.wParam, event.lParam);
    return 0;
  }
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type == kit::E_NATIVE) {
    if (event.message == kit::NM_ACTIVATE) {
      WindowHandle = event.hwnd;
    } else if (event.message == kit::NM_DESTROY) {
      HangUpCapiLink();
      // The CAPI threads stop on their run flags and are joined.
      if (g_CapiOps.StopThreads) g_CapiOps.StopThreads();
    }
    return r;
  }
  if (event.code == kit::E_TIMER && LinkTimer && event.source == LinkTimer.get()) LinkTimeout();
  return r;
}

void CGebAusw::HandleFrame(plat::WPARAM wParam, plat::LPARAM lParam) {
  auto* buf = reinterpret_cast<unsigned char*>(lParam);
  if (!buf) {
    if (wParam == CTI_WP_LINK_LOST) {
      ShowReadStatus(1, MsgItem(MSG_LINK_LOST));
      InterruptRead(MSG_LINK_LOST);
      g_ReadMode = READ_MODE_NONE;
      CtiLogoff();
      // The logoff has ended the session: the next read logs in again instead of sending
      // with no link id.
      SessionLinkId = 0;
    } else if (wParam == CTI_WP_SERVER_ENDED) {
      ServerEnded();
    } else if (wParam == CTI_WP_LINK_BACK) {
      Login();
    } else if (wParam == CTI_WP_LISTEN_FAILED && Listen() && g_LinkUp == 1) {
      // No call can come: the waiting read ends with the reason.
      if (LinkTimer) LinkTimer->Stop();
      g_LinkUp = 0;
      CtiClose();
      RefuseConnect(CapiFailureMsg());
    }
    return;
  }
  HandleReceived(wParam, buf);
  CtiFreeFrame(wParam, lParam);
}

void CGebAusw::HandleReceived(plat::WPARAM wParam, const unsigned char* buf) {
  if (wParam == CTI_WP_RAW_BLOCK) return;  // no frame head: nothing of this program's
  const unsigned char type = buf[CTI_OFS_TYPE], item = buf[CTI_OFS_ITEM];
  const std::uint16_t linkId = static_cast<std::uint16_t>(buf[CTI_OFS_LINK_ID] | buf[CTI_OFS_LINK_ID + 1] << 8);
  switch (type) {
    case CTI_GET_ANL:
      if (item != ANL_POLL) break;
      if (SessionLinkId != 0 && linkId == SessionLinkId) CtiAnswerAnlItem20();
      return;
    case CTI_ANSWER_ANL:
      if (item != ANL_LINK_ID) break;
      if (LinkTimer) LinkTimer->Stop();
      ShowReadStatus(0, MsgItem(MSG_LOGGED_IN));
      SessionLinkId = linkId;
      CtiSetLinkId(linkId, CtiFrameDataLen(wParam, buf) > 0 ? buf[CTI_OFS_DATA] : 0);
      CtiSetWindow(Handle(), g_CtiLinkId.load());
      if (Listen()) CtiGetAnlItem1D();
      StartReadOut(ReadWindow);
      return;
    case CTI_SET_ANSWER_ANL:
      if (item == ANL_ITEM_18) return;  // the session cancel (item 24) needs nothing more
      break;
    case CTI_DEL_ANSWER_ANL:
      if (item != ANL_LINK_ID) break;
      // The answer to the logoff of a session already given up ends nothing.
      if (SessionLinkId == 0 || linkId != SessionLinkId) return;
      ShowReadStatus(1, MsgItem(MSG_LINK_LOST));
      InterruptRead(MSG_LINK_LOST);
      g_ReadMode = READ_MODE_NONE;
      SessionLinkId = 0;
      break;
    case CTI_ERROR_ANL:
      if (item != ANL_LINK_ID) break;
      ShowReadStatus(1, MsgItem(MSG_LOGIN_REFUSED));
      CtiLogin(CTI_CLIENT_TYPE);
      return;
    default:
      break;
  }
  // A job's answers are its own: a frame of an earlier session (an answer a closed job still
  // had on its way) reaches no read window.
  if (SessionLinkId == 0 || linkId != SessionLinkId) return;
  HandOn(wParam, buf);
}

void CGebAusw::HandOn(plat::WPARAM wParam, const unsigned char* buf) {
  if (!ReadWindow || g_ReadMode <= READ_MODE_IDLE || ReadWindow->Mode != g_ReadMode) return;
  ReadWindow->ReceiveFrame(wParam, buf);
}
