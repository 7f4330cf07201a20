// The read-out's driver: tolerated error answers, the check of every answer against what its
// item needs, and the walk from one step to the next.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "config_model/text_field.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "kfg_read_internal.h"


// In step order: the answer each step's GET request gets.
const KfgReadStepEntry g_KfgReadSteps[KFG_STEP_COUNT] = {
    {CTI_ANSWER_ANL, ANL_TYP},
    {CTI_ANSWER_ANL, ANL_MAX_PARA},
    {CTI_ANSWER_ANL, ANL_MASTER_SLAVE},
    {CTI_ANSWER_ANL, ANL_FERNSCHALTEN},
    {CTI_ANSWER_ANL, ANL_X31_KFG},
    {CTI_ANSWER_ANL, ANL_BETRIEBSART},
    {CTI_ANSWER_AUX, AUX_PIN_VIRTUELL},
    {CTI_ANSWER_AUX, AUX_TLN_VIRTUELL},
    {CTI_ANSWER_AUX, AUX_ALARM_AKTIV},
    {CTI_ANSWER_AUX, AUX_ALARM_ZEIT},
    {CTI_ANSWER_AUX, AUX_ALARM_DELAY},
    {CTI_ANSWER_AUX, AUX_ALARM_DAUER},
    {CTI_ANSWER_AUX, AUX_ALARM_RNR},
    {CTI_ANSWER_AUX, AUX_ALARM_WAHL},
    {CTI_ANSWER_AUX, AUX_ALARM_UUS},
    {CTI_ANSWER_AUX, AUX_AKTOR_FKT},
    {CTI_ANSWER_AUX, AUX_AKTOR_ZUSTAND},
    {CTI_ANSWER_POR, POR_MODE},
    {CTI_ANSWER_POR, POR_LAND},
    {CTI_ANSWER_POR, POR_ORT},
    {CTI_ANSWER_POR, POR_INT_RNR},
    {CTI_ANSWER_POR, POR_AMT_RNR},
    {CTI_ANSWER_POR, POR_MSN_AVA_TLN},
    {CTI_ANSWER_POR, POR_MSN_AVA_PROFIL},
    {CTI_ANSWER_POR, POR_MSN_AVA_SCHALTZEIT},
    {CTI_ANSWER_POR, POR_MSN_AVA_RWS_PROFIL},
    {CTI_ANSWER_POR, POR_MSN_AVA_RWS_ZEIT},
    {CTI_ANSWER_POR, POR_TFE_AVA_TLN},
    {CTI_ANSWER_POR, POR_TFE_AVA_PROFIL},
    {CTI_ANSWER_POR, POR_TFE_AVA_SCHALTZEIT},
    {CTI_ANSWER_POR, POR_TFE_RUF_DAUER},
    {CTI_ANSWER_POR, POR_SER_DIENST},
    {CTI_ANSWER_POR, POR_SER_RATE},
    {CTI_ANSWER_POR, POR_DDI_LEN},
    {CTI_ANSWER_POR, POR_DDI_RNR},
    {CTI_ANSWER_POR, POR_HAUPTANL},
    {CTI_ANSWER_POR, TLN_GRUPPEN_AVA},
    {CTI_ANSWER_ORG, ORG_TLN_FA},
    {CTI_ANSWER_ORG, ORG_TLN_GRP},
    {CTI_ANSWER_ORG, ORG_FA_ANZAHL},
    {CTI_ANSWER_ORG, ORG_FA_STATUS},
    {CTI_ANSWER_ORG, ORG_FA_CODE},
    {CTI_ANSWER_ORG, ORG_FA_MOH},
    {CTI_ANSWER_ORG, ORG_RNR_FA},
    {CTI_ANSWER_ORG, ORG_LOGO_FA},
    {CTI_ANSWER_TLN, TLN_SONSTIGES},
    {CTI_ANSWER_TLN, TLN_HOTLINE_RNR},
    {CTI_ANSWER_TLN, TLN_UMLEITUNG},
    {CTI_ANSWER_TLN, TLN_RECHTE},
    {CTI_ANSWER_TLN, TLN_CHEF_SEK},
    {CTI_ANSWER_GEB, GEB_TLN_INFO},
    {CTI_ANSWER_GEB, GEB_ANL_STATUS},
    {CTI_ANSWER_GEB, GEB_PTT_SATZ},
};

namespace kfgread {

// Counters and slot positions that the step handlers share across answers. KfgReadReset must set
// them before a read-out starts.
State g_State;

std::uint8_t Answer::Type() const { return Frame[CTI_OFS_TYPE]; }
std::uint8_t Answer::Item() const { return Frame[CTI_OFS_ITEM]; }

// Copies from data offset i up to the first zero byte or the end of the received data, whichever
// comes first. A text without a terminator therefore stops at the data end. A size of zero or less
// leaves out untouched.
void Answer::Text(int i, char* out, int size) const {
  if (size <= 0) return;
  const int avail = LenFrom(i);
  const unsigned char* p = From(i);
  int n = 0;
  while (n < avail && p[n] != 0) ++n;
  SetText(out, static_cast<std::size_t>(size), std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)));
}

// The unpacked digits go into a five-byte buffer (four digits and a terminator) and are then set
// into out, cut to size if needed.
void Answer::Digits4(int i, char* out, int size) const {
  char digits[5];
  CtiUnpackDigits4(From(i), LenFrom(i), digits);
  SetText(out, static_cast<std::size_t>(size), digits);
}

void Answer::Digits24(int i, char* out, int size) const {
  char digits[25];
  CtiUnpackDigits24(From(i), LenFrom(i), digits);
  SetText(out, static_cast<std::size_t>(size), digits);
}

// A g_CtiUnit of 0 selects unit 0 and any other value selects unit 1. SlaveSession and SessionUnit
// both go through this.
int SessionUnitIndex() { return g_CtiUnit.load() == 0 ? 0 : 1; }
CAnlUnit* SessionUnit() { return g_KfgRecord ? g_KfgRecord->Units[SessionUnitIndex()] : nullptr; }
bool SlaveSession() { return SessionUnitIndex() == 1; }

// Formats at most 119 characters and hands them to the job. Without a job nothing is formatted.
void Trace(IKfgReadJob* job, const char* format, ...) {
  if (job == nullptr) return;
  char text[120];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  job->ElemInfo(text);
}

namespace {

// The data bytes each answer's decoding reads at fixed places (texts and lists may follow).
int MinDataLen(std::uint8_t type, std::uint8_t item, const Answer& a) {
  // Items that return 0 here are not length-checked. For POR_INT_RNR the length depends on the
  // group in data byte 0, for example 22 bytes for an ISDN group against 4 for an analog one.
  switch (type) {
    case CTI_ANSWER_ANL:
      switch (item) {
        case ANL_TYP: case ANL_FERNSCHALTEN: case ANL_MASTER_SLAVE: return 1;
        case ANL_BETRIEBSART: return 2;
        case ANL_MAX_PARA: return 3;
        case ANL_X31_KFG: return 6;
        default: return 0;
      }
    case CTI_ANSWER_AUX:
      switch (item) {
        case AUX_ALARM_AKTIV: case AUX_ALARM_DELAY: case AUX_ALARM_RNR: case AUX_ALARM_WAHL: case AUX_AKTOR_FKT:
        case AUX_AKTOR_ZUSTAND: case AUX_TLN_VIRTUELL: case AUX_PIN_VIRTUELL:
          return 2;
        case AUX_ALARM_ZEIT: return 5;
        case AUX_ALARM_DAUER: return 3;
        case AUX_ALARM_UUS: return 1;
        default: return 0;
      }
    case CTI_ANSWER_GEB:
      switch (item) {
        case GEB_PTT_SATZ: return 2;
        case GEB_ANL_STATUS: return 1;
        case GEB_TLN_INFO: return 18;
        default: return 0;
      }
    case CTI_ANSWER_POR:
      switch (item) {
        case POR_LAND: case POR_ORT: case POR_HAUPTANL: case POR_MODE: case POR_SER_DIENST: case POR_SER_RATE:
          return 3;
        case POR_MSN_AVA_TLN: return 4;
        case POR_MSN_AVA_PROFIL: case POR_MSN_AVA_RWS_PROFIL: case POR_MSN_AVA_RWS_ZEIT: return 6;
        case POR_MSN_AVA_SCHALTZEIT: return 8;
        case POR_AMT_RNR: return 6;
        case POR_INT_RNR:
          switch (a.At(0)) {
            case POR_GROUP_ANALOG: return 4;
            case POR_GROUP_ISDN: return 22;
            case POR_GROUP_RUFGRUPPE: return 10;
            default: return 1;
          }
        case POR_DDI_LEN: return 4;
        case POR_DDI_RNR: return 20;
        case POR_TFE_AVA_TLN: case POR_TFE_RUF_DAUER: return 2;
        case POR_TFE_AVA_PROFIL: return 4;
        case POR_TFE_AVA_SCHALTZEIT: return 6;
        case TLN_GRUPPEN_AVA: return 1;
        default: return 0;
      }
    case CTI_ANSWER_ORG:
      switch (item) {
        case ORG_LOGO_FA: case ORG_TLN_FA: case ORG_TLN_GRP: case ORG_FA_CODE: case ORG_FA_ANZAHL: return 1;
        case ORG_RNR_FA: return 4;
        case ORG_FA_STATUS: case ORG_FA_MOH: return 2;
        default: return 0;
      }
    case CTI_ANSWER_TLN:
      switch (item) {
        case TLN_UMLEITUNG: return 5;
        case TLN_HOTLINE_RNR: return 3;
        case TLN_RECHTE: return 23;
        case TLN_SONSTIGES: return 16;
        case TLN_CHEF_SEK: return 26;
        default: return 0;
      }
    default: return 0;
  }
}

// Indexes an answer names that the record must hold.
bool IndexesValid(std::uint8_t type, std::uint8_t item, const Answer& a) {
  // An X.31 answer names its pair in data byte 0 and its entry in byte 4. AnlX31 indexes
  // four-element arrays with both, so both must be below 4.
  if (type == CTI_ANSWER_ANL && item == ANL_X31_KFG) return a.At(0) < 4 && a.At(4) < 4;
  if (type == CTI_ANSWER_POR) return PorAnswerValid(a);
  return true;
}

// Plain answer: the low nibble is the answer code and the high nibble a class from K_CTI_ANL to
// K_CTI_AUX. Error answers and other frames fail this test and skip the length check.
bool IsPlainAnswer(std::uint8_t type) {
  const int cls = type >> 4;
  return (type & 0x0F) == CTI_ANSWER && cls >= K_CTI_ANL && cls <= K_CTI_AUX;
}

}  // namespace

// Routes on the frame's current type. A handler given send = 1 issues the request of that item and
// waits, or names a later step to skip to. Given send = 0, it stores the received answer and names
// the next step. Any return outside 0 to KFG_STEP_COUNT - 1 ends this pass.
int KfgReadDispatch(IKfgReadJob* job, Answer& a, int send, int tolerated, int& reentry) {
  switch (a.Type()) {
    case CTI_ANSWER_ANL: return KfgReadAnl(job, a, send, tolerated, reentry);
    case CTI_ANSWER_POR: return KfgReadPor(job, a, send, tolerated);
    case CTI_ANSWER_GEB: return KfgReadGeb(job, a, send, tolerated);
    case CTI_ANSWER_ORG: return KfgReadOrg(job, a, send);
    case CTI_ANSWER_TLN: return KfgReadTln(job, a, send, tolerated, reentry);
    case CTI_ANSWER_AUX: return KfgReadAux(job, a, send);
    case CTI_ERROR_POR:
      // The codes' error answers empty the code and go on; any other stops the chain.
      if (a.Item() == POR_LAND) {
        SetText(g_KfgRecord->KfgSystemBlock.Lkz, "");
        return STEP_POR_ORT;
      }
      if (a.Item() == POR_ORT) {
        SetText(g_KfgRecord->KfgSystemBlock.Okz, "");
        return STEP_POR_INT_RNR;
      }
      return KFG_STEP_WAIT;
    default: return KFG_STEP_WAIT;
  }
}

}  // namespace kfgread

using namespace kfgread;

// An error answer for a listed item loses its error bit, so it reaches the plain handler as if
// answered, and the function returns 1. Handlers that take the tolerated flag then skip storing
// its data. Count gives how many of the twelve Items slots are used.
int KfgReadTolerate(unsigned char* frame) {
  static constexpr struct {
    std::uint8_t Type;
    std::uint8_t Items[12];
    int Count;
  } kTolerated[] = {
      {CTI_ERROR_POR,
       {POR_MSN_AVA_TLN, POR_MSN_AVA_PROFIL, POR_MSN_AVA_SCHALTZEIT, POR_MSN_AVA_RWS_PROFIL, POR_MSN_AVA_RWS_ZEIT,
        POR_AMT_RNR, POR_TFE_AVA_TLN, POR_TFE_AVA_PROFIL, POR_TFE_AVA_SCHALTZEIT, POR_TFE_RUF_DAUER, TLN_GRUPPEN_AVA},
       11},
      {CTI_ERROR_GEB, {GEB_PTT_SATZ, GEB_ANL_STATUS, GEB_TLN_INFO}, 3},
      {CTI_ERROR_ORG, {ORG_TLN_FA, ORG_TLN_GRP, ORG_RNR_FA, ORG_FA_CODE}, 4},
      {CTI_ERROR_TLN, {TLN_ITEM_01, TLN_ITEM_05, TLN_ITEM_06, TLN_UMLEITUNG, TLN_HOTLINE_RNR, TLN_RECHTE, TLN_SONSTIGES}, 7},
  };
  const std::uint8_t type = frame[CTI_OFS_TYPE], item = frame[CTI_OFS_ITEM];
  for (const auto& t : kTolerated) {
    if (t.Type != type) continue;
    for (int i = 0; i < t.Count; ++i) {
      if (t.Items[i] == item) {
        frame[CTI_OFS_TYPE] = static_cast<unsigned char>(type & ~CTI_ERROR);
        return 1;
      }
    }
  }
  return 0;
}

// Everything is zeroed first. The slot positions are then set to -1 so that the first
// NextInternalS0Port or NextTln call starts from the beginning.
void KfgReadReset() {
  std::memset(&g_State, 0, sizeof g_State);
  g_State.X31Port = -1;
  g_State.GebSlot = -1;
  g_State.TlnSlot = -1;
}

// Takes the data length from the message parameter and the frame head, then runs the step on that
// many bytes.
void KfgReadStep(IKfgReadJob* job, plat::WPARAM wParam, const unsigned char* frame) {
  if (frame == nullptr) return;
  KfgReadStep(job, frame, CtiFrameDataLen(wParam, frame));
}

void KfgReadStep(IKfgReadJob* job, const unsigned char* buf, int dataLen) {
  if (buf == nullptr || g_KfgRecord == nullptr) return;
  // A copy of the frame's head and received data: the driver rewrites type and item.
  unsigned char frame[CTI_FRAME_SIZE] = {};
  // A negative length becomes 0 and a length past the frame maximum is cut. Only the head and n
  // data bytes are copied; the rest of the copy stays zero.
  const int n = std::clamp(dataLen, 0, CTI_FRAME_MAX_DATA);
  std::memcpy(frame, buf, static_cast<std::size_t>(CTI_OFS_DATA + n));
  Answer a{frame, frame + CTI_OFS_DATA, n};

  // A too short answer or one naming out-of-range indexes becomes an error answer. If
  // KfgReadTolerate does not list its item, it reaches the dispatcher's default, and the walk
  // stops waiting.
  if (IsPlainAnswer(frame[CTI_OFS_TYPE])) {
    const std::uint8_t type = frame[CTI_OFS_TYPE], item = frame[CTI_OFS_ITEM];
    if (n < MinDataLen(type, item, a) || !IndexesValid(type, item, a))
      frame[CTI_OFS_TYPE] = static_cast<unsigned char>(type | CTI_ERROR);
  }

  // Must run after the length check, so a short answer for a listed item is also passed on as
  // tolerated.
  const int tolerated = KfgReadTolerate(frame);
  int reentry = 0;
  int send = 0;
  // Every step either sends or names a later one; the bound only guards against a loop.
  for (int guard = 0; guard < 4 * KFG_STEP_COUNT; ++guard) {
    const int step = KfgReadDispatch(job, a, send, tolerated, reentry);
    if (step < 0 || step >= KFG_STEP_COUNT) return;  // done, waiting, or stopped
    frame[CTI_OFS_TYPE] = g_KfgReadSteps[step].Type;
    frame[CTI_OFS_ITEM] = g_KfgReadSteps[step].Item;
    send = 1;
  }
}
