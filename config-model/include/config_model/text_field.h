// Fixed-width text fields of the configuration: NUL-terminated within their width.
// Every setter cuts the text to fit, terminates it and zero-fills the rest, so a field never
// holds bytes of an earlier value and nothing is written past it.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

inline void SetText(char* field, std::size_t width, std::string_view text) {
  if (width == 0) return;
  std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
  if (n > 0) std::memmove(field, text.data(), n);
  std::memset(field + n, 0, width - n);
}

template <std::size_t N>
inline void SetText(char (&field)[N], std::string_view text) {
  SetText(field, N, text);
}

// The text of a field up to its NUL, or its full width when a NUL is missing.
template <std::size_t N>
inline std::string_view FieldText(const char (&field)[N]) {
  const void* nul = std::memchr(field, 0, N);
  return std::string_view(field, nul ? static_cast<const char*>(nul) - field : N);
}

template <std::size_t N>
inline bool FieldEquals(const char (&field)[N], std::string_view text) {
  return FieldText(field) == text;
}

template <std::size_t N>
inline bool FieldEmpty(const char (&field)[N]) {
  return field[0] == 0;
}
