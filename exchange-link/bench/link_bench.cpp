// Frames per second through two link engines wired back to back in memory: each frame goes
// E2 / E3 / escaped frame and checksum / E8 / E4 and is delivered on the other side.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "link/link_engine.h"

namespace {
struct Wire;

struct End : cti::LinkPort {
  std::deque<unsigned char>* out = nullptr;
  long delivered = 0;
  std::uint64_t gen = 1;
  void SendByte(unsigned char b) override { out->push_back(b); }
  std::uint64_t StartTimer(int, std::int64_t) override { return gen++; }
  void StopTimer(int) override {}
  unsigned char* AllocBuffer() override { return static_cast<unsigned char*>(std::calloc(256, 1)); }
  void FreeBuffer(unsigned char* b) override { std::free(b); }
  void Deliver(unsigned char* b, int) override {
    ++delivered;
    std::free(b);
  }
  void Notify(int) override {}
};
}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 200000;
  const int dataBytes = argc > 2 ? std::atoi(argv[2]) : 20;
  std::deque<unsigned char> aToB, bToA;
  End a, b;
  a.out = &aToB;
  b.out = &bToA;
  cti::LinkEngine ea(a), eb(b);
  ea.Open();
  eb.Open();

  unsigned char frame[256] = {};
  frame[0] = static_cast<unsigned char>(9 + dataBytes);
  frame[1] = 0xAA;
  frame[2] = 0xE0;
  for (int i = 3; i <= frame[0]; ++i) frame[i] = static_cast<unsigned char>(i * 29);  // some escapes

  long wireBytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (long n = 0; n < frames; ++n) {
    frame[3] = static_cast<unsigned char>(n);
    ea.HandOver(frame);
    while (!aToB.empty() || !bToA.empty()) {
      while (!aToB.empty()) {
        eb.OnByte(aToB.front());
        aToB.pop_front();
        ++wireBytes;
      }
      while (!bToA.empty()) {
        ea.OnByte(bToA.front());
        bToA.pop_front();
      }
    }
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld frames of %d data bytes in %.3f s: %.0f frames/s, %.1f MB/s on the wire; delivered %ld\n",
              frames, dataBytes, s, frames / s, wireBytes / s / 1e6, b.delivered);
  return b.delivered == frames ? 0 : 1;
}
