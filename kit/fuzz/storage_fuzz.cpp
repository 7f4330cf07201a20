// The storage-file reader on arbitrary bytes: every window and table it accepts is built.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/controls.h"
#include "kit/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto s = kit::Storage::FromText(text, "fuzz.dat");
  if (!s->Ok()) return 0;
  for (const std::string& name : s->WindowNames()) {
    kit::Window w(name.c_str(), s.get());
    (void)w.Count();
  }
  for (const char* t : {"MSG_TABELLE", "LVFV_TABELLE", "T"}) delete s->LoadStringTable(t);
  return 0;
}
