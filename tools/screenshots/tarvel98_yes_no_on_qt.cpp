// Tarvel98's questions whose "No" drops the configuration, on the Qt display (offscreen): Escape
// and the close box leave them open, Return answers Yes, which offers the save dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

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
#include "tarvel98_on_qt.h"
#include "yes_no_probe.h"

// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string g_ShotDir;

struct YesNoOnQt : shots::TarvelOnQt<shots::RecordingDisplay> {
  void SetUp() override {
    Start("tarvel98-yes-no-");
    display->Settle();
  }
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
