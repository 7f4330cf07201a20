// The write-back's driver: the session start and the model check, error answers, the walk
// from one element to the next, the slave's nested session and the end.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "kfg_read_internal.h"
#include "kfg_write_internal.h"

namespace {
constexpr unsigned char SetAnswer(int cls) { return static_cast<unsigned char>(cls << 4 | K_CTI_SET | CTI_ANSWER); }
constexpr unsigned char kAnl = SetAnswer(K_CTI_ANL), kPor = SetAnswer(K_CTI_POR), kGeb = SetAnswer(K_CTI_GEB),
                        kOrg = SetAnswer(K_CTI_ORG), kTln = SetAnswer(K_CTI_TLN), kAux = SetAnswer(K_CTI_AUX);
}  // namespace

// In element order: the answer each element's SET request gets.
const KfgWriteElemEntry g_KfgWriteElems[KFG_WRITE_ELEM_COUNT] = {
    {kAnl, ANL_BETRIEBSART}, {kAnl, ANL_MASTER_SLAVE}, {kAnl, ANL_FERNSCHALTEN}, {kPor, POR_LAND},
    {kPor, POR_ORT}, {kPor, POR_HAUPTANL}, {kPor, POR_MODE}, {kAnl, ANL_X31_KFG}, {kPor, POR_INT_RNR},
    {kAux, AUX_TLN_VIRTUELL}, {kPor, POR_AMT_RNR},
    {kPor, POR_MSN_AVA_TLN}, {kPor, POR_MSN_AVA_SCHALTZEIT}, {kPor, POR_MSN_AVA_PROFIL},
    {kPor, POR_MSN_AVA_RWS_ZEIT}, {kPor, POR_MSN_AVA_RWS_PROFIL},
    {kPor, POR_TFE_AVA_TLN}, {kPor, POR_TFE_AVA_SCHALTZEIT}, {kPor, POR_TFE_AVA_PROFIL},
    {kPor, POR_TFE_RUF_DAUER}, {kPor, POR_SER_DIENST}, {kPor, POR_SER_RATE}, {kPor, POR_DDI_LEN},
    {kPor, POR_DDI_RNR},
    {kAux, AUX_PIN_VIRTUELL}, {kAux, AUX_AKTOR_FKT}, {kAux, AUX_ALARM_AKTIV}, {kAux, AUX_ALARM_RNR},
    {kAux, AUX_ALARM_WAHL}, {kAux, AUX_ALARM_ZEIT}, {kAux, AUX_ALARM_DELAY}, {kAux, AUX_ALARM_DAUER},
    {kAux, AUX_AKTOR_ZUSTAND}, {kAux, AUX_ALARM_UUS},
    {kTln, TLN_UMLEITUNG}, {kPor, K_CTI_POR_GRUPPEN_AVA_TLN}, {kTln, TLN_CHEF_SEK}, {kTln, TLN_RECHTE},
    {kTln, TLN_SONSTIGES}, {kTln, TLN_HOTLINE_RNR},
    {kOrg, ORG_FA_ANZAHL}, {kOrg, ORG_TLN_FA}, {kOrg, ORG_TLN_GRP}, {kOrg, ORG_LOGO_FA},
    {kOrg, ORG_FA_STATUS}, {kOrg, ORG_FA_CODE}, {kOrg, ORG_FA_MOH}, {kOrg, ORG_RNR_FA},
    {kGeb, GEB_ANL_STATUS}, {kGeb, GEB_PTT_SATZ}, {kGeb, GEB_TLN_INFO},
};

namespace kfgwrite {

State g_State;

int SessionUnitIndex() { return g_CtiUnit.load() == 0 ? 0 : 1; }
CAnlUnit* SessionUnit() { return g_KfgRecord ? g_KfgRecord->Units[SessionUnitIndex()] : nullptr; }
bool SlaveSession() { return SessionUnitIndex() == 1; }

int SessionTlnStart() { return SlaveSession() ? KFG_UNIT_SLOTS - 1 : -1; }
int NextSessionTln(int slot, int includeSpecial) {
  const int next = g_KfgRecord->NextTln(slot, includeSpecial);
  if (next >= 0 && !SlaveSession() && next >= KFG_UNIT_SLOTS) return -1;
  return next;
}

void Trace(IKfgWriteJob* job, const char* format, ...) {
  char text[120];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  State& st = g_State;
  if (st.RefusedPending) {
    st.RefusedPending = false;
    if (st.Refused < KFG_WRITE_REFUSED_KEPT) SetText(st.RefusedTraces[st.Refused], text);
    ++st.Refused;
  }
  if (job) job->ElemInfo(text);
}

namespace {

int ElementOf(unsigned char type, unsigned char item) {
  for (int e = 0; e < KFG_WRITE_ELEM_COUNT; ++e)
    if (g_KfgWriteElems[e].Type == type && g_KfgWriteElems[e].Item == item) return e;
  return -1;
}

bool PrefixIs(std::string_view type, const char* prefix) { return type.substr(0, 3) == prefix; }

// Whether the exchange's type text fits the session's unit in the record.
bool ModelFits(std::string_view type, const CAnlUnit* u) {
  if (u == nullptr) return false;
  const std::string_view model = u->GetModelText();
  auto is = [&](int lvfv) { return model == Lvfv(lvfv); };
  if (PrefixIs(type, "74X")) return is(12) || is(11) || is(10);
  if (PrefixIs(type, "52X")) return u->ModelCode == 520 || is(15) || is(16);
  if (PrefixIs(type, "310")) return u->ModelCode == 310;
  return true;
}

// Answers to the session requests (GET ANL). Result as KfgWriteElement's.
int SessionAnswer(IKfgWriteJob* job, const kfgread::Answer& a) {
  switch (a.Item()) {
    case ANL_KFG_START:
      Trace(job, "ANL_KFG_START");
      CtiGetAnlTyp();
      return KFG_WRITE_WAIT;
    case ANL_TYP: {
      char type[CTI_FRAME_MAX_DATA + 1];
      a.Text(0, type, sizeof type);
      Trace(job, "ANL_TYP '%.100s'", type);
      if (!ModelFits(type, SessionUnit())) {
        ShowMessage(0, MSG_KIND_ERROR, "%s\n%s %s", ErrItem(32), ErrItem(33), type);
        if (job) job->ModelRefused();
        return KFG_WRITE_WAIT;
      }
      CtiGetAnlKfgDataStart();
      return KFG_WRITE_WAIT;
    }
    case ANL_KFG_DATA_START:
      Trace(job, "ANL_KFG_START");
      return W_ANL_BETRIEBSART;
    case ANL_KFG_DATA_ENDE:
      Trace(job, "ANL_KFG_DATA_ENDE");
      CtiGetAnlKfgEnde();
      // The slave's session ends inside the master's, which stays open until its own end.
      if (!SlaveSession() && job) job->SessionClosed();
      return KFG_WRITE_WAIT;
    case ANL_KFG_ENDE:
      if (SlaveSession()) {
        g_CtiUnit = 0;  // the master's session resumes
        return W_POR_MSN_AVA_TLN;
      }
      if (job) job->WriteComplete();
      return KFG_WRITE_DONE;
    default:
      return KFG_WRITE_WAIT;
  }
}

}  // namespace
}  // namespace kfgwrite

using namespace kfgwrite;

void KfgWriteReset() {
  std::memset(&g_State, 0, sizeof g_State);
  // The job control sends GET ANL_KFG_START right after.
  g_State.Expecting = true;
  g_State.ExpectType = CTI_ANSWER_ANL;
  g_State.ExpectItem = ANL_KFG_START;
}

int KfgWriteRefusedCount() { return g_State.Refused; }
const char* KfgWriteRefusedTrace(int i) {
  if (i < 0 || i >= KFG_WRITE_REFUSED_KEPT || i >= g_State.Refused) return "";
  return g_State.RefusedTraces[i];
}

std::string KfgWriteFinalText() {
  std::string text;
  if (g_State.Refused == 0) {
    text = MsgItem(23);
  } else {
    text = FormatChecked(MsgItem(820), {FmtArg(g_State.Refused)}, 200);
    for (int i = 0; i < g_State.Refused && i < KFG_WRITE_REFUSED_KEPT; ++i) text += std::string("\n") + g_State.RefusedTraces[i];
    if (g_State.Refused > KFG_WRITE_REFUSED_KEPT) text += std::string("\n") + MsgItem(821);
  }
  for (int n : {24, 25, 26}) text += std::string("\n") + MsgItem(n);
  return text;
}

void KfgWriteStep(IKfgWriteJob* job, plat::WPARAM wParam, const unsigned char* frame) {
  if (frame == nullptr) return;
  KfgWriteStep(job, frame, CtiFrameDataLen(wParam, frame));
}

void KfgWriteStep(IKfgWriteJob* job, const unsigned char* buf, int dataLen) {
  if (buf == nullptr || g_KfgRecord == nullptr) return;
  State& st = g_State;
  unsigned char frame[CTI_FRAME_SIZE] = {};
  const int n = std::clamp(dataLen, 0, CTI_FRAME_MAX_DATA);
  std::memcpy(frame, buf, static_cast<std::size_t>(CTI_OFS_DATA + n));
  kfgread::Answer a{frame, frame + CTI_OFS_DATA, n};

  // A SET error answer is the answer of its element: the exchange refused that request, and
  // the write-back goes on (the refusal is counted for the final box).
  unsigned char type = frame[CTI_OFS_TYPE];
  const bool setError = (type & 0x0F) == (K_CTI_SET | CTI_ANSWER | CTI_ERROR);
  if (setError) type = static_cast<unsigned char>(type & ~CTI_ERROR);
  const unsigned char item = frame[CTI_OFS_ITEM];
  // Only the answer to the request outstanding moves the write-back on: a stray or repeated
  // answer would otherwise put a second request on the line and skip a position.
  if (!st.Expecting || type != st.ExpectType || item != st.ExpectItem) return;
  st.Expecting = false;
  st.RefusedPending = setError;

  const unsigned char seqBefore = g_CtiSeq;
  int next;
  if (type == CTI_ANSWER_ANL) {
    next = SessionAnswer(job, a);
  } else {
    const int elem = ElementOf(type, item);
    next = elem >= 0 ? KfgWriteElement(job, elem, 0) : KFG_WRITE_WAIT;
  }
  // Every element either sends or names a later one; the bound only guards against a loop.
  for (int guard = 0; guard < 4 * KFG_WRITE_ELEM_COUNT && next >= 0 && next < KFG_WRITE_ELEM_COUNT; ++guard)
    next = KfgWriteElement(job, next, 1);
  if (st.RefusedPending) {
    // An element whose answer shows no trace still counts its refusal.
    st.RefusedPending = false;
    if (st.Refused < KFG_WRITE_REFUSED_KEPT)
      std::snprintf(st.RefusedTraces[st.Refused], sizeof st.RefusedTraces[0], "%02X/%d", type, item);
    ++st.Refused;
  }
  if (g_CtiSeq != seqBefore) {
    st.Expecting = true;
    st.ExpectType = static_cast<unsigned char>(g_CtiFrame[CTI_OFS_TYPE] | CTI_ANSWER);
    st.ExpectItem = g_CtiFrame[CTI_OFS_ITEM];
  }
}
