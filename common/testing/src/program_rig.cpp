/*
 * Sets up and tears down what a program's in-process tests share. BeginRig resets the queue,
 * timers, clock and session and makes the scratch folder; StartApp, CopyData and one of the faces
 * follow. StopTransport closes the transport and frees frames left on the queue before the program
 * tears itself down, and EndRig then puts the globals back and deletes the folder.
 */
#include "common_testing/program_rig.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "common/settings.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace ctitest {

std::unique_ptr<sim::SerialFace> StartPtyFace(sim::Exchange& exchange, sim::SerialFaceOptions options,
                                              std::string* error) {
  auto face = std::make_unique<sim::SerialFace>(exchange, options);
  // A face whose pty or start fails is destroyed here, and the caller gets null with the reason
  // left in error.
  if (!face->CreatePty(error) || !face->Start(error)) return nullptr;
  return face;
}

void ProgramRig::BeginRig(const char* prefix) {
  plat::ResetMessageQueue();
  // The reset dropped the library's disposer of undelivered frames.
  plat::SetDisposer(WM_CTI_FRAME, [](const plat::MSG& m) { CtiFreeFrame(m.wParam, m.lParam); });
  plat::ResetTimers();
  plat::SetClock(&clock);
  CtiResetSession();
  // mkdtemp replaces the six X's; if it fails, dir stays empty, and EndRig then removes nothing.
  std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
  const char* made = mkdtemp(tmpl.data());
  dir = made ? made : "";
}

void ProgramRig::StartApp(const char* programName, kit::HeadlessDisplay* display) {
  // Static storage; a program name longer than 63 characters is cut.
  static char arg0[64];
  std::snprintf(arg0, sizeof arg0, "%s", programName);
  static char* argv[] = {arg0, nullptr};
  display_ = display;
  app = std::make_unique<kit::Application>(1, argv, display);
  // Storage files are looked up in the scratch folder.
  app->searchPath() = kit::SearchPath({dir});
}

void ProgramRig::CopyData(const std::string& name, const std::string& as) {
  // An empty as keeps the shipped name; a copy already there is overwritten.
  std::filesystem::copy_file(std::string(CTI_PROGRAM_DIR) + "/" + name, dir + "/" + (as.empty() ? name : as),
                             std::filesystem::copy_options::overwrite_existing);
}

void ProgramRig::StopTransport() {
  CtiClose();
  if (serial) serial->Stop();
  serial.reset();
  if (dde) dde->Stop();
  dde.reset();
  // Each message is taken off the queue; WM_CTI_FRAME messages carry a frame that is freed, and
  // every other message is discarded.
  plat::MSG m;
  while (plat::PeekMessage(m))
    if (m.message == WM_CTI_FRAME) CtiFreeFrame(m.wParam, m.lParam);
}

void ProgramRig::EndRig() {
  plat::ResetMessageQueue();
  plat::ResetTimers();
  plat::SetClock(nullptr);
  // Back to DDE, whichever face the test started.
  g_CtiMode = CTI_MODE_DDE;
  CtiResetSession();
  CtiSetSendTap(nullptr);
  unsetenv("CTI_COM1");
  unsetenv("CTI_DDE_DIR");
  if (!dir.empty()) std::filesystem::remove_all(dir);
}

bool ProgramRig::StartDdeFace(std::string* error) {
  setenv("CTI_DDE_DIR", dir.c_str(), 1);
  dde = std::make_unique<sim::DdeFace>(exchange);
  if (!dde->Start(error)) return false;
  g_CtiMode = CTI_MODE_DDE;
  return true;
}

bool ProgramRig::StartSerialFace(sim::SerialFaceOptions options, std::string* error) {
  serial = StartPtyFace(exchange, options, error);
  if (!serial) return false;
  setenv("CTI_COM1", serial->DevicePath().c_str(), 1);
  g_CtiMode = CTI_MODE_SERIAL;
  g_ComPort = 1;
  // Port 1 with baud index 2 is COM1 at 9600 baud.
  g_BaudIndex = 2;
  return true;
}

kit::Window* ProgramRig::Top(const char* name) {
  // Only the top-level windows are searched, by exact string id; windows without an id are
  // skipped.
  for (kit::Object* w : app->windows().Children())
    if (w->StringId() && std::string(w->StringId()) == name) return static_cast<kit::Window*>(w);
  return nullptr;
}

int ProgramRig::RequestCount(int type, int item) {
  int n = 0;
  // A frame counts when it is longer than 8 bytes and its bytes 7 and 8 equal type and item;
  // shorter frames never count.
  for (const auto& f : exchange.ReceivedFrames()) n += f.size() > 8 && f[7] == type && f[8] == item;
  return n;
}

std::vector<std::string> ProgramRig::Shown() const {
  std::vector<std::string> t;
  if (display_)
    for (auto& m : display_->messageBoxes.shown) t.push_back(m.text);
  return t;
}

}  // namespace ctitest
