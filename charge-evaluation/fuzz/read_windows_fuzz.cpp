// Arbitrary frames to the charge program's read windows, through the main window as the link
// delivers them: each input picks a read (charges, call list, the two deletes, system data),
// opens its window, and plays a sequence of received frames (any type, item, unit, n and data,
// and any received length), link loss and return, and the window closing. After each step the
// queued events are delivered as the loop would. Nothing may be read or written outside a
// frame or an image, and no sequence may crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "charge_evaluation/anl_read.h"
#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/off_requests.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/read_mode.h"
#include "charge_evaluation/read_windows.h"
#include "common/settings.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/fuzz_frame.h"
#include "kit/kit.h"
#include "kit_testing/fuzz.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/timers.h"

namespace {

using kit::test::FuzzInput;

// Made once and never ended (the process exits with them).
plat::FakeClock* g_Clock = new plat::FakeClock();
kit::HeadlessDisplay* g_Display = new kit::HeadlessDisplay();
kit::Application* g_App = nullptr;
kit::Storage* g_Storage = nullptr;

// The types the read windows tell apart; any other byte is taken as it is.
constexpr unsigned char kTypes[] = {CTI_ANSWER_OFF, CTI_ERROR_OFF,  CTI_DEL_ANSWER_OFF, CTI_DEL_ERROR_OFF,
                                    CTI_ANSWER_ANL, CTI_ERROR_ANL,  CTI_ANSWER_POR,     CTI_ERROR_POR,
                                    CTI_ANSWER_GEB, CTI_ERROR_GEB,  CTI_GET_ANL};

bool SetUpOnce() {
  char dir[] = "/tmp/read_windows_fuzzXXXXXX";
  const char* d = mkdtemp(dir);
  const std::string base = d ? d : "/tmp";
  setenv("CTI_DDE_DIR", (base + "/none").c_str(), 1);  // every open fails: frames go nowhere
  plat::SetSleeper(new plat::FakeSleeper());
  plat::SetClock(g_Clock);
  g_App = kit::test::StartFuzzApplication("Orlin98", g_Display, CTI_PROGRAM_DIR);
  RegisterOrlinUserFunctions();
  g_Storage = new kit::Storage("ORLIN98.DAT");
  if (!g_Storage->Ok()) abort();
  kit::Storage::defaultStorage = g_Storage;
  g_CtiProgram = CtiProgram::Orlin98;
  g_CtiLoginUsesUnit = true;
  g_CtiConn = new CtiConnRecord();
  g_MainWindow = new CGebAusw();
  g_App->windows().Add(g_MainWindow);
  g_App->windows().SetOwner(g_MainWindow);
  return true;
}

void Drain() { kit::test::DeliverQueued(*g_App); }

CReadWindow* Open(int which) {
  switch (which % 5) {
    case 0: return new CGebReadDlg();
    case 1: return new CGebAnrDlg();
    case 2: return new CGebTlnDelDlg();
    case 3: return new CGebAnrDelDlg();
    default: return new CAnlReadDlg();
  }
}

void Frame(FuzzInput& in) {
  auto* buf = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
  if (!buf) return;
  const std::uint8_t t = in.Byte();
  buf[CTI_OFS_UNIT] = in.Byte() & 3;
  linktest::StartFuzzFrame(buf, g_MainWindow->SessionLinkId);
  const int have = linktest::FinishFuzzFrame(buf, t, kTypes, in);
  plat::WPARAM wParam = 9 + have;
  if (in.Byte() & 1) wParam = in.Byte();
  g_MainWindow->HandleFrame(linktest::FuzzFrameWord(wParam, have), reinterpret_cast<plat::LPARAM>(buf));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = SetUpOnce();
  (void)ready;
  FuzzInput in{data, size};
  ClearImages();
  for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
  g_LinkUp = 1;  // the session is up: the window starts at once
  g_MainWindow->SessionLinkId = 0x0102;
  CReadWindow* w = Open(in.Byte());
  Drain();
  for (int steps = 0; steps < 400 && !in.Empty(); ++steps) {
    switch (in.Byte() % 8) {
      case 0: g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0); break;
      case 1: g_MainWindow->HandleFrame(CTI_WP_LINK_BACK, 0); break;
      case 2:
        if (g_MainWindow->ReadWindow) g_App->events().Put(UI_EVENT(kit::S_CLOSE, g_MainWindow->ReadWindow));
        break;
      default: Frame(in); break;
    }
    Drain();
  }
  (void)w;
  // Every read window of this input goes before the next one.
  for (kit::Object* o : std::vector<kit::Object*>(g_App->windows().Children()))
    if (o != g_MainWindow) g_App->windows().Close(static_cast<kit::Window*>(o));
  Drain();
  g_ReadMode = READ_MODE_NONE;
  g_MainWindow->ReadWindow = nullptr;
  return 0;
}
