// Any bytes as a listing to import, with the shipped German texts: the import refuses or
// fills the record, never reads or writes past a field, and what it fills lists again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_tables.h"
#include "kit/storage.h"
#include "platform/scratch_dir.h"

namespace {

std::unique_ptr<kit::StringTable> g_Tables[5];

const char* Text(TextTableId table, int n) {
  kit::StringTable* t = g_Tables[table].get();
  return t ? t->Item(n) : nullptr;
}

void LoadTexts() {
  kit::Storage language(CTI_PROGRAM_DIR "/Tarvel98.GER");
  kit::Storage data(CTI_PROGRAM_DIR "/TarvData.Dat");
  if (!language.Ok() || !data.Ok()) __builtin_trap();
  const char* names[] = {"MEN_TABELLE", "MSG_TABELLE", "ERR_TABELLE", "PRN_TABELLE"};
  for (int i = 0; i < 4; ++i) g_Tables[i].reset(language.LoadStringTable(names[i]));
  g_Tables[4].reset(data.LoadStringTable("LVFV_TABELLE"));
  for (int i = 0; i < LVFV_COUNT; ++i) g_Lvfv[i] = g_Tables[4] ? g_Tables[4]->Item(i + 1) : nullptr;
  SetTextLookup(&Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = plat::MakeScratchDir("kfg-listing-fuzz") + "/liste.txt";
  static const std::string again = plat::MakeScratchDir("kfg-listing-fuzz") + "/druck.txt";
  static bool loaded = (LoadTexts(), true);
  (void)loaded;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto record = std::make_unique<CKfgRecord>();
  g_KfgRecord = record.get();
  if (record->ImportListing(path.c_str()) == 0) {
    // The writer takes whatever the import let through.
    record->WriteListing(again.c_str());
  }
  g_KfgRecord = nullptr;
  return 0;
}
