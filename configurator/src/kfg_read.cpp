// The read-out's driver: tolerated error answers, the check of every answer against what its
// item needs, and the walk from one step to the next.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "config_model/text_field.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_session.h"
#include "kfg_read_internal.h"


const KfgReadStepEntry g_KfgReadSteps[KFG_STEP_COUNT] = {
    {0x18, 2},  {0x18, 10}, {0x18, 19}, {0x18, 15}, {0x18, 17}, {0x18, 5},  {0x68, 12}, {0x68, 11},
    {0x68, 0},  {0x68, 1},  {0x68, 2},  {0x68, 3},  {0x68, 4},  {0x68, 5},  {0x68, 6},  {0x68, 8},
    {0x68, 9},  {0x28, 12}, {0x28, 0},  {0x28, 1},  {0x28, 11}, {0x28, 10}, {0x28, 4},  {0x28, 5},
    {0x28, 6},  {0x28, 7},  {0x28, 8},  {0x28, 17}, {0x28, 18}, {0x28, 19}, {0x28, 20}, {0x28, 13},
    {0x28, 14}, {0x28, 15}, {0x28, 16}, {0x28, 2},  {0x28, 25}, {0x48, 3},  {0x48, 4},  {0x48, 9},
    {0x48, 7},  {0x48, 8},  {0x48, 10}, {0x48, 5},  {0x48, 2},  {0x58, 30}, {0x58, 26}, {0x58, 24},
    {0x58, 29}, {0x58, 32}, {0x38, 11}, {0x38, 10}, {0x38, 2},
};

namespace kfgread {

State g_State;

std::uint8_t Answer::Type() const { return Frame[CTI_OFS_TYPE]; }
std::uint8_t Answer::Item() const { return Frame[CTI_OFS_ITEM]; }

void Answer::Text(int i, char* out, int size) const {
  if (size <= 0) return;
  const int avail = LenFrom(i);
  const unsigned char* p = From(i);
  int n = 0;
  while (n < avail && p[n] != 0) ++n;
  SetText(out, static_cast<std::size_t>(size), std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)));
}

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

int SessionUnitIndex() { return g_CtiUnit.load() == 0 ? 0 : 1; }
CAnlUnit* SessionUnit() { return g_KfgRecord ? g_KfgRecord->Units[SessionUnitIndex()] : nullptr; }
bool SlaveSession() { return SessionUnitIndex() == 1; }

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
  switch (type) {
    case 0x18:
      switch (item) {
        case 2: return 1;
        case 5: return 2;
        case 10: return 3;
        case 15: case 19: return 1;
        case 17: return 6;
        default: return 0;
      }
    case 0x68:
      switch (item) {
        case 0: case 2: case 5: case 8: case 9: case 11: case 12: return 2;
        case 1: return 5;
        case 3: return 3;
        case 4: return 2;
        case 6: return 1;
        default: return 0;
      }
    case 0x38:
      switch (item) {
        case 2: return 2;
        case 10: return 1;
        case 11: return 18;
        default: return 0;
      }
    case 0x28:
      switch (item) {
        case 0: case 1: case 2: case 12: case 13: case 14: return 3;
        case 4: return 4;
        case 5: case 7: case 8: return 6;
        case 6: return 8;
        case 10: return 6;
        case 11:
          switch (a.At(0)) {
            case 0x20: return 4;
            case 0x40: return 22;
            case 0x80: return 10;
            default: return 1;
          }
        case 15: return 4;
        case 16: return 20;
        case 17: case 20: return 2;
        case 18: return 4;
        case 19: return 6;
        case 25: return 1;
        default: return 0;
      }
    case 0x48:
      switch (item) {
        case 2: case 3: case 4: case 8: case 9: return 1;
        case 5: return 4;
        case 7: case 10: return 2;
        default: return 0;
      }
    case 0x58:
      switch (item) {
        case 24: return 5;
        case 26: return 3;
        case 29: return 23;
        case 30: return 16;
        case 32: return 26;
        default: return 0;
      }
    default: return 0;
  }
}

// Indexes an answer names that the record must hold.
bool IndexesValid(std::uint8_t type, std::uint8_t item, const Answer& a) {
  if (type == 0x18 && item == 17) return a.At(0) < 4 && a.At(4) < 4;
  if (type == 0x28) return PorAnswerValid(a);
  return true;
}

bool IsPlainAnswer(std::uint8_t type) {
  const int cls = type >> 4;
  return (type & 0x0F) == CTI_ANSWER && cls >= K_CTI_ANL && cls <= K_CTI_AUX;
}

}  // namespace
}  // namespace kfgread

using namespace kfgread;

int KfgReadTolerate(unsigned char* frame) {
  static constexpr struct {
    std::uint8_t Type;
    std::uint8_t Items[12];
    int Count;
  } kTolerated[] = {
      {0x2C, {4, 5, 6, 7, 8, 10, 17, 18, 19, 20, 25}, 11},
      {0x3C, {2, 10, 11}, 3},
      {0x4C, {3, 4, 5, 8}, 4},
      {0x5C, {1, 5, 6, 24, 26, 29, 30}, 7},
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

void KfgReadReset() {
  std::memset(&g_State, 0, sizeof g_State);
  g_State.X31Port = -1;
  g_State.GebSlot = -1;
  g_State.TlnSlot = -1;
}

void KfgReadStep(IKfgReadJob* job, plat::WPARAM wParam, const unsigned char* frame) {
  if (frame == nullptr) return;
  KfgReadStep(job, frame, CtiFrameDataLen(wParam, frame));
}

void KfgReadStep(IKfgReadJob* job, const unsigned char* buf, int dataLen) {
  if (buf == nullptr || g_KfgRecord == nullptr) return;
  // A copy of the frame's head and received data: the driver rewrites type and item.
  unsigned char frame[CTI_FRAME_SIZE] = {};
  const int n = std::clamp(dataLen, 0, CTI_FRAME_MAX_DATA);
  std::memcpy(frame, buf, static_cast<std::size_t>(CTI_OFS_DATA + n));
  Answer a{frame, frame + CTI_OFS_DATA, n};

  if (IsPlainAnswer(frame[CTI_OFS_TYPE])) {
    const std::uint8_t type = frame[CTI_OFS_TYPE], item = frame[CTI_OFS_ITEM];
    if (n < MinDataLen(type, item, a) || !IndexesValid(type, item, a))
      frame[CTI_OFS_TYPE] = static_cast<unsigned char>(type | CTI_ERROR);
  }

  const int tolerated = KfgReadTolerate(frame);
  int reentry = 0;
  int send = 0;
  // Every step either sends or names a later one; the bound only guards against a loop.
  for (int guard = 0; guard < 4 * KFG_STEP_COUNT; ++guard) {
    int step = KFG_STEP_WAIT;
    switch (frame[CTI_OFS_TYPE]) {
      case 0x18: step = KfgReadAnl(job, a, send, tolerated, reentry); break;
      case 0x28: step = KfgReadPor(job, a, send, tolerated); break;
      case 0x38: step = KfgReadGeb(job, a, send, tolerated); break;
      case 0x48: step = KfgReadOrg(job, a, send); break;
      case 0x58: step = KfgReadTln(job, a, send, tolerated, reentry); break;
      case 0x68: step = KfgReadAux(job, a, send); break;
      case 0x2C:
        if (frame[CTI_OFS_ITEM] == 0) {
          SetText(g_KfgRecord->KfgSystemBlock.Lkz, "");
          step = 19;
        } else if (frame[CTI_OFS_ITEM] == 1) {
          SetText(g_KfgRecord->KfgSystemBlock.Okz, "");
          step = 20;
        }
        break;
      default: break;
    }
    if (step < 0 || step >= KFG_STEP_COUNT) return;  // done, waiting, or stopped
    frame[CTI_OFS_TYPE] = g_KfgReadSteps[step].Type;
    frame[CTI_OFS_ITEM] = g_KfgReadSteps[step].Item;
    send = 1;
  }
}
