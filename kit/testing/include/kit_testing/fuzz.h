// What the programs' fuzz targets share: the fuzzer's bytes read one at a time, the headless
// application they drive, and the loop's delivery of what is queued.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/kit.h"

namespace kit::test {

// The fuzzer's bytes, read one at a time; 0 once they are used up.
struct FuzzInput {
  const std::uint8_t* p;
  std::size_t n;
  bool Empty() const { return n == 0; }
  std::uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

// The application a fuzz target drives on display, its resources looked for in programDir.
// Made once and never ended: the process exits with it, and ending it among the other statics
// would run the windows' code after what it uses is gone.
inline Application* StartFuzzApplication(const char* programName, HeadlessDisplay* display,
                                         const char* programDir) {
  static char arg0[64];
  std::snprintf(arg0, sizeof arg0, "%s", programName);
  static char* argv[] = {arg0, nullptr};
  auto* app = new Application(1, argv, display);
  app->searchPath() = SearchPath({programDir});
  return app;
}

// Delivers what is queued, posted or due, as the loop does; bounded, as a handler may keep
// putting events.
inline void DeliverQueued(Application& app) {
  EventManager& em = app.events();
  UI_EVENT e;
  for (int i = 0; i < 2000 && em.Get(e, false) == 0; ++i) app.Dispatch(e);
}

}  // namespace kit::test
