// Received number data: the first two bytes choose where the numbers go in a list of 20, the
// rest is the length-prefixed packed-BCD data of the exchange's answer. Every entry must stay
// a terminated digit text and the slot lookup must stay within the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config_model/kfg_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int first = static_cast<std::int8_t>(data[0]);
  const int count = data[1];
  // A copy of exactly the received bytes, so reading past them is caught.
  std::vector<unsigned char> body(data + 2, data + size);

  char list[20][25];
  std::memset(list, 'x', sizeof list);
  for (auto& e : list) e[24] = 0;
  UnpackBcdNumbers(list, first, count, body.data(), static_cast<int>(body.size()));
  for (const auto& e : list) {
    const void* nul = std::memchr(e, 0, sizeof e);
    if (nul == nullptr) std::abort();
  }

  CKfgRecord r;
  r.KfgSystemBlock.TlnCount = 80;
  std::strcpy(r.KfgSystemBlock.TlnNumbers[79], "12");
  const int slot = r.FindTlnByBcd(body.data(), static_cast<int>(body.size() < 2 ? body.size() : 2));
  if (slot < -1 || slot >= 80) std::abort();
  return 0;
}
