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
#include "kit_testing/fuzz.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/timers.h"

namespace fuzzshell {

using Input = kit::test::FuzzInput;

inline plat::FakeClock* g_Clock = nullptr;
inline kit::HeadlessDisplay* g_Display = nullptr;
inline kit::Application* g_App = nullptr;
inline kit::StringTable* g_Lvfv1 = nullptr;

// The program as the start-up leaves it: storage file, texts, the main window in the window
// manager. The display is made here unless the target made its own.
inline void StartShell() {
  if (!g_Display) g_Display = new kit::HeadlessDisplay();
  g_App = kit::test::StartFuzzApplication("Tarvel98", g_Display, CTI_PROGRAM_DIR);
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
}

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
  StartShell();
  g_AppWindowManager = &g_App->windows();
  return base;
}

inline void Drain() { kit::test::DeliverQueued(*g_App); }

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
