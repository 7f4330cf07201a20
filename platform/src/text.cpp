/*
 * Folds Windows-1252 bytes to lower or upper case and builds a case-insensitive comparison and a
 * wildcard file-name matcher on the lower-case folding.
 */
#include "platform/text.h"

namespace plat {

unsigned char ToLower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xD7 is the multiplication sign, not a letter, and the range stops below 0xDF, so sharp s
  // folds to itself.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;  // S with caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z with caron
    case 0x9F: return 0xFF;  // Y with diaeresis
    default: return c;
  }
}

unsigned char ToUpper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

// Compares folded bytes as unsigned values up to the shorter length, then by length, so a prefix
// sorts first: "ab" against "abc" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    int x = ToLower1252(static_cast<unsigned char>(a[i]));
    int y = ToLower1252(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// '*' matches any run of bytes, '?' any one byte, and other bytes compare after lower-case
// folding.
bool MatchFilePattern(std::string_view pattern, std::string_view name) {
  // Iterative match with one back-tracking point for the last '*'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || ToLower1252(static_cast<unsigned char>(pattern[p])) ==
                                         ToLower1252(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch the last '*' swallows one more name byte and matching restarts after it:
      // "*.cfg" against "a.b.CFG" first tries ".b", fails at 'b', then retries until ".CFG"
      // matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Once the name is used up, only trailing stars may remain, and they match the empty rest.
  return p == pattern.size();
}

}  // namespace plat
