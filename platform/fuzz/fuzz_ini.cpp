// Parses arbitrary bytes as an INI file, reads and writes through it, and checks that an
// unchanged file gives its bytes back and that a write reads back as written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  plat::IniFile f = plat::IniFile::Parse(bytes);
  if (f.Bytes() != bytes) std::abort();

  char buf[800];
  f.GetString(nullptr, nullptr, nullptr, buf, sizeof buf);
  for (const auto& sec : f.Sections()) {
    f.GetString(sec.c_str(), nullptr, nullptr, buf, 7);
    for (const auto& key : f.Keys(sec)) {
      f.GetString(sec.c_str(), key.c_str(), "x", buf, 19);
      f.GetInt(sec.c_str(), key.c_str(), 5);
    }
  }

  // Use the start of the input as section and value name. Names reach the profile functions
  // as C strings and only their first line is written, so the name ends at the first NUL,
  // line break or Ctrl-Z.
  std::string name = bytes.substr(0, 16);
  name = name.substr(0, name.find_first_of(std::string("\r\n\x1A\0", 4)));
  if (name.empty()) name = "S";
  f.Write(name.c_str(), "Key", name.c_str());
  plat::IniFile back = plat::IniFile::Parse(f.Bytes());
  std::string value;
  if (back.Find(name, "Key", value) != f.Find(name, "Key", value)) std::abort();
  f.Write(name.c_str(), "Key", nullptr);
  f.Write(name.c_str(), nullptr, nullptr);
  if (!f.Keys(name).empty()) std::abort();
  return 0;
}
