// Every save of the configurator that would replace a file other than the configuration's own:
// the question names the file, No keeps it byte for byte and starts or writes nothing, Yes
// replaces it (a read from the exchange starts). The configuration's own file is saved without
// a question (kfg_file_menu_test: SaveAsksForANameOnlyWithoutOne).
#include <cctype>
#include <functional>

#include "common/object_lookup.h"
#include "configurator/error_log.h"
#include "configurator/main_menu.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct SaveRow {
  const char* what;
  const char* file;            // the file that is there, chosen in the save dialog
  std::function<void(const std::string& dir)> save;  // the command, its dialog answered with the file
  bool startsJob;              // Yes starts a read from the exchange (the file follows at its end)
};

void PrintTo(const SaveRow& r, std::ostream* os) { *os << r.what; }

struct SaveQuestionTest : ShellTest, ::testing::WithParamInterface<SaveRow> {
  void SetUp() override {
    ShellTest::SetUp();
    StartExchange();
    LoadShell();
    RegisterMaintenanceJobs();
    RegisterErrorLog();
    g_KfgRecord->KfgFileName[0] = '\0';
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

// The error-log window with one row, its "Speichern" button pressed.
void SaveErrorLog(const std::string&) {
  auto* w = new CFehlerProtoDlg();
  w->AddLine(1, 2, 3, 4);
  auto* save = dynamic_cast<kit::Button*>(FindObjectById(3, w));
  ASSERT_NE(save, nullptr);
  save->Press();
  delete w;
}

// A WAVE file of one second of silence beside the .moh file that is there.
void ConvertWave(const std::string& dir) {
  std::string wav = "RIFF";
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i)); };
  auto u16 = [&](std::uint16_t v) { wav += static_cast<char>(v & 0xFF); wav += static_cast<char>(v >> 8); };
  u32(36 + 8000);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  wav += "data";
  u32(8000);
  wav += std::string(8000, '\x80');
  std::ofstream(dir + "/tune.wav", std::ios::binary) << wav;
  ConvertWavToMoh((dir + "/tune.wav").c_str());
}

TEST_P(SaveQuestionTest, AnotherFileIsReplacedOnlyWhenTheUserAgrees) {
  const SaveRow& r = GetParam();
  WriteFile(r.file, "old");
  const std::string question = "Die Datei " + std::string(r.file) + " existiert bereits. \xDC" "berschreiben?";
  for (kit::Answer answer : {kit::Answer::NO, kit::Answer::YES}) {
    SCOPED_TRACE(answer == kit::Answer::NO ? "no" : "yes");
    display.messageBoxes.shown.clear();
    display.fileDialogs.QueuePath(Path(r.file));
    display.messageBoxes.QueueAnswer(answer);
    r.save(dir);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().front(), question);
    EXPECT_TRUE(display.messageBoxes.answers.empty());
    if (answer == kit::Answer::NO) {
      EXPECT_EQ(ReadFile(Path(r.file)), "old");
      EXPECT_EQ(Job(), nullptr);
      EXPECT_EQ(g_JobState, JOB_NONE);
      EXPECT_STREQ(g_KfgRecord->KfgFileName, "");  // no name taken from a file not saved
    } else if (r.startsJob) {
      EXPECT_NE(Job(), nullptr);
      EXPECT_STREQ(g_PathBuffer, Path(r.file).c_str());
    } else {
      EXPECT_NE(ReadFile(Path(r.file)), "old");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EverySave, SaveQuestionTest,
    ::testing::Values(
        SaveRow{"save of a configuration without a name", "anlage.cfg", [](const std::string&) { RunMenuCommand(10130); }, false},
        SaveRow{"save as", "anlage.cfg", [](const std::string&) { RunMenuCommand(10140); }, false},
        SaveRow{"music on hold read", "anlage.moh", [](const std::string&) { RunMenuCommand(10183); }, true},
        SaveRow{"flash read", "anlage.Ld", [](const std::string&) { RunMenuCommand(10184); }, true},
        SaveRow{"memory read", "anlage.cfg", [](const std::string&) { RunMenuCommand(10185); }, true},
        SaveRow{"error log", "log.err", SaveErrorLog, false},
        SaveRow{"music on hold converted from a WAVE file", "tune.moh",
                ConvertWave, false}),
    [](const ::testing::TestParamInfo<SaveRow>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

}  // namespace
}  // namespace shelltest
