// A headless run of the configuration program for tests: storage files in a folder of their
// own, a display that plays a script of steps whenever the loop has nothing to do, the fake
// clock, and the exchange on a pty.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "common/language_tables.h"
#include "common/settings.h"
#include "common_testing/program_rig.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "configurator/app.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/dde_face.h"
#include "exchange_sim/serial_face.h"
#include "platform/fdwatch.h"
#include "kit/kit.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace shelltest {

struct Step {
  std::string what;
  std::function<bool()> ready;  // null: at once
  std::function<void()> act;
};

// Runs the next step when the loop is idle and the step is ready; waits for frames from the
// line meanwhile; ends the loop when the script is over.
class ScriptDisplay : public kit::HeadlessDisplay {
 public:
  void WaitForWork(int) override {
    if (steps.empty()) {
      if (auto* a = kit::App()) a->events().Put(UI_EVENT(kit::L_EXIT));
      return;
    }
    Step& s = steps.front();
    auto now = std::chrono::steady_clock::now();
    if (!waiting_) {
      waiting_ = true;
      deadline_ = now + std::chrono::seconds(10);
    }
    if (!s.ready || s.ready()) {
      Step step = std::move(s);
      steps.pop_front();
      waiting_ = false;
      step.act();
      return;
    }
    if (now > deadline_) {
      ADD_FAILURE() << "step never became ready: " << s.what;
      steps.clear();
      waiting_ = false;
      return;
    }
    plat::WaitForWork(5);
    plat::PollWatchedFds();  // the CTI server conversation
  }
  void Add(std::string what, std::function<bool()> ready, std::function<void()> act) {
    steps.push_back({std::move(what), std::move(ready), std::move(act)});
  }
  void Then(std::string what, std::function<void()> act) { Add(std::move(what), nullptr, std::move(act)); }
  std::deque<Step> steps;

 private:
  bool waiting_ = false;
  std::chrono::steady_clock::time_point deadline_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct ShellTest : ::testing::Test, ctitest::ProgramRig {
  void SetUp() override {
    BeginRig("shelltest");
    ResetJobState();
    g_CtiMode = CTI_MODE_DDE;
    CopyData("TarvData.Dat");
    CopyData("Tarvel98.GER");
    StartApp("Tarvel98", &display);
    g_IniFileOverride = dir + "/Tarvel98.INI";
    g_IniFileName = g_IniFileOverride;
    RegisterShellUserFunctions();
  }
  void TearDown() override {
    StopTransport();
    ForgetShell();
    if (app) app->windows().DestroyAll();
    app.reset();
    EndRig();
    unsetenv("CTI_MASTER_PASSWORD");
    g_IniFileOverride.clear();
  }

  // A shipped storage file's text, and that text up to the first place where `at` stands.
  static std::string DataText(const std::string& name) { return ReadFile(std::string(CTI_PROGRAM_DIR) + "/" + name); }
  static std::string DataTextBefore(const std::string& name, const std::string& at) {
    const std::string text = DataText(name);
    const std::size_t pos = text.find(at);
    EXPECT_NE(pos, std::string::npos) << at;
    return text.substr(0, pos);
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  void RemoveFile(const std::string& name) { std::filesystem::remove(dir + "/" + name); }

  // The start-up without its loops: LVFV, language tables, record and a main window in the
  // window manager.
  void LoadShell() {
    SetTextLookup(LanguageTableText);  // as the start-up installs it
    data = std::make_unique<kit::Storage>("TarvData.Dat");
    ASSERT_TRUE(data->Ok()) << data->Error();
    lvfv.reset(data->LoadStringTable("LVFV_TABELLE"));
    for (int i = 0; i < LVFV_COUNT; ++i) g_Lvfv[i] = lvfv->Item(i + 1);
    g_MainWindow = g_ManagedMainWindow = LoadLanguage(10540);
    ASSERT_NE(g_MainWindow, nullptr);
    app->windows().Add(g_MainWindow);
    app->windows().SetOwner(g_MainWindow);
    g_AppWindowManager = &app->windows();
  }
  void ForgetShell() {
    SetTextLookup(nullptr);
    DeleteRetiredMainWindows();
    if (g_MainWindow && !g_MainWindow->Parent()) delete g_MainWindow;
    g_MainWindow = g_ManagedMainWindow = nullptr;
    g_AppWindowManager = nullptr;
    delete g_KfgRecord;
    g_KfgRecord = nullptr;
    for (kit::StringTable** t : {&g_ErrTable, &g_MenTable, &g_PrnTable, &g_MsgTable}) {
      delete *t;
      *t = nullptr;
    }
    delete kit::Storage::defaultStorage;
    kit::Storage::defaultStorage = nullptr;
    for (auto& p : g_Lvfv) p = nullptr;
  }

  // A step that types the entry into the password window and presses OK.
  void Enter(const std::string& text) {
    display.Then("password " + text, [this, text] {
      kit::Window* w = Top("WIN_PASS_WORT");
      ASSERT_NE(w, nullptr);
      auto* field = dynamic_cast<kit::String*>(w->FindChild(5));
      auto* ok = dynamic_cast<kit::Button*>(w->FindChild(3));
      ASSERT_TRUE(field && ok);
      field->SetText(text.c_str());
      ok->Press();
    });
  }
  void StartExchange(sim::SerialFaceOptions options = {}) {
    std::string error;
    ASSERT_TRUE(StartSerialFace(options, &error)) << error;
    g_DdeEin = CTI_MODE_SERIAL;
  }
  // The exchange as the CTI server on the DDE stand-in socket, in a folder of the test's.
  void StartDdeExchange() {
    std::string error;
    ASSERT_TRUE(StartDdeFace(&error)) << error;
    g_DdeEin = CTI_MODE_DDE;
  }
  // The job window on the screen, or nullptr.
  CJobWindow* Job() {
    for (kit::Object* w : app->windows().Children())
      if (auto* j = dynamic_cast<CJobWindow*>(w)) return j;
    return nullptr;
  }
  int Received(int type, int item) { return RequestCount(type, item); }

  ScriptDisplay display;
  std::unique_ptr<kit::Storage> data;
  std::unique_ptr<kit::StringTable> lvfv;
  std::unique_ptr<sim::SerialFace>& face = serial;  // the exchange on the pty
};

}  // namespace shelltest
