/*
 * Converts between spaced hex text and byte vectors, and lays out test frames in the order the
 * session uses.
 */
#include "exchange_link_testing/bytes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace linktest {

Bytes Hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // Each pair is read with std::stoi in base 16, which throws on a non-hex digit; a lone last
    // digit is read on its own, so "ABC" gives {0xAB, 0x0C}.
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

std::string ToHex(const Bytes& bytes) {
  std::string s;
  char t[4];
  for (unsigned char c : bytes) {
    // Two upper-case digits plus the terminator fit the four-byte buffer.
    std::snprintf(t, sizeof t, "%02X", c);
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

Bytes MakeFrame(unsigned char seq, unsigned char unit, unsigned lid, unsigned char type, unsigned char item,
                const Bytes& data) {
  // Sized once and filled in place: GCC 12 at -O2 warns (-Warray-bounds) about the inlined
  // growth of an insert after a ten-byte head.
  Bytes f(10 + data.size());
  // The count byte is 9 plus the data length; for example, two data bytes give 11 in a 12-byte
  // vector.
  const unsigned char head[] = {static_cast<unsigned char>(9 + data.size()), 0xAA, 0xE0, seq, unit,
                                static_cast<unsigned char>(lid & 0xFF), static_cast<unsigned char>(lid >> 8),
                                type, item, static_cast<unsigned char>(data.size())};
  std::copy(std::begin(head), std::end(head), f.begin());
  std::copy(data.begin(), data.end(), f.begin() + 10);
  return f;
}

}  // namespace linktest
