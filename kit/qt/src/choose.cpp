#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "kit_qt/display.h"

namespace kit::qt {
namespace {
// The QApplication is made before the display and ended after it.
struct AppHolder {
  AppHolder(int& argc, char** argv) {
    if (!QApplication::instance()) own = std::make_unique<QApplication>(argc, argv);
  }
  std::unique_ptr<QApplication> own;
};

class OwningDisplay : private AppHolder, public QtDisplay {
 public:
  OwningDisplay(int& argc, char** argv) : AppHolder(argc, argv) {}
};
}  // namespace

bool QtDisplayWanted() {
  const char* d = std::getenv("KIT_DISPLAY");
  const char* s = std::getenv("KIT_SCRIPT");
  if (d && std::strcmp(d, "headless") == 0) return false;
  if (s && *s) return false;
  return true;
}

std::unique_ptr<Display> ChooseDisplay(int& argc, char** argv) {
  if (!QtDisplayWanted()) return nullptr;
  return std::make_unique<OwningDisplay>(argc, argv);
}

}  // namespace kit::qt
