// Arbitrary frames from the exchange to the main window, in every state a job can be in: the
// program is set up once as the start-up leaves it (storage files, record, main window in the
// window manager, the read-out handler), then each input sets a link mode, a login and a job,
// and plays a sequence of steps: received frames, raw blocks, link lost and back, time passing
// (the answer, wait and login timers fire) and the user closing or opening a job window.
// After every step the queued events are delivered as the loop would. Nothing may be read or
// written outside a frame, and no state may lead to a crash.
//
// Input: byte 0 the setup (bits 0-2 link mode, 3 service mode, 4 remote-maintenance session,
// 5 logged in), byte 1 the job mode (0 and 1: none); then steps, each a step byte and its
// operands (see Step below).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_shell.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "configurator/actor_job.h"
#include "configurator/app.h"
#include "configurator/fwz_session.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/kfg_read.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/fuzz_frame.h"
#include "kit/kit.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace {

using fuzzshell::Drain;
using fuzzshell::g_App;
using fuzzshell::g_Display;
using fuzzshell::Input;

constexpr unsigned char kModes[] = {CTI_MODE_DDE, CTI_MODE_SERIAL, CTI_MODE_CAPI_WAIT, CTI_MODE_CAPI_DIAL,
                                    CTI_MODE_CAPI_WAIT_2K};
// The types the main window tells apart; any other byte is taken as it is.
constexpr unsigned char kTypes[] = {CTI_GET_ANL,    CTI_DEL_ANL,        CTI_ANSWER_ANL,     CTI_SET_ANSWER_ANL,
                                    CTI_DEL_ANSWER_ANL, CTI_ERROR_ANL,  CTI_GET_EVT,        CTI_ANSWER_POR,
                                    CTI_ANSWER_ORG, CTI_ANSWER_TLN,     CTI_ANSWER_AUX,     CTI_ERROR_TLN};

bool SetUpOnce() {
  fuzzshell::SetUpShell("/tmp/handle_received_fuzzXXXXXX");
  RegisterKfgReadJob();
  RegisterActorJob();
  return true;
}

void OpenJob(int mode) {
  if (mode < JOB_ANL_ITEM0C || mode >= JOB_MODE_COUNT || g_MainWindow->JobWindow) return;
  if (mode == JOB_FLASH_INFO || mode == JOB_FLASH_SWITCH) new CJobWindow(mode);
  else new CJobWindow(nullptr, mode);
}

void CloseJob() {
  if (CJobWindow* job = g_MainWindow->JobWindow) g_App->events().Put(UI_EVENT(kit::S_CLOSE, job));
}

void Frame(Input& in) {
  auto* buf = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
  if (!buf) return;
  const std::uint8_t t = in.Byte();
  const std::uint8_t flags = in.Byte();
  buf[CTI_OFS_SEQ] = in.Byte();
  buf[CTI_OFS_UNIT] = flags & 1 ? 1 : 0;
  std::uint16_t link = flags & 2 ? g_CtiLinkId.load() : static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
  linktest::StartFuzzFrame(buf, link);
  const int have = linktest::FinishFuzzFrame(buf, t, kTypes, in);
  // What the transport says arrived: the count (and the checksum on a link), or any value.
  plat::WPARAM wParam = CtiModeIsDde(g_CtiMode.load()) ? 9 + have : 11 + have;
  if (flags & 4) wParam = in.Byte();
  g_MainWindow->HandleFrame(linktest::FuzzFrameWord(wParam, have), reinterpret_cast<plat::LPARAM>(buf));
}

void Step(Input& in) {
  switch (in.Byte() % 8) {
    case 0: case 1: case 2: Frame(in); break;
    case 3: g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0); break;
    case 4: g_MainWindow->HandleFrame(CTI_WP_LINK_BACK, 0); break;
    case 5: fuzzshell::RawBlock(in); break;
    case 6: plat::AdvanceTime(*fuzzshell::g_Clock, 50 * static_cast<std::int64_t>(in.Byte())); break;
    default:
      if (g_MainWindow->JobWindow) CloseJob();
      else OpenJob(in.Byte() % JOB_MODE_COUNT);
      break;
  }
  Drain();
}

void Reset() {
  CloseJob();
  Drain();
  if (g_MainWindow->LinkTimer) g_MainWindow->LinkTimer->Stop();
  Drain();
  ResetJobState();
  CtiResetSession();
  KfgReadReset();
  g_CtiUnit = 0;
  g_Display->messageBoxes.shown.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = SetUpOnce();
  (void)once;
  Input in{data, size};
  const std::uint8_t setup = in.Byte();
  g_CtiMode = kModes[(setup & 7) % sizeof kModes];
  g_DdeEin = g_CtiMode.load();
  g_ServiceMode = setup & 8 ? 1 : 0;
  // A session is opened as the exchange's call opens one: listened for, called, logged in,
  // the code right (the previous input's session was reset with the job state).
  if (setup & 16) {
    g_Fwz.Listening(nullptr);
    g_Fwz.CallUp();
    g_Fwz.LoginAnswered();
    g_Fwz.CodeRight();
  }
  if (setup & 32) {
    g_LinkUp = 1;
    g_CtiLinkId = 0x1234;
  }
  g_JobState = JOB_IDLE;
  OpenJob(in.Byte() % JOB_MODE_COUNT);
  Drain();
  while (!in.Empty()) Step(in);
  Reset();
  return 0;
}
