// Any bytes as a .cfg file: the reader refuses or loads clamped, never reads past the data.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "config_model/kfg_file.h"
#include "config_model/kfg_record.h"
#include "platform/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = plat::MakeScratchDir("kfg-file-fuzz") + "/in.cfg";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!g_KfgRecord) g_KfgRecord = new CKfgRecord();
  if (LoadKfgFile(path.c_str())) {
    // What was loaded is saved again: the writer takes whatever the reader let through.
    std::string file(KFG_FILE_FIXED_SIZE, '\0');
    for (int i = 0; i < 2; ++i) SetKfgUnitFlags(file, g_KfgRecord->Units[i], i);
    for (const CAnlUnit* u : g_KfgRecord->Units)
      if (u) WriteKfgUnit(file, *u);
    if (KfgAnnouncedSize(file) != file.size()) __builtin_trap();
  }
  return 0;
}
