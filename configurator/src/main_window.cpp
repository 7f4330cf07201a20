#include "configurator/main_window.h"

#include <cstring>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "configurator/capi_seam.h"
#include "configurator/help.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/main_menu.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

CHauptmenue* g_MainWindow = nullptr;
CHauptmenue* g_ManagedMainWindow = nullptr;
kit::WindowManager* g_AppWindowManager = nullptr;
void (*g_StartHandOverDialog)() = nullptr;

namespace {

unsigned char Mode() { return g_CtiMode.load(); }
bool ListenMode(unsigned char m) { return m == CTI_MODE_CAPI_WAIT || m == CTI_MODE_CAPI_WAIT_2K; }
bool IsdnMode(unsigned char m) { return ListenMode(m) || m == CTI_MODE_CAPI_DIAL; }

// A read-out closed while the slave's nested session was open: that session is ended first,
// and its answer ends the master's, which would otherwise stay open.
bool g_EndMasterSessionNext = false;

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

void HangUpIfPending() {
  if (!IsdnMode(Mode()) || !g_HangUpPending) return;
  if (g_CtiConn && g_CtiConn->ApplId != 0) ShellCapiHangUp();
  g_JobState = JOB_NONE;
  g_HangUpPending = 0;
}

void HangUpDialOutIfPending() {
  if (Mode() != CTI_MODE_CAPI_DIAL || !g_HangUpPending) return;
  if (g_CtiConn && g_CtiConn->ApplId != 0) ShellCapiHangUp();
  g_JobState = JOB_NONE;
  g_HangUpPending = 0;
}

void FinishJob(CJobWindow* job, int msg) {
  if (job) {
    if (msg != -1) ShowJobStatus(job, MsgItem(msg));
    SetCloseText(job, MsgItem(30));
    job->Done = 1;
  }
  if (Mode() == CTI_MODE_CAPI_DIAL) g_HangUpPending = 1;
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
    title = FormatChecked(MsgItem(39), {FmtArg(mode), FmtArg(tail ? tail : name)});
  } else {
    title = mode;
  }
  SetTitle(title.c_str());
}

void CHauptmenue::StartLinkTimer(bool withTimeout) {
  if (!LinkTimer) {
    LinkTimer = std::make_unique<kit::Timer>(this, withTimeout ? 5000ul : 0ul);
  } else {
    LinkTimer->SetInterval(5000);
  }
  LinkTimer->Restart();
}

int CHauptmenue::Connect(CJobWindow* job) {
  JobWindow = job;
  unsigned char mode = Mode();
  if (!g_LinkUp) {
    if (ListenMode(mode)) {
      if (!g_CtiConn || !g_CtiConn->CapiAllowed) return 0;
      if (!ShellCapiLoad(mode == CTI_MODE_CAPI_WAIT_2K ? 2048 : 256)) return 0;
    } else if (mode == CTI_MODE_CAPI_DIAL) {
      if (!ShellCapiLoad(g_JobState == JOB_LD_WRITE ? 2048 : 256)) return 0;
    }
    if (!CtiOpen(Handle(), static_cast<unsigned short>(g_ComPort), g_BaudIndex)) {
      ShowJobStatus(job, MsgItem(51));
      return 0;
    }
    if (ListenMode(mode)) {
      if (ShellCapiListen()) g_LinkUp = 1;
      return 1;
    }
    if (mode == CTI_MODE_CAPI_DIAL) {
      if (g_CtiConn) g_CtiConn->MaxBDataLen = g_JobState == JOB_LD_WRITE ? 2048 : 256;
      if (ShellCapiDial()) g_LinkUp = 1;
    } else {
      g_LinkUp = 1;
    }
    StartLinkTimer(true);
    CtiLogin(CTI_CLIENT_TYPE);
    return 0;
  }
  if (mode == CTI_MODE_CAPI_DIAL) {
    if (!g_CtiConn || g_CtiConn->ApplId == 0) ShellCapiDial();
  } else if (ListenMode(mode) && g_CtiConn && g_CtiConn->DialInAgain) {
    g_CtiConn->DialInAgain = 0;
    CtiOpen(Handle(), static_cast<unsigned short>(g_ComPort), g_BaudIndex);
    ShellCapiListen();
    if (!LinkTimer) LinkTimer = std::make_unique<kit::Timer>(this, 0ul);
    LinkTimer->Restart();
  }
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
    else HandleHelpEvent(event, StringId(), 100186);
    return r;
  }
  switch (event.code) {
    case kit::E_TIMER:
      if (LinkTimer && event.source == LinkTimer.get()) {
        LinkTimer->Stop();
        FinishJob(JobWindow, 43);
        if (g_LinkUp == 1) {
          g_JobState = JOB_NONE;
          g_LinkUp = 0;
          if (IsdnMode(Mode())) {
            g_HangUpPending = 1;
            HangUpIfPending();
          } else {
            CtiClose();
          }
        }
      }
      break;
    case EVT_KFG_SESSION_CANCEL:
      CtiSetAnlItem18();
      break;
    case EVT_KFG_SESSION_END:
      g_EndMasterSessionNext = g_CtiUnit == 1;
      CtiGetAnlKfgEnde();
      break;
    case kit::L_HELP:
      HandleHelpEvent(event, StringId(), 100186);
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
      if (JobWindow) {
        SetCloseText(JobWindow, MsgItem(30));
        ShowJobStatus(JobWindow, MsgItem(48));
      }
      if (IsdnMode(Mode())) {
        g_HangUpPending = 1;
        HangUpIfPending();
      } else {
        CtiClose();
      }
      g_JobState = JOB_NONE;
      g_CtiLinkId = 0;
      if (g_FwzSessionActive == 1) {
        g_FwzSessionActive = 0;
        UpdateTitle();
        ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(148), MsgItem(149));
      }
    } else if (wParam == CTI_WP_LINK_BACK) {
      CtiLogin(CTI_CLIENT_TYPE);
    }
    return;
  }
  HandleReceived(wParam, buf);
  HangUpIfPending();
  CtiFreeFrame(wParam, lParam);
}

void CHauptmenue::HandleReceived(plat::WPARAM wParam, unsigned char* buf) {
  if (wParam == CTI_WP_RAW_BLOCK) {
    // A raw block has no frame head: only the download job reads it.
    if (JobWindow && !JobWindow->Done) {
      if (JobHandler h = GetJobHandler(g_JobState)) h(JobWindow, wParam, buf);
    }
    return;
  }
  const unsigned char type = buf[CTI_OFS_TYPE];
  const unsigned char item = buf[CTI_OFS_ITEM];
  const unsigned char unit = buf[CTI_OFS_UNIT];
  const std::uint16_t linkId = static_cast<std::uint16_t>(buf[CTI_OFS_LINK_ID] | buf[CTI_OFS_LINK_ID + 1] << 8);
  const bool ownLink = linkId == g_CtiLinkId.load();
  const unsigned char mode = Mode();

  if (JobWindow && JobWindow->Done) {
    if (type == 0x10 && item == ANL_POLL && ownLink) CtiAnswerAnlItem20();
    return;
  }

  bool pass = false;
  switch (type) {
    case 0x10:
      if (item == ANL_POLL) {
        if (ownLink) CtiAnswerAnlItem20();
      } else {
        pass = true;
      }
      break;
    case 0x13:
      if (item == 47) CtiCapiClearRawMode();
      pass = true;
      break;
    case 0x18:
      switch (item) {
        case ANL_LINK_ID:
          if (LinkTimer) LinkTimer->Stop();
          ShowJobStatus(JobWindow, MsgItem(44));
          CtiSetLinkId(linkId, buf[CTI_OFS_DATA]);
          CtiSetWindow(Handle(), g_CtiLinkId.load());
          if (ListenMode(mode)) CtiGetAnlItem1D();
          StartJob(JobWindow, buf);
          break;
        case ANL_KFG_ENDE:
          if (g_EndMasterSessionNext && unit == 1 && !JobWindow) {
            g_EndMasterSessionNext = false;
            g_CtiUnit = 0;
            CtiGetAnlKfgEnde();
            break;
          }
          if (mode == CTI_MODE_CAPI_DIAL && unit == 0) g_HangUpPending = 1;
          pass = true;
          break;
        case 24:
          if (!g_FwzSessionActive) CtiGetAnlKfgEnde();
          break;
        case 29: {
          if (mode == CTI_MODE_CAPI_DIAL) {
            StartJob(JobWindow, buf);
            break;
          }
          // Only a waiting remote-maintenance job takes a code, and only a full one that
          // matches a code the user has set.
          const char* code = g_KfgRecord ? g_KfgRecord->KfgSystemBlock.FwzCode : "";
          bool match = g_JobState == JOB_FWZ_START && std::strlen(code) == 4 &&
                       CtiFrameDataLen(wParam, buf) >= 4 &&
                       std::memcmp(buf + CTI_OFS_DATA, code, 4) == 0;
          if (!match) break;
          CtiAnswerAnlItem24();
          if (ListenMode(mode)) {
            if (g_CtiConn) g_CtiConn->CapiAllowed = 1;
            if (JobWindow) SetCloseText(JobWindow, "OK");
            ShowJobStatus(JobWindow, MsgItem(113));
            g_FwzSessionActive = 1;
            UpdateTitle();
            g_JobState = JOB_IDLE;
            CtiGetAnlKfgEnde();
          } else {
            StartJob(JobWindow, buf);
          }
          break;
        }
        case 30:
          HangUpDialOutIfPending();
          pass = true;
          break;
        case 47:
          CtiCapiClearRawMode();
          if (mode == CTI_MODE_CAPI_DIAL) g_HangUpPending = 1;
          pass = true;
          break;
        default:
          pass = true;
          break;
      }
      break;
    case 0x19:
      switch (item) {
        case 24:
          CtiGetAnlKfgEnde();
          break;
        case 30:
          if (ListenMode(mode)) {
            if (JobWindow) {
              g_FwzSessionActive = 0;
              UpdateTitle();
              ShowJobStatus(JobWindow, MsgItem(115));
              SetCloseText(JobWindow, MsgItem(30));
            }
            g_HangUpPending = 1;
            if (g_CtiConn) g_CtiConn->DialInAgain = 1;
          }
          break;
        case 37:
          CtiSetAnlItem25();
          if (JobWindow) {
            SetCloseText(JobWindow, MsgItem(30));
            if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, JobWindow));
          }
          break;
        case 38:
          // The hand-over comes only from our own session.
          if (!CtiFrameIsOwnSession(buf)) break;
          if (mode != CTI_MODE_CAPI_DIAL) CtiClose();
          g_LinkUp = 0;
          if (g_StartHandOverDialog &&
              !(g_AppWindowManager && FindObjectByName("FWZDOSDLG", g_AppWindowManager)))
            g_StartHandOverDialog();
          break;
        case 47:
          ShellCapiLinkStopTimers(Handle());
          CtiCapiSetRawMode();
          pass = true;
          break;
        default:
          pass = true;
          break;
      }
      break;
    case 0x1B:
      switch (item) {
        case 0:
          if (ownLink) {
            g_CtiLinkId = 0;
            g_JobState = JOB_NONE;
            ShowJobStatus(JobWindow, MsgItem(41));
          }
          break;
        case 44:
          if (mode == CTI_MODE_CAPI_DIAL) g_HangUpPending = 1;
          g_JobState = JOB_NONE;
          if (JobWindow) {
            SetCloseText(JobWindow, MsgItem(30));
            ShowJobStatus(JobWindow, MsgItem(164));
            // The job is over: its file is closed, not just forgotten.
            if (JobWindow->FileHandle) std::fclose(JobWindow->FileHandle);
            JobWindow->FileHandle = nullptr;
          }
          pass = true;
          break;
        case 47:
          CtiCapiClearRawMode();
          if (mode == CTI_MODE_CAPI_DIAL) g_HangUpPending = 1;
          pass = true;
          break;
        default:
          pass = true;
          break;
      }
      break;
    case 0x1C:
      switch (item) {
        case 0:
          if (ownLink) {
            CtiLogin(CTI_CLIENT_TYPE);
            g_CtiLinkId = 0;
            ShowJobStatus(JobWindow, MsgItem(45));
          }
          break;
        case ANL_KFG_START:
          CtiLogoff();
          g_CtiLinkId = 0;
          ShowJobStatus(JobWindow, MsgItem(46));
          break;
        case ANL_KFG_DATA_START:
          CtiLogoff();
          g_CtiLinkId = 0;
          ShowJobStatus(JobWindow, MsgItem(47));
          break;
        default:
          pass = true;
          break;
      }
      break;
    case 0xD0:
      break;  // exchange events: not used here
    default:
      pass = true;
      break;
  }

  if (pass && JobWindow && !JobWindow->Done) {
    StopAnswerTimer(JobWindow);
    if (JobHandler h = GetJobHandler(g_JobState)) h(JobWindow, wParam, buf);
  }
}
