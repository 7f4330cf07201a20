// Byte strings of the link tests: hex text both ways, and frames as the session builds them.
#pragma once
#include <string>
#include <vector>

namespace linktest {
using Bytes = std::vector<unsigned char>;

// "AA E0 00" -> {0xAA, 0xE0, 0x00}; blanks between the pairs of digits are optional.
Bytes Hex(const std::string& text);
// {0xAA, 0xE0} -> "AA E0".
std::string ToHex(const Bytes& bytes);

// A frame with its count byte first: count, 0xAA 0xE0, sequence, unit, link id (low byte
// first), type, item, n and the data.
Bytes MakeFrame(unsigned char seq, unsigned char unit, unsigned lid, unsigned char type, unsigned char item,
                const Bytes& data);
}  // namespace linktest
