// Frames from the fuzzer's bytes into one exchange: every answer is a well-formed frame whose
// count and data length agree and fit a frame buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "exchange_sim/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  sim::Exchange ex;
  ex.SetStrictSessions(data[0] & 1);
  if (data[0] & 2) ex.SetModel(1, 310);
  if (data[0] & 4) ex.SetModel(0, 520);
  std::size_t pos = 1;
  while (pos < size) {
    std::size_t len = data[pos++] + 1u;
    if (len > size - pos) len = size - pos;
    sim::Frame f(data + pos, data + pos + len);
    pos += len;
    if (f.size() >= 3) {
      f[1] = 0xAA;
      f[2] = 0xE0;
    }
    for (const sim::Frame& a : ex.Receive(f)) {
      if (a.size() < 10 || a.size() > 256 || a[0] != a.size() - 1 || a[9] != a.size() - 10) std::abort();
    }
  }
  return 0;
}
