/*
 * Picks the display in order: a script named in the environment, then the program's own, then a
 * headless one that echoes message boxes to stderr. It then runs the kit's WinMain on that display
 * and, under a script, lets the script settle the exit code. A script that cannot be read or
 * parsed ends the program with SCRIPT_FAILED before WinMain runs.
 */
#include "kit_testing/program_start.h"

#include <cstdio>

#include "kit_testing/script.h"

namespace kit::test {

int StartProgram(const char* name, int& argc, char** argv, int (*appMain)(), const ProgramDisplays& displays) {
  std::unique_ptr<Display> display;
  ScriptDisplay* script = nullptr;
  if (auto s = DisplayFromEnvironment()) {
    if (!s->Ok()) {
      std::fprintf(stderr, "%s: %s\n", name, s->Error().c_str());
      return SCRIPT_FAILED;
    }
    script = s.get();
    display = std::move(s);
  }
  if (displays.own) {
    if (!display) {
      std::string refusal;
      display = displays.own(argc, argv, &refusal);
      if (!display && !refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, refusal.c_str());
        return 1;
      }
    }
    // Runs only when own is set, also when own gave null with no refusal, so chosen then sees
    // nullptr before the headless display is made.
    if (displays.chosen) displays.chosen(display.get());
  }
  if (!display) {
    auto headless = std::make_unique<HeadlessDisplay>();
    headless->messageBoxes.echo = stderr;
    display = std::move(headless);
  }
  int code = WinMain(nullptr, nullptr, argc, argv, appMain, display.get());
  // script points into display, which lives until this function returns.
  if (script) code = script->ExitCode(code);
  return code;
}

}  // namespace kit::test
