// Packing and unpacking of digit strings and multi-byte numbers in frame data.
// Every packer is told how much room it has and writes nothing past it.
#pragma once
#include <cstdint>

// Two characters of an extension number in one byte, then 0xFF. Needs 2 bytes; returns 2,
// or 0 when out has less room.
int CtiPackTlnNumber(unsigned char* out, int room, const char* text);

// A dial string two characters per byte, high nibble first ('#' 0xA, '*' 0xB, others 0xF);
// returns ceil(length / 2) (1 for the empty text, which gives 0xFF). After an even length a
// further 0xFF follows the counted bytes when there is room for it. Returns 0 when the
// counted bytes do not fit.
int CtiPackDialString(unsigned char* out, int room, const char* text);

// Packed digits to a NUL-terminated text, reading at most min(len, 2) or min(len, 12) bytes.
// text needs 5 or 25 bytes.
void CtiUnpackDigits4(const unsigned char* packed, int len, char* text);
void CtiUnpackDigits24(const unsigned char* packed, int len, char* text);

void CtiPutU32Le(unsigned char* out, std::uint32_t value);
void CtiPutU16Be(unsigned char* out, std::uint16_t value);
