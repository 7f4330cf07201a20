// Two small text helpers.
#pragma once
#include <cstdint>

// Copies n bytes and writes a zero byte behind them (dest holds n + 1 bytes).
void CopyBytesTerminated(char* dest, const char* src, std::uint16_t n);

// In place: drops leading blanks and 0xFF bytes, then trailing blanks.
void TrimBlanks(char* text);
