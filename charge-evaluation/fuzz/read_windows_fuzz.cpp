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
#include "kit/kit.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/timers.h"

namespace {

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
  static char arg0[] = "Orlin98";
  static char* argv[] = {arg0, nullptr};
  g_App = new kit::Application(1, argv, g_Display);
  g_App->searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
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

void Drain() {
  kit::EventManager& em = g_App->events();
  UI_EVENT e;
  for (int i = 0; i < 2000 && em.Get(e, false) == 0; ++i) g_App->Dispatch(e);
}

CReadWindow* Open(int which) {
  switch (which % 5) {
    case 0: return new CGebReadDlg();
    case 1: return new CGebAnrDlg();
    case 2: return new CGebTlnDelDlg();
    case 3: return new CGebAnrDelDlg();
    default: return new CAnlReadDlg();
  }
}

void Frame(Input& in) {
  auto* buf = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
  if (!buf) return;
  const std::uint8_t t = in.Byte();
  buf[CTI_OFS_SYNC1] = CTI_FRAME_SYNC1;
  buf[CTI_OFS_SYNC2] = CTI_FRAME_SYNC2;
  buf[CTI_OFS_UNIT] = in.Byte() & 3;
  const std::uint16_t link = g_MainWindow->SessionLinkId;
  buf[CTI_OFS_LINK_ID] = static_cast<unsigned char>(link & 0xFF);
  buf[CTI_OFS_LINK_ID + 1] = static_cast<unsigned char>(link >> 8);
  buf[CTI_OFS_TYPE] = t < sizeof kTypes ? kTypes[t] : t;
  buf[CTI_OFS_ITEM] = in.Byte();
  buf[CTI_OFS_N] = in.Byte();
  int have = 0;
  const int want = in.Byte() % (CTI_FRAME_MAX_DATA + 1);
  while (have < want && !in.Empty()) buf[CTI_OFS_DATA + have++] = in.Byte();
  buf[CTI_OFS_COUNT] = static_cast<unsigned char>(9 + have);
  plat::WPARAM wParam = 9 + have;
  if (in.Byte() & 1) wParam = in.Byte();
  if (wParam == CTI_WP_LINK_LOST || wParam == CTI_WP_LINK_BACK || wParam == CTI_WP_RAW_BLOCK) wParam = 9 + have;
  g_MainWindow->HandleFrame(wParam, reinterpret_cast<plat::LPARAM>(buf));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = SetUpOnce();
  (void)ready;
  Input in{data, size};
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
