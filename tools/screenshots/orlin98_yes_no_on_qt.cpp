// Orlin98's question whose "No" drops the changed projects, on the Qt display (offscreen):
// Escape and the close box leave it open, Return answers Yes and the project file is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/project_dlg.h"
#include "charge_evaluation/projects.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "kit/kit.h"
#include "kit_testing/child_program.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "harness.h"
#include "test_main.h"
#include "yes_no_probe.h"

// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;
std::string g_ShotDir;

struct YesNoOnQt : ::testing::Test {
  // Timers and the message queue are emptied before the display and application are built, and
  // g_CtiProgram is set before the storage file and its message table are loaded.
  void SetUp() override {
    plat::ResetTimers();
    plat::ResetMessageQueue();
    dir = kit::test::MakeRunFolder("orlin98-yes-no-");
    ASSERT_FALSE(dir.empty()) << "no scratch folder";
    display = std::make_unique<shots::RecordingDisplay>();
    app = std::make_unique<kit::Application>(0, nullptr, display.get());
    app->searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
    g_CtiProgram = CtiProgram::Orlin98;
    storage = std::make_unique<kit::Storage>("ORLIN98.DAT");
    ASSERT_TRUE(storage->Ok()) << storage->Error();
    kit::Storage::defaultStorage = storage.get();
    g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
    RegisterOrlinUserFunctions();
    ClearProjects();
  }
  // Windows go while the application still exists, and the application goes before the display it
  // was given. The project globals are cleared so that the next test starts with no file, nothing
  // loaded and nothing changed.
  void TearDown() override {
    app->windows().DestroyAll();
    app.reset();
    display->Settle();
    display.reset();
    delete g_MsgTable;
    g_MsgTable = nullptr;
    kit::Storage::defaultStorage = nullptr;
    storage.reset();
    ClearProjects();
    g_PrjFile[0] = '\0';
    g_PrjLoaded = g_PrjChanged = 0;
    plat::ResetTimers();
    plat::ResetMessageQueue();
    fs::remove_all(dir);
  }
  void Run() { shots::RunUntilQuiet(*app, *display); }

  fs::path dir;
  std::unique_ptr<shots::RecordingDisplay> display;
  std::unique_ptr<kit::Application> app;
  std::unique_ptr<kit::Storage> storage;
};

TEST_F(YesNoOnQt, EscapeAndTheCloseBoxLeaveTheProjectQuestionOpen) {
  // The project file lies in the run folder, and g_PrjLoaded marks it as loaded, so the dialog has
  // a file to save to.
  const std::string file = (dir / "Projekte.prj").string();
  std::snprintf(g_PrjFile, sizeof g_PrjFile, "%s", file.c_str());
  g_PrjLoaded = 1;
  OpenProjectDlg(nullptr);
  Run();
  ASSERT_NE(g_ProjectDlg, nullptr);
  // A project added in the window, not saved yet.
  g_PrjTable.Entries[7].Number = 7;
  std::snprintf(g_PrjTable.Entries[7].Name, sizeof g_PrjTable.Entries[7].Name, "Kantine");
  g_PrjTable.Count = 1;
  g_PrjChanged = 1;

  // The probe is armed before the close event is queued, so it is waiting when Run brings up the
  // question.
  shots::YesNoProbe probe;
  probe.Arm();
  app->events().Put(kit::UIEvent(kit::S_CLOSE, g_ProjectDlg));
  Run();
  ASSERT_TRUE(probe.seen);
  // Only the first 20 characters of the message item must start the box's text.
  EXPECT_TRUE(probe.text.startsWith(QString::fromLatin1(MsgItem(MSG_ASK_SAVE_PROJECTS)).left(20))) << probe.text.toStdString();
  EXPECT_TRUE(probe.openAfterEscape);
  EXPECT_TRUE(probe.openAfterCloseBox);
  EXPECT_FALSE(probe.hasCloseButton);
  // Exactly one answer is recorded: Escape and the close box add none.
  EXPECT_EQ(display->boxes.answers, std::vector<kit::Answer>{kit::Answer::YES});
  // Yes keeps the changes: they are in the project file.
  ASSERT_TRUE(fs::exists(file));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // At most 255 bytes are read into a zeroed buffer, so streaming buf on failure still ends at a
  // terminator.
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // Project 7 is written as "007;Kantine;": a three-digit number, then the name, each followed by
  // a semicolon.
  EXPECT_NE(std::string(buf, n).find("007;Kantine;"), std::string::npos) << buf;
}

}  // namespace

int main(int argc, char** argv) { return shots::RunShotTests(argc, argv, g_ShotDir); }
