/*
 * Tests the common port dialog CComDlg in both program forms, Tarvel98 and Orlin98. The tests
 * cover which radios it offers for a stored mode, service mode and CAPI driver, the mode it stores
 * on closing, the link actions a mode change takes, the port, speed and own number it writes, and
 * its help context. The fixture swaps the dialog's program hooks for counters and the driver check
 * for FakeDriver, and TearDown puts back every global the tests change.
 */
#include <fstream>
#include <sstream>

#include "common/object_lookup.h"
#include "common/telb_book.h"
#include "dialog_fixture.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_transport.h"
#include "platform/clock.h"

namespace {

// What FakeDriver reports as CAPI driver presence; 0 makes radio 23 not selectable.
int g_driver = 0;
int FakeDriver() { return g_driver; }
// Counters raised by the hooks that Form installs; SetUp zeroes them before each test.
int g_hangUps = 0, g_menuUpdates = 0, g_modeDrops = 0, g_openCount = 0;
int g_serviceMode = 0;
std::vector<unsigned> g_capiHangUps;

struct ComDlgTest : DialogFixture {
  void SetUp() override {
    DialogFixture::SetUp();
    saved = g_ComDlgProgram;
    savedPresent = g_CapiDriverPresent;
    g_CapiDriverPresent = FakeDriver;
    g_hangUps = g_menuUpdates = g_modeDrops = g_openCount = 0;
    g_capiHangUps.clear();
    plat::SetSleeper(&sleeper);
    g_ComPort = 1;
    g_BaudIndex = 2;
    g_LinkUp = 0;
  }
  void TearDown() override {
    g_ComDlgProgram = saved;
    g_CapiDriverPresent = savedPresent;
    plat::SetSleeper(nullptr);
    g_LinkUp = 0;
    g_CtiMode = CTI_MODE_SERIAL;
    g_DdeEin = CTI_MODE_SERIAL;
    // CAPI calls installed by a test are dropped so that none of them reaches the next test.
    g_CapiOps = CapiOps{};
    DialogFixture::TearDown();
  }
  // Loads the form's storage file and gives the dialog fresh hooks. Tarvel98 gets the service
  // mode, hang-up and menu hooks, Orlin98 only a mode-change hook, and Opened and Closed keep
  // g_openCount at the number of open dialogs.
  void Form(bool tarvel) {
    Load(tarvel ? CtiProgram::Tarvel98 : CtiProgram::Orlin98);
    g_ComDlgProgram = ComDlgProgram{};
    g_ComDlgProgram.Tarvel = tarvel;
    g_ComDlgProgram.ServiceMode = tarvel ? &g_serviceMode : nullptr;
    g_ComDlgProgram.Opened = [] { ++g_openCount; };
    g_ComDlgProgram.Closed = [] { --g_openCount; };
    // The unary + turns the captureless lambda into a function pointer, so both branches of ?:
    // have the same type.
    g_ComDlgProgram.HangUp = tarvel ? +[] { ++g_hangUps; } : nullptr;
    g_ComDlgProgram.MenuHook = tarvel ? +[] { ++g_menuUpdates; } : nullptr;
    g_ComDlgProgram.ModeChanged = tarvel ? nullptr : +[] { ++g_modeDrops; };
  }
  // The radios: "-" missing, "x" selected, "o" unselected, "_" not selectable.
  static std::string Radios(kit::Object* dlg) {
    std::string s;
    // Ids 20, 21, 23, 24 and 25 give the five characters in that order.
    for (int id : {20, 21, 23, 24, 25}) {
      auto* b = dynamic_cast<UIW_BUTTON*>(FindObjectById(id, dlg));
      s += !b || !b->IsRadio() ? '-' : !b->Selectable() ? '_' : b->IsSelected() ? 'x' : 'o';
    }
    return s;
  }
  static void Choose(kit::Object* dlg, int id) {
    for (int other : {20, 21, 23, 24, 25})
      if (auto* b = dynamic_cast<UIW_BUTTON*>(FindObjectById(other, dlg)); b && b->IsRadio()) b->SetSelected(other == id);
  }
  std::string WinIni() {
    std::ifstream f(dir + "/win.ini");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  ComDlgProgram saved;
  int (*savedPresent)() = nullptr;
  plat::FakeSleeper sleeper;
};

struct RadioCase {
  bool tarvel;
  int ddeEin, service, driver;
  const char* radios;  // 20 21 23 24 25
};

TEST_F(ComDlgTest, RadioStateFollowsModeServiceModeAndDriver) {
  // Traced from the rows: Tarvel98 shows radios 24 and 25 only in service mode, Orlin98 never
  // does. Mode 4 without a driver leaves radio 23 not selectable, and modes 3, and 2 or 8 outside
  // service mode, select no radio.
  const RadioCase cases[] = {
      {true, 0, 0, 1, "xoo--"},  {true, 1, 0, 1, "oxo--"},  {true, 4, 0, 1, "oox--"},
      {true, 4, 0, 0, "oo_--"},  {true, 2, 0, 1, "ooo--"},  {true, 8, 0, 1, "ooo--"},
      {true, 8, 1, 1, "oooox"},  {true, 2, 1, 1, "oooxo"},  {true, 8, 1, 0, "oo___"},
      {true, 3, 1, 1, "ooooo"},  {true, 3, 0, 0, "oo_--"},
      {false, 0, 0, 1, "xoo--"}, {false, 1, 0, 1, "oxo--"}, {false, 4, 0, 1, "oox--"},
      {false, 4, 0, 0, "oo_--"}, {false, 8, 1, 1, "ooo--"}, {false, 3, 0, 1, "ooo--"},
  };
  for (const RadioCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.tarvel ? "Tarvel98" : "Orlin98") << " DdeEin " << c.ddeEin << " service "
                                    << c.service << " driver " << c.driver);
    Form(c.tarvel);
    g_DdeEin = static_cast<unsigned char>(c.ddeEin);
    g_serviceMode = c.service;
    g_driver = c.driver;
    auto dlg = std::make_unique<CComDlg>();
    EXPECT_EQ(Radios(dlg.get()), c.radios);
    // Building the dialog calls Opened once and destroying it calls Closed once.
    EXPECT_EQ(g_openCount, 1);
    dlg.reset();
    EXPECT_EQ(g_openCount, 0);
  }
}

TEST_F(ComDlgTest, ClosingStoresTheModeWhatTheRadiosSay) {
  struct Case {
    bool tarvel;
    int service, chosen, stored;
  };
  // No radio selected (a listen mode outside service mode, or the driver gone): serial.
  const Case cases[] = {{true, 0, 20, 0}, {true, 0, 21, 1}, {true, 0, 23, 4}, {true, 1, 24, 2}, {true, 1, 25, 8},
                        {true, 0, 0, 1},  {false, 0, 20, 0}, {false, 0, 23, 4}, {false, 0, 0, 1}};
  // Each case starts from stored mode 3, which no radio shows, so the stored value comes only from
  // the radio chosen. For example, Tarvel98 with radio 24 in service mode stores 2 in both
  // g_CtiMode and g_DdeEin.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tarvel << " radio " << c.chosen);
    Form(c.tarvel);
    g_serviceMode = c.service;
    g_driver = 1;
    g_DdeEin = 3;
    auto dlg = std::make_unique<CComDlg>();
    Choose(dlg.get(), c.chosen);
    dlg.reset();
    EXPECT_EQ(g_CtiMode.load(), c.stored);
    EXPECT_EQ(g_DdeEin, c.stored);
  }
}

TEST_F(ComDlgTest, LinkActionsByFormAndModes) {
  struct Case {
    bool tarvel, linkUp;
    int oldMode, newMode;
    const char* actions;  // L logoff, C close, H hang-up
  };
  // In these rows Tarvel98 logs off and closes a link in mode 0 or 1, hangs up when it leaves 4, 2
  // or 8, and keeps 4 to 4. Orlin98 acts when it leaves 0, 1 or 4 for another mode, and a link
  // that is down takes no action.
  const Case cases[] = {
      {true, true, 1, 1, "LC"},  // the serial link is dropped also without a change
      {true, true, 0, 0, "LC"},  {true, true, 0, 1, "LC"}, {true, true, 1, 4, "LC"},
      {true, true, 4, 4, ""},    {true, true, 4, 1, "LH"}, {true, true, 2, 8, "LH"}, {true, true, 8, 0, "LH"},
      {true, false, 1, 0, ""},
      {false, true, 1, 1, ""},  // the charge program keeps an unchanged link
      {false, true, 0, 1, "LC"}, {false, true, 1, 4, "LC"}, {false, true, 4, 1, "LH"},
      {false, true, 2, 1, ""},   {false, true, 8, 0, ""},   {false, false, 4, 1, ""},
  };
  for (const Case& c : cases) {
    ComDlgLinkActions a = ComDlgActionsFor(c.tarvel, c.oldMode, c.newMode, c.linkUp);
    std::string got = std::string(a.Logoff ? "L" : "") + (a.Close ? "C" : "") + (a.HangUp ? "H" : "");
    EXPECT_EQ(got, c.actions) << c.tarvel << " " << c.oldMode << "->" << c.newMode << " up " << c.linkUp;
  }
}

TEST_F(ComDlgTest, ClosingWritesPortAndSpeedAndDropsTheLinkAsItsFormSays) {
  Form(true);
  g_driver = 1;
  g_DdeEin = 4;
  g_CtiMode = 4;
  g_LinkUp = 1;
  auto dlg = std::make_unique<CComDlg>();
  // Combo index 2 of id 3 gives port 3, and index 2 of id 11 gives baud index 2, written as PORT=3
  // and SPEED=9600.
  dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(3, dlg.get()))->SetCurrentIndex(2);
  dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(11, dlg.get()))->SetCurrentIndex(2);
  FindObjectById(26, dlg.get())->SetText("0301234567890123456789012345");
  Choose(dlg.get(), 21);
  dlg.reset();
  EXPECT_EQ(g_ComPort, 3);
  EXPECT_EQ(g_BaudIndex, 2);
  EXPECT_STREQ(g_CapiRnr, "03012345678901234567890");  // 23 characters
  EXPECT_NE(WinIni().find("PORT=3"), std::string::npos) << WinIni();
  EXPECT_NE(WinIni().find("SPEED=9600"), std::string::npos) << WinIni();
  EXPECT_EQ(g_hangUps, 1);
  EXPECT_EQ(g_menuUpdates, 1);
  // Tarvel98 leaving mode 4 for 1 hangs up through its hook, updates the menu once and waits 1000
  // ms through the fake sleeper.
  EXPECT_EQ(sleeper.totalMs, 1000);

  // The charge program: its ISDN call is released with the record's ids, only when registered.
  Form(false);
  // conn lives on the stack, so g_CtiConn is cleared again before conn goes out of scope.
  CtiConnRecord conn;
  conn.ApplId = 7;
  conn.Ncci = 0x10101;
  conn.Plci = 0x101;
  g_CtiConn = &conn;
  g_CapiOps.HangUp = [](unsigned a, unsigned n, unsigned p) { g_capiHangUps = {a, n, p}; };
  g_CtiMode = 4;
  g_LinkUp = 1;
  // Combo index 0 on id 11 is written as SPEED=2400.
  g_BaudIndex = 0;
  dlg = std::make_unique<CComDlg>();
  dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(11, dlg.get()))->SetCurrentIndex(0);
  Choose(dlg.get(), 21);
  dlg.reset();
  g_CtiConn = nullptr;
  EXPECT_EQ(g_capiHangUps, (std::vector<unsigned>{7, 0x10101, 0x101}));
  EXPECT_EQ(g_modeDrops, 1);
  EXPECT_NE(WinIni().find("SPEED=2400"), std::string::npos) << WinIni();
  EXPECT_EQ(g_menuUpdates, 1);  // no menu hook
}

// The number a dial-out call sends as the calling number is the connection record's: both
// forms refresh it when the dialog closes, not only at the next start.
TEST_F(ComDlgTest, ClosingRefreshesTheOwnNumberTheCallDialsWith) {
  for (bool tarvel : {true, false}) {
    SCOPED_TRACE(tarvel ? "Tarvel98" : "Orlin98");
    Form(tarvel);
    CtiConnRecord conn;
    TelbEntry own;
    std::snprintf(own.Rnr, sizeof own.Rnr, "%s", "0301111");
    conn.OwnEntry = &own;
    g_CtiConn = &conn;
    auto dlg = std::make_unique<CComDlg>();
    // The own-number field is id 26 in Tarvel98 and id 24 in Orlin98.
    FindObjectById(tarvel ? 26 : 24, dlg.get())->SetText("0409999");
    dlg.reset();
    g_CtiConn = nullptr;
    EXPECT_STREQ(g_CapiRnr, "0409999");
    EXPECT_STREQ(own.Rnr, "0409999");
  }
}

TEST_F(ComDlgTest, HelpShowsTheDialogsContextInTheProgramsFile) {
  for (bool tarvel : {true, false}) {
    Form(tarvel);
    CComDlg dlg;
    // An L_HELP event on the dialog opens help at context 200072 in the help file of the current
    // form.
    dlg.Event(UI_EVENT(kit::L_HELP, &dlg));
    ASSERT_FALSE(display.help.shown.empty());
    EXPECT_EQ(display.help.shown.back().file, tarvel ? "Tarvel98.hlp" : "Orlin98.hlp");
    EXPECT_EQ(display.help.shown.back().context, 200072u);
  }
}

}  // namespace
