// Tarvel98: the exchange configuration program. It runs on the Qt display, headless under
// KIT_DISPLAY=headless, or played by the script KIT_SCRIPT names.
#include <cstdio>
#include <memory>

#include "configurator/app.h"
#include "kit/kit.h"
#ifdef TARVEL_WITH_QT
#include "kit_qt/display.h"
#endif
#ifdef TARVEL_WITH_SCRIPT
#include "kit_testing/script.h"
#endif

int main(int argc, char** argv) {
  std::unique_ptr<kit::Display> display;
#ifdef TARVEL_WITH_SCRIPT
  if (auto script = kit::test::DisplayFromEnvironment()) {
    if (!script->Ok()) {
      std::fprintf(stderr, "Tarvel98: %s\n", script->Error().c_str());
      return 2;
    }
    display = std::move(script);
  }
#endif
#ifdef TARVEL_WITH_QT
  if (!display) display = kit::qt::ChooseDisplay(argc, argv);
#endif
  return kit::WinMain(nullptr, nullptr, argc, argv, AppMain, display.get());
}
