// Arbitrary bytes as the simulated exchange's state file: a file it takes saves and loads
// back to the same models, items and error log; a file it refuses leaves the exchange as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exchange_sim/exchange.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {
// Saves need not reach the disk here.
struct NoSyncFs : plat::FileSystem {
  int Fsync(int) override { return 0; }
};

const std::string& Dir() {
  static const std::string dir = plat::MakeScratchDir("state-fuzz");
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NoSyncFs fs;
  plat::SetFileSystem(&fs);
  const std::string path = Dir() + "/state.txt", again = Dir() + "/again.txt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  sim::Exchange ex;
  ex.SetModel(1, 310);
  ex.Store({0, 1, 2, {3}}, {4, 5});
  const auto itemsBefore = ex.Items();
  std::string error;
  if (!ex.LoadState(path, &error)) {
    if (error.empty() || ex.Items() != itemsBefore || ex.Model(1) != 310) std::abort();
    return 0;
  }
  for (const auto& [k, v] : ex.Items())
    if (v.size() > 246) std::abort();
  if (!ex.SaveState(again, &error)) std::abort();
  sim::Exchange back;
  if (!back.LoadState(again, &error)) std::abort();
  if (back.Items() != ex.Items() || back.Model(0) != ex.Model(0) || back.Model(1) != ex.Model(1)) std::abort();
  // The error log comes back entry for entry.
  std::vector<sim::SimErrEntry> log, logBack;
  ex.WithMaintenance([&](sim::SimMaintenance& m) { log = m.errorLog; });
  back.WithMaintenance([&](sim::SimMaintenance& m) { logBack = m.errorLog; });
  if (log.size() != logBack.size() || log.size() > 255) std::abort();
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].process != logBack[i].process || log[i].function != logBack[i].function ||
        log[i].code != logBack[i].code || log[i].line != logBack[i].line)
      std::abort();
  return 0;
}
