// The charge program in-process for tests: its storage file in a folder of the test's, the
// headless display on the fake clock, the main window, and the simulated exchange behind the
// CTI server socket (or a pty). Pump() runs the kit loop until a condition holds.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/read_mode.h"
#include "charge_evaluation/read_windows.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "common_testing/program_rig.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/serial_face.h"
#include "kit/kit.h"
#include "platform/clock.h"
#include "platform/fdwatch.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace chargetest {

struct ChargeTest : ::testing::Test, ctitest::ProgramRig {
  void SetUp() override {
    BeginRig("chargetest");
    g_CtiProgram = CtiProgram::Orlin98;
    g_CtiLoginUsesUnit = true;
    g_CtiUnit = 0;
    g_LinkUp = 0;
    g_ReadMode = READ_MODE_NONE;
    g_ReadUnit = 0;
    ClearImages();
    g_GebReadIncomplete = 0;
    g_AnrReadIncomplete = 0;
    for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
    CopyData("ORLIN98.DAT");
    StartApp("Orlin98", &display);
    RegisterOrlinUserFunctions();
    storage = std::make_unique<kit::Storage>("ORLIN98.DAT");
    ASSERT_TRUE(storage->Ok()) << storage->Error();
    kit::Storage::defaultStorage = storage.get();
    errors = std::make_unique<kit::ErrorSystem>();
    g_CtiConn = new CtiConnRecord();
    g_MainWindow = new CGebAusw();
    app->windows().Add(g_MainWindow);
    app->windows().SetOwner(g_MainWindow);
  }
  void TearDown() override {
    StopTransport();
    app->windows().DestroyAll();
    g_MainWindow = nullptr;
    app.reset();
    errors.reset();
    kit::Storage::defaultStorage = nullptr;
    storage.reset();
    delete g_MsgTable;
    g_MsgTable = nullptr;
    delete g_CtiConn;
    g_CtiConn = nullptr;
    g_CapiOps = CapiOps{};
    g_LinkUp = 0;
    g_CtiUnit = 0;
    EndRig();
  }

  void StartDde() {
    std::string error;
    ASSERT_TRUE(StartDdeFace(&error)) << error;
  }
  void StartSerial(sim::SerialFaceOptions options = {}) {
    std::string error;
    ASSERT_TRUE(StartSerialFace(options, &error)) << error;
  }

  // Runs the loop until done() holds (true) or ten seconds pass (false).
  bool Pump(const std::function<bool()>& done, int seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      UI_EVENT e;
      if (app->events().Get(e, false) == 0) {
        if (app->Dispatch(e) == kit::L_EXIT) ++exits;
        continue;
      }
      plat::PollWatchedFds();
      plat::WaitForWork(5);
    }
    return true;
  }
  // Runs until nothing is left to do for a moment.
  void Settle(int ms = 200) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Pump([&] { return std::chrono::steady_clock::now() > until; });
  }

  CReadWindow* ReadWindowOpen() {
    for (kit::Object* w : app->windows().Children())
      if (auto* r = dynamic_cast<CReadWindow*>(w)) return r;
    return nullptr;
  }
  std::string Status() {
    CReadWindow* r = ReadWindowOpen();
    return r && r->StatusText ? r->StatusText->Text() : "";
  }
  // Runs a read command to its end: its window closed, or its status line done.
  bool RunRead(int command) {
    RunMenuCommand(command);
    return Pump([&] {
      CReadWindow* r = ReadWindowOpen();
      return !r || (r->AbortButton && std::string(r->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON));
    });
  }
  // The requests of that type and item the exchange received, as (unit, value) pairs.
  std::vector<std::pair<int, int>> Requests(int type, int item) {
    std::vector<std::pair<int, int>> r;
    for (const auto& f : exchange.ReceivedFrames())
      if (f.size() > 11 && f[7] == type && f[8] == item) r.emplace_back(f[4], f[10] | f[11] << 8);
    return r;
  }
  int Count(int type, int item) { return RequestCount(type, item); }
  std::vector<std::string> Boxes() { return Shown(); }

  kit::HeadlessDisplay display;
  int exits = 0;  // events that would have ended the program's loop
  std::unique_ptr<kit::Storage> storage;
  std::unique_ptr<kit::ErrorSystem> errors;
};

// A charge record numbered i: dates spread so that the time order differs from the stored one.
inline sim::SimCharge Charge(int i) {
  sim::SimCharge c;
  c.amount = 1000u + static_cast<unsigned>(i);
  c.duration = 60u + static_cast<unsigned>(i);
  c.ext = 0x21;
  c.year = 98;
  c.month = static_cast<std::uint8_t>(1 + (i * 7) % 12);
  c.day = static_cast<std::uint8_t>(1 + i % 28);
  c.hour = static_cast<std::uint8_t>(i % 24);
  c.minute = static_cast<std::uint8_t>(i % 60);
  c.number = "0301234" + std::to_string(i % 10);
  return c;
}
inline sim::SimCall Call(int i) {
  sim::SimCall c;
  c.duration = static_cast<std::uint16_t>(10 + i);
  c.ext = 0x22;
  c.year = 99;
  c.month = static_cast<std::uint8_t>(1 + i % 12);
  c.day = static_cast<std::uint8_t>(1 + (i * 3) % 28);
  c.hour = static_cast<std::uint8_t>(i % 24);
  c.minute = static_cast<std::uint8_t>((i * 7) % 60);
  c.number = "0221" + std::to_string(i);
  return c;
}

}  // namespace chargetest
