// Arbitrary files given to the music-on-hold download's check: it reads only what the file
// holds, and when it takes the file it leaves it positioned inside it, at the data. The
// refusals are texts of the message table, loaded as the program's start loads it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/language_tables.h"
#include "configurator/wave_moh.h"
#include "kit/services.h"
#include "kit/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kit::ScriptedMessageBoxes* boxes = new kit::ScriptedMessageBoxes();
  static kit::ErrorSystem* errors = new kit::ErrorSystem(boxes);
  (void)errors;
  static kit::Storage* language = [] {
    auto* storage = new kit::Storage(CTI_PROGRAM_DIR "/Tarvel98.GER");
    if (!storage->Ok()) abort();
    g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
    return storage;
  }();
  (void)language;
  // A copy of its own: fmemopen wants a buffer it may write, and an empty one is refused.
  std::vector<char> bytes(data, data + size);
  bytes.push_back('\0');
  std::FILE* f = fmemopen(bytes.data(), size ? size : 1, "rb");
  if (!f) return 0;
  if (CheckWaveStream(f, "fuzz.moh") == 1) {
    const long at = std::ftell(f);
    if (at < MOH_HEADER_SIZE || at > static_cast<long>(size)) abort();
  }
  std::fclose(f);
  boxes->shown.clear();
  return 0;
}
