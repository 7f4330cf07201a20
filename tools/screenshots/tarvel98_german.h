// Tarvel98's shot lists run on the shipped storage files in German: the storage file open and the
// main window loaded as the program loads it, and both gone again at the end.
#pragma once
#include <cstdio>

#include "configurator/app.h"
#include "configurator/main_window.h"
#include "kit/kit.h"

namespace shots {

class Tarvel98German {
 public:
  explicit Tarvel98German(kit::Application& app) : app_(app), data_("TarvData.Dat") {
    if (!data_.Ok()) {
      std::fprintf(stderr, "%s\n", data_.Error().c_str());
      return;
    }
    g_MainWindow = g_ManagedMainWindow = LoadLanguage(10540);
  }
  ~Tarvel98German() {
    app_.windows().DestroyAll();
    delete g_MainWindow;
    g_MainWindow = g_ManagedMainWindow = nullptr;
  }
  Tarvel98German(const Tarvel98German&) = delete;
  Tarvel98German& operator=(const Tarvel98German&) = delete;

  bool ok() const { return data_.Ok() && g_MainWindow; }
  kit::Storage& data() { return data_; }

 private:
  kit::Application& app_;
  kit::Storage data_;
};

}  // namespace shots
