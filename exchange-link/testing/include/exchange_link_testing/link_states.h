// gtest prints the link machines' states by name ("wait-ready"), not as numbers.
#pragma once
#include <ostream>

#include "exchange_link/cti_link.h"

void PrintTo(CtiSendState state, std::ostream* out);
void PrintTo(CtiRecvState state, std::ostream* out);
