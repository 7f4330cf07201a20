/*
 * Both overloads write CtiStateName's text for the state to the stream.
 */
#include "exchange_link_testing/link_states.h"

void PrintTo(CtiSendState state, std::ostream* out) { *out << CtiStateName(state); }
void PrintTo(CtiRecvState state, std::ostream* out) { *out << CtiStateName(state); }
