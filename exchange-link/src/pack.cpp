/*
 * Converts dial text to and from the exchange's packed BCD form, two characters per byte with the
 * first character in the high nibble and 0xF as filler. Also writes fixed-width integers in the
 * byte orders the request builders use. The packers return the bytes they count, or 0 when the
 * output does not fit.
 */
#include "exchange_link/cti_pack.h"

#include <cstring>

namespace {
// Nibble of a dial character, or -1 for a character without one.
int DialNibble(char c, bool starAllowed) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '#') return 0xA;
  if (starAllowed && c == '*') return 0xB;
  return -1;
}

// Reads at most maxBytes bytes and stops at the first nibble above 9, so text needs room for 2 *
// maxBytes + 1 characters; for example 12 3F becomes "123".
void Unpack(const unsigned char* packed, int len, int maxBytes, char* text) {
  int k = 0;
  if (len > maxBytes) len = maxBytes;
  for (int i = 0; i < len; ++i) {
    int hi = packed[i] >> 4, lo = packed[i] & 0xF;
    if (hi > 9) break;
    text[k++] = static_cast<char>('0' + hi);
    if (lo > 9) break;
    text[k++] = static_cast<char>('0' + lo);
  }
  text[k] = '\0';
}
}  // namespace

// Only the first two characters are used and '*' gets no nibble: "12" gives 12 FF, and a second
// character without a nibble makes the first byte 0xFF.
int CtiPackTlnNumber(unsigned char* out, int room, const char* text) {
  if (room < 2) return 0;
  int hi = text[0] ? DialNibble(text[0], false) : -1;
  int lo = text[0] ? DialNibble(text[1], false) : -1;
  out[0] = lo < 0 ? 0xFF : static_cast<unsigned char>(((hi < 0 ? 0xF : hi) << 4) | lo);
  out[1] = 0xFF;
  return 2;
}

int CtiPackDialString(unsigned char* out, int room, const char* text) {
  int len = static_cast<int>(std::strlen(text));
  if (len == 0) {
    if (room < 1) return 0;
    out[0] = 0xFF;
    return 1;
  }
  // An odd length pads the last low nibble with 0xF, as do characters without a nibble: "123"
  // gives 12 3F in 2 bytes.
  int bytes = (len + 1) / 2;
  if (bytes > room) return 0;
  for (int i = 0; i < bytes; ++i) {
    int hi = DialNibble(text[2 * i], true);
    int lo = 2 * i + 1 < len ? DialNibble(text[2 * i + 1], true) : 0xF;
    out[i] = static_cast<unsigned char>(((hi < 0 ? 0xF : hi) << 4) | (lo < 0 ? 0xF : lo));
  }
  // An even length gets a closing 0xFF when there is room; it is written but not counted, so
  // "1234" gives 12 34 FF and returns 2.
  if (len % 2 == 0 && bytes < room) out[bytes] = 0xFF;
  return bytes;
}

void CtiUnpackDigits4(const unsigned char* packed, int len, char* text) { Unpack(packed, len, 2, text); }
void CtiUnpackDigits24(const unsigned char* packed, int len, char* text) { Unpack(packed, len, 12, text); }

// Little-endian: 0x11223344 is written as 44 33 22 11.
void CtiPutU32Le(unsigned char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void CtiPutU16Be(unsigned char* out, std::uint16_t value) {
  out[0] = static_cast<unsigned char>(value >> 8);
  out[1] = static_cast<unsigned char>(value & 0xFF);
}
