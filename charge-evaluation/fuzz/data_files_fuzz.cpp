// Any bytes as a data file of each kind: the loaders read nothing outside the file or the
// images, and whatever loads, written in the current version (.GDS V3.00, .ANR V2.0), loads
// again to the same records. The first input byte picks the kind asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/time_keys.h"
#include "kit/kit.h"

namespace {

// Made once and never ended (the process exits with them).
kit::HeadlessDisplay* g_Display = new kit::HeadlessDisplay();
kit::Application* g_App = [] {
  static char arg0[] = "Orlin98";
  static char* argv[] = {arg0, nullptr};
  return new kit::Application(1, argv, g_Display);
}();

std::time_t FixedClock() { return 1710000000; }  // March 2024: V1.0 dates the same each run

void ExpectSameAfterRoundTrip(std::uint16_t kind) {
  // A current charge file is put in time order when loaded; V1.x charges keep the file's.
  if (kind == FILE_KIND_GEB) SortGebByTime(1);
  const std::string bytes = kind == FILE_KIND_GEB ? GdsFileBytes() : AnrFileBytes();
  std::uint16_t again = kind;
  if (LoadDataFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), &again,
                   static_cast<std::uint32_t>(bytes.size())) != 1 ||
      again != kind)
    abort();
  if ((kind == FILE_KIND_GEB ? GdsFileBytes() : AnrFileBytes()) != bytes) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  g_DataFileClock = FixedClock;
  static const std::uint16_t kKinds[] = {FILE_KIND_GEB, FILE_KIND_ANR, FILE_KIND_GEB_ANR};
  std::uint16_t kind = kKinds[data[0] % 3];
  const std::uint16_t asked = kind;
  ClearImages();
  g_Display->messageBoxes.shown.clear();
  const int loaded = LoadDataFile(data + 1, &kind, static_cast<std::uint32_t>(size - 1));
  if (loaded && (g_GebPresent || g_AnrPresent)) ExpectSameAfterRoundTrip(kind);
  else if (kind != asked) abort();  // nothing taken: the kind as it was
  AscExportText();
  AncExportText();
  return 0;
}
