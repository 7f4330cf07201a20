// The system view and its unit groups, driven by the scripted user over a record.
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;
using Paths = std::vector<std::string>;

struct SystemViewTest : WindowTest {
  std::string Men(int n) { return MenItem(n); }
};

TEST_F(SystemViewTest, OpeningWithoutAUnitMakesASingle520) {
  delete g_KfgRecord->Units[0];
  g_KfgRecord->Units[0] = nullptr;
  ASSERT_NE(OpenView(), nullptr);
  ASSERT_NE(g_KfgRecord->Units[0], nullptr);
  EXPECT_STREQ(g_KfgRecord->Units[0]->GetModelText(), Lvfv(14));
  EXPECT_EQ(g_KfgRecord->Units[0]->Role, UNIT_ROLE_SINGLE);
  EXPECT_EQ(g_KfgRecord->AnlageWindow, g_WinAnlage);
  EXPECT_EQ(g_DialogOpen, 1);
  app->windows().Close(g_WinAnlage);
  EXPECT_EQ(g_WinAnlage, nullptr);
  EXPECT_EQ(g_KfgRecord->AnlageWindow, nullptr);
  EXPECT_EQ(g_DialogOpen, 0);
}

TEST_F(SystemViewTest, APairOf520IsShownAs742WithoutFactorySettings) {
  NewRecord(10, 14);
  g_KfgRecord->Units[0]->SetModelFromText(Lvfv(14));
  delete g_KfgRecord->Units[1];  // a pair without its slave gets one
  g_KfgRecord->Units[1] = nullptr;
  const int analog = g_KfgRecord->Units[0]->AnalogCount;
  ASSERT_NE(OpenView(), nullptr);
  EXPECT_STREQ(g_KfgRecord->Units[0]->GetModelText(), Lvfv(10));
  EXPECT_EQ(g_KfgRecord->Units[0]->AnalogCount, analog);  // the old model's counts stay
  EXPECT_EQ(g_KfgRecord->KfgSystemBlock.TlnCount, 80);
  ASSERT_NE(g_KfgRecord->Units[1], nullptr);
  EXPECT_STREQ(g_KfgRecord->Units[1]->GetModelText(), Lvfv(14));
  EXPECT_EQ(g_KfgRecord->Units[1]->Role, UNIT_ROLE_SLAVE);
  EXPECT_NE(Find("GRUPPEMASTER"), nullptr);
  EXPECT_EQ(Find("GRUPPESLAVE"), nullptr);
  EXPECT_STREQ(g_WinAnlage->DefaultPage->Text(), MenItem(12));
}

// The type combo: what a change does to the record, confirmed or not.
TEST_F(SystemViewTest, TypeChanges) {
  struct Case { int fromLvfv, toLvfv; bool yes; int units; int tlnCount; bool mainNumber; };
  const Case cases[] = {
      {2, 1, true, 2, 80, false},   // single -> pair: unit 1 appears as a 520
      {1, 2, true, 1, 40, false},   // pair -> single: unit 1 goes
      {2, 3, true, 1, 40, true},    // single -> system connection: the main number row
      {3, 2, false, 1, 40, true},   // refused: the old type, with its main number row
      {1, 4, false, 2, 80, false},  // refused on a pair: still a pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Lvfv(c.fromLvfv)) + " -> " + Lvfv(c.toLvfv));
    if (c.fromLvfv == 1) NewRecord(10, 14);
    else NewRecord(14);
    g_KfgRecord->SetAnlagenartFromText(Lvfv(c.fromLvfv));
    ASSERT_NE(OpenView(), nullptr);
    display.messageBoxes.QueueAnswer(c.yes ? kit::Answer::YES : kit::Answer::NO);
    display.messageBoxes.shown.clear();
    Choose("ANLAGENART", Lvfv(c.toLvfv));
    ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
    EXPECT_EQ(display.messageBoxes.shown[0].text, std::string(MsgItem(158)) + "\n" + MsgItem(159));
    EXPECT_STREQ(g_KfgRecord->GetAnlagenartText(), Lvfv(c.yes ? c.toLvfv : c.fromLvfv));
    EXPECT_STREQ(TextOf("ANLAGENART"), Lvfv(c.yes ? c.toLvfv : c.fromLvfv));
    EXPECT_EQ(g_KfgRecord->Units[1] != nullptr ? 2 : 1, c.units);
    if (c.units == 2) {
      EXPECT_STREQ(g_KfgRecord->Units[1]->GetModelText(), Lvfv(14));
    }
    EXPECT_EQ(g_KfgRecord->KfgSystemBlock.TlnCount, c.tlnCount);
    EXPECT_EQ(Find("RUF1") != nullptr, c.mainNumber);
    EXPECT_EQ(g_KfgRecord->Units[0]->Role,
              g_KfgRecord->KfgSystemBlock.Anlagenart == ANLAGENART_PAIR ? UNIT_ROLE_MASTER : UNIT_ROLE_SINGLE);
    // Choosing the type that is set asks nothing.
    display.messageBoxes.shown.clear();
    Choose("ANLAGENART", g_KfgRecord->GetAnlagenartText());
    EXPECT_TRUE(display.messageBoxes.shown.empty());
    app->windows().Close(g_WinAnlage);
  }
}

// The kind lists per group, port, pair and model.
TEST_F(SystemViewTest, OfferedPortKinds) {
  struct Case { bool slave; int port; bool pair; int modelLvfv; std::vector<int> men; };
  const Case cases[] = {
      {false, 0, false, 10, {1, 2}},          {false, 1, false, 13, {3}},
      {false, 1, false, 10, {0, 1, 2, 3}},    {false, 1, true, 15, {4}},
      {false, 1, true, 10, {1, 2, 3, 4}},     {false, 2, false, 10, {0, 1, 2, 3}},
      {false, 3, true, 10, {0, 1, 2, 3, 4}},  {true, 0, true, 14, {4}},
      {true, 0, true, 13, {4}},               {true, 0, true, 10, {4, 1, 2}},
      {true, 1, true, 13, {3}},               {true, 1, true, 11, {1, 2, 3, 4}},
      {true, 2, true, 10, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OfferedPortKinds(c.slave, c.port, c.pair, Lvfv(c.modelLvfv)), c.men)
        << c.slave << " " << c.port << " " << c.pair << " " << Lvfv(c.modelLvfv);
  // LVFV 17 to 19 name no model: no branch of theirs is taken for a real model name.
  for (int n : {17, 18, 19})
    for (int m = 10; m <= 16; ++m) EXPECT_STRNE(Lvfv(n), Lvfv(m));
}

TEST_F(SystemViewTest, TheGroupsShowTheModelsTheyOffer) {
  NewRecord(10, 14);
  ASSERT_NE(OpenView(), nullptr);
  // The master of a pair is offered no 520 and no 310; the slave all seven.
  EXPECT_EQ(Items("GRUPPEMASTER/10000"), (Paths{Lvfv(10), Lvfv(11), Lvfv(12), Lvfv(15), Lvfv(16)}));
  ASSERT_TRUE(PressValue(10503));
  EXPECT_EQ(Find("GRUPPEMASTER"), nullptr);
  EXPECT_EQ(Items("GRUPPESLAVE/20000"),
            (Paths{Lvfv(14), Lvfv(10), Lvfv(11), Lvfv(12), Lvfv(13), Lvfv(15), Lvfv(16)}));
  EXPECT_STREQ(g_WinAnlage->DefaultPage->Text(), MenItem(14));
  EXPECT_EQ(g_WinAnlage->DefaultPage->UnitSel, UNITSEL_UNIT1);
  // The slave's 520 has one port: its link.
  EXPECT_EQ(Items("GRUPPESLAVE/20005"), (Paths{Men(4)}));
  EXPECT_EQ(Find("GRUPPESLAVE/20006"), nullptr);
  EXPECT_FALSE(Find("GRUPPESLAVE/20001")->Selectable());
  app->windows().Close(g_WinAnlage);

  NewRecord(13);
  ASSERT_NE(OpenView(), nullptr);
  EXPECT_EQ(Items("GRUPPEMASTER/10000"),
            (Paths{Lvfv(13), Lvfv(10), Lvfv(11), Lvfv(12), Lvfv(14), Lvfv(15), Lvfv(16)}));
  EXPECT_EQ(Items("GRUPPEMASTER/10006"), (Paths{Men(3)}));  // a 310 has only the internal S0 bus there
  EXPECT_EQ(Find("GRUPPEMASTER/10007"), nullptr);
}

TEST_F(SystemViewTest, AModelChangeResetsTheUnitAndRebuildsItsRows) {
  NewRecord(10);
  ASSERT_NE(OpenView(), nullptr);
  ASSERT_NE(Find("GRUPPEMASTER/10008"), nullptr);
  Press("BEREICHRS232C1/DRUCKER1");
  Choose("GRUPPEMASTER/10006", Men(1));  // a page on show while the model changes
  auto before = Dump();
  Choose("GRUPPEMASTER/10000", Lvfv(12));
  EXPECT_STREQ(g_KfgRecord->Units[0]->GetModelText(), Lvfv(12));
  EXPECT_NE(Find("GRUPPEMASTER/10006"), nullptr);
  EXPECT_EQ(Find("GRUPPEMASTER/10007"), nullptr);
  EXPECT_EQ(g_WinAnlage->CurrentPage, g_WinAnlage->DefaultPage);
  EXPECT_EQ(g_WinAnlage->BackShown, 0);
  // The factory settings of the 740, the serial interfaces' use included: the default page
  // was rebuilt after them and does not write the old choice back.
  app->windows().Close(g_WinAnlage);
  EXPECT_EQ(g_KfgRecord->Units[0]->Rs232[0].Service, RS232_SERVICE_CTI);
  EXPECT_FALSE(Changed(before).empty());

  // The model already set changes nothing.
  ASSERT_NE(OpenView(), nullptr);
  before = Dump();
  Choose("GRUPPEMASTER/10000", Lvfv(12));
  EXPECT_EQ(Changed(before), Paths{});
}

// What a chosen port kind does: page, slot button, numbers, record objects.
TEST_F(SystemViewTest, ModulePagesPerKind) {
  struct Case { int men; const char* page; bool enabled; bool blockCleared; bool msn, ddi; uint8_t kind; };
  const Case cases[] = {
      {1, "1+MEHR+2", true, true, true, false, PORT_KIND_MSN},
      {2, "1+ANL+2", true, true, false, true, PORT_KIND_DDI},
      {3, "1+TLN+2", true, false, false, false, PORT_KIND_INTERN},
      {0, nullptr, false, true, false, false, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Men(c.men));
    NewRecord(10);
    CAnlUnit& u = *g_KfgRecord->Units[0];
    u.Ports[2].Kind = PORT_KIND_NONE;
    delete u.MsnTables[2];
    u.MsnTables[2] = nullptr;
    delete u.DdiPorts[2];
    u.DdiPorts[2] = nullptr;
    const uint8_t kindBefore = u.Ports[2].Kind;
    for (int s = 20; s < 30; ++s) SetText(g_KfgRecord->KfgSystemBlock.TlnNumbers[s], std::to_string(s + 50));
    ASSERT_NE(OpenView(), nullptr);
    Choose("GRUPPEMASTER/10007", Men(c.men));
    kit::Object* page = g_WinAnlage->CurrentPage;
    if (c.page) {
      EXPECT_STREQ(page->StringId(), c.page);
      EXPECT_STREQ(page->Text(), MenItem(c.men == 1 ? 109 : c.men == 2 ? 112 : 115));
      EXPECT_EQ(g_WinAnlage->BackButton->Parent(), g_WinAnlage);
    } else {
      EXPECT_EQ(page, g_WinAnlage->DefaultPage);
      EXPECT_EQ(g_WinAnlage->BackShown, 0);
    }
    EXPECT_EQ(Find("GRUPPEMASTER/10003")->Selectable(), c.enabled);
    EXPECT_EQ(FieldEmpty(g_KfgRecord->KfgSystemBlock.TlnNumbers[20]), c.blockCleared);
    if (c.men == 3) {
      EXPECT_STRNE(g_KfgRecord->KfgSystemBlock.TlnNumbers[20], "70");  // the block's defaults
    }
    EXPECT_EQ(u.MsnTables[2] != nullptr, c.msn);
    EXPECT_EQ(u.DdiPorts[2] != nullptr, c.ddi);
    EXPECT_EQ(u.Ports[2].Kind, c.kind == 0xFF ? kindBefore : c.kind);
    app->windows().Close(g_WinAnlage);
  }
}

TEST_F(SystemViewTest, SlotButtonTwiceShowsThePageOnceAndBackKeepsTheDefaultPage) {
  NewRecord(10);
  ASSERT_NE(OpenView(), nullptr);
  CRs232AktorPage* defaultPage = g_WinAnlage->DefaultPage;
  Choose("GRUPPEMASTER/10006", Men(1));
  kit::Object* page = g_WinAnlage->CurrentPage;
  EXPECT_EQ(g_WinAnlage->ShowModulePage(UNITSEL_UNIT0, 1, MenItem(1)), 0);
  Press("GRUPPEMASTER/10002");
  EXPECT_EQ(g_WinAnlage->CurrentPage, page);
  Press("ZURUECK");
  EXPECT_EQ(g_WinAnlage->CurrentPage, defaultPage);
  EXPECT_EQ(Find("ZURUECK"), nullptr);
  // The analogue extensions' page; the first port's kinds keep the analogue numbers.
  Press("GRUPPEMASTER/10009");
  EXPECT_STREQ(g_WinAnlage->CurrentPage->StringId(), "1+AB+-1");
  EXPECT_STREQ(g_WinAnlage->CurrentPage->Text(), MenItem(13));
  const std::string analog = g_KfgRecord->KfgSystemBlock.TlnNumbers[0];
  EXPECT_EQ(g_WinAnlage->ShowModulePage(UNITSEL_UNIT0, 0, MenItem(0)), 0);
  EXPECT_EQ(std::string(g_KfgRecord->KfgSystemBlock.TlnNumbers[0]), analog);
}

TEST_F(SystemViewTest, OkOnAPairShowsTheSlaveFirstAndStaysOnAFailedCheck) {
  NewRecord(10, 10);
  ASSERT_NE(OpenView(), nullptr);
  ASSERT_TRUE(PressValue(10503));
  Choose("GRUPPESLAVE/20005", Men(1));  // the slave's only link is gone
  Press("ZURUECK");
  ASSERT_TRUE(PressValue(10502));
  display.messageBoxes.shown.clear();
  PressOk();
  EXPECT_NE(g_WinAnlage, nullptr);
  EXPECT_EQ(g_WinAnlage->View, 0);
  EXPECT_NE(Find("GRUPPESLAVE"), nullptr);
  ASSERT_FALSE(display.messageBoxes.shown.empty());
  EXPECT_EQ(display.messageBoxes.shown.back().text, ErrItem(7));
  Choose("GRUPPESLAVE/20005", Men(4));
  PressOk();
  EXPECT_EQ(g_WinAnlage, nullptr);
  EXPECT_EQ(g_KfgRecord->Units[1]->Ports[0].Kind, PORT_KIND_LINK_C2);
}

// Pair to single while the slave's default page is on show: the page is bound to unit 1 and
// goes before the unit does (AddressSanitizer reports any store into the freed unit).
TEST_F(SystemViewTest, PairToSingleFromTheSlaveViewStoresNothingIntoTheGoneUnit) {
  NewRecord(10, 14);
  ASSERT_NE(OpenView(), nullptr);
  ASSERT_TRUE(PressValue(10503));
  Press("GRUPPESLAVE/20009");  // the slave's analogue page, then back to its default page
  Press("ZURUECK");
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  Choose("ANLAGENART", Lvfv(2));
  EXPECT_EQ(g_KfgRecord->Units[1], nullptr);
  EXPECT_EQ(g_WinAnlage->View, 1);
  EXPECT_EQ(g_WinAnlage->DefaultPage->UnitSel, UNITSEL_UNIT0);
  EXPECT_STREQ(g_WinAnlage->DefaultPage->Text(), MenItem(13));
  EXPECT_NE(Find("GRUPPEMASTER"), nullptr);
  EXPECT_EQ(FindByValue(10502), nullptr);
  app->windows().Close(g_WinAnlage);
}

// A type change confirmed while a port's page is on show tidies the view to its default page.
TEST_F(SystemViewTest, TypeChangeUnderAModulePageReturnsToTheDefaultPage) {
  NewRecord(10);
  ASSERT_NE(OpenView(), nullptr);
  Choose("GRUPPEMASTER/10006", Men(1));
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  Choose("ANLAGENART", Lvfv(1));
  EXPECT_EQ(g_WinAnlage->CurrentPage, g_WinAnlage->DefaultPage);
  EXPECT_EQ(Find("ZURUECK"), nullptr);
  EXPECT_EQ(g_WinAnlage->BackShown, 0);
  ASSERT_NE(FindByValue(10502), nullptr);
  EXPECT_EQ(FindByValue(10502)->Parent(), g_WinAnlage);
  int pages = 0;
  for (kit::Object* o : g_WinAnlage->Children()) pages += o->StringId() && std::strchr(o->StringId(), '+') != nullptr;
  EXPECT_EQ(pages, 0);
}

TEST_F(SystemViewTest, TheDefaultPageStoresActorsServicesAndSpeeds) {
  NewRecord(10);
  CAnlUnit& u = *g_KfgRecord->Units[0];
  u.Rs232[0].Service = RS232_SERVICE_CTI;
  u.Rs232[1].Service = RS232_ABSENT;  // matches no button: kept, as nobody pressed one
  u.Rs232[0].BaudCode = 3;
  ASSERT_NE(OpenView(), nullptr);
  EXPECT_EQ(Items("rs232_1"), (Paths{"4800", "2400", "9600"}));
  const Paths actors{Men(5), Men(8), Men(9), Men(10), Men(11)};
  Paths offered = Items("AKTOR1");
  std::sort(offered.begin(), offered.end());
  Paths sorted = actors;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(offered, sorted);
  auto before = Dump();
  Choose("AKTOR1", Men(11));
  Choose("rs232_2", "2400");
  Press("BEREICHRS232C1/DRUCKER1");
  PressOk();
  ASSERT_EQ(g_WinAnlage, nullptr);
  EXPECT_EQ(Changed(before), (Paths{"unit[0].Rs232[0].Service", "unit[0].Rs232[1].BaudCode",
                                    "unit[0].AktorFunction[0]"}));
  EXPECT_STREQ(u.AktorFunction[0], MenItem(11));
  EXPECT_EQ(u.Rs232[0].Service, RS232_SERVICE_PRINTER);
  EXPECT_EQ(u.Rs232[1].Service, RS232_ABSENT);
  EXPECT_EQ(u.Rs232[1].BaudCode, 2);
  // A remotely switched actor brings the menu's actor item up when the view closes.
  kit::MenuItem* item = FindMenuItem(g_MainWindow->Menu(10300), 10312);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->Selectable());
}

TEST_F(SystemViewTest, HelpAsksWithTheFocusedControlsName) {
  NewRecord(10, 10);
  ASSERT_NE(OpenView(), nullptr);
  struct Case { const char* path; unsigned long context; };
  ASSERT_TRUE(user.Help(Find("GRUPPEMASTER/10001")));
  EXPECT_EQ(display.help.shown.back().context, 100157u);
  ASSERT_TRUE(PressValue(10503));
  for (const Case& c : {Case{"GRUPPESLAVE/20006", 100157}, Case{"GRUPPESLAVE/20000", 100130},
                        Case{"GRUPPESLAVE/20009", 100217}, Case{"ANLAGENART", 100218}}) {
    display.help.shown.clear();
    ASSERT_TRUE(user.Help(Find(c.path))) << c.path;
    ASSERT_FALSE(display.help.shown.empty()) << c.path;
    EXPECT_EQ(display.help.shown.back().context, c.context) << c.path;
  }
}

}  // namespace
