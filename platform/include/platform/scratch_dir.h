// A scratch folder for a long-running test program (a fuzz target): made once, removed with
// everything in it when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

inline std::string MakeScratchDir(const std::string& prefix) {
  static std::mutex lock;
  static std::vector<std::string> made;
  std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();  // without a folder there is nothing to run on
  std::lock_guard<std::mutex> hold(lock);
  if (made.empty()) {
    std::atexit([] {
      std::error_code ec;
      for (const std::string& dir : made) std::filesystem::remove_all(dir, ec);
    });
  }
  made.push_back(tmpl);
  return tmpl;
}

}  // namespace plat
