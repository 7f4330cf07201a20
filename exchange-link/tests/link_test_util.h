// Helpers of the link tests: hex byte strings and frames.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace linktest {
using Bytes = std::vector<unsigned char>;

inline Bytes Hex(const std::string& s) {
  Bytes out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<unsigned char>(std::stoi(s.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

inline std::string ToHex(const Bytes& b) {
  std::string s;
  char t[4];
  for (unsigned char c : b) {
    std::snprintf(t, sizeof t, "%02X", c);
    if (!s.empty()) s += ' ';
    s += t;
  }
  return s;
}

// A frame as the session builds it: count byte first.
inline Bytes MakeFrame(unsigned char seq, unsigned char unit, unsigned lid, unsigned char type,
                       unsigned char item, const Bytes& data) {
  Bytes f{static_cast<unsigned char>(9 + data.size()), 0xAA, 0xE0, seq, unit,
          static_cast<unsigned char>(lid & 0xFF), static_cast<unsigned char>(lid >> 8), type, item,
          static_cast<unsigned char>(data.size())};
  f.insert(f.end(), data.begin(), data.end());
  return f;
}
}  // namespace linktest
