// The 16-bit checksum of link frames and raw firmware blocks: for each byte, rotate the sum
// right by one bit, then add the byte (the BSD checksum that `sum -r` prints).
#pragma once
#include <cstdint>

std::uint16_t CtiChecksum(const unsigned char* bytes, int count);
