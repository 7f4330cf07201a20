// The link receiver and sender fed with arbitrary bytes, timer expiries and frames. Every
// delivered frame must fit its buffer, carry its length and a matching checksum, and leave
// the rest of the buffer zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exchange_link/cti_checksum.h"
#include "exchange_link/cti_link_engine.h"

namespace {
struct CheckingPort : cti::LinkPort {
  std::uint64_t gen = 1;
  void SendByte(unsigned char) override {}
  std::uint64_t StartTimer(int, std::int64_t) override { return gen++; }
  void StopTimer(int) override {}
  unsigned char* AllocBuffer() override { return static_cast<unsigned char*>(std::calloc(256, 1)); }
  void FreeBuffer(unsigned char* b) override { std::free(b); }
  void Deliver(unsigned char* b, int L) override {
    if (L < 3 || L > CTI_LINK_MAX_RECEIVED || b[0] != L) __builtin_trap();
    std::uint16_t sum = CtiChecksum(b + 1, L - 2);
    if (b[L - 1] != (sum >> 8) || b[L] != (sum & 0xFF)) __builtin_trap();
    for (int i = L + 1; i < 256; ++i)
      if (b[i] != 0) __builtin_trap();
    std::free(b);
  }
  void Notify(int) override {}
};

// One engine for every input, opened afresh each time: a new engine per input would spend the
// run zero-filling its send ring.
struct Line {
  CheckingPort port;
  cti::LinkEngine engine{port};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Line line;
  CheckingPort& port = line.port;
  cti::LinkEngine& engine = line.engine;
  port.gen = 1;  // the same generations as a new engine, so that every input replays alike
  engine.Open();
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t op = data[i], v = data[i + 1];
    switch (op % 8) {
      case 5:
        engine.OnTimer(v % 6, engine.TimerGeneration(v % 6));
        break;
      case 6: {
        unsigned char frame[256] = {};
        frame[0] = v;
        for (int k = 1; k <= v; ++k) frame[k] = static_cast<unsigned char>(k * 37);
        engine.HandOver(frame);
        break;
      }
      case 7:
        engine.OnTimer(v % 6, v);  // most likely a stale generation
        break;
      default:
        engine.OnByte(v);
    }
  }
  return 0;
}
