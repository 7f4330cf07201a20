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
#include "configurator/kfg_listing_commands.h"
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
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");  // an edit, so that "new" asks
  Answer(kit::Answer::NO);  // the current configuration is not saved first
  RunMenuCommand(10101);
  FindMenuItem(g_MainWindow, 10312)->SetSelectable(false);

  Files().QueuePath(Path("remote.cfg"));
  RunMenuCommand(10120);  // the new configuration holds nothing to save: not asked
  ASSERT_EQ(Files().asked.size(), 1u);
  EXPECT_EQ(Files().asked[0].title, MsgItem(14));
  EXPECT_TRUE(Files().asked[0].mustExist);
  EXPECT_EQ(Files().asked[0].filter, "Konfiguration|*.cfg|All|*.*");
  EXPECT_STREQ(g_PathBuffer, Path("remote.cfg").c_str());
  EXPECT_EQ(Title(), "Tarvel98 - /remote.cfg");
  EXPECT_TRUE(FindMenuItem(g_MainWindow, 10312)->Selectable());
  EXPECT_TRUE(recdump::SameRecord(saved, recdump::DumpRecord(*g_KfgRecord)));

  // A file that is refused keeps the record; a cancelled dialog only forgets the name.
  // Neither asks to save: the record is as loaded.
  std::ofstream(Path("empty.cfg")).close();
  Files().QueuePath(Path("empty.cfg"));
  RunMenuCommand(10120);
  EXPECT_EQ(Shown().back(), "Die Datei ist leer.");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, Path("remote.cfg").c_str());
  RunMenuCommand(10120);
  EXPECT_STREQ(g_PathBuffer, "");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
  EXPECT_EQ(Title(), "Tarvel98");  // the title follows the name
  SetText(g_KfgRecord->KfgFileName, Path("remote.cfg"));
  EXPECT_TRUE(recdump::SameRecord(saved, recdump::DumpRecord(*g_KfgRecord)));
}

// New (10101), open (10120) and import (10176) replace the configuration: an edited one
// first asks whether to save it. Yes saves it and goes on only when it was saved, No goes on,
// Cancel does nothing at all; a cancelled save dialog leaves the file name and the title.
TEST_F(KfgFileMenuTest, ReplacingCommandsOfferToSaveAnEditedConfigurationFirst) {
  // What open and import take: another configuration, as a file and as a listing.
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "040");
  SaveAs("quelle.cfg");
  ASSERT_TRUE(g_KfgRecord->WriteListing(Path("quelle.txt").c_str()));
  // The configuration as loaded, and the bytes of it once edited.
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");
  SaveAs("basis.cfg");
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0711");
  const std::string edited = SaveAs("bearbeitet.cfg");

  const struct {
    int value;
    int what;            // the question's first line
    std::string source;  // what the command's own dialog chooses, "" for none
    std::string nameAfter;
  } commands[] = {
      {10101, 895, "", ""},
      {10120, 896, Path("quelle.cfg"), Path("quelle.cfg")},
      {10176, 897, Path("quelle.txt"), ""},
  };
  const struct {
    const char* what;
    kit::Answer answer;
    bool saveCancelled;  // Yes, then the save dialog cancelled
    bool ran;
  } rows[] = {
      {"yes, saved", kit::Answer::YES, false, true},
      {"yes, the save dialog cancelled", kit::Answer::YES, true, false},
      {"no", kit::Answer::NO, false, true},
      {"cancel", kit::Answer::CANCEL, false, false},
  };
  for (const auto& c : commands) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::to_string(c.value) + " " + r.what);
      ASSERT_EQ(LoadKfgFile(Path("basis.cfg").c_str()), 1);
      g_MainWindow->UpdateTitle();
      SetText(g_KfgRecord->KfgSystemBlock.Okz, "0711");  // the edit
      CKfgRecord* const record = g_KfgRecord;
      auto before = recdump::DumpRecord(*record);
      std::filesystem::remove(Path("gesichert.cfg"));
      display.messageBoxes.shown.clear();
      display.messageBoxes.answers.clear();
      Files().asked.clear();
      Files().paths.clear();
      Answer(r.answer);
      if (r.answer == kit::Answer::YES) {
        if (r.saveCancelled) Files().QueueCancel();
        else Files().QueuePath(Path("gesichert.cfg"));
      }
      if (r.ran && !c.source.empty()) Files().QueuePath(c.source);

      RunMenuCommand(c.value);
      ASSERT_FALSE(display.messageBoxes.shown.empty());
      EXPECT_EQ(display.messageBoxes.shown[0].text, std::string(MsgItem(c.what)) + "\n" + MsgItem(5));
      EXPECT_EQ(display.messageBoxes.shown[0].buttons, kit::Buttons::YES_NO_CANCEL);
      // The save dialog only after Yes, the command's own only when it goes on.
      std::vector<std::string> titles;
      for (const kit::FileDialogRequest& q : Files().asked) titles.push_back(q.title);
      std::vector<std::string> expected;
      if (r.answer == kit::Answer::YES) expected.push_back(MsgItem(3));
      if (r.ran && !c.source.empty()) expected.push_back(MsgItem(c.value == 10120 ? 14 : 780));
      EXPECT_EQ(titles, expected);
      EXPECT_TRUE(Files().paths.empty());
      if (r.answer == kit::Answer::YES && !r.saveCancelled) {
        EXPECT_EQ(ReadFile(Path("gesichert.cfg")), edited);
      } else {
        EXPECT_FALSE(std::filesystem::exists(Path("gesichert.cfg")));
      }

      ASSERT_NE(g_KfgRecord, nullptr);
      if (r.ran) {
        EXPECT_STRNE(g_KfgRecord->KfgSystemBlock.Okz, "0711");
        if (!c.source.empty()) {
          EXPECT_STREQ(g_KfgRecord->KfgSystemBlock.Okz, "040");
        }
        EXPECT_EQ(std::string(g_KfgRecord->KfgFileName), c.nameAfter);
        EXPECT_EQ(Title(), c.nameAfter.empty() ? "Tarvel98" : "Tarvel98 - /quelle.cfg");
      } else {
        // Nothing changed: the record, its file name (so "Speichern" still saves there) and
        // the title.
        EXPECT_EQ(g_KfgRecord, record);
        EXPECT_STREQ(g_KfgRecord->KfgFileName, Path("basis.cfg").c_str());
        EXPECT_EQ(Title(), "Tarvel98 - /basis.cfg");
        EXPECT_TRUE(recdump::SameRecord(before, recdump::DumpRecord(*g_KfgRecord)));
      }
    }
  }
}

// Nothing to lose, nothing asked: right after the start, a load, a save or a new
// configuration the three commands go straight on; after a listing import, which no file
// holds, they ask.
TEST_F(KfgFileMenuTest, ReplacingCommandsAskOnlyWhenSomethingWouldBeLost) {
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "040");
  SaveAs("quelle.cfg");
  ASSERT_TRUE(g_KfgRecord->WriteListing(Path("quelle.txt").c_str()));
  const struct {
    const char* what;
    std::function<void()> before;
    bool asks;
  } states[] = {
      {"after the start", [this] { ForgetShell(); app->windows().DestroyAll(); LoadShell(); }, false},
      {"after a load", [this] { ASSERT_EQ(LoadKfgFile(Path("quelle.cfg").c_str()), 1); }, false},
      {"after a save",
       [this] {
         SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");
         SetText(g_KfgRecord->KfgFileName, Path("gesichert.cfg"));
         ASSERT_EQ(SaveKfgFileCommand(), KFG_SAVE_DONE);
       },
       false},
      {"after a new configuration",
       [this] {
         SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");
         Answer(kit::Answer::NO);
         RunMenuCommand(10101);
       },
       false},
      {"after a listing import",
       [this] {
         Files().QueuePath(Path("quelle.txt"));
         ImportListingCommand();
         ASSERT_STREQ(g_KfgRecord->KfgSystemBlock.Okz, "040");
       },
       true},
  };
  for (const auto& [value, what] : {std::pair{10101, 895}, {10120, 896}, {10176, 897}}) {
    for (const auto& s : states) {
      SCOPED_TRACE(std::to_string(value) + " " + s.what);
      s.before();
      display.messageBoxes.shown.clear();
      display.messageBoxes.answers.clear();
      Files().asked.clear();
      Files().paths.clear();
      if (s.asks) Answer(kit::Answer::NO);
      if (value != 10101) Files().QueuePath(Path(value == 10120 ? "quelle.cfg" : "quelle.txt"));
      RunMenuCommand(value);
      const std::vector<std::string> asked = {std::string(MsgItem(what)) + "\n" + MsgItem(5)};
      EXPECT_EQ(Shown(), s.asks ? asked : std::vector<std::string>{});
      EXPECT_TRUE(Files().paths.empty());  // the command's own dialog took its file
    }
  }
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
    if (r.chosen.empty()) {
      EXPECT_EQ(Title(), "Tarvel98");  // the name is emptied, and the title follows it
    } else if (r.result != KFG_SAVE_DONE) {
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
