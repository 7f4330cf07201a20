// Tarvel98's questions whose "No" drops the configuration, on the Qt display (offscreen): Escape
// and the close box leave them open, Return answers Yes, which offers the save dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/language_tables.h"
#include "common/settings.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "configurator/app.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/kit.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "test_main.h"
#include "yes_no_probe.h"

// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;
std::string g_ShotDir;

struct YesNoOnQt : ::testing::Test {
  void SetUp() override {
    plat::ResetTimers();
    plat::ResetMessageQueue();
    dir = fs::temp_directory_path() / ("tarvel98_yes_no_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    display = std::make_unique<shots::RecordingDisplay>();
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
    display->Settle();
  }
  void TearDown() override {
    app->windows().DestroyAll();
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
    display->Settle();
    display.reset();
    plat::ResetTimers();
    plat::ResetMessageQueue();
    fs::remove_all(dir);
  }

  fs::path dir;
  std::unique_ptr<shots::RecordingDisplay> display;
  std::unique_ptr<kit::Application> app;
  std::unique_ptr<kit::Storage> data;
  std::unique_ptr<kit::StringTable> lvfv;
};

TEST_F(YesNoOnQt, EscapeAndTheCloseBoxLeaveTheSaveQuestionOpen) {
  struct Case {
    int command;
    int first;  // the question's first line: "Tarvel98 wird beendet." / "Die Konfiguration wird aus der Anlage gelesen."
  } cases[] = {{10190, 17}, {10151, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_NE(g_KfgRecord, nullptr);
    SetText(g_KfgRecord->KfgSystemBlock.FwzCode, "4711");  // an edit not saved yet
    display->boxes.answers.clear();
    shots::YesNoProbe probe;
    probe.Arm();
    RunMenuCommand(c.command);
    display->Settle();
    ASSERT_TRUE(probe.seen);
    EXPECT_TRUE(probe.text.startsWith(QString::fromUtf8(MsgItem(c.first)).left(10))) << probe.text.toStdString();
    EXPECT_TRUE(probe.openAfterEscape);
    EXPECT_TRUE(probe.openAfterCloseBox);
    EXPECT_FALSE(probe.hasCloseButton);
    EXPECT_EQ(display->boxes.answers, std::vector<kit::Answer>{kit::Answer::YES});
    // Yes offers the save dialog; cancelled, the configuration stays as it was.
    EXPECT_TRUE(probe.fileDialogCancelled);
    ASSERT_NE(g_KfgRecord, nullptr);
    EXPECT_STREQ(g_KfgRecord->KfgSystemBlock.FwzCode, "4711");
    EXPECT_NE(app->windows().Front(), nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) { return shots::RunShotTests(argc, argv, g_ShotDir); }
