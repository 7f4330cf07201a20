/*
 * Builds printf-style text from a format and a list of typed FmtArg values, checking each
 * conversion against its argument's kind. Each conversion is rebuilt as a small pattern of flags,
 * width and precision and handed to snprintf with a single argument. A conversion without a
 * fitting argument is copied into the output as written and uses no argument. FormatCheckedInto
 * wraps this for a fixed buffer.
 */
#include "common/format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr int kMaxWidth = 512;  // more than any line; keeps a bad text from asking for megabytes
}

// A limit of 0 means no limit. Otherwise the result holds at most limit - 1 characters, so limit 5
// turns "abcdefg" into "abcd".
std::string FormatChecked(const char* format, std::initializer_list<FmtArg> argList, std::size_t limit) {
  std::string out;
  if (!format) return out;
  std::vector<FmtArg> args(argList);
  size_t next = 0;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    std::string flags;
    while (*p && std::strchr("-+ #0", *p)) flags += *p++;
    int width = -1, precision = -1;
    bool bad = false;
    // A '*' width takes the next integer argument. A negative width becomes left alignment, so -7
    // gives the flag '-' and width 7.
    if (*p == '*') {
      ++p;
      if (next < args.size() && args[next].kind() != FmtArg::DOUBLE && args[next].kind() != FmtArg::TEXT) {
        long long w = args[next++].integer();
        if (w < 0) {
          flags += '-';
          w = -w;
        }
        width = static_cast<int>(w > kMaxWidth ? kMaxWidth : w);
      } else {
        // Without an integer for '*', the whole conversion fails and is copied literally.
        bad = true;
      }
    } else {
      while (*p >= '0' && *p <= '9') {
        width = (width < 0 ? 0 : width) * 10 + (*p++ - '0');
        if (width > kMaxWidth) width = kMaxWidth;
      }
    }
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') {
        precision = precision * 10 + (*p++ - '0');
        if (precision > kMaxWidth) precision = kMaxWidth;
      }
    }
    // "ll" alone asks for the whole 64-bit value; every other length letter is ignored.
    const bool wide = p[0] == 'l' && p[1] == 'l';
    while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'I') ++p;
    char conv = *p;
    if (conv) ++p;
    std::string pattern = "%" + flags;
    if (width >= 0) pattern += std::to_string(width);
    if (precision >= 0) pattern += "." + std::to_string(precision);
    const FmtArg* arg = (!bad && next < args.size()) ? &args[next] : nullptr;
    char buf[kMaxWidth * 2 + 64];
    int n = -1;
    switch (conv) {
      case 'd': case 'i':
        if (arg && arg->kind() != FmtArg::DOUBLE && arg->kind() != FmtArg::TEXT)
          n = wide ? std::snprintf(buf, sizeof buf, (pattern + "lld").c_str(), arg->integer())
                   : std::snprintf(buf, sizeof buf, (pattern + "d").c_str(), static_cast<int>(static_cast<std::int32_t>(arg->integer())));
        break;
      case 'u': case 'o': case 'x': case 'X':
        if (arg && arg->kind() != FmtArg::DOUBLE && arg->kind() != FmtArg::TEXT)
          n = std::snprintf(buf, sizeof buf, (pattern + conv).c_str(), static_cast<unsigned>(static_cast<std::uint32_t>(arg->integer())));
        break;
      case 'c':
        if (arg && arg->kind() != FmtArg::DOUBLE && arg->kind() != FmtArg::TEXT) {
          int c = static_cast<unsigned char>(arg->integer());
          if (c == 0) {
            n = 0;  // a NUL would end the text early
          } else {
            n = std::snprintf(buf, sizeof buf, (pattern + "c").c_str(), c);
          }
        }
        break;
      case 's':
        // %s is padded here rather than by snprintf, so the text need not fit buf. A null text
        // prints as (null).
        if (arg && arg->kind() == FmtArg::TEXT) {
          std::string s = arg->text() ? arg->text() : "(null)";
          if (precision >= 0 && static_cast<int>(s.size()) > precision) s.resize(static_cast<size_t>(precision));
          int pad = width > static_cast<int>(s.size()) ? width - static_cast<int>(s.size()) : 0;
          bool left = flags.find('-') != std::string::npos;
          if (!left) out.append(static_cast<size_t>(pad), ' ');
          out += s;
          if (left) out.append(static_cast<size_t>(pad), ' ');
          ++next;
          // The continue skips the common tail, so the argument index is advanced here.
          continue;
        }
        break;
      case 'e': case 'E': case 'f': case 'g': case 'G':
        if (arg && arg->kind() == FmtArg::DOUBLE)
          n = std::snprintf(buf, sizeof buf, (pattern + conv).c_str(), arg->real());
        break;
      default:
        break;
    }
    if (n >= 0) {
      // n is the length snprintf wanted; anything beyond buf is taken only as far as it was
      // written.
      out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
      ++next;
    } else {
      // A failed conversion is copied from its '%' through the conversion letter.
      out.append(start, static_cast<size_t>(p - start));
    }
    if (limit && out.size() >= limit) break;
  }
  if (limit && out.size() > limit - 1) out.resize(limit - 1);
  return out;
}

std::size_t FormatCheckedInto(char* buffer, std::size_t size, const char* format,
                              std::initializer_list<FmtArg> args) {
  if (!buffer || size == 0) return 0;
  // The buffer's size becomes the limit, so the text and its zero always fit.
  std::string s = FormatChecked(format, args, size);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return s.size();
}
