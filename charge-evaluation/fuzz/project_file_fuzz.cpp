// Any bytes as a project file: every project lands in a slot 0-999 that is its own number, every
// name is terminated within its 13 characters, the count is the number of used slots, and the
// table written out reads back to the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "charge_evaluation/projects.h"
#include "platform/files.h"

namespace {

CPrjTable g_Read, g_Again;

void Check(const CPrjTable& t) {
  int used = 0;
  for (int i = 0; i < PRJ_COUNT; ++i) {
    const CPrjEntry& e = t.Entries[i];
    if (std::memchr(e.Name, 0, sizeof e.Name) == nullptr || std::strlen(e.Name) > PRJ_NAME_MAX) abort();
    if (e.Number == PRJ_FREE) continue;
    if (e.Number != i) abort();
    if (std::strchr(e.Name, ';') || std::strchr(e.Name, '\n')) abort();
    ++used;
  }
  if (used != t.Count) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As the file reader sees it: in text mode.
  const std::string text = plat::TextModeFilter(std::string_view(reinterpret_cast<const char*>(data), size));
  ParseProjectText(text, g_Read);
  Check(g_Read);
  if (g_Read.Count == 0) return 0;
  const std::string written = FormatProjectFile(g_Read);
  const PrjReadResult again = ParseProjectText(written, g_Again);
  Check(g_Again);
  if (!again.HeadOk || !again.BadLines.empty() || g_Again.Count != g_Read.Count) abort();
  for (int i = 0; i < PRJ_COUNT; ++i) {
    const CPrjEntry &a = g_Read.Entries[i], &b = g_Again.Entries[i];
    if ((a.Number == PRJ_FREE) != (b.Number == PRJ_FREE)) abort();
    if (a.Number != PRJ_FREE && std::strcmp(a.Name, b.Name) != 0) abort();
  }
  if (FormatProjectFile(g_Again) != written) abort();
  return 0;
}
