// CP1252 text helpers. Every program string is CP1252 bytes; these compare such texts
// case-insensitively the way the Windows ANSI functions do for the letters of CP1252.
#pragma once
#include <string>
#include <string_view>

namespace plat {

unsigned char ToLower1252(unsigned char c);
unsigned char ToUpper1252(unsigned char c);

// <0, 0, >0 comparing the lower-case forms byte by byte.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// Wildcard match of a file name against a pattern with '*' and '?', case-insensitive.
bool MatchFilePattern(std::string_view pattern, std::string_view name);

}  // namespace plat
