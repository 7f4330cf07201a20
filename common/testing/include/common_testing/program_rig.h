// What a program's in-process tests share: the fake clock and a fresh transport for each test,
// a scratch folder with the program's storage files, the application on a headless display,
// and the simulated exchange behind the CTI server socket or a pty. A program's fixture derives
// from it and keeps its own start-up and its own globals.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/serial_face.h"
#include "kit/kit.h"
#include "platform/clock.h"

namespace ctitest {

// The exchange on a new pty, started; null with why in error.
std::unique_ptr<sim::SerialFace> StartPtyFace(sim::Exchange& exchange, sim::SerialFaceOptions options,
                                              std::string* error);

struct ProgramRig {
  // Before the program's own set-up: the message queue, its frame disposer, the timers, the
  // fake clock, the session, and a scratch folder named from prefix.
  void BeginRig(const char* prefix);
  // The application named programName on display, looking for its files in the folder.
  void StartApp(const char* programName, kit::HeadlessDisplay* display);
  // A shipped storage file from the program folder into the scratch folder (as another name).
  void CopyData(const std::string& name, const std::string& as = "");
  // The transport closed, the faces stopped and the frames still on their way freed (a queue
  // reset would not free them); before the program's own tear-down.
  void StopTransport();
  // After the program's own tear-down: queue, timers, clock, session, environment, folder.
  void EndRig();

  // The exchange as the CTI server on the DDE stand-in socket, in the scratch folder.
  bool StartDdeFace(std::string* error);
  // The exchange on a pty as COM1 at 9600 baud.
  bool StartSerialFace(sim::SerialFaceOptions options, std::string* error);

  // The window of that name, or null.
  kit::Window* Top(const char* name);
  // Requests of that type and item the exchange received.
  int RequestCount(int type, int item);
  // The texts of the message boxes shown so far.
  std::vector<std::string> Shown() const;

  plat::FakeClock clock;
  std::unique_ptr<kit::Application> app;
  std::string dir;
  sim::Exchange exchange;
  std::unique_ptr<sim::DdeFace> dde;
  std::unique_ptr<sim::SerialFace> serial;

 private:
  kit::HeadlessDisplay* display_ = nullptr;
};

}  // namespace ctitest
