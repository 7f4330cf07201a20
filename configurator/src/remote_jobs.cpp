// The remote-maintenance session's job and the job behind "read the configuration from the
// exchange" (ANL item 12): both only react to a few answers; the session itself is opened and
// closed by the main window's frame handling.
#include "common/language_tables.h"
#include "configurator/fwz_session.h"
#include "configurator/job_state.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_transport.h"
#include "maintenance_frame.h"

namespace {
constexpr unsigned char MI_FWZ_OPEN = 29, MI_FWZ_CLOSE = 30, MI_FWZ_ACTIVE = 35;

void TitleChanged() {
  if (g_MainWindow) g_MainWindow->UpdateTitle();
}
}  // namespace

void JobFwzSession(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  const unsigned char mode = g_CtiMode.load();
  const bool listen = mode == CTI_MODE_CAPI_WAIT || mode == CTI_MODE_CAPI_WAIT_2K;
  if (a.Is(MT_SET_ANSWER, MI_FWZ_OPEN)) {
    // Only the exchange's own code opens a session.
    ShowJobStatus(job, MsgItem(114));
    job->SessionOpen = 0;
  } else if (a.Is(MT_SET_ANSWER, MI_FWZ_ACTIVE)) {
    EndJob(job, JobEnd::LastAnswer, 113);
  } else if (listen && a.Is(MT_SET_ERROR, MI_FWZ_OPEN)) {
    g_Fwz.Refused();
  } else if (listen && a.Is(MT_SET_ERROR, MI_FWZ_CLOSE)) {
    g_Fwz.EndAnswered(true);
  } else if (a.Is(MT_SET_ERROR, MI_FWZ_OPEN) || a.Is(MT_SET_ERROR, MI_FWZ_CLOSE)) {
    g_FwzSessionActive = 0;
    EndJob(job, JobEnd::LastAnswer, a.Item == MI_FWZ_OPEN ? 76 : 77);
    TitleChanged();
  }
}

void JobAnlItem0C(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (!a.Is(MT_GET_ANSWER, MI_ITEM0C)) return;
  CtiGetAnlKfgEnde();
  EndJob(job, JobEnd::RestartWait, 151);
}

void RegisterRemoteJobs() {
  SetJobHandler(JOB_FWZ_START, JobFwzSession);
  SetJobHandler(JOB_FWZ_END, JobFwzSession);
  SetJobHandler(JOB_ANL_ITEM0C, JobAnlItem0C);
}
