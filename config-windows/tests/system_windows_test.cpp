// The system settings dialog and the actor window, opened from the menu and driven by the
// scripted user over a record.
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/anl_einst.h"
#include "config_windows/win_aktor.h"
#include "configurator/actor_job.h"
#include "configurator/job_window.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;
using Paths = std::vector<std::string>;

// SettingsTest opens the settings dialog through menu command 10215 and finds it by its name. It
// reaches fields by path below that name through the scripted user, and checks the record's system
// block directly through Sys. Close does nothing when the dialog is not open, so a test can call
// it after the dialog has already gone.
struct SettingsTest : WindowTest {
  KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }
  CAnlEinst* Open() {
    RunMenuCommand(10215);
    // The menu command's queued work is run out before the search. Without that, FindOpenWindow
    // could look before the dialog is listed, and Open would return null.
    user.RunUntilIdle();
    return dynamic_cast<CAnlEinst*>(FindOpenWindow(ANL_EINST_NAME));
  }
  kit::Object* In(const std::string& path) { return user.Find(std::string(ANL_EINST_NAME) + "/" + path); }
  void Close() {
    if (UIW_WINDOW* w = FindOpenWindow(ANL_EINST_NAME)) app->windows().Close(w);
  }
  Paths ItemsOf(kit::Object* o) {
    Paths t;
    // When o is not a combo box, c is null and the loop never runs, so the result is an empty list
    // rather than a crash. Only items with the string search id are collected, so other item kinds
    // are left out of the list.
    auto* c = dynamic_cast<kit::ComboBox*>(o);
    for (int i = 0; c && i < c->ItemCount(); ++i)
      if (c->Item(i)->SearchId() == kit::ID_STRING) t.push_back(c->Item(i)->Text());
    return t;
  }
};

TEST_F(SettingsTest, FieldsStoreIntoTheSystemBlock) {
  NewRecord(14);
  // GebuehrErf starts at 0 so that the single press below must give exactly 1.
  Sys().GebuehrErf = 0;
  const Paths before = Dump();
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(g_DialogOpen, 1);
  ASSERT_TRUE(user.Type(In("LKZ"), "0041"));
  ASSERT_TRUE(user.Type(In("OKZ"), "030"));
  ASSERT_TRUE(user.Type(In("CODE1"), "1234567"));  // cut to six digits
  ASSERT_TRUE(user.Press(In("GEBUEHRERF")));
  // The test pairs the menu text MenItem(6) with MohMode 3, the value checked after closing.
  ASSERT_TRUE(user.ChooseText(In("MUSIC"), MenItem(6)));
  Close();
  // The dialog count goes from 1 while open to 0 after Close, and the stored values are only
  // checked after that point.
  EXPECT_EQ(g_DialogOpen, 0);
  EXPECT_STREQ(Sys().Lkz, "0041");
  EXPECT_STREQ(Sys().Okz, "030");
  EXPECT_STREQ(Sys().FirmaCode, "123456");
  EXPECT_EQ(Sys().GebuehrErf, 1);
  EXPECT_EQ(Sys().MohMode, 3);
  // This vector is compared as given, not sorted, so it must match Changed's output in both
  // content and order.
  EXPECT_EQ(Changed(before), (Paths{"sys.GebuehrErf", "sys.MohMode", "sys.Lkz", "sys.Okz", "sys.FirmaCode"}));
}

TEST_F(SettingsTest, LanguageList) {
  NewRecord(14);
  // A text starting with '*' stands in for a switched-off language. The original pointer is kept
  // in saved and put back after the first Close, because g_Lvfv is global and later tests read it.
  char off[] = "*Spanisch";
  char* saved = g_Lvfv[34];
  g_Lvfv[34] = off;  // LVFV 35 switched off
  Sys().AnlLanguage = 3;
  ASSERT_NE(Open(), nullptr);
  Paths expected{Lvfv(33)};
  // This is the order the combo shows its items in, with Lvfv(35) left out. Note that 37 comes
  // before 36.
  for (int n : {31, 32, 34, 37, 36, 38, 39, 40, 41, 42, 43, 44}) expected.push_back(Lvfv(n));
  EXPECT_EQ(ItemsOf(In("LANGUAGE")), expected);
  ASSERT_TRUE(user.ChooseText(In("LANGUAGE"), Lvfv(37)));
  // Choosing Lvfv(37) stores 7 right away, before the dialog closes.
  EXPECT_EQ(Sys().AnlLanguage, 7);
  Close();
  g_Lvfv[34] = saved;
  // A value that names no language: none is shown as chosen, and the value stays.
  for (int value : {0, 16, 200}) {
    // 0, 16 and 200 all fit the uint8_t field unchanged, so the final check compares the exact
    // value that was set.
    Sys().AnlLanguage = static_cast<std::uint8_t>(value);
    ASSERT_NE(Open(), nullptr);
    EXPECT_STREQ(In("LANGUAGE")->Text(), "") << value;
    Close();
    EXPECT_EQ(Sys().AnlLanguage, value);
  }
  EXPECT_EQ(LanguageFromText(Lvfv(45)), 15);
  EXPECT_EQ(LanguageFromText("Klingonisch"), 0);
}

TEST_F(SettingsTest, RateAtClosing) {
  // stored is the rate in the record beforehand. typed is null when the field is left untouched. A
  // null result means Lvfv(48) is expected. message says whether MsgItem(21) appears on closing.
  // For example, stored "121" with "0" typed ends as Lvfv(48) with one message.
  struct Case { const char* stored; const char* typed; const char* result; bool message; };
  const Case cases[] = {
      {"121", "0", nullptr, true}, {"121", "", nullptr, true}, {"121", "9999", "9999", false},
      // A rate nobody typed stays as the record has it, longer or out of range.
      {"12345", nullptr, "12345", false}, {"0", nullptr, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    NewRecord(14);
    ::SetText(Sys().PttRate, c.stored);
    ASSERT_NE(Open(), nullptr);
    if (c.typed) {
      ASSERT_TRUE(user.Type(In("PTT"), c.typed));
    }
    // The list is emptied after opening and typing, so only boxes raised by Close are counted.
    display.messageBoxes.shown.clear();
    Close();
    EXPECT_STREQ(Sys().PttRate, c.result ? c.result : Lvfv(48));
    ASSERT_EQ(display.messageBoxes.shown.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(display.messageBoxes.shown[0].text, MsgItem(21));
    }
  }
}

TEST_F(SettingsTest, CompaniesOnAndOff) {
  NewRecord(14);
  CKfgRecord& rec = *g_KfgRecord;
  // FirmenEin 0 with entries marked for companies 5 and 1. Switching on below resets entry 1's
  // out-of-range 5 to 0 and keeps entry 2's 1. Switching off then also resets entry 2 to 0.
  Sys().FirmenEin = 0;
  rec.TlnEntries[1]->Firma = 5;
  rec.TlnEntries[2]->Firma = 1;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(In("FIRMA2"), nullptr);
  EXPECT_NE(In("FIRMA1"), nullptr);
  ASSERT_TRUE(user.Press(In("FIRMEN")));
  EXPECT_EQ(Sys().FirmenEin, 1);
  EXPECT_NE(In("FIRMA2"), nullptr);
  EXPECT_EQ(rec.TlnEntries[1]->Firma, 0);
  EXPECT_EQ(rec.TlnEntries[2]->Firma, 1);
  ASSERT_TRUE(user.Type(In("FIRMA2/UUS2"), "Second"));
  ASSERT_TRUE(user.Press(In("FIRMA2/FIRMA2L98")));
  ASSERT_TRUE(user.Press(In("FIRMEN")));
  EXPECT_EQ(Sys().FirmenEin, 0);
  EXPECT_EQ(In("FIRMA2"), nullptr);
  EXPECT_EQ(rec.TlnEntries[2]->Firma, 0);
  Close();
  EXPECT_EQ(Sys().FirmenEin, 0);
  // The second company's logo text and reserve box stay in FirmaEntry[1] after companies are
  // switched off again.
  EXPECT_STREQ(Sys().FirmaEntry[1].LogoText, "Second");
  EXPECT_EQ(Sys().FirmaEntry[1].Reserves9899, 1);
}

// FirmenEin 2 from a file is two companies, as it is written: shown as on and kept when
// nobody presses the box; pressing it switches the second company off.
TEST_F(SettingsTest, CompanyValueFromAFileStaysUntilTheBoxIsPressed) {
  for (bool press : {false, true}) {
    SCOPED_TRACE(press ? "pressed" : "viewed");
    NewRecord(14);
    Sys().FirmenEin = 2;
    ASSERT_NE(Open(), nullptr);
    EXPECT_NE(In("FIRMA2"), nullptr);
    EXPECT_TRUE(dynamic_cast<kit::Button*>(In("FIRMEN"))->IsSelected());
    // Focus without a press must leave the stored 2 unchanged. Only a press rewrites it, here to
    // 0.
    ASSERT_TRUE(user.Focus(In("FIRMEN")));
    if (press) {
      ASSERT_TRUE(user.Press(In("FIRMEN")));
      EXPECT_EQ(In("FIRMA2"), nullptr);
    }
    Close();
    EXPECT_EQ(Sys().FirmenEin, press ? 0 : 2);
  }
}

struct ActorTest : SettingsTest {
  // OpenActors returns the global window pointer, which Close sets back to null.
  CWinAktor* OpenActors() {
    RunMenuCommand(10312);
    user.RunUntilIdle();
    return g_WinAktor;
  }
  int Rows(kit::Object* o) {
    // Each CRadioGroup counts as one actor row, and containers are walked recursively so nested
    // groups are counted too.
    int n = dynamic_cast<CRadioGroup*>(o) ? 1 : 0;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children()) n += Rows(k);
    return n;
  }
  // The send button is found by its value, 11001.
  bool HasSend() { return WindowTest::ByValue(g_WinAktor, 11001) != nullptr; }
};

TEST_F(ActorTest, RowsForRemoteActorsOnly) {
  // model1 0 means NewRecord builds no second unit, and f1 is then not applied. Rows is the
  // expected count of actors whose function is the bell text MenItem(11) rather than MenItem(5).
  struct Case { int model0, model1; const char* f0[2]; const char* f1[2]; int rows; };
  const std::string bell = MenItem(11), none = MenItem(5);
  const Case cases[] = {
      {13, 0, {bell.c_str(), bell.c_str()}, {}, 1},   // a 310 has one actor
      {13, 0, {none.c_str(), bell.c_str()}, {}, 0},   // no row, no send button
      {14, 0, {bell.c_str(), bell.c_str()}, {}, 2},
      {10, 13, {none.c_str(), none.c_str()}, {none.c_str(), bell.c_str()}, 1},  // unit 1's actor 2 even on a 310
  };
  for (const Case& c : cases) {
    NewRecord(c.model0, c.model1);
    for (int a = 0; a < 2; ++a) {
      ::SetText(g_KfgRecord->Units[0]->AktorFunction[a], c.f0[a]);
      if (c.model1) ::SetText(g_KfgRecord->Units[1]->AktorFunction[a], c.f1[a]);
    }
    ASSERT_NE(OpenActors(), nullptr);
    // The window's own RowCount and the counted radio groups must agree, and the send button
    // exists only when at least one row does.
    EXPECT_EQ(g_WinAktor->RowCount, c.rows);
    EXPECT_EQ(Rows(g_WinAktor), c.rows);
    EXPECT_EQ(HasSend(), c.rows > 0);
    app->windows().Close(g_WinAktor);
    EXPECT_EQ(g_WinAktor, nullptr);
  }
}

TEST_F(ActorTest, ChosenPositionIsTheState) {
  NewRecord(10, 14);
  CAnlUnit& u1 = *g_KfgRecord->Units[1];
  ::SetText(u1.AktorFunction[1], MenItem(11));
  u1.AktorState[1] = 0;
  ASSERT_NE(OpenActors(), nullptr);
  const std::vector<CRadioGroup*> rows = wintest::AllOf<CRadioGroup>(g_WinAktor);
  ASSERT_EQ(rows.size(), 1u);
  // Child 1 of the only row is chosen. After the window closes, its index becomes AktorState[1].
  ASSERT_TRUE(user.Press(rows[0]->Child(1)));
  app->windows().Close(g_WinAktor);
  EXPECT_EQ(u1.AktorState[1], 1);
  ASSERT_NE(OpenActors(), nullptr);
  display.messageBoxes.shown.clear();
  // The send button starts the actor job through the main menu (on a line that cannot open).
  RegisterActorJob();
  setenv("CTI_COM1", (dir + "/none").c_str(), 1);
  g_CtiMode = g_DdeEin = CTI_MODE_SERIAL;
  g_ComPort = 1;
  ASSERT_TRUE(user.Press(WindowTest::ByValue(g_WinAktor, 11001)));
  // MsgItem(800) must not appear among the messages, even though the serial line cannot open.
  for (const auto& m : display.messageBoxes.shown) EXPECT_NE(m.text, MsgItem(800));
  CJobWindow* job = Job();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->Mode(), JOB_AKTOR_MANUELL);
  app->windows().Close(job);
  app->windows().Close(g_WinAktor);
}

// A pair's record without its slave: no unit, no group.
TEST_F(ActorTest, PairWithoutItsSlave) {
  NewRecord(10, 14);
  ::SetText(g_KfgRecord->Units[0]->AktorFunction[0], MenItem(11));
  // The slave unit is deleted and its pointer nulled. The window must still open and show unit 0's
  // single bell row.
  delete g_KfgRecord->Units[1];
  g_KfgRecord->Units[1] = nullptr;
  ASSERT_NE(OpenActors(), nullptr);
  EXPECT_EQ(g_WinAktor->RowCount, 1);
  app->windows().Close(g_WinAktor);
}

// F1 in each new window and page gives its own help context.
TEST_F(ActorTest, HelpOfTheNewWindowsAndPages) {
  NewRecord(10);
  ::SetText(g_KfgRecord->Units[0]->AktorFunction[0], MenItem(11));
  struct Case { int kindMen; const char* path; unsigned long context; };
  for (const Case& c : {Case{1, "WINANLAGE/RUFRHYT", 100220}, Case{2, "WINANLAGE/STELLIG", 100221},
                        Case{3, "WINANLAGE/TLNFIRMA", 100217}}) {
    g_KfgRecord->KfgSystemBlock.FirmenEin = 1;
    RunMenuCommand(10210);
    user.RunUntilIdle();
    ASSERT_NE(g_WinAnlage, nullptr);
    auto* combo = user.Find("WINANLAGE/GRUPPEMASTER/10006");
    // Each case chooses a kind in the master group's 10006 combo before asking for help on the
    // field that belongs to that kind.
    ASSERT_TRUE(user.ChooseText(combo, MenItem(c.kindMen)));
    display.help.shown.clear();
    ASSERT_TRUE(user.Help(user.Find(c.path))) << c.path;
    ASSERT_FALSE(display.help.shown.empty()) << c.path;
    EXPECT_EQ(display.help.shown.back().context, c.context) << c.path;
    app->windows().Close(g_WinAnlage);
  }
  ASSERT_NE(Open(), nullptr);
  display.help.shown.clear();
  ASSERT_TRUE(user.Help(In("OKZ")));
  ASSERT_FALSE(display.help.shown.empty());
  EXPECT_EQ(display.help.shown.back().context, 100206u);
  Close();
  ASSERT_NE(OpenActors(), nullptr);
  display.help.shown.clear();
  // Help on the actor window's close button gives the window's context, 100222.
  ASSERT_TRUE(user.Help(WindowTest::ByValue(g_WinAktor, kit::S_CLOSE)));
  ASSERT_FALSE(display.help.shown.empty());
  EXPECT_EQ(display.help.shown.back().context, 100222u);
  app->windows().Close(g_WinAktor);
}

}  // namespace
