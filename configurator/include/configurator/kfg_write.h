// The configuration write-back: after the session start and the model check, the whole
// record goes to the exchange as a fixed sequence of 51 elements, one SET request per
// answer. A master/slave pair is written as a nested session for the slave after element 11
// of the master's. KfgWriteStep gets every frame of the running write-back job.
//
// Refused SETs (error answers) do not stop the write-back; they are counted, and the final
// box names them instead of reporting success.
#pragma once
#include <cstdint>
#include <string>

#include "config_model/kfg_types.h"
#include "platform/messages.h"

// The elements in the order they are sent, each named by its SET request.
enum KfgWriteElem : int {
  W_ANL_BETRIEBSART, W_ANL_MASTER_SLAVE, W_ANL_FERNSCHALTEN, W_POR_LAND, W_POR_ORT, W_POR_HAUPTANL,
  W_POR_MODE, W_ANL_X31_KFG, W_POR_INT_RNR, W_AUX_TLN_VIRTUELL, W_POR_AMT_RNR,
  W_POR_MSN_AVA_TLN, W_POR_MSN_AVA_SCHALTZEIT, W_POR_MSN_AVA_PROFIL, W_POR_MSN_AVA_RWS_ZEIT,
  W_POR_MSN_AVA_RWS_PROFIL,
  W_POR_TFE_AVA_TLN, W_POR_TFE_AVA_SCHALTZEIT, W_POR_TFE_AVA_PROFIL, W_POR_TFE_RUF_DAUER,
  W_POR_SER_DIENST, W_POR_SER_RATE, W_POR_DDI_LEN, W_POR_DDI_RNR,
  W_AUX_PIN_VIRTUELL, W_AUX_AKTOR_FKT, W_AUX_ALARM_AKTIV, W_AUX_ALARM_RNR, W_AUX_ALARM_WAHL,
  W_AUX_ALARM_ZEIT, W_AUX_ALARM_DELAY, W_AUX_ALARM_DAUER, W_AUX_AKTOR_ZUSTAND, W_AUX_ALARM_UUS,
  W_TLN_UMLEITUNG, W_POR_GRUPPEN_AVA_TLN, W_TLN_CHEF_SEK, W_TLN_RECHTE, W_TLN_SONSTIGES,
  W_TLN_HOTLINE_RNR,
  W_ORG_FA_ANZAHL, W_ORG_TLN_FA, W_ORG_TLN_GRP, W_ORG_LOGO_FA, W_ORG_FA_STATUS, W_ORG_FA_CODE,
  W_ORG_FA_MOH, W_ORG_RNR_FA,
  W_GEB_ANL_STATUS, W_GEB_PTT_SATZ, W_GEB_TLN_INFO,
};
inline constexpr int KFG_WRITE_ELEM_COUNT = 51;
static_assert(W_GEB_TLN_INFO + 1 == KFG_WRITE_ELEM_COUNT);
inline constexpr int KFG_WRITE_DONE = 126;  // the write-back has ended
inline constexpr int KFG_WRITE_WAIT = 127;  // a request went out, or nothing can be sent

struct KfgWriteElemEntry {
  std::uint8_t Type;  // SET answer type of the element's request
  std::uint8_t Item;
};
extern const KfgWriteElemEntry g_KfgWriteElems[KFG_WRITE_ELEM_COUNT];

// What the write-back needs of the job window running it.
class IKfgWriteJob {
 public:
  virtual ~IKfgWriteJob() = default;
  virtual void ElemInfo(const char* text) = 0;  // "ElemInfo:%s" status line
  virtual void SessionClosed() = 0;             // the session-open flag := 0
  // The exchange's type does not fit the record: ERR 32/33 were shown, the window closes.
  virtual void ModelRefused() = 0;
  // The master's (or single unit's) session has ended: MSG 29, then the job ends waiting out
  // the exchange's restart (MSG 151, close button MSG 30, done, the 10-second wait).
  virtual void WriteComplete() = 0;
};

// One received frame of the job (count byte at offset 0, data from offset 10); dataLen is
// what CtiFrameDataLen gives for it. The frame is not changed; its owner frees it. At most
// one request goes out per call.
void KfgWriteStep(IKfgWriteJob* job, const unsigned char* frame, int dataLen);
void KfgWriteStep(IKfgWriteJob* job, plat::WPARAM wParam, const unsigned char* frame);

// Puts the write-back's module state back to its start (a new job, tests).
void KfgWriteReset();

// The SET requests the exchange refused in the last write-back, and the traces of the first
// KFG_WRITE_REFUSED_KEPT of them.
inline constexpr int KFG_WRITE_REFUSED_KEPT = 3;
int KfgWriteRefusedCount();
const char* KfgWriteRefusedTrace(int i);  // "" beyond those kept
// The text of the final box: MSG 23 to 26, or with refused elements their count and first
// traces in place of MSG 23 (a message box holds 255 characters).
std::string KfgWriteFinalText();

// Installs the write-back as the job handler of JOB_KFG_WRITE (start-up).
void RegisterKfgWriteJob();

// ---- encoders -----------------------------------------------------------------------

// The packed numbers (two bytes each) of the positions set to '1' in flags: the extensions of
// both units in slot order, then the virtual extension, then the call groups 0 to 3. Positions
// past the 86 flags are not read; at most KFG_RUF_LIST_MAX numbers. Returns the count.
inline constexpr int KFG_RUF_LIST_MAX = 85;
int BuildRufNumberList(const AvaFlags& flags, unsigned char (&out)[2 * KFG_RUF_LIST_MAX]);

// SET TLN_RECHTE, TLN_SONSTIGES, GEB_TLN_INFO of the extension in slot (g_CtiUnit 1 for
// slots 40 and above, for the first two). SendGebTlnInfo(-1) sends GET ANL_KFG_DATA_ENDE.
int SendTlnRechte(int slot);
int SendTlnSonstiges(int slot);
int SendGebTlnInfo(int slot);

// Packed BCD of a time text's hours or minutes ("hh:mm"); 0xFF for MEN 100 (not set).
std::uint8_t TimeTextHourBcd(const char* text);
std::uint8_t TimeTextMinuteBcd(const char* text);
