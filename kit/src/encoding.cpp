/*
 * Converts text between UTF-8 and CP1252. The two FileName functions are lenient: they decode each
 * well-formed UTF-8 sequence and read every other byte as CP1252, so names in either encoding, or
 * a mix, come through. Utf8ToCp1252 is strict and stops at the first bad or unrepresentable
 * character, while Cp1252ToUtf8 maps every byte. All of them share the table and the private
 * helpers that map, decode and encode single characters.
 */
#include "kit/encoding.h"

#include <cstdint>

namespace kit {
namespace {

// CP1252 bytes 0x80..0x9F and the characters they stand for (0 = unused byte).
const std::uint16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF are the same byte in CP1252, so 0xE9 becomes byte
// 0xE9. Anything else is searched in the table, skipping its zero entries, and false means CP1252
// has no byte for it.
bool ToCp1252(std::uint32_t cp, char& out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<char>(cp);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] && kHigh[i] == cp) {
      out = static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at text[i] (no overlong
// form, no surrogate, nothing above U+10FFFF), with its character in cp; 0 when there is none.
std::size_t SequenceAt(const std::string& text, std::size_t i, char32_t& cp) {
  // Reads past the end yield 0, which fails every range test below, so a cut-off sequence gives 0.
  auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const unsigned lead = at(0);
  std::size_t n;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  // The narrowed second-byte range rejects overlong forms after 0xE0 and 0xF0, surrogates after
  // 0xED, and values above U+10FFFF after 0xF4.
  if (i + n > text.size() || at(1) < low || at(1) > high) return 0;
  // 0x7F >> n keeps the lead byte's payload bits: for C3 A9, n is 2, the mask 0x1F leaves 3, and
  // (3 << 6) | 0x29 gives 0xE9.
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (at(k) & 0x3F);
  }
  cp = c;
  return n;
}

// 0xE9 takes the two-byte branch: 0xC0 | (0xE9 >> 6) is 0xC3 and 0x80 | 0x29 is 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string FileNameText(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    char32_t cp;
    // A character with no CP1252 byte becomes '?'. A byte that starts no sequence, ASCII or not,
    // is copied unchanged.
    if (std::size_t n = SequenceAt(path, i, cp)) {
      char b;
      out += ToCp1252(cp, b) ? b : '?';
      i += n;
      continue;
    }
    out += path[i++];
  }
  return out;
}

std::string FileNameUtf8(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    char32_t cp;
    std::size_t n = SequenceAt(path, i, cp);
    // A lone 0xE9 followed by ASCII fails the second-byte test and is read as CP1252, coming out
    // as C3 A9. Unused table bytes become U+FFFD.
    if (n == 0) {
      const auto b = static_cast<unsigned char>(path[i]);
      cp = b >= 0x80 && b < 0xA0 ? (kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD) : b;
      n = 1;
    }
    AppendUtf8(out, cp);
    i += n;
  }
  return out;
}

// Returns false on a continuation or 0xF8-or-above lead byte, a truncated or overlong sequence, or
// a character with no CP1252 byte. out then keeps what was converted before that point.
bool Utf8ToCp1252(const std::string& in, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    std::uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    // The last continuation byte, at i + extra, must lie inside the string.
    if (extra > 0 && i + static_cast<size_t>(extra) >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms are not UTF-8.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;
    char b;
    if (!ToCp1252(cp, b)) return false;
    out += b;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Never fails: each byte becomes one character, and unused table bytes become U+FFFD (EF BF BD).
std::string Cp1252ToUtf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (char ch : in) {
    auto b = static_cast<unsigned char>(ch);
    std::uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace kit
