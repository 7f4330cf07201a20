// Tarvel98: the exchange configuration program. It runs on the Qt display, headless under
// KIT_DISPLAY=headless (every message box goes to stderr), or played by the script KIT_SCRIPT
// names (a failed script ends it with a non-zero code).
#include <cstdio>
#include <memory>
#include <string>

#include "configurator/app.h"
#include "kit/kit.h"
#ifdef TARVEL_WITH_QT
#include "kit_qt/display.h"
#include "kit_qt/help.h"
#endif
#ifdef TARVEL_WITH_SCRIPT
#include "kit_testing/script.h"
#endif
#ifdef TARVEL_WITH_WINDOWS
#include "config_windows/editing_window.h"
#endif

int main(int argc, char** argv) {
#ifdef TARVEL_WITH_WINDOWS
  RegisterConfigWindows();
#endif
  std::unique_ptr<kit::Display> display;
#ifdef TARVEL_WITH_SCRIPT
  kit::test::ScriptDisplay* script = nullptr;
  if (auto s = kit::test::DisplayFromEnvironment()) {
    if (!s->Ok()) {
      std::fprintf(stderr, "Tarvel98: %s\n", s->Error().c_str());
      return kit::test::SCRIPT_FAILED;
    }
    script = s.get();
    display = std::move(s);
  }
#endif
#ifdef TARVEL_WITH_QT
  if (!display) {
    std::string missing = kit::qt::MissingDisplay();
    if (!missing.empty()) {
      std::fprintf(stderr, "Tarvel98: %s\n", missing.c_str());
      return 1;
    }
    display = kit::qt::ChooseDisplay(argc, argv);
  }
  // Qt's own texts follow the loaded language file by its name (the Qt display does that);
  // the help window's caption and no-topic sentence are items of its message table.
  kit::qt::SetHelpTexts("MSG_TABELLE", 880, 881);
#endif
  if (!display) {
    auto headless = std::make_unique<kit::HeadlessDisplay>();
    headless->messageBoxes.echo = stderr;
    display = std::move(headless);
  }
  int code = kit::WinMain(nullptr, nullptr, argc, argv, AppMain, display.get());
#ifdef TARVEL_WITH_SCRIPT
  if (script) code = script->ExitCode(code);
#endif
  return code;
}
