// Frames per second through two link engines wired back to back in memory: each frame goes
// CTI_LINK_RTS / CTI_LINK_READY / escaped frame and checksum / CTI_LINK_END / CTI_LINK_ACK and
// is delivered on the other side.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "exchange_link/cti_link_engine.h"
#include "exchange_link_testing/recording_port.h"

namespace {
// Hands what one end sent to the other end, byte by byte; the count of bytes moved.
long Carry(linktest::RecordingPort& from, cti::LinkEngine& to, linktest::Bytes& scratch) {
  scratch.clear();
  scratch.swap(from.sent);
  for (unsigned char b : scratch) to.OnByte(b);
  return static_cast<long>(scratch.size());
}
}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 200000;
  const int dataBytes = argc > 2 ? std::atoi(argv[2]) : 20;
  linktest::RecordingPort a, b;
  a.keepDelivered = b.keepDelivered = false;
  cti::LinkEngine ea(a), eb(b);
  ea.Open();
  eb.Open();

  unsigned char frame[256] = {};
  frame[0] = static_cast<unsigned char>(9 + dataBytes);
  frame[1] = 0xAA;
  frame[2] = 0xE0;
  for (int i = 3; i <= frame[0]; ++i) frame[i] = static_cast<unsigned char>(i * 29);  // some escapes

  long wireBytes = 0;
  linktest::Bytes scratch;
  auto start = std::chrono::steady_clock::now();
  for (long n = 0; n < frames; ++n) {
    frame[3] = static_cast<unsigned char>(n);
    ea.HandOver(frame);
    while (!a.sent.empty() || !b.sent.empty()) {
      wireBytes += Carry(a, eb, scratch);
      Carry(b, ea, scratch);
    }
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld frames of %d data bytes in %.3f s: %.0f frames/s, %.1f MB/s on the wire; delivered %ld\n",
              frames, dataBytes, s, frames / s, wireBytes / s / 1e6, b.deliveredCount);
  return b.deliveredCount == frames ? 0 : 1;
}
