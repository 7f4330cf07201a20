/*
 * Both functions clear the message queue and the timers before swapping the clock; entering sets
 * serial mode after the session reset, and leaving sets DDE before it.
 */
#include "exchange_link_testing/serial_mode.h"

#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace linktest {

void EnterSerialMode(plat::Clock& clock) {
  plat::ResetMessageQueue();
  plat::ResetTimers();
  plat::SetClock(&clock);
  CtiResetSession();
  g_CtiMode = CTI_MODE_SERIAL;
}

void LeaveSerialMode() {
  plat::ResetMessageQueue();
  plat::ResetTimers();
  plat::SetClock(nullptr);
  g_CtiMode = CTI_MODE_DDE;
  CtiResetSession();
}

}  // namespace linktest
