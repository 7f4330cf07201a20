// Shared pieces of the read-out's class handlers: the bounded view of an answer, the module
// state kept between frames, and the handlers themselves.
#pragma once
#include <cstdint>
#include <cstdio>

#include "configurator/kfg_read.h"
#include "config_model/kfg_record.h"

namespace kfgread {

// An answer as received: type, item and n data bytes. Bytes past n read as 0.
struct Answer {
  unsigned char* Frame;  // type at CTI_OFS_TYPE, item at CTI_OFS_ITEM
  const unsigned char* Data;
  int Len;
  std::uint8_t Type() const;
  std::uint8_t Item() const;
  int At(int i) const { return i >= 0 && i < Len ? Data[i] : 0; }
  int U16Be(int i) const { return At(i) << 8 | At(i + 1); }
  const unsigned char* From(int i) const { return Data + (i < Len ? i : Len); }
  int LenFrom(int i) const { return i < Len ? Len - i : 0; }
  // The NUL-terminated text from byte i, cut at the data's end, into out (size bytes).
  void Text(int i, char* out, int size) const;
  // Packed digits from byte i: two-byte extension numbers and long numbers.
  void Digits4(int i, char* out, int size) const;
  void Digits24(int i, char* out, int size) const;
};

struct State {
  char Model[20];
  char PortKinds[4][20];
  int PortCount;
  int ModeCounter, LastModePort;
  int HauptIndex;
  int Port, Msn, Profile, Day;
  int Tfe, Serial, Group;
  int X31Port, X31Pair;
  int AlarmDay, AlarmEdge, Actor, AlarmNumber;
  int GebSlot;
  int Company, OrgGroup, RnrBlock, TlnSlot, UmlKind;
};
extern State g_State;

// The unit of the session being read (unit 1 while g_CtiUnit is 1), or null.
int SessionUnitIndex();
CAnlUnit* SessionUnit();
bool SlaveSession();

// Trace line through the job.
void Trace(IKfgReadJob* job, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether an answer (not an error answer) is complete and its indexes fit the record.
bool PorAnswerValid(const Answer& a);

// One pass of the driver: the class handler of the frame's type byte decodes the answer (send
// 0) or sends the first request of the step its type and item name (send 1). Its result: the
// next step, KFG_STEP_WAIT or KFG_STEP_DONE.
int KfgReadDispatch(IKfgReadJob* job, Answer& a, int send, int tolerated, int& reentry);

int KfgReadAnl(IKfgReadJob* job, Answer& a, int send, int tolerated, int& reentry);
int KfgReadAux(IKfgReadJob* job, Answer& a, int send);
int KfgReadGeb(IKfgReadJob* job, Answer& a, int send, int tolerated);
int KfgReadPor(IKfgReadJob* job, Answer& a, int send, int tolerated);
int KfgReadOrg(IKfgReadJob* job, Answer& a, int send);
int KfgReadTln(IKfgReadJob* job, Answer& a, int send, int tolerated, int& reentry);

}  // namespace kfgread
