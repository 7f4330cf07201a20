// demo-firmware FILE: writes a firmware file to try the firmware download against the
// simulated exchange: the 128-byte head the download reads and does not send, then a whole
// flash image of 1 MiB (no byte of it left erased, so the exchange's flash check finds it
// good). It prints the image's 16-bit sum, the checksum the download reports at its end.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: demo-firmware FILE\n", stderr);
    return 2;
  }
  constexpr std::size_t kHead = 128, kImage = 0x100000;
  std::string bytes(kHead, '\0');
  const std::string head = "Demo firmware V3.21 for the simulated exchange";
  bytes.replace(0, head.size(), head);
  // The image opens with its version text, as a real one does; the rest is a pattern that
  // shows where each byte belongs.
  const std::string version = "V3.21 demo";
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < kImage; ++i) {
    const auto b = static_cast<unsigned char>(i < version.size() ? version[i] : (i * 7 + (i >> 9)) % 255);
    bytes.push_back(static_cast<char>(b));
    sum = static_cast<std::uint16_t>(sum + b);
  }
  std::string error;
  if (!plat::AtomicSave(argv[1], bytes, &error)) {
    std::fprintf(stderr, "demo-firmware: %s\n", error.c_str());
    return 1;
  }
  std::printf("demo-firmware: %s, image checksum %04X\n", argv[1], sum);
  return 0;
}
