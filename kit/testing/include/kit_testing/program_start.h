// What both programs' main does around its own display: the script KIT_SCRIPT names plays the
// program if it is set, else the display the program offers (the Qt one), else the headless
// display with every message box on stderr; a failed script ends it with a non-zero code.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kit/kit.h"

namespace kit::test {

struct ProgramDisplays {
  // The program's own display when no script plays it; null with why in refusal when it
  // cannot show one (the program then ends with 1), null with refusal empty for headless.
  std::function<std::unique_ptr<Display>(int& argc, char** argv, std::string* refusal)> own;
  // Called with the display chosen so far (script or own; null when headless follows).
  std::function<void(Display*)> chosen;
};

// name is the program's, for what it says on stderr; the own display may take arguments out.
int StartProgram(const char* name, int& argc, char** argv, int (*appMain)(), const ProgramDisplays& displays);

}  // namespace kit::test
