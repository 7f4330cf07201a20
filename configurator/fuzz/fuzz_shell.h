// The program as the start-up leaves it (storage files, texts, main window in the window
// manager), for the fuzz targets that drive the main window and its jobs. Made once and never
// ended: the process exits with it, and ending it among the other statics would run the
// windows' code after what it uses is gone.
#pragma once
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/language_tables.h"
#include "common/settings.h"
#include "config_model/lvfv.h"
#include "configurator/app.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_frame.h"
#include "kit/kit.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/timers.h"

namespace fuzzshell {

// The fuzzer's bytes, read one at a time; 0 once they are used up.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  bool Empty() const { return n == 0; }
  std::uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
};

inline plat::FakeClock* g_Clock = nullptr;
inline kit::HeadlessDisplay* g_Display = nullptr;
inline kit::Application* g_App = nullptr;
inline kit::StringTable* g_Lvfv1 = nullptr;

// Sets the program up in a fresh folder made from dirTemplate (…XXXXXX) and returns the folder.
// No device and no server is ever reached: every open fails, and the pauses of a failing open
// take no time; time moves only as the target says.
inline std::string SetUpShell(const char* dirTemplate) {
  std::string dir = dirTemplate;
  const char* d = mkdtemp(dir.data());
  const std::string base = d ? d : "/tmp";
  setenv("CTI_DDE_DIR", (base + "/none").c_str(), 1);
  for (const char* com : {"CTI_COM1", "CTI_COM2", "CTI_COM3", "CTI_COM4"}) setenv(com, (base + "/none").c_str(), 1);
  setenv("PATH", (base + "/none").c_str(), 1);  // nor a CTI server program
  plat::SetSleeper(new plat::FakeSleeper());
  g_Clock = new plat::FakeClock();
  g_Display = new kit::HeadlessDisplay();
  g_ComPort = 1;
  g_IniFileOverride = base + "/Tarvel98.INI";
  g_IniFileName = g_IniFileOverride;
  plat::SetClock(g_Clock);
  static char arg0[] = "Tarvel98";
  static char* argv[] = {arg0, nullptr};
  g_App = new kit::Application(1, argv, g_Display);
  g_App->searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
  RegisterShellUserFunctions();
  SetTextLookup(LanguageTableText);
  kit::Storage data("TarvData.Dat");
  if (!data.Ok()) abort();
  g_Lvfv1 = data.LoadStringTable("LVFV_TABELLE");
  for (int i = 0; i < LVFV_COUNT; ++i) g_Lvfv[i] = g_Lvfv1 ? g_Lvfv1->Item(i + 1) : nullptr;
  g_MainWindow = g_ManagedMainWindow = LoadLanguage(10540);
  if (!g_MainWindow) abort();
  g_App->windows().Add(g_MainWindow);
  g_App->windows().SetOwner(g_MainWindow);
  g_AppWindowManager = &g_App->windows();
  return base;
}

// Delivers what is queued, posted or due, as the loop does; bounded, as a handler may keep
// putting events.
inline void Drain() {
  kit::EventManager& em = g_App->events();
  UI_EVENT e;
  for (int i = 0; i < 2000 && em.Get(e, false) == 0; ++i) g_App->Dispatch(e);
}

// A raw block of the download to the main window: as many bytes as the input gives, in a
// buffer of a frame's size, as the ISDN transport hands it over.
inline void RawBlock(Input& in) {
  auto* buf = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
  if (!buf) return;
  const int count = in.Byte();
  for (int i = 0; i < count && !in.Empty(); ++i) buf[i] = in.Byte();
  g_MainWindow->HandleFrame(CTI_WP_RAW_BLOCK, reinterpret_cast<plat::LPARAM>(buf));
}

}  // namespace fuzzshell
