#include "config_model/input_mask.h"

#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsClassChar(char m) { return m == 'A' || m == 'C' || m == 'N' || m == 'n'; }

bool Accepts(char m, unsigned char c) {
  switch (m) {
    case 'A': return IsMaskLetter(c) || IsDigit(c) || c == ' ';
    case 'C': return IsMaskLetter(c) || IsDigit(c);
    default: return IsDigit(c);  // N, n
  }
}

void Store(char* output, std::size_t outputSize, std::string_view text) {
  std::size_t n = text.size() < outputSize - 1 ? text.size() : outputSize - 1;
  std::memcpy(output, text.data(), n);
  output[n] = 0;
}

}  // namespace

bool IsMaskLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}

void FormatByMask(const char* input, const char* mask, const char* deflt, char* output,
                  std::size_t outputSize) {
  if (output == nullptr || outputSize == 0) return;
  // The output may share the input's buffer: work on a copy.
  const std::string in = input != nullptr ? input : "";
  const std::string_view m = mask != nullptr ? mask : "";

  // A time that the exchange reports as not set prints as "ff:ff".
  if (plat::EqualNoCase(in, "ff:ff")) {
    Store(output, outputSize, deflt != nullptr ? deflt : "");
    return;
  }
  if (deflt != nullptr && (in.empty() || plat::EqualNoCase(in, deflt))) {
    Store(output, outputSize, deflt);
    return;
  }

  std::string out;
  std::size_t i = 0, k = 0;
  while (i < in.size() && k < m.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const char mc = m[k];
    if (mc == 'A' || mc == 'C') {
      if (Accepts(mc, c)) {
        out += static_cast<char>(c);
        ++k;
      }
      ++i;
    } else if (mc == 'N' || mc == 'n') {
      if (IsDigit(c)) {
        out += static_cast<char>(c);
        ++k;
      } else {
        // A typed separator jumps to the mask's next equal literal; the positions passed over
        // stay unfilled. Only literals are searched: a typed 'N' is no digit.
        for (std::size_t f = k; f < m.size(); ++f) {
          if (!IsClassChar(m[f]) && static_cast<unsigned char>(m[f]) == c) {
            out += static_cast<char>(c);
            k = f + 1;
            break;
          }
        }
      }
      ++i;
    } else {
      out += mc;
      ++k;
      if (static_cast<unsigned char>(mc) == c) ++i;
    }
  }
  for (; k < m.size(); ++k) {
    const char mc = m[k];
    if (mc == 'n') {
      out += '0';
    } else if (!IsClassChar(mc)) {
      out += mc;
    }
  }
  Store(output, outputSize, out);
}
