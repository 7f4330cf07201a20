#include "exchange_sim/exchange.h"

namespace sim {

// Until the item catalogue is filled in, every item has one entry per unit and answers
// nothing for an entry never written.
int ItemKeyLength(std::uint8_t, std::uint8_t, std::uint8_t) { return 0; }

std::vector<std::uint8_t> ItemDefault(std::uint8_t, std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&) {
  return {};
}

}  // namespace sim
