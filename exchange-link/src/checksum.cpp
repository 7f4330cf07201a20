/*
 * Rotates the 16-bit sum right one bit before adding each byte; bytes {1,2} give 0x8002.
 */
#include "exchange_link/cti_checksum.h"

std::uint16_t CtiChecksum(const unsigned char* bytes, int count) {
  std::uint16_t sum = 0;
  for (int i = 0; i < count; ++i) {
    sum = static_cast<std::uint16_t>((sum >> 1) | ((sum & 1) << 15));
    sum = static_cast<std::uint16_t>(sum + bytes[i]);
  }
  return sum;
}
