// Tarvel98's main window on a Qt display, for the tests that print or ask on it: the storage
// file, the language tables and the main window of German, a settings file in the test's own
// scratch folder, and everything restored at the end.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "common/language_tables.h"
#include "common/settings.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "configurator/app.h"
#include "configurator/main_window.h"
#include "kit/kit.h"
#include "kit_testing/child_program.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace shots {

template <class Display>
struct TarvelOnQt : ::testing::Test {
  // The scratch folder's name begins with prefix; the display is made before the application.
  void Start(const char* prefix) {
    plat::ResetTimers();
    plat::ResetMessageQueue();
    dir = kit::test::MakeRunFolder(prefix);
    ASSERT_FALSE(dir.empty()) << "no scratch folder";
    display = std::make_unique<Display>();
    static char arg0[] = "Tarvel98";
    static char* argv[] = {arg0, nullptr};
    app = std::make_unique<kit::Application>(1, argv, display.get());
    app->searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
    g_IniFileOverride = (dir / "Tarvel98.INI").string();
    RegisterShellUserFunctions();
    SetTextLookup(LanguageTableText);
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
  void TearDown() override {
    if (app) app->windows().DestroyAll();
    g_MainWindow = g_ManagedMainWindow = nullptr;
    g_AppWindowManager = nullptr;
    SetTextLookup(nullptr);
    delete g_KfgRecord;
    g_KfgRecord = nullptr;
    for (kit::StringTable** t : {&g_ErrTable, &g_MenTable, &g_PrnTable, &g_MsgTable}) {
      delete *t;
      *t = nullptr;
    }
    delete kit::Storage::defaultStorage;
    kit::Storage::defaultStorage = nullptr;
    for (auto& p : g_Lvfv) p = nullptr;
    g_IniFileOverride.clear();
    app.reset();
    if (display) display->Settle();
    display.reset();
    plat::ResetTimers();
    plat::ResetMessageQueue();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  std::filesystem::path dir;
  std::unique_ptr<Display> display;
  std::unique_ptr<kit::Application> app;
  std::unique_ptr<kit::Storage> data;
  std::unique_ptr<kit::StringTable> lvfv;
};

}  // namespace shots
