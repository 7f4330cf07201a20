// Arbitrary bytes as the settings file: reading fills every global within its size and range,
// the "Teilnehmer" values and the stored password decode within their fields, and the file
// written back from them reads again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/settings.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {
struct NoSyncFs : plat::FileSystem {
  int Fsync(int) override { return 0; }
};

void CheckText(const char* text, std::size_t size) {
  if (strnlen(text, size) >= size) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NoSyncFs fs;
  static const std::string dir = plat::MakeScratchDir("settings-fuzz");
  plat::SetFileSystem(&fs);
  g_IniFileName = dir + "/TARVEL98.INI";
  g_CtiProgram = size && (data[0] & 1) ? CtiProgram::Orlin98 : CtiProgram::Tarvel98;
  {
    std::ofstream out(g_IniFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (int pass = 0; pass < 2; ++pass) {
    int read = ReadIniSettings();
    if (read != (std::filesystem::file_size(g_IniFileName) <= 65536 ? 1 : 0)) std::abort();
    for (const char* t : {g_TelbookPath, g_V1TarvFile}) CheckText(t, 256);
    CheckText(g_EigeneOkz, sizeof g_EigeneOkz);
    CheckText(g_EigeneLkz, sizeof g_EigeneLkz);
    CheckText(g_PrnName, sizeof g_PrnName);
    CheckText(g_CapiRnr, sizeof g_CapiRnr);
    if (g_ComPort < 1 || g_ComPort > 4 || g_BaudIndex < 0 || g_BaudIndex > 2) std::abort();
    for (const TlnIniRecord& r : g_TlnIniTable) {
      CheckText(r.Key, sizeof r.Key);
      if (r.Number != TLN_UNUSED && std::strlen(r.Key) > 12) std::abort();
    }
    char pwd[22];
    std::memset(pwd, 'x', sizeof pwd);
    if (ReadIniPassword(pwd) != read || pwd[21] != '\0') std::abort();
    if (!read) return 0;
    std::string error;
    if (!WriteIniSettings(&error)) std::abort();
  }

  // The pieces on their own, over the input as one C string.
  std::string text(reinterpret_cast<const char*>(data), size);
  TlnIniRecord rec{};
  ParseTlnIniValue(text.c_str(), rec);
  char pwd[22];
  std::memset(pwd, 'x', sizeof pwd);
  UnscramblePassword(text.c_str(), pwd);
  if (pwd[21] != '\0') std::abort();
  std::string scrambled = ScramblePassword(pwd);
  if (scrambled.size() != 63) std::abort();
  char back[22];
  UnscramblePassword(scrambled.c_str(), back);
  if (std::strcmp(back, pwd) != 0) std::abort();
  return 0;
}
