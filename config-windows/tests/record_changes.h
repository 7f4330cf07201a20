// The fields of a record that an edit changed, as paths of record_dump, for the end-to-end
// tests: a unit that took factory settings (its block, its tables and its extension slots)
// can be left out, and a table that came into being counts as one field.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_model_testing/record_dump.h"

namespace wintest {

// Paths of the differing fields, sorted; with slaveReset the fields of unit 1 and of the
// slots from 40 on are left out; every path below one of wholeTables stands as that table.
inline std::vector<std::string> ChangedFields(const std::vector<std::string>& before,
                                              const std::vector<std::string>& after, bool slaveReset,
                                              const std::vector<std::string>& wholeTables = {}) {
  std::vector<std::string> changed;
  for (const std::string& d : recdump::DiffDumps(before, after)) {
    std::string path = d.substr(0, d.find(':'));
    if (slaveReset) {
      if (path.rfind("unit[1]", 0) == 0) continue;
      bool slave = false;
      for (const char* prefix : {"tln[", "sys.TlnNumbers["})
        if (path.rfind(prefix, 0) == 0) slave = std::atoi(path.c_str() + std::strlen(prefix)) >= 40;
      if (slave) continue;
    }
    for (const std::string& t : wholeTables)
      if (path.rfind(t, 0) == 0) path = t;
    if (std::find(changed.begin(), changed.end(), path) == changed.end()) changed.push_back(path);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

}  // namespace wintest
