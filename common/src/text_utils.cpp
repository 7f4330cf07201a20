#include "common/text_utils.h"

#include <cstring>

void CopyBytesTerminated(char* dest, const char* src, std::uint16_t n) {
  if (!dest) return;
  if (src && n) std::memmove(dest, src, n);
  dest[n] = '\0';
}

void TrimBlanks(char* text) {
  if (!text) return;
  char* p = text;
  while (*p == ' ' || static_cast<unsigned char>(*p) == 0xFF) ++p;
  std::memmove(text, p, std::strlen(p) + 1);
  std::size_t len = std::strlen(text);
  // Backwards, never touching the first character (an all-blank text is empty already).
  while (len > 1 && text[len - 1] == ' ') text[--len] = '\0';
}
