// Input masks: one function shapes typed or received text into a field's fixed shape.
//
// Mask characters: A a letter, digit or blank; C a letter or digit; N a digit; n a digit,
// '0' once the input has run out; any other character is a literal that is always written.
#pragma once
#include <cstddef>

// Writes the shaped text, NUL-terminated, into output (outputSize bytes, cut to fit).
// deflt may be null. The input is read into a copy first, so output may be the input buffer.
void FormatByMask(const char* input, const char* mask, const char* deflt, char* output,
                  std::size_t outputSize);

template <std::size_t N>
inline void FormatByMask(const char* input, const char* mask, const char* deflt,
                         char (&output)[N]) {
  FormatByMask(input, mask, deflt, output, N);
}

// The letters of the masks: a-z, A-Z and the Latin-1 letters.
bool IsMaskLetter(unsigned char c);
