// The actor job: one switch request per remotely switched actor of unit 0, each after the
// answer to the one before.
#include "configurator/actor_job.h"

#include "common/language_tables.h"
#include "config_model/kfg_record.h"
#include "configurator/job_state.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "maintenance_frame.h"

namespace {

constexpr unsigned char AUX_SET_ANSWER = CtiType(K_CTI_AUX, K_CTI_SET) | CTI_ANSWER;  // 0x69
constexpr unsigned char AUX_SET_ERROR = AUX_SET_ANSWER | CTI_ERROR;                 // 0x6D

// The next remotely switched actor of unit 0 after `after`, or -1.
int NextRemoteActor(int after) {
  const CAnlUnit* u0 = g_KfgRecord ? g_KfgRecord->Units[0] : nullptr;
  const char* remote = MenItem(11);
  if (!u0 || !remote[0]) return -1;
  const int count = u0->AktorCount < 2 ? u0->AktorCount : 2;
  for (int i = after + 1; i < count; ++i)
    if (KfgTextIs(u0->AktorFunction[i], remote)) return i;
  return -1;
}

int StartAktorManuell(CJobWindow* job) {
  // The requests name unit 0, whatever unit the last job spoke to.
  g_CtiUnit = 0;
  JobAktorManuell(job, 0, nullptr);
  return 1;
}

}  // namespace

void JobAktorManuell(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  if (!job) return;
  if (!buf) {
    job->ItemIndex = -1;
  } else {
    const MaintAnswer a(wParam, buf);
    if (a.Is(AUX_SET_ERROR, AUX_AKTOR_MANUELL)) return ShowElemInfo(job, "AUX_AKTOR_MANUELL ERROR");
    if (!a.Is(AUX_SET_ANSWER, AUX_AKTOR_MANUELL)) return;
  }
  const int next = NextRemoteActor(job->ItemIndex);
  if (next >= 0) {
    job->ItemIndex = next;
    ShowElemInfo(job, "AUX_AKTOR_MANUELL (%d)", next);
    CtiSetAuxAktorManuell(next, g_KfgRecord->Units[0]->AktorState[next] == 0 ? 2 : 1);
    return;
  }
  EndJob(job, JobEnd::LastAnswer, 54);
  CtiGetAnlKfgEnde();
  job->SessionOpen = 0;
}

void RegisterActorJob() {
  SetJobHandler(JOB_AKTOR_MANUELL, JobAktorManuell);
  SetJobStarter(JOB_AKTOR_MANUELL, StartAktorManuell);
}
