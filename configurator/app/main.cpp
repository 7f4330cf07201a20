// Tarvel98: the exchange configuration program. It runs on the Qt display, headless under
// KIT_DISPLAY=headless (every message box goes to stderr), or played by the script KIT_SCRIPT
// names (a failed script ends it with a non-zero code).
#include <memory>
#include <string>

#include "configurator/app.h"
#include "kit/kit.h"
#ifdef TARVEL_WITH_QT
#include "kit_qt/display.h"
#include "kit_qt/help.h"
#endif
#include "kit_testing/program_start.h"
#ifdef TARVEL_WITH_WINDOWS
#include "config_windows/editing_window.h"
#endif

int main(int argc, char** argv) {
#ifdef TARVEL_WITH_WINDOWS
  RegisterConfigWindows();
#endif
  kit::test::ProgramDisplays displays;
#ifdef TARVEL_WITH_QT
  displays.own = [](int& argc, char** argv, std::string* refusal) -> std::unique_ptr<kit::Display> {
    *refusal = kit::qt::MissingDisplay();
    return refusal->empty() ? kit::qt::ChooseDisplay(argc, argv) : nullptr;
  };
  // Qt's own texts follow the loaded language file by its name (the Qt display does that);
  // the help window's caption, no-topic sentence and close button are items of its message table.
  displays.chosen = [](kit::Display*) { kit::qt::SetHelpTexts("MSG_TABELLE", 880, 881, 882); };
#endif
  return kit::test::StartProgram("Tarvel98", argc, argv, AppMain, displays);
}
