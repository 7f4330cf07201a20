// The configuration-file commands of the main menu and the file dialog under them: what each
// dialog is asked with, what a chosen, cancelled or refused name does to the record, its file
// name, the title and the file on disk, and the exit question behind 10190 and the close box.
#include <sys/stat.h>

#include <cstring>

#include "config_model/kfg_file.h"
#include "config_model/kfg_messages.h"
#include "config_model/text_field.h"
#include "config_model_testing/record_dump.h"
#include "configurator/kfg_file_commands.h"
#include "configurator/kfg_file_dialog.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct KfgFileMenuTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    SetKfgMessageSink(ShowKfgMessage);
  }
  void TearDown() override {
    SetKfgMessageSink(nullptr);
    ShellTest::TearDown();
  }
  kit::ScriptedFileDialogs& Files() { return display.fileDialogs; }
  void Answer(kit::Answer a) { display.messageBoxes.QueueAnswer(a); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string Title() const { return g_MainWindow->Text(); }
  // The current record saved under name, outside the commands.
  std::string SaveAs(const std::string& name) {
    SetText(g_KfgRecord->KfgFileName, Path(name));
    EXPECT_EQ(SaveKfgFile(), 1);
    return ReadFile(Path(name));
  }
};

TEST_F(KfgFileMenuTest, DialogTypesAndWhatTheDialogIsAskedWith) {
  struct Row {
    int type;
    const char* filter;
    const char* ext;
  } rows[] = {
      {FILEDLG_CFG, "Konfiguration|*.cfg|All|*.*", "cfg"},
      {FILEDLG_ERR | FILEDLG_OPEN, "Fehlerprotokoll|*.err|All|*.*", "err"},
      {FILEDLG_MOH, "Moh Files (*.Moh)|*.Moh", "moh"},
      {FILEDLG_LD | FILEDLG_OPEN, "Download Files (*.Ld)|*.Ld", "Ld"},
      {FILEDLG_WAV, "Wave Files (*.wav)|*.Wav", "wav"},
      {9, "All|*.*", "*"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    char buffer[KFG_MAX_PATH] = "start.name";
    Files().asked.clear();
    Files().QueuePath("/tmp/chosen.file");
    EXPECT_EQ(KfgFileDialog(r.type, "Titel", buffer), 1);
    EXPECT_STREQ(buffer, "/tmp/chosen.file");
    ASSERT_EQ(Files().asked.size(), 1u);
    const kit::FileDialogRequest& q = Files().asked[0];
    EXPECT_EQ(q.filter, r.filter);
    EXPECT_EQ(q.defaultExt, r.ext);
    EXPECT_EQ(q.save, (r.type & FILEDLG_OPEN) == 0);
    EXPECT_EQ(q.mustExist, (r.type & FILEDLG_OPEN) != 0);
    EXPECT_EQ(q.title, "Titel");
    EXPECT_EQ(q.initialPath, "start.name");
  }
  // Cancelled, or a path the buffer cannot hold: no stale name is left.
  char buffer[KFG_MAX_PATH] = "/tmp/old.cfg";
  EXPECT_EQ(KfgFileDialog(FILEDLG_CFG | FILEDLG_OPEN, "T", buffer), 0);
  EXPECT_STREQ(buffer, "");
  const std::string tooLong = "/" + std::string(KFG_MAX_PATH, 'a');
  Files().QueuePath(tooLong);
  SetText(buffer, "/tmp/old.cfg");
  EXPECT_EQ(KfgFileDialog(FILEDLG_CFG, "T", buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Shown().back(), "Der Pfad ist zu lang: " + tooLong.substr(0, 255 - 22));
}

TEST_F(KfgFileMenuTest, OpenLoadsTheChosenFileAndCancelForgetsTheName) {
  SetText(g_KfgRecord->Units[0]->AktorFunction[0], MenItem(11));
  SaveAs("remote.cfg");
  const auto saved = recdump::DumpRecord(*g_KfgRecord);
  RunMenuCommand(10101);
  FindMenuItem(g_MainWindow, 10312)->SetSelectable(false);

  Files().QueuePath(Path("remote.cfg"));
  RunMenuCommand(10120);
  ASSERT_EQ(Files().asked.size(), 1u);
  EXPECT_EQ(Files().asked[0].title, MsgItem(14));
  EXPECT_TRUE(Files().asked[0].mustExist);
  EXPECT_EQ(Files().asked[0].filter, "Konfiguration|*.cfg|All|*.*");
  EXPECT_STREQ(g_PathBuffer, Path("remote.cfg").c_str());
  EXPECT_EQ(Title(), "Tarvel98 - /remote.cfg");
  EXPECT_TRUE(FindMenuItem(g_MainWindow, 10312)->Selectable());
  EXPECT_TRUE(recdump::SameRecord(saved, recdump::DumpRecord(*g_KfgRecord)));

  // A file that is refused keeps the record; a cancelled dialog only forgets the name.
  std::ofstream(Path("empty.cfg")).close();
  Files().QueuePath(Path("empty.cfg"));
  RunMenuCommand(10120);
  EXPECT_EQ(Shown().back(), "Die Datei ist leer.");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, Path("remote.cfg").c_str());
  RunMenuCommand(10120);
  EXPECT_STREQ(g_PathBuffer, "");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
  SetText(g_KfgRecord->KfgFileName, Path("remote.cfg"));
  EXPECT_TRUE(recdump::SameRecord(saved, recdump::DumpRecord(*g_KfgRecord)));
}

TEST_F(KfgFileMenuTest, SaveAsksForANameOnlyWithoutOne) {
  Files().QueuePath(Path("first.cfg"));
  RunMenuCommand(10130);
  ASSERT_EQ(Files().asked.size(), 1u);
  EXPECT_EQ(Files().asked[0].title, MsgItem(15));
  EXPECT_FALSE(Files().asked[0].mustExist);
  const std::string first = ReadFile(Path("first.cfg"));
  EXPECT_EQ(first.size(), 34292u);
  EXPECT_EQ(Title(), "Tarvel98 - /first.cfg");
  // With a name: saved there at once, no dialog and no overwrite question.
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");
  RunMenuCommand(10130);
  EXPECT_EQ(Files().asked.size(), 1u);
  EXPECT_TRUE(Shown().empty());
  EXPECT_NE(ReadFile(Path("first.cfg")), first);
  // Cancelled: nothing written, no name.
  g_KfgRecord->KfgFileName[0] = '\0';
  EXPECT_EQ(SaveKfgFileCommand(), KFG_SAVE_CANCELLED);
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
  // A chosen name that cannot be written is not kept, so the next save asks again.
  Files().QueuePath(Path("nirgends/x.cfg"));
  EXPECT_EQ(SaveKfgFileCommand(), KFG_SAVE_FAILED);
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
}

TEST_F(KfgFileMenuTest, SaveAsNamesAndKeepsTheOldFileUntilTheNewOneIsThere) {
  std::filesystem::create_directory(Path("v1.0"));
  const std::string old = SaveAs("v1.0/anlage.cfg");
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");
  g_MainWindow->UpdateTitle();

  struct Row {
    const char* what;
    std::string chosen;       // "" = cancelled
    std::vector<kit::Answer> answers;
    int result;
    std::string written;      // the file that must hold the new configuration, or ""
    std::string nameAfter;    // the record's name afterwards
  } rows[] = {
      {"a folder with a dot, a name without", Path("v1.0/neu"), {}, KFG_SAVE_DONE, Path("v1.0/neu.cfg"), Path("v1.0/neu.cfg")},
      {"a name with its own extension", Path("neu.kfg"), {}, KFG_SAVE_DONE, Path("neu.kfg"), Path("neu.kfg")},
      {"an existing file not replaced", Path("v1.0/anlage"), {kit::Answer::NO}, KFG_SAVE_CANCELLED, "", Path("neu.kfg")},
      {"a folder that is not there", Path("nirgends/x.cfg"), {}, KFG_SAVE_FAILED, "", Path("neu.kfg")},
      {"cancelled", "", {}, KFG_SAVE_CANCELLED, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    display.messageBoxes.shown.clear();
    Files().asked.clear();
    if (r.chosen.empty()) Files().QueueCancel();
    else Files().QueuePath(r.chosen);
    for (kit::Answer a : r.answers) Answer(a);
    const std::string titleBefore = Title();
    EXPECT_EQ(SaveKfgFileAs(15), r.result);
    ASSERT_EQ(Files().asked.size(), 1u);
    EXPECT_EQ(Files().asked[0].initialPath, "*.cfg");
    EXPECT_EQ(Files().asked[0].title, MsgItem(15));
    if (!r.written.empty()) {
      EXPECT_EQ(ReadFile(r.written).size(), 34292u);
    }
    EXPECT_STREQ(g_KfgRecord->KfgFileName, r.nameAfter.c_str());
    if (r.result != KFG_SAVE_DONE) {
      EXPECT_EQ(Title(), titleBefore);
    }
    EXPECT_EQ(ReadFile(Path("v1.0/anlage.cfg")), old);
  }
  EXPECT_EQ(Shown(), std::vector<std::string>{});  // the last row shows nothing
  // Replacing the file that is there: asked, and the new file takes its place.
  Files().QueuePath(Path("v1.0/anlage.cfg"));
  Answer(kit::Answer::YES);
  EXPECT_EQ(SaveKfgFileAs(3), KFG_SAVE_DONE);
  EXPECT_EQ(Files().asked.back().title, MsgItem(3));
  EXPECT_EQ(Shown().back(), "Die Datei anlage.cfg existiert bereits. \xDC" "berschreiben?");
  EXPECT_NE(ReadFile(Path("v1.0/anlage.cfg")), old);
  EXPECT_EQ(Title(), "Tarvel98 - /anlage.cfg");
}

TEST_F(KfgFileMenuTest, ExitSavesWhenAskedAndStaysWhenTheSaveDoesNotHappen) {
  app->windows().exitQuery = ConfirmCloseBox;
  const std::string question = std::string(MsgItem(17)) + "\n" + MsgItem(5);
  SetText(g_KfgRecord->KfgFileName, Path("alt.cfg"));
  kit::UIEvent closeBox(kit::S_CLOSE, g_MainWindow);

  // While a job runs the close box is refused as the menu's exit is: nothing asked, nothing ends.
  g_JobState = 2;
  EXPECT_EQ(app->windows().Event(closeBox), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{MsgItem(145)});
  g_JobState = JOB_IDLE;
  display.messageBoxes.shown.clear();

  // Yes, a save that fails, then the dialog cancelled: the program keeps running, with the
  // name it had.
  Answer(kit::Answer::YES);
  Files().QueuePath(Path("nirgends/x"));
  Files().QueueCancel();
  EXPECT_EQ(app->windows().Event(closeBox), 0);
  EXPECT_EQ(Shown().front(), question);
  EXPECT_EQ(Files().asked.size(), 2u);
  EXPECT_EQ(Files().asked[1].initialPath, Path("nirgends/x.cfg"));  // offered again as chosen
  EXPECT_STREQ(g_KfgRecord->KfgFileName, Path("alt.cfg").c_str());
  EXPECT_EQ(g_MainWindow->Parent(), &app->windows());

  // Yes, a file not to be replaced, then a new one: saved, and the program may end.
  SaveAs("da.cfg");
  Answer(kit::Answer::YES);
  Answer(kit::Answer::NO);
  Files().QueuePath(Path("da.cfg"));
  Files().QueuePath(Path("ende"));
  EXPECT_EQ(app->windows().Event(closeBox), kit::L_EXIT);
  EXPECT_EQ(ReadFile(Path("ende.cfg")).size(), 34292u);
  EXPECT_EQ(Title(), "Tarvel98 - /ende.cfg");

  // No: ends without a dialog.
  Files().asked.clear();
  EXPECT_EQ(app->windows().Event(closeBox), kit::L_EXIT);
  EXPECT_TRUE(Files().asked.empty());

  // The menu's exit asks once; its own closes do not ask again.
  display.messageBoxes.shown.clear();
  RunMenuCommand(10190);
  EXPECT_EQ(Shown(), std::vector<std::string>{question});
  EXPECT_EQ(app->windows().exitQuery, nullptr);
  EXPECT_EQ(app->Loop(), kit::L_EXIT);
}

}  // namespace
}  // namespace shelltest
