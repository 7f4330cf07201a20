// Input, mask and default from the fuzzer's bytes, split at the first two NULs. The shaped
// text must fit its buffer, never exceed the mask (or the default) and come out the same
// whether the output buffer is the input buffer or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config_model/input_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string parts[3];
  int part = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 2) {
      ++part;
      continue;
    }
    parts[part] += static_cast<char>(data[i]);
  }
  const std::string& input = parts[0];
  const std::string& mask = parts[1];
  const bool hasDefault = part == 2 && !parts[2].empty() && parts[2][0] != '-';
  const char* deflt = hasDefault ? parts[2].c_str() : nullptr;

  char separate[32];
  FormatByMask(input.c_str(), mask.c_str(), deflt, separate, sizeof separate);
  const std::size_t n = std::strlen(separate);
  if (n >= sizeof separate) std::abort();
  if (n > mask.size() && (deflt == nullptr || n > std::strlen(deflt))) std::abort();

  std::string buf = input;
  buf.resize(input.size() < 64 ? 64 : input.size() + 1, '\0');
  FormatByMask(buf.data(), mask.c_str(), deflt, buf.data(), 32);
  if (std::strcmp(buf.c_str(), separate) != 0) std::abort();
  return 0;
}
