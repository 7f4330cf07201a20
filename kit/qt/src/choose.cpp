/*
 * Decides whether a program runs on the Qt display or headless, from KIT_DISPLAY and KIT_SCRIPT,
 * and whether a display server is there for the platforms Qt would try; ChooseDisplay then builds
 * a Qt display that owns a QApplication when none exists yet.
 */
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit_qt/display.h"

namespace kit::qt {
namespace {
// The QApplication is made before the display and ended after it.
struct AppHolder {
  AppHolder(int& argc, char** argv) {
    // An existing QApplication is left to whoever made it; own stays empty.
    if (!QApplication::instance()) own = std::make_unique<QApplication>(argc, argv);
  }
  std::unique_ptr<QApplication> own;
};

// AppHolder is the first base, so the QApplication is built before the QtDisplay constructor runs
// and destroyed after its destructor.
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

namespace {
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

std::string MissingDisplay() {
  if (!QtDisplayWanted()) return std::string();
  const char* platforms = std::getenv("QT_QPA_PLATFORM");
  if (platforms && *platforms) {
    // "xcb;wayland", "offscreen:fontengine=freetype": Qt tries the names in turn; only the
    // desktop ones need a display server, the others (offscreen, vnc, eglfs ...) run without.
    std::string list = platforms;
    size_t start = 0;
    // Using <= means a trailing empty entry is also read: "xcb;" gives "xcb", then "", which is
    // not usable.
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      std::string name = list.substr(start, end - start);
      // "offscreen:fontengine=freetype" becomes "offscreen", which counts as usable without any
      // server.
      name = name.substr(0, name.find(':'));
      bool usable = name == "xcb" ? Set("DISPLAY") : name.rfind("wayland", 0) == 0 ? Set("WAYLAND_DISPLAY") : !name.empty();
      if (usable) return std::string();
      start = end + 1;
    }
  } else if (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) {
    return std::string();
  }
  return "no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set); "
         "KIT_DISPLAY=headless runs it without windows, KIT_SCRIPT=FILE plays a script of user actions";
}

std::unique_ptr<Display> ChooseDisplay(int& argc, char** argv) {
  if (!QtDisplayWanted()) return nullptr;
  // nullptr makes kit::Application create its own headless display.
  return std::make_unique<OwningDisplay>(argc, argv);
}

}  // namespace kit::qt
