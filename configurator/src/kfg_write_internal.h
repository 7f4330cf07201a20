// Shared pieces of the write-back: the module state kept between frames and the element
// handlers.
#pragma once
#include "configurator/kfg_write.h"
#include "config_model/kfg_record.h"

namespace kfgwrite {

struct State {
  // Loop counters of the elements; each element's counter runs over a flattened range of
  // positions (port x MSN x profile or day, door x day, kind x slot, ...).
  int Pos;
  int IntRnr;  // POR_INT_RNR: number counter (0-9), then 10 + S0 port, then 14 the call groups
  int Refused;
  char RefusedTraces[KFG_WRITE_REFUSED_KEPT][120];
  bool RefusedPending;  // the answer being handled is an error answer not yet counted
  // The answer the request that went out last gets (type, item).
  bool Expecting;
  unsigned char ExpectType, ExpectItem;
};
extern State g_State;

// The unit of the session being written (unit 1 while g_CtiUnit is 1), or null.
int SessionUnitIndex();
CAnlUnit* SessionUnit();
bool SlaveSession();

// A trace line through the job; the first one of an error answer is kept for the final box.
void Trace(IKfgWriteJob* job, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One pass of an element: decode mode (send 0) traces the answer and sends the element's next
// request; send mode (send 1) starts the element. Result: the next element, or
// KFG_WRITE_WAIT when a request went out (or nothing can be sent).
int KfgWriteElement(IKfgWriteJob* job, int elem, int send);

// The session's extension slots: 0 to 39 for unit 0, 40 and above for the slave.
int NextSessionTln(int slot, int includeSpecial);
int SessionTlnStart();

}  // namespace kfgwrite
