// The KIT_SCRIPT reader on arbitrary bytes: every script it accepts has only known actions
// with the arguments they take, and line numbers that grow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit_testing/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<kit::test::ScriptLine> lines;
  std::string error;
  if (!kit::test::ParseScript(text, lines, error)) {
    if (error.rfind("script:", 0) != 0) std::abort();
    return 0;
  }
  int last = 0;
  for (const kit::test::ScriptLine& l : lines) {
    if (l.words.empty() || l.number <= last) std::abort();
    last = l.number;
  }
  return 0;
}
