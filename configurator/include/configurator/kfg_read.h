// The configuration read-out: a chain of numbered steps that fills the current record from
// the exchange, one GET request per received answer. KfgReadStep gets every frame of the
// running read-out job; the class handlers decode an answer and send the next request.
//
// Answers are read only as far as they were received: an answer too short for its item, or
// one whose index points outside the record, counts as an error answer.
#pragma once
#include <cstdint>

#include "platform/messages.h"

// The steps of the chain, each named by the element its GET request asks for.
enum KfgStep : int {
  STEP_ANL_TYP, STEP_ANL_MAX_PARA, STEP_ANL_MASTER_SLAVE, STEP_ANL_FERNSCHALTEN, STEP_ANL_X31_KFG,
  STEP_ANL_BETRIEBSART,
  STEP_AUX_PIN_VIRTUELL, STEP_AUX_TLN_VIRTUELL, STEP_AUX_ALARM_AKTIV, STEP_AUX_ALARM_ZEIT, STEP_AUX_ALARM_DELAY,
  STEP_AUX_ALARM_DAUER, STEP_AUX_ALARM_RNR, STEP_AUX_ALARM_WAHL, STEP_AUX_ALARM_UUS, STEP_AUX_AKTOR_FKT,
  STEP_AUX_AKTOR_ZUSTAND,
  STEP_POR_MODE, STEP_POR_LAND, STEP_POR_ORT, STEP_POR_INT_RNR, STEP_POR_AMT_RNR, STEP_POR_MSN_AVA_TLN,
  STEP_POR_MSN_AVA_PROFIL, STEP_POR_MSN_AVA_SCHALTZEIT, STEP_POR_MSN_AVA_RWS_PROFIL, STEP_POR_MSN_AVA_RWS_ZEIT,
  STEP_POR_TFE_AVA_TLN, STEP_POR_TFE_AVA_PROFIL, STEP_POR_TFE_AVA_SCHALTZEIT, STEP_POR_TFE_RUF_DAUER,
  STEP_POR_SER_DIENST, STEP_POR_SER_RATE, STEP_POR_DDI_LEN, STEP_POR_DDI_RNR, STEP_POR_HAUPTANL,
  STEP_POR_GRUPPEN_AVA_TLN,
  STEP_ORG_TLN_FA, STEP_ORG_TLN_GRP, STEP_ORG_FA_ANZAHL, STEP_ORG_FA_STATUS, STEP_ORG_FA_CODE, STEP_ORG_FA_MOH,
  STEP_ORG_RNR_FA, STEP_ORG_LOGO_FA,
  STEP_TLN_SONSTIGES, STEP_TLN_HOTLINE_RNR, STEP_TLN_UMLEITUNG, STEP_TLN_RECHTE, STEP_TLN_CHEF_SEK,
  STEP_GEB_TLN_INFO, STEP_GEB_ANL_STATUS, STEP_GEB_PTT_SATZ,
};
inline constexpr int KFG_STEP_COUNT = 53;
static_assert(STEP_GEB_PTT_SATZ + 1 == KFG_STEP_COUNT);
inline constexpr int KFG_STEP_DONE = 126;  // the read-out is complete
inline constexpr int KFG_STEP_WAIT = 127;  // a request went out, or nothing can be sent

struct KfgReadStepEntry {
  std::uint8_t Type;  // answer type of the step's GET request
  std::uint8_t Item;
};
extern const KfgReadStepEntry g_KfgReadSteps[KFG_STEP_COUNT];

// What the read-out needs of the job window running it.
class IKfgReadJob {
 public:
  virtual ~IKfgReadJob() = default;
  // One "ElemInfo:%s" status line with the element's trace text.
  virtual void ElemInfo(const char* text) = 0;
  // The final answer: session closed, job done, close button MSG 30, status MSG 36.
  virtual void ReadComplete() = 0;
};

// Set by the read-out's final answer; cleared when a job window starts (job_state.h).
extern int g_KfgReadComplete;

// One received frame of the job: frame points at a received frame buffer (the count byte at
// offset 0, data from offset 10), dataLen is what CtiFrameDataLen gives for it. The frame is
// not changed; its owner frees it.
void KfgReadStep(IKfgReadJob* job, const unsigned char* frame, int dataLen);
void KfgReadStep(IKfgReadJob* job, plat::WPARAM wParam, const unsigned char* frame);

// 1 when the frame is a tolerated error answer; its type byte then loses the error bit.
int KfgReadTolerate(unsigned char* frame);

// Puts the read-out's module state back to its start (a new job, tests).
void KfgReadReset();

// Installs the read-out as the job handler of JOB_KFG_READ (start-up).
void RegisterKfgReadJob();
