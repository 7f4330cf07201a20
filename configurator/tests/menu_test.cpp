// The main menu: pruning, the refusal rule, the commands as the program wires them, the
// language switch.
#include <cstring>

#include "common/format.h"
#include "config_model/kfg_file.h"
#include "config_model/text_field.h"
#include "configurator/actor_job.h"
#include "configurator/error_log.h"
#include "configurator/kfg_file_commands.h"
#include "configurator/kfg_read.h"
#include "configurator/kfg_write.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/telb_commands.h"
#include "exchange_link/cti_requests.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct MenuTest : ShellTest {
  // The menu as the program ships it: the job handlers, starters and module commands that the
  // program wires at start. The handler tables are global: each test gets them back as it found them.
  void SetUp() override {
    ShellTest::SetUp();
    for (int mode = 0; mode < JOB_MODE_COUNT; ++mode) {
      savedHandlers[mode] = GetJobHandler(mode);
      savedStarters[mode] = GetJobStarter(mode);
    }
    RegisterKfgReadJob();
    RegisterKfgWriteJob();
    RegisterTelbCommands();
    RegisterMaintenanceJobs();
    RegisterErrorLog();
    RegisterActorJob();
  }
  void TearDown() override {
    ShellTest::TearDown();
    for (int mode = 0; mode < JOB_MODE_COUNT; ++mode) {
      SetJobHandler(mode, savedHandlers[mode]);
      SetJobStarter(mode, savedStarters[mode]);
    }
  }
  JobHandler savedHandlers[JOB_MODE_COUNT] = {};
  JobStarter savedStarters[JOB_MODE_COUNT] = {};

  bool Has(int v) { return FindMenuItem(g_MainWindow, v) != nullptr; }
  bool Selectable(int v) {
    kit::MenuItem* i = FindMenuItem(g_MainWindow, v);
    return i && i->Selectable();
  }
  int Count(const char* text) {
    int n = 0;
    for (const auto& t : Shown()) n += t == text;
    return n;
  }
  CJobWindow* Job() { return dynamic_cast<CJobWindow*>(app->windows().Front()); }
};

TEST_F(MenuTest, PruningTable) {
  static char star49[] = "*kein Chef";
  static char star50[] = "*keine TFE";
  struct Case {
    const char* name;
    std::vector<const char*> extraFiles;  // besides the German file, which is loaded
    bool germanGone;                      // removed after loading
    int service;
    int ddeEin;
    bool hide49, hide50;
    std::vector<int> present, absent, greyed;
  } cases[] = {
      {"one language", {}, false, 0, 1, false, false,
       {10101, 10226, 10240, 10410, 10520}, {10175, 10180, 84, 10540, 10440, 10450, 10460, 10480, 81}, {}},
      {"no language file left", {}, true, 0, 1, false, false, {10520}, {84, 10540, 10570}, {}},
      {"two languages", {"Tarvel97.GB"}, false, 0, 1, false, false,
       {84, 10540, 10570}, {10550, 10560, 10580}, {}},
      {"five languages, service, serial", {"Tarvel97.GB", "Tarvel98.FRA", "Tarvel98.ITA", "Tarvel98.NL"}, false,
       1, 1, false, false, {84, 10540, 10550, 10560, 10570, 10580, 10440, 10480, 10450, 10460, 81},
       {10175, 10180}, {10450, 10460, 81}},
      {"service over ISDN listen", {"Tarvel98.FRA"}, false, 1, 2, false, false,
       {84, 10540, 10550, 10450, 10460, 81}, {10570}, {}},
      {"LVFV switches", {}, false, 0, 1, true, true, {10210, 10280}, {10226, 10240}, {}},
      {"LVFV 50 only", {}, false, 0, 1, false, true, {10226}, {10240}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"Tarvel97.GB", "Tarvel98.FRA", "Tarvel98.ITA", "Tarvel98.NL"}) RemoveFile(f);
    CopyData("Tarvel98.GER");
    for (const char* f : c.extraFiles) CopyData("Tarvel98.GER", f);
    LoadShell();
    if (c.germanGone) RemoveFile("Tarvel98.GER");
    g_ServiceMode = c.service;
    g_DdeEin = static_cast<unsigned char>(c.ddeEin);
    g_Lvfv[48] = c.hide49 ? star49 : lvfv->Item(49);
    g_Lvfv[49] = c.hide50 ? star50 : lvfv->Item(50);
    g_MainWindow->PruneMenu();
    for (int v : c.present) EXPECT_TRUE(Has(v)) << v;
    for (int v : c.absent) EXPECT_FALSE(Has(v)) << v;
    for (int v : c.greyed) EXPECT_FALSE(Selectable(v)) << v;
    for (int v : c.present) {
      if (std::find(c.greyed.begin(), c.greyed.end(), v) == c.greyed.end()) {
        EXPECT_TRUE(Selectable(v)) << v;
      }
    }
    ForgetShell();
    app->windows().DestroyAll();
  }
}

TEST_F(MenuTest, RefusalRule) {
  LoadShell();
  // A running job refuses everything, 11001 included.
  g_JobState = JOB_KFG_READ;
  EXPECT_EQ(RunMenuCommand(10101), 0);
  EXPECT_EQ(RunMenuCommand(11001), 0);
  // An open editing window refuses everything but the actor window's send button.
  g_JobState = JOB_IDLE;
  {
    DialogOpenGuard editing;
    {
      DialogOpenGuard nested;
    }
    EXPECT_EQ(RunMenuCommand(10101), 0);
    EXPECT_EQ(RunMenuCommand(10182), 0);  // a module's command as well: no file dialog
    EXPECT_TRUE(display.fileDialogs.asked.empty());
    RunMenuCommand(11001);  // let through: the actor job starts
    EXPECT_EQ(g_JobState, JOB_AKTOR_MANUELL);
    ASSERT_NE(Job(), nullptr);
    EXPECT_EQ(Job()->Mode(), JOB_AKTOR_MANUELL);
  }
  EXPECT_EQ(Count(MsgItem(145)), 4);
  EXPECT_EQ(Count(MsgItem(800)), 0);
  // A value without a command goes back to the kit unrefused, also while a job runs.
  ASSERT_GE(g_JobState, 2);
  EXPECT_EQ(RunMenuCommand(4711), kit::L_SELECT);
  g_JobState = JOB_IDLE;
  EXPECT_EQ(RunMenuCommand(4711), kit::L_SELECT);
  EXPECT_EQ(Count(MsgItem(145)), 4);
}

TEST_F(MenuTest, NewConfigurationKeepsThePassword) {
  LoadShell();
  std::strcpy(g_KfgRecord->StartPassword, "abc");
  std::strcpy(g_KfgRecord->KfgFileName, "/tmp/x.cfg");
  g_MainWindow->UpdateTitle();
  EXPECT_STREQ(g_MainWindow->Text(), "Tarvel98 - /x.cfg");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // not saved first
  EXPECT_EQ(RunMenuCommand(10101), 0);
  EXPECT_STREQ(g_KfgRecord->StartPassword, "abc");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
  EXPECT_NE(g_KfgRecord->Units[0], nullptr);
  EXPECT_STREQ(g_MainWindow->Text(), "Tarvel98");
}

// The exchange commands of the menu open their job window (after their question, where they
// ask one); no command answers that it is missing.
TEST_F(MenuTest, JobCommandsOpenTheirJobWindow) {
  LoadShell();
  const struct {
    int value;
    std::uint16_t mode;
    std::vector<kit::Answer> answers;
  } rows[] = {{10410, JOB_ANL_VERSION, {}},         {10420, JOB_ANL_CRC, {}},
              {10430, JOB_ANL_CHECK, {}},           {10110, JOB_ANL_ITEM0C, {kit::Answer::YES}},
              {10186, JOB_LD_ERASE, {kit::Answer::YES}}, {10188, JOB_MOH_ERASE, {kit::Answer::YES}},
              {10161, JOB_KFG_WRITE, {}},           {10187, JOB_FLASH_INFO, {}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    for (kit::Answer a : r.answers) display.messageBoxes.QueueAnswer(a);
    RunMenuCommand(r.value);
    EXPECT_EQ(g_JobState, r.mode);
    ASSERT_NE(Job(), nullptr);
    EXPECT_EQ(Job()->Mode(), r.mode);
    EXPECT_TRUE(display.messageBoxes.answers.empty());
    app->windows().Event(UI_EVENT(kit::S_CLOSE, Job()));
    ResetJobState();
  }
  EXPECT_EQ(Count(MsgItem(800)), 0);
  // A question answered no opens nothing.
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  RunMenuCommand(10186);
  EXPECT_LT(g_JobState, 2);  // no job
  EXPECT_EQ(Job(), nullptr);
  // The job window as it opens, before the link is up.
  RunMenuCommand(10410);
  ASSERT_NE(Job(), nullptr);
  EXPECT_STREQ(Job()->Text(), "Version abfragen");
  EXPECT_STREQ(Job()->CloseButton->Text(), "Abbrechen");
  EXPECT_STREQ(Job()->StatusLine->Text(), "Verbindung zur Anlage wird aufgebaut ...");
}

struct ReadMenuTest : MenuTest {
  void SetUp() override {
    MenuTest::SetUp();
    RegisterKfgReadJob();
    LoadShell();
    std::strcpy(g_KfgRecord->StartPassword, "geheim");
    std::strcpy(g_KfgRecord->KfgFileName, "/tmp/alt.cfg");
    g_MainWindow->UpdateTitle();
    before = g_KfgRecord;
    saves.clear();
    saveResult = KFG_SAVE_DONE;
  }
  void TearDown() override {
    g_KfgSaveAsFn = SaveKfgFileAs;
    MenuTest::TearDown();
  }
  void Answers(std::initializer_list<kit::Answer> answers) {
    for (kit::Answer a : answers) display.messageBoxes.QueueAnswer(a);
  }
  CJobWindow* Job() { return dynamic_cast<CJobWindow*>(app->windows().Front()); }
  // The read-out started on a bare record.
  void ExpectReadOut() {
    EXPECT_EQ(g_JobState, JOB_KFG_READ);
    ASSERT_NE(Job(), nullptr);
    EXPECT_EQ(Job()->Mode(), JOB_KFG_READ);
    // The old record had units and a password (a new one may sit at the same address).
    EXPECT_EQ(g_KfgRecord->Units[0], nullptr);
    EXPECT_STREQ(g_KfgRecord->StartPassword, "");
    EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
    EXPECT_STREQ(g_MainWindow->Text(), "Tarvel98");
  }
  void ExpectNoReadOut() {
    EXPECT_EQ(g_KfgRecord, before);
    EXPECT_NE(g_KfgRecord->Units[0], nullptr);
    EXPECT_STREQ(g_KfgRecord->StartPassword, "geheim");
    EXPECT_STREQ(g_KfgRecord->KfgFileName, "/tmp/alt.cfg");
    EXPECT_EQ(app->windows().Count(), 1);
    EXPECT_LT(g_JobState, 2);
  }
  static int SaveAs(int title) {
    saves.push_back(title);
    return saveResult;
  }
  CKfgRecord* before = nullptr;
  static inline std::vector<int> saves;
  static inline int saveResult = KFG_SAVE_DONE;
};

TEST_F(ReadMenuTest, NotSavingReadsAtOnce) {
  g_KfgSaveAsFn = SaveAs;
  RunMenuCommand(10151);  // "no" to saving
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(saves.empty());
  ExpectReadOut();
}

TEST_F(ReadMenuTest, SaveAsFirstAndAFailedSaveKeepsTheConfiguration) {
  g_KfgSaveAsFn = SaveAs;
  saveResult = KFG_SAVE_FAILED;
  Answers({kit::Answer::YES});
  RunMenuCommand(10151);
  EXPECT_EQ(saves, std::vector<int>{3});
  ExpectNoReadOut();

  // Save as on its own has the title MSG 15.
  saves.clear();
  RunMenuCommand(10140);
  EXPECT_EQ(saves, std::vector<int>{15});
}

TEST_F(ReadMenuTest, OnlyASavedConfigurationMakesWayForTheReadOut) {
  g_KfgSaveAsFn = SaveAs;
  saveResult = KFG_SAVE_CANCELLED;
  Answers({kit::Answer::YES});
  RunMenuCommand(10151);
  EXPECT_EQ(saves, std::vector<int>{3});
  ExpectNoReadOut();

  TearDown();
  SetUp();
  g_KfgSaveAsFn = SaveAs;
  saveResult = KFG_SAVE_DONE;
  Answers({kit::Answer::YES});
  RunMenuCommand(10151);
  EXPECT_EQ(saves, std::vector<int>{3});
  ExpectReadOut();
}

TEST_F(ReadMenuTest, ClosingAnUnfinishedReadOutLeavesAFullDefaultRecord) {
  sim::Faults f;
  f.dropItems.insert({0x10, ANL_KFG_START});
  exchange.SetFaults(f);
  StartDdeExchange();
  RunMenuCommand(10151);
  ExpectReadOut();
  display.Add("asked", [this] { return Received(0x10, ANL_KFG_START) == 1; },
              [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, Job())); });
  display.Add("closed", [this] { return Received(0x10, ANL_KFG_ENDE) == 1; }, [this] {
    EXPECT_EQ(g_JobState, JOB_IDLE);
    EXPECT_NE(Shown().back().find(ErrItem(26)), std::string::npos);
    ASSERT_NE(g_KfgRecord->Units[0], nullptr);
    EXPECT_EQ(g_KfgRecord->KfgSystemBlock.Anlagenart, 1);
  });
  app->Loop();
}

TEST_F(MenuTest, RemoteMaintenanceCodeDialog) {
  LoadShell();
  g_KfgRecord->KfgSystemBlock.FwzCode[0] = '\0';
  RunMenuCommand(10450);
  kit::Window* dlg = Top("FERNWART_KZ_DLG");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(g_DialogOpen, 0);  // it does not block the menu
  RunMenuCommand(10450);       // not twice
  EXPECT_EQ(app->windows().Count(), 2);
  auto* field = dynamic_cast<kit::String*>(dlg->FindChild(7));
  ASSERT_NE(field, nullptr);
  field->SetText("12");
  EXPECT_STREQ(g_KfgRecord->KfgSystemBlock.FwzCode, "12");
  RunMenuCommand(11002);  // too short
  EXPECT_EQ(Shown().back(), "Der Fernwartungscode ist zu kurz.\nBitte geben Sie vier Zeichen ein.");
}

// The language menu offers only files that hold everything: a French file of tables only is
// left out, and with it the menu when only one complete file is left.
TEST_F(MenuTest, LanguageMenuOffersOnlyCompleteFiles) {
  const std::string tablesOnly = DataTextBefore("Tarvel98.GER", "window HAUPTMENUE");
  for (bool english : {true, false}) {
    SCOPED_TRACE(english);
    RemoveFile("Tarvel97.GB");
    if (english) CopyData("Tarvel98.GER", "Tarvel97.GB");
    WriteFile("Tarvel98.FRA", tablesOnly);
    LoadShell();
    g_MainWindow->PruneMenu();
    EXPECT_EQ(Has(84), english);
    EXPECT_EQ(Has(10540), english);
    EXPECT_EQ(Has(10570), english);
    EXPECT_FALSE(Has(10550));
    ForgetShell();
    app->windows().DestroyAll();
  }
}

// The record's choice texts follow the language: switched to English and back, they read in
// the language loaded.
TEST_F(MenuTest, LanguageSwitchSpellsTheRecordsChoicesAnew) {
  CopyData("Tarvel97.GB");
  LoadShell();
  CTlnEntry& e = *g_KfgRecord->TlnEntries[0];
  CAnlUnit& u = *g_KfgRecord->Units[0];
  EXPECT_STREQ(e.KlasseText, "Klasse A");
  EXPECT_STREQ(e.OutMsn, "keine MSN");
  EXPECT_STREQ(u.AktorFunction[0], "keine Funktion");
  RunMenuCommand(10570);
  EXPECT_STREQ(e.KlasseText, "class A");
  EXPECT_STREQ(e.OutMsn, "no MSN");
  EXPECT_STREQ(u.AktorFunction[0], "no function");
  RunMenuCommand(10540);
  EXPECT_STREQ(e.KlasseText, "Klasse A");
  EXPECT_STREQ(e.OutMsn, "keine MSN");
  EXPECT_STREQ(u.AktorFunction[0], "keine Funktion");
}

TEST_F(MenuTest, LanguageSwitch) {
  CopyData("Tarvel98.GER", "Tarvel97.GB");
  LoadShell();
  // A configuration that came from a file: the switch keeps it with its file name and title,
  // so that "save" still saves there, without a dialog.
  const std::string file = dir + "/anlage.cfg";
  SetText(g_KfgRecord->KfgFileName, file);
  ASSERT_EQ(SaveKfgFile(), 1);
  g_MainWindow->UpdateTitle();
  CHauptmenue* old = g_MainWindow;
  CKfgRecord* record = g_KfgRecord;
  RunMenuCommand(10570);
  EXPECT_NE(g_MainWindow, old);
  EXPECT_EQ(g_ManagedMainWindow, g_MainWindow);
  EXPECT_EQ(g_MainWindow->Parent(), &app->windows());
  EXPECT_EQ(old->Parent(), nullptr);
  EXPECT_EQ(g_KfgRecord, record);
  EXPECT_EQ(g_KfgRecord->KfgFileName, file);
  EXPECT_EQ(std::string(g_MainWindow->Text()), FormatChecked(MsgItem(39), {FmtArg(MsgItem(40)), FmtArg("/anlage.cfg")}));
  EXPECT_NE(std::string(g_MainWindow->Text()).find("/anlage.cfg"), std::string::npos);
  EXPECT_TRUE(FindMenuItem(g_MainWindow, 10570) != nullptr);  // pruned with two languages left
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "0228");
  RunMenuCommand(10130);
  EXPECT_TRUE(display.fileDialogs.asked.empty());
  EXPECT_EQ(LoadKfgFile(file.c_str()), 1);
  EXPECT_STREQ(g_KfgRecord->KfgSystemBlock.Okz, "0228");

  // A language file that has gone: "No %s!" and the program ends.
  RemoveFile("Tarvel97.GB");
  CHauptmenue* current = g_MainWindow;
  RunMenuCommand(10570);
  EXPECT_EQ(Shown().back(), "No Tarvel97.GB!");
  EXPECT_EQ(g_MainWindow, current);
  EXPECT_EQ(app->windows().Count(), 0);
  EXPECT_EQ(app->Loop(), kit::S_NO_OBJECT);
}

}  // namespace
}  // namespace shelltest
