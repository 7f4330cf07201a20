// Ready-made states of the simulated exchange for the configuration transfer tests.
//
// The factory state is Exchange::Reset. The prepared state is the factory state of the same
// models with an entry stored for everything a configuration read-out asks and a write-back
// sends, each holding a value the factory state does not have: other port kinds and extension
// numbers, numbers on every MSN, members in every ring list, set times and profiles on every
// day, rights, types, forwardings and charge settings on every extension, and so on. Written
// to the item layouts from the exchange's side; a configuration read from it, written into a
// factory exchange and read again shows every entry the write-back left out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "exchange_sim/exchange.h"

namespace sim {

// Resets the exchange to the models (slave 0: a single unit) and stores the prepared entries.
// False for a model the family does not have.
bool Prepare(Exchange& ex, int master, int slave = 0);

// The port kinds of the prepared state: port 0 an MSN port, port 1 a DDI port, port 2 an
// internal S0 port and port 3 an MSN port again, as far as the model has ports (the one port of
// a 520 a DDI port); a master keeps its link on port 1 and has its DDI port on 3, a slave its
// link on port 0.
std::uint8_t PreparedPortKind(const UnitInfo& unit, int port);

// The extensions of a unit in the prepared state, in the order of their places: analogue
// extensions, door intercoms, then the places of each internal S0 port.
struct PreparedExtension {
  std::string number;  // two digits
  bool door = false;
};
std::vector<PreparedExtension> PreparedExtensions(const UnitInfo& unit);

}  // namespace sim
