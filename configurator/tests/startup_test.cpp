// Start-up, the password window and shut-down of the whole program under a script.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config_model/kfg_messages.h"
#include "configurator/help.h"
#include "configurator/password_window.h"
#include "kit_testing/user.h"
#include "platform/ini.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct StartupTest : ShellTest {
  void CloseFront() {
    display.Then("close", [this] { app->events().Put(UI_EVENT(kit::S_CLOSE)); });
  }
  void WritePasswordFirst(const char* p) {
    char field[22] = {};
    std::strncpy(field, p, 21);
    WriteIniPassword(field);
  }
  std::string Ini(const char* key) {
    char v[128] = {};
    plat::GetPrivateProfileString("Init", key, "", v, sizeof v, g_IniFileOverride);
    return v;
  }
};

TEST_F(StartupTest, MissingStorageOrLanguageFileEndsWithMinusOne) {
  struct Case {
    const char* remove;
    const char* language;  // INI value, or null
    const char* message;
  } cases[] = {
      {"TarvData.Dat", nullptr, "No TarvData.Dat!"},
      {"Tarvel98.GER", nullptr, "No Tarvel98.GER!"},
      {nullptr, "10570", "No Tarvel97.GB!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CopyData("TarvData.Dat");
    CopyData("Tarvel98.GER");
    RemoveFile("Tarvel98.INI");
    if (c.remove) RemoveFile(c.remove);
    if (c.language) WriteFile("Tarvel98.INI", std::string("[Init]\nLanguage=") + c.language + "\n");
    display.messageBoxes.shown.clear();
    EXPECT_EQ(AppMain(), -1);
    ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(display.messageBoxes.shown[0].text, c.message);
    EXPECT_EQ(display.messageBoxes.shown[0].title, "Fehler");
    EXPECT_EQ(g_KfgRecord, nullptr);
    EXPECT_EQ(kit::Storage::defaultStorage, nullptr);
    EXPECT_EQ(app->windows().Count(), 0);
  }
}

// A storage or language file that opens but lacks a part the program needs is refused as
// one that is missing, and stderr names what it lacks; the program shows no window.
TEST_F(StartupTest, IncompleteStorageOrLanguageFileIsRefused) {
  // Where the line holding `what` starts.
  auto LineOf = [](const std::string& text, const char* what) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  };
  const std::string german = DataText("Tarvel98.GER");
  const std::string data = DataText("TarvData.Dat");
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    const char* language;  // INI value, or null
    std::vector<std::string> named;  // on stderr
  } cases[] = {
      {"language file cut between two windows", "Tarvel98.GER", DataTextBefore("Tarvel98.GER", "window WIN_PASS_WORT"),
       nullptr, {"Tarvel98.GER lacks:", "window WIN_PASS_WORT", "window WINALARM"}},
      {"language file cut between two tables", "Tarvel98.GER", DataTextBefore("Tarvel98.GER", "strings ERR_TABELLE"),
       nullptr, {"ERR_TABELLE", "PRN_TABELLE", "window HAUPTMENUE"}},
      {"language file cut mid-token", "Tarvel98.GER", DataTextBefore("Tarvel98.GER", "_POP_UP_ITEM") + "UIW", nullptr,
       {"Tarvel98.GER:"}},
      {"empty language file", "Tarvel98.GER", "", nullptr, {"Tarvel98.GER lacks:", "MSG_TABELLE", "window HAUPTMENUE"}},
      {"French file of tables only", "Tarvel98.FRA", DataTextBefore("Tarvel98.GER", "window HAUPTMENUE"), "10550",
       {"Tarvel98.FRA lacks:", "window HAUPTMENUE"}},
      {"main menu without its language items", "Tarvel98.GER",
       german.substr(0, LineOf(german, "value 84\n")) + german.substr(LineOf(german, "value 10610 ")),
       nullptr, {"HAUPTMENUE item 84", "HAUPTMENUE item 10580"}},
      {"empty data file", "TarvData.Dat", "", nullptr, {"TarvData.Dat lacks: LVFV_TABELLE"}},
      {"data file cut to 84 bytes", "TarvData.Dat", data.substr(0, 84), nullptr, {"TarvData.Dat lacks: LVFV_TABELLE"}},
      {"data file without its last items", "TarvData.Dat",
       DataTextBefore("TarvData.Dat", "  31 ") + "}\n", nullptr, {"LVFV_TABELLE item 31", "LVFV_TABELLE item 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyData("TarvData.Dat");
    CopyData("Tarvel98.GER");
    RemoveFile("Tarvel98.INI");
    WriteFile(c.file, c.text);
    if (c.language) WriteFile("Tarvel98.INI", std::string("[Init]\nLanguage=") + c.language + "\n");
    display.messageBoxes.shown.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppMain(), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(display.messageBoxes.shown[0].text, std::string("No ") + c.file + "!");
    for (const std::string& n : c.named) EXPECT_NE(err.find(n), std::string::npos) << n << " not in: " << err;
    EXPECT_EQ(g_KfgRecord, nullptr);
    EXPECT_EQ(kit::Storage::defaultStorage, nullptr);
    EXPECT_EQ(app->windows().Count(), 0);
  }
}

// A language value that names no file means German, as 0 does, and is stored so.
TEST_F(StartupTest, UnknownLanguageValueLoadsGerman) {
  WriteFile("Tarvel98.INI", "[Init]\nLanguage=12345\n");
  display.Then("password window", [this] {
    kit::Window* w = Top("WIN_PASS_WORT");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->FindChild(5), nullptr);
    EXPECT_EQ(std::string(MsgItem(30)), "Schlie\xDF" "en");
  });
  CloseFront();
  EXPECT_EQ(AppMain(), 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Ini("Language"), "10540");
}

TEST_F(StartupTest, ClosingThePasswordWindowEndsWithZeroAndWritesTheSettings) {
  CloseFront();
  EXPECT_EQ(AppMain(), 0);
  EXPECT_EQ(g_PasswordOk, 0);
  // The first run stores the default language.
  EXPECT_EQ(Ini("Language"), "10540");
  EXPECT_EQ(g_MainWindow, nullptr);
}

TEST_F(StartupTest, PasswordCases) {
  struct Case {
    const char* stored;  // null: none stored
    std::vector<std::string> entries;
    int refusals;
    int service;
  } cases[] = {
      {nullptr, {""}, 0, 0},                          // nothing stored: the empty entry
      {nullptr, {"geheim", ""}, 1, 0},                // anything else is wrong
      {nullptr, {"Gute Wander"}, 0, 1},               // the master password
      {"geheim", {"falsch", "auch falsch", "geheim"}, 2, 0},
      {"geheim", {"Gute Wander"}, 0, 1},
      {"Gute Wander", {"Gute Wander"}, 0, 0},         // stored as well: no service mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    RemoveFile("Tarvel98.INI");
    if (c.stored) WritePasswordFirst(c.stored);
    display.messageBoxes.shown.clear();
    for (const auto& e : c.entries) Enter(e);
    // In the main window: the script ends the loop after checking.
    display.Then("check", [this, c] {
      EXPECT_EQ(g_PasswordOk, 1);
      EXPECT_EQ(g_ServiceMode, c.service);
      EXPECT_NE(Top("HAUPTMENUE"), nullptr);
      // Service commands stay only in service mode.
      EXPECT_EQ(FindMenuItem(g_MainWindow, 10440) != nullptr, c.service == 1);
    });
    EXPECT_EQ(AppMain(), 0);
    int refusals = 0;
    for (const auto& t : Shown()) refusals += t == "Das Passwort ist falsch.";
    EXPECT_EQ(refusals, c.refusals);
  }
}

// After a wrong entry the field keeps the focus with its text selected: what the user types
// next replaces it, and Return sends the new entry, not the wrong one again.
TEST_F(StartupTest, AfterAWrongPasswordTypingReplacesTheEntry) {
  WritePasswordFirst("geheim");
  kit::test::User user;
  user.autoRun = false;  // the program's own loop delivers
  display.Then("wrong entry", [&] {
    kit::Window* w = Top("WIN_PASS_WORT");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(user.Type(w->FindChild(5), "falsch")) << user.lastError;
    ASSERT_TRUE(user.Key(true)) << user.lastError;  // Return presses OK
  });
  display.Then("next try", [&] {
    kit::Window* w = Top("WIN_PASS_WORT");
    ASSERT_NE(w, nullptr);
    auto* field = dynamic_cast<kit::String*>(w->FindChild(5));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(app->windows().FocusLeaf(), field);
    EXPECT_TRUE(field->AllSelected());
    ASSERT_TRUE(user.TypeKeys("geheim")) << user.lastError;
    EXPECT_STREQ(field->Text(), "geheim");
    ASSERT_TRUE(user.Key(true)) << user.lastError;
  });
  display.Then("in", [this] {
    EXPECT_EQ(g_PasswordOk, 1);
    EXPECT_NE(Top("HAUPTMENUE"), nullptr);
  });
  EXPECT_EQ(AppMain(), 0);
  int refusals = 0;
  for (const auto& t : Shown()) refusals += t == "Das Passwort ist falsch.";
  EXPECT_EQ(refusals, 1);
}

TEST_F(StartupTest, ChangingThePassword) {
  // A change to an empty entry stores "ladu", so the next start takes the empty entry.
  Enter("");
  display.Then("change", [] { RunMenuCommand(10520); });
  Enter("");
  display.Then("closed", [this] { EXPECT_EQ(Top("WIN_PASS_WORT"), nullptr); });
  EXPECT_EQ(AppMain(), 0);
  char pwd[22] = {};
  ReadIniPassword(pwd);
  EXPECT_STREQ(pwd, "ladu");

  // A change to "neu", then a change abandoned: "neu" stays.
  Enter("");
  display.Then("change", [] { RunMenuCommand(10520); });
  Enter("neu");
  display.Then("change again", [] { RunMenuCommand(10520); });
  display.Then("abandon", [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, Top("WIN_PASS_WORT"))); });
  display.Then("kept", [] { EXPECT_STREQ(g_KfgRecord->StartPassword, "neu"); });
  EXPECT_EQ(AppMain(), 0);
  ReadIniPassword(pwd);
  EXPECT_STREQ(pwd, "neu");
}

TEST_F(StartupTest, MasterPasswordIsASetting) {
  setenv("CTI_MASTER_PASSWORD", "Andere Wander", 1);
  Enter("Andere Wander");
  display.Then("check", [] { EXPECT_EQ(g_ServiceMode, 1); });
  EXPECT_EQ(AppMain(), 0);
}

TEST_F(StartupTest, PasswordEntriesAreMasked) {
  auto masked = [this](const char* when) {
    display.Then(when, [this, when] {
      SCOPED_TRACE(when);
      kit::Window* w = Top("WIN_PASS_WORT");
      ASSERT_NE(w, nullptr);
      auto* field = dynamic_cast<kit::String*>(w->FindChild(5));
      ASSERT_NE(field, nullptr);
      EXPECT_TRUE(field->IsPassword());
      field->SetText("geheim");
      EXPECT_EQ(field->ShownText(), "******");
      EXPECT_STREQ(field->Text(), "geheim");
      field->SetText("");
    });
  };
  masked("start-up");
  Enter("");
  display.Then("change", [] { RunMenuCommand(10520); });
  masked("change");
  display.Then("abandon", [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, Top("WIN_PASS_WORT"))); });
  EXPECT_EQ(AppMain(), 0);
}

TEST_F(StartupTest, ChecksOfTheConfigurationShowTheirMessages) {
  Enter("");
  display.Then("report", [this] {
    display.messageBoxes.shown.clear();
    KfgReport(KFG_MSG_ERROR, 0, "4711");
    KfgReport(KFG_MSG_INFO, 26, nullptr, 27);
    KfgReport(KFG_MSG_ERROR, 2);
    KfgReportMsg(KFG_MSG_ERROR, 105, "/tmp/a.cfg");
    KfgReportText(KFG_MSG_ERROR, "Falsches Dateiformat");
    ASSERT_EQ(display.messageBoxes.shown.size(), 5u);
    const auto& boxes = display.messageBoxes.shown;
    EXPECT_EQ(boxes[0].title, "Fehler");
    EXPECT_EQ(boxes[0].text, FormatChecked(ErrItem(0), {FmtArg("4711")}));
    EXPECT_NE(boxes[0].text.find("4711"), std::string::npos);
    EXPECT_EQ(boxes[1].title, "Info");
    EXPECT_EQ(boxes[1].text, std::string(ErrItem(26)) + "\n" + ErrItem(27));
    EXPECT_EQ(boxes[2].text, ErrItem(2));
    EXPECT_EQ(boxes[3].title, "Fehler");
    EXPECT_EQ(boxes[3].text, FormatChecked(MsgItem(105), {FmtArg("/tmp/a.cfg")}));
    EXPECT_NE(boxes[3].text.find("/tmp/a.cfg"), std::string::npos);
    EXPECT_EQ(boxes[4].text, "Falsches Dateiformat");
  });
  EXPECT_EQ(AppMain(), 0);
  // Removed at the end: nothing is shown without the program's tables.
  EXPECT_EQ(SetKfgMessageSink(nullptr), nullptr);
}

TEST_F(StartupTest, HelpContextsByNamePointer) {
  LoadShell();
  InitHelpTable();
  auto help = [&](const char* name) {
    display.help.shown.clear();
    UI_EVENT e(kit::L_HELP);
    HandleHelpEvent(e, name, 100186);
    return display.help.shown.empty() ? 0ul : display.help.shown.back().context;
  };
  EXPECT_EQ(help(Lvfv(22)), 100218ul);
  EXPECT_EQ(help(nullptr), 100186ul);
  std::string same = Lvfv(22);  // the same text in another object
  EXPECT_EQ(help(same.c_str()), 100186ul);
  EXPECT_EQ(help(g_HelpTable[11].Name), 100100ul);
  EXPECT_EQ(display.help.shown.back().file, "Tarvel98.hlp");
}

// The help window finds a context's topic as help/<file stem>/<context>.html beside the program;
// a missing page shows only "no help on this topic".
TEST_F(StartupTest, EveryHelpContextPassedHasATopic) {
  LoadShell();
  InitHelpTable();
  const std::filesystem::path help = std::filesystem::path(CTI_PROGRAM_DIR) / "help";
  // The port dialog and the phone book pass 200072 and 100346 in this program.
  std::vector<unsigned long> contexts = {HELP_CONTEXT_MAIN_WINDOW, HELP_CONTEXT_PASSWORD_WINDOW, 200072, 100346};
  for (int i = 0; g_HelpTable[i].Context; ++i) contexts.push_back(g_HelpTable[i].Context);
  for (unsigned long c : contexts)
    EXPECT_TRUE(std::filesystem::exists(help / "Tarvel98" / (std::to_string(c) + ".html"))) << c;

  {  // F1 on the password window: its own context, not the main window's
    CWinPassWort password;
    display.help.shown.clear();
    password.Event(UI_EVENT(kit::L_HELP));
    ASSERT_FALSE(display.help.shown.empty());
    EXPECT_EQ(display.help.shown.back().context, 100203ul);
  }

  struct Case {
    int command;
    const char* file;
    const char* stem;
    const char* topic;
  } menu[] = {
      {10610, "WINHELP.HLP", "WINHELP", "contents"},
      {10620, "Tarvel98.hlp", "Tarvel98", "contents"},
      {10630, "Tarvel98.hlp", "Tarvel98", "index"},
  };
  for (const Case& c : menu) {
    SCOPED_TRACE(c.command);
    display.help.shown.clear();
    display.help.topics.clear();
    RunMenuCommand(c.command);
    ASSERT_EQ(display.help.shown.size(), 1u);
    EXPECT_EQ(display.help.shown[0].file, c.file);
    EXPECT_EQ(display.help.topics[0], c.topic);
    EXPECT_TRUE(std::filesystem::exists(help / c.stem / (std::string(c.topic) + ".html")));
  }
}

}  // namespace
}  // namespace shelltest
