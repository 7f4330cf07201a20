// DATA_B3_IND payloads into the block assembly and the B-channel link behind it, in both
// framed and raw mode and in both line forms. The first byte chooses the mode and how the
// rest is cut into indications. Every delivered frame must fit its buffer and carry a
// matching checksum; every raw block must fit its 256 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "capi/bchannel_blocks.h"
#include "exchange_link/cti_checksum.h"
#include "exchange_link/cti_link_engine.h"

namespace {

struct CheckingPort : cti::LinkPort {
  std::uint64_t gen = 1;
  void SendByte(unsigned char) override {}
  bool SendFrame(const unsigned char*, int count) override {
    if (count + 1 > 255) __builtin_trap();
    return true;
  }
  std::uint64_t StartTimer(int, std::int64_t) override { return gen++; }
  void StopTimer(int) override {}
  unsigned char* AllocBuffer() override { return static_cast<unsigned char*>(std::calloc(256, 1)); }
  void FreeBuffer(unsigned char* b) override { std::free(b); }
  void Deliver(unsigned char* b, int L) override {
    if (L < 3 || L > CTI_LINK_MAX_RECEIVED || b[0] != L) __builtin_trap();
    const std::uint16_t sum = CtiChecksum(b + 1, L - 2);
    if (b[L - 1] != (sum >> 8) || b[L] != (sum & 0xFF)) __builtin_trap();
    std::free(b);
  }
  void Notify(int) override {}
};

struct Sink : cti::capi::BlockAssembler::Sink {
  cti::LinkEngine* engine = nullptr;
  void ControlByte(std::uint8_t b) override { engine->OnByte(b, 1); }
  void RawBlock(const std::uint8_t* c, int n) override {
    if (n < 0 || n > 256) __builtin_trap();
    volatile std::uint8_t x = 0;
    for (int i = 0; i < n; ++i) x = x ^ c[i];
  }
  void LinkBytes(const std::uint8_t* c, int n) override {
    if (n < 1 || n > 255) __builtin_trap();
    engine->OnBytes(c, n);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static CheckingPort port;
  static cti::LinkEngine engine(port);
  const std::uint8_t mode = data[0];
  engine.SetLine(mode & 1 ? cti::LinkLine::BChannelListen : cti::LinkLine::BChannelDial);
  engine.Open();
  cti::capi::BlockAssembler assembler;
  Sink sink;
  sink.engine = &engine;
  const bool raw = mode & 2;
  const std::size_t piece = 1 + (mode >> 2);  // indications of 1 to 64 bytes
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t n = at + piece <= size ? piece : size - at;
    assembler.Feed(data + at, static_cast<int>(n), raw, sink);
    engine.OnTimer(CTI_TIMER_RX, engine.TimerGeneration(CTI_TIMER_RX));
  }
  engine.Reset();
  return 0;
}
