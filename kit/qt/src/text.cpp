#include "text.h"


namespace kit::qt {
namespace {
// CP1252 bytes 0x80..0x9F; the five unused bytes map to the C1 controls of the same number,
// as the Windows conversion does, so every byte survives a round trip.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ToByte(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}
}  // namespace

// Every program text is CP1252 (a file name was made so where it was put into the text).
QString ToQt(const char* s) { return ToQtExact(s); }

QString ToQt(const std::string& s) { return ToQt(s.c_str()); }

QString ToQtExact(const char* s) {
  QString out;
  if (!s) return out;
  for (; *s; ++s) {
    auto b = static_cast<unsigned char>(*s);
    if (b == '\r') continue;  // CR LF shows as one line break
    out += QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
  }
  return out;
}

QString ToQtExact(const std::string& s) { return ToQtExact(s.c_str()); }

std::string FromQt(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar c : text) {
    int b = ToByte(c.unicode());
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

bool InCp1252(QChar c) { return c.unicode() != 0 && ToByte(c.unicode()) >= 0; }

QString WithoutHotkey(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace kit::qt
