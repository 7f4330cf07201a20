// The process-wide state a serial-mode test starts from and restores: an empty message queue,
// no timers, the test's clock, a fresh session in CTI_MODE_SERIAL; afterwards the system clock,
// a fresh session and the default mode CTI_MODE_DDE again.
#pragma once
#include "platform/clock.h"

namespace linktest {
void EnterSerialMode(plat::Clock& clock);
void LeaveSerialMode();
}  // namespace linktest
