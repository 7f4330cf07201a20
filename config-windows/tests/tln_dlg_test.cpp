// The extension window: its bar of buttons and what each press rebuilds, the page and table
// views of a block, the settings and charges pages, the four tables, and that whatever is
// edited lands in the extension's entry when the page, the view or the window goes.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/tln_pages.h"
#include "config_windows/tln_rules.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;
using Paths = std::vector<std::string>;

struct TlnTest : WindowTest {
  CKfgRecord& Rec() { return *g_KfgRecord; }
  CTlnEntry& Entry(int slot) { return *Rec().TlnEntries[slot]; }
  void Number(int slot, const char* number) { SetText(Rec().KfgSystemBlock.TlnNumbers[slot], number); }
  void ClearBlock(int block) {
    for (int s = 10 * block; s < 10 * block + 10; ++s) Number(s, "");
  }
  // Port p of a unit as an internal S0 bus.
  void InternalPort(int unit, int port) { Rec().Units[unit]->Ports[port] = {1, PORT_KIND_INTERN}; }
  CTlnDlg* Open() {
    RunMenuCommand(10230);
    user.RunUntilIdle();
    return g_TlnDlg;
  }
  void Close() {
    if (g_TlnDlg) app->windows().Close(g_TlnDlg);
    user.RunUntilIdle();
  }
  kit::Object* In(const std::string& path) { return user.Find(std::string(TLN_DLG_NAME) + "/" + path); }
  bool PressButton(int value) {
    kit::Object* b = g_TlnDlg ? ByValue(g_TlnDlg, value) : nullptr;
    return b && user.Press(b);
  }
  kit::Notebook* Notebook() { return g_TlnDlg ? g_TlnDlg->ViewNotebook : nullptr; }
  Paths ItemsIn(const std::string& path) {
    Paths t;
    auto* combo = dynamic_cast<kit::ComboBox*>(In(path));
    for (int i = 0; combo && i < combo->ItemCount(); ++i) t.push_back(combo->Item(i)->Text());
    return t;
  }
  Paths Tabs() {
    Paths t;
    for (int k = 0; Notebook() && k < Notebook()->PageCount(); ++k) t.push_back(kit::Notebook::TabText(Notebook()->Page(k)));
    return t;
  }
  kit::Object* CurrentPage() { return Notebook() ? Notebook()->Page(Notebook()->CurrentPage()) : nullptr; }
  // Objects of that name below an object.
  static int CountNamed(kit::Object* o, const char* name) {
    int n = o->StringId() && std::strcmp(o->StringId(), name) == 0;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children()) n += CountNamed(k, name);
    return n;
  }
  // Every text shown below an object, depth-first.
  static void Texts(kit::Object* o, Paths& out) {
    if (o->Text() && *o->Text()) out.push_back(o->Text());
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children()) Texts(k, out);
  }
  static bool Shows(kit::Object* o, const std::string& text) {
    Paths t;
    Texts(o, t);
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  // A single 520 with its eight analogue extensions numbered 11-18 and door intercoms 19, 20.
  void Single520WithDoors() {
    NewRecord(14);
    Number(8, "19");
    Number(9, "20");
  }
  // A 742 master with a 520 slave; unit 0's port 2 and unit 1's port 1 internal buses with numbers.
  // Unit 0's port 3 and unit 1's ports 2 and 3 are MSN ports.
  void PairWithBuses() {
    NewRecord(10, 16);
    InternalPort(0, 2);
    Rec().Units[0]->Ports[3] = {1, PORT_KIND_MSN};
    ClearBlock(2);
    ClearBlock(3);
    Number(22, "42");
    Number(25, "45");
    InternalPort(1, 1);
    Rec().Units[1]->Ports[2] = {1, PORT_KIND_MSN};
    Rec().Units[1]->Ports[3] = {1, PORT_KIND_MSN};
    ClearBlock(5);
    ClearBlock(6);
    ClearBlock(7);
    Number(51, "71");
  }
  static kit::Button* FirstButton(kit::Object* o) {
    if (auto* b = dynamic_cast<kit::Button*>(o)) return b;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        if (kit::Button* b = FirstButton(k)) return b;
    return nullptr;
  }
};

TEST_F(TlnTest, BlockButtonsFollowTheUnitsTheirPortsAndNumbers) {
  struct Case {
    const char* what;
    std::function<void(TlnTest&)> setUp;
    Paths buttons;
    int messages;
    bool slavePrompt;
  };
  const Case cases[] = {
      {"single unit: its analogue block and the bus with numbers",
       [](TlnTest& t) {
         t.NewRecord(10);
         t.InternalPort(0, 2);
         t.InternalPort(0, 3);  // no numbers
         t.ClearBlock(2);
         t.ClearBlock(3);
         t.Number(22, "42");
         t.Rec().Units[0]->Ports[1] = {1, PORT_KIND_MSN};
         t.Number(10, "30");  // not a bus
       },
       {"30021", "30023"}, 0, false},
      {"pair", [](TlnTest& t) { t.PairWithBuses(); }, {"30021", "30023", "30025", "30026"}, 0, true},
      {"pair without its slave", [](TlnTest& t) {
         t.PairWithBuses();
         delete t.Rec().Units[1];
         t.Rec().Units[1] = nullptr;
       }, {"30021", "30023"}, 0, false},
      {"slave without analogue numbers", [](TlnTest& t) {
         t.PairWithBuses();
         t.ClearBlock(4);
       }, {"30021", "30023", "30026"}, 1, true},
  };
  for (const Case& c : cases) {
    c.setUp(*this);
    display.messageBoxes.shown.clear();
    ASSERT_NE(Open(), nullptr) << c.what;
    Paths buttons;
    for (const char* name : {"30021", "30022", "30023", "30024", "30025", "30026", "30027", "30028"})
      if (In(name)) buttons.push_back(name);
    EXPECT_EQ(buttons, c.buttons) << c.what;
    ASSERT_EQ(static_cast<int>(display.messageBoxes.shown.size()), c.messages) << c.what;
    if (c.messages) {
      EXPECT_EQ(display.messageBoxes.shown[0].text, MsgItem(22)) << c.what;
    }
    const std::string slave = FormatChecked("%s %s", {FmtArg(MenItem(14)), FmtArg(Lvfv(16))});
    EXPECT_EQ(Shows(g_TlnDlg, slave), c.slavePrompt) << c.what;
    EXPECT_EQ(g_TlnDlgType, 1);
    EXPECT_EQ(g_TlnDlgBlock, 0);
    EXPECT_EQ(g_TlnDlgView, 1);
    Close();
    EXPECT_EQ(g_TlnDlg, nullptr) << c.what;
  }
}

// Without an analogue number there is nothing to show: the window says so and its own close
// removes it, not the window in front of it.
TEST_F(TlnTest, NoAnalogueNumberClosesThisWindowOnly) {
  NewRecord(14);
  ClearBlock(0);
  auto* dlg = new CTlnDlg(TLN_DLG_NAME);
  ShowEditWindow(dlg);
  auto* front = new kit::Window(0, 0, 10, 5);
  app->windows().Add(front);
  user.RunUntilIdle();
  EXPECT_EQ(g_TlnDlg, nullptr);
  EXPECT_EQ(FindOpenWindow(TLN_DLG_NAME), nullptr);
  ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(display.messageBoxes.shown[0].text,
            std::string(MsgItem(72)) + "\n" + MsgItem(68) + "\n" + MsgItem(73));
  EXPECT_EQ(front->Parent(), &app->windows());
  EXPECT_EQ(g_MainWindow->Parent(), &app->windows());
  app->windows().Close(front);
}

TEST_F(TlnTest, EachPressRebuildsTheViewKeepingTheOtherChoices) {
  PairWithBuses();
  ASSERT_NE(Open(), nullptr);
  struct Step {
    int press, type, block, view;
    bool rebuilt;
  };
  const Step steps[] = {
      {TLN_BUTTON_SETTINGS, 1, 0, 1, false},  // the button pressed last
      {TLN_BUTTON_TABLES, 1, 0, 0, true},     {TLN_BUTTON_TABLES, 1, 0, 0, false},
      {30006, 1, 2, 0, true},                 {TLN_BUTTON_CHARGES, 2, 2, 0, true},
      {TLN_BUTTON_CHARGES, 2, 2, 0, false},   {TLN_BUTTON_PAGES, 2, 2, 1, true},
      {TLN_BUTTON_CHARGES, 2, 2, 1, false},   // not the last button, but the type shown
      {TLN_BUTTON_SETTINGS, 1, 2, 1, true},   {30006, 1, 2, 1, true},
      {30006, 1, 2, 1, false},                {30008, 1, 4, 1, true},
      {TLN_BUTTON_TABLES, 1, 4, 0, true},
  };
  for (const Step& s : steps) {
    const std::uint64_t before = g_TlnDlg->ViewWindow->Serial();
    ASSERT_TRUE(PressButton(s.press)) << s.press;
    EXPECT_EQ(g_TlnDlgType, s.type) << s.press;
    EXPECT_EQ(g_TlnDlgBlock, s.block) << s.press;
    EXPECT_EQ(g_TlnDlgView, s.view) << s.press;
    EXPECT_EQ(g_TlnDlg->ViewWindow->Serial() != before, s.rebuilt) << s.press;
    const bool tables = dynamic_cast<CTlnTableNotebook*>(Notebook()) != nullptr;
    EXPECT_EQ(tables, s.view == 0) << s.press;
  }
  Close();
  EXPECT_EQ(g_DialogOpen, 0);
}

TEST_F(TlnTest, PagesInSlotOrderAndTheNextPageChain) {
  NewRecord(10);
  InternalPort(0, 2);
  ClearBlock(2);
  Number(22, "43");  // the third and the seventh slot of the block
  Number(26, "47");
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(PressButton(30006));
  EXPECT_EQ(Tabs(), (Paths{"43", "47"}));
  EXPECT_EQ(g_TlnNextPage[2], 1);
  EXPECT_EQ(g_TlnNextPage[6], 0);
  Close();

  // Eight analogue extensions and both door intercoms: ten pages, the door intercoms last; the
  // next button of the tenth leads to the first.
  Single520WithDoors();
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Tabs(), (Paths{"11", "12", "13", "14", "15", "16", "17", "18", "Tfe19", "Tfe20"}));
  for (int k = 0; k < 9; ++k) {
    kit::Object* next = ByValue(CurrentPage(), kit::S_PAGE_BASE - (k + 1));
    ASSERT_NE(next, nullptr) << k;
    ASSERT_TRUE(user.Press(next));
    EXPECT_EQ(Notebook()->CurrentPage(), k + 1);
  }
  // The door intercom's page: its forwarding target only, and the way back to the first page.
  EXPECT_NE(user.Find(std::string(TLN_DLG_NAME) + "/UML_TFE"), nullptr);
  EXPECT_EQ(CountNamed(CurrentPage(), "HOTLINE"), 0);
  ASSERT_TRUE(user.Press(ByValue(CurrentPage(), kit::S_PAGE_BASE)));
  EXPECT_EQ(Notebook()->CurrentPage(), 0);
  // Only the page shown has its content.
  for (int k = 0; k < Notebook()->PageCount(); ++k)
    EXPECT_EQ(static_cast<CTlnPage*>(Notebook()->Page(k))->Content != nullptr, k == 0) << k;
  Close();
}

TEST_F(TlnTest, FeatureBoxesByActorSlotAndCompany) {
  PairWithBuses();
  CAnlUnit& u1 = *Rec().Units[1];
  SetText(u1.AktorFunction[0], MenItem(9));
  SetText(u1.AktorFunction[1], MenItem(8));
  SetText(Rec().Units[0]->AktorFunction[0], MenItem(8));
  struct Case {
    int index, slot, unitSel;
    bool shown;
  };
  const Case cases[] = {{9, 0, 1, true},    {10, 0, 1, false}, {9, 40, 0, false}, {10, 40, 0, true},
                        {14, 45, 0, true},  {14, 15, 1, false}, {14, 9, 1, true},  {14, 50, 0, false},
                        {8, 0, 1, false},   {0, 22, 1, true},   {-1, 0, 1, false}, {15, 0, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TlnFeatureShown(c.index, c.slot, c.unitSel), c.shown) << c.index << " slot " << c.slot;

  struct Groups {
    int firmenEin, firma;
    std::vector<int> groups;
    int heading;
  };
  const Groups groups[] = {{0, 1, {0, 1, 2, 3}, 338}, {1, 0, {0, 1}, 339}, {1, 1, {2, 3}, 340}};
  for (const Groups& g : groups) {
    Rec().KfgSystemBlock.FirmenEin = g.firmenEin;
    Entry(0).Firma = g.firma;
    int heading = 0;
    EXPECT_EQ(TlnOrgGroups(Entry(0), &heading), g.groups) << g.firmenEin << g.firma;
    EXPECT_EQ(heading, g.heading);
    // The page shows as many group boxes under that heading.
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Shows(CurrentPage(), MenItem(g.heading)));
    Close();
  }
  // The slave's page shows the box of its second actor and "CLIP"; a bus extension no "CLIP".
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(PressButton(30008));
  EXPECT_TRUE(Shows(CurrentPage(), FormatChecked(MenItem(217), {FmtArg(2)})));
  EXPECT_FALSE(Shows(CurrentPage(), FormatChecked(MenItem(217), {FmtArg(1)})));
  EXPECT_TRUE(Shows(CurrentPage(), "CLIP"));
  ASSERT_TRUE(PressButton(30006));
  EXPECT_FALSE(Shows(CurrentPage(), "CLIP"));
  Close();
}

TEST_F(TlnTest, ExtraTypeOnlyInTheFirstSlotOfA52XUnitWithoutDoorNumbers) {
  struct Case {
    int model0, model1;
    int slot, unitSel;
    bool doorNumbers;
    bool allowed;
  };
  const Case cases[] = {{14, 0, 0, 1, false, true},  {14, 0, 0, 1, true, false}, {14, 0, 1, 1, false, false},
                        {10, 0, 0, 1, false, false}, {10, 14, 40, 0, false, true}, {10, 14, 41, 0, false, false},
                        {14, 10, 40, 0, false, false}};
  for (const Case& c : cases) {
    NewRecord(c.model0, c.model1);
    const int d = c.slot - c.slot % 10;
    Number(d + 8, c.doorNumbers ? "19" : "");
    Number(d + 9, "");
    EXPECT_EQ(TlnExtraTypeAllowed(c.slot, c.unitSel), c.allowed) << c.model0 << "/" << c.model1 << " slot " << c.slot;
  }
  // The settings page of slot 0 offers it last; a door intercom of type 6 in slot 0 offers only it.
  NewRecord(14);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ItemsIn("TLNTYP").back(), MenItem(194));
  Close();
  Entry(0).TlnTyp = 6;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ItemsIn("TLNTYP"), (Paths{MenItem(196), MenItem(194)}));
  EXPECT_NE(In("UML_TFE"), nullptr);
  EXPECT_EQ(In("HOTLINE"), nullptr);
  Close();
}

TEST_F(TlnTest, OutgoingMsnChoices) {
  NewRecord(10, 14);
  CAnlUnit& u0 = *Rec().Units[0];
  CAnlUnit& u1 = *Rec().Units[1];
  Rec().CreateMsnTable(1, 0);
  SetText(u0.MsnTables[0]->Entries[0].Msn, "5550");
  SetText(u0.MsnTables[0]->Entries[3].Msn, "5553");
  u0.Ports[3] = {1, PORT_KIND_DDI};
  Rec().CreateDdiPort(1, 3);
  SetText(u0.DdiPorts[3]->Number, "777");
  u0.Ports[2] = {1, PORT_KIND_MSN};  // an MSN port without a table adds nothing
  u1.Ports[2] = {1, PORT_KIND_MSN};
  Rec().CreateMsnTable(0, 2);
  SetText(u1.MsnTables[2]->Entries[1].Msn, "6661");
  const std::string none = MenItem(258);
  EXPECT_EQ(TlnOutMsnChoices(), (Paths{none, "5550", "5553", "777", "6661"}));
  u1.Ports[2].Present = 0;
  EXPECT_EQ(TlnOutMsnChoices(), (Paths{none, "5550", "5553", "777"}));
  u1.Ports[2].Present = 1;
  // A single unit never lists a slave's numbers, and a pair without its slave has none.
  u0.Role = UNIT_ROLE_SINGLE;
  EXPECT_EQ(TlnOutMsnChoices(), (Paths{none, "5550", "5553", "777"}));
  u0.Role = UNIT_ROLE_MASTER;
  Rec().KfgSystemBlock.Anlagenart = ANLAGENART_SINGLE;
  EXPECT_EQ(TlnOutMsnChoices(), (Paths{none, "5550", "5553", "777"}));
  Rec().KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(ItemsIn("OUTMSN"),
            (Paths{std::string(Entry(0).OutMsn), "5550", "5553", "777", "6661"}));
  ASSERT_TRUE(user.ChooseText(In("OUTMSN"), "6661"));
  Close();
  EXPECT_STREQ(Entry(0).OutMsn, "6661");
}

TEST_F(TlnTest, SetAllTogglesTheWeekdaysOfTheTimePlan) {
  NewRecord(14);
  for (int& d : Entry(0).WeekdayFlags) d = 0;
  Entry(0).WeekdayFlags[2] = 1;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(In("SetMon"), nullptr);  // the time plan waits behind the features
  kit::Object* swap = ByValue(CurrentPage(), TLN_SWAP_GROUPS);
  ASSERT_TRUE(user.Press(swap));
  EXPECT_STREQ(swap->Text(), MenItem(335));
  kit::Object* all = In("SetSonn")->Parent();
  kit::Object* setAll = ByValue(all, TLN_SET_ALL);
  ASSERT_TRUE(user.Press(setAll));
  EXPECT_STREQ(setAll->Text(), MenItem(236));
  for (const char* day : {"SetMon", "SetDien", "SetMitt", "SetDonn", "SetFrei", "SetSam", "SetSonn"})
    EXPECT_TRUE(static_cast<kit::Button*>(In(day))->IsSelected()) << day;
  ASSERT_TRUE(user.Press(setAll));
  EXPECT_STREQ(setAll->Text(), MenItem(235));
  for (const char* day : {"SetMon", "SetDien", "SetMitt", "SetDonn", "SetFrei", "SetSam", "SetSonn"})
    EXPECT_FALSE(static_cast<kit::Button*>(In(day))->IsSelected()) << day;
  ASSERT_TRUE(user.Press(setAll));
  ASSERT_TRUE(user.Press(swap));  // back to the features: the days stored as they went
  EXPECT_STREQ(swap->Text(), MenItem(232));
  EXPECT_EQ(In("SetMon"), nullptr);
  for (int d : Entry(0).WeekdayFlags) EXPECT_EQ(d, 1);
  Close();
}

TEST_F(TlnTest, ChargeCounterText) {
  struct Case {
    int counter;
    const char* text;
  };
  const Case cases[] = {{-1, "???,???"},          {-2, "???,???"},         {0, "  0,000"},
                        {5, "  0,005"},           {12345, " 12,345"},      {999999, "999,999"},
                        {1000000, "1000,000"},    {65536000, "65536,000"}, {2147483647, "2147483,647"}};
  for (const Case& c : cases) EXPECT_EQ(TlnGebCounterText(c.counter), c.text) << c.counter;
  // The page shows the whole value.
  NewRecord(14);
  Entry(0).GebCounter = 65536000;
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(PressButton(TLN_BUTTON_CHARGES));
  EXPECT_TRUE(Shows(CurrentPage(), "65536,000"));
  Close();
}

// The charges page: no metering pulse for a door intercom nor outside the analogue blocks.
TEST_F(TlnTest, ChargesPageOptionsByTypeAndBlock) {
  PairWithBuses();
  Number(8, "19");
  Entry(8).TlnTyp = 6;
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(PressButton(TLN_BUTTON_CHARGES));
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBIMPULS"), 1);
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBINFO"), 1);
  Notebook()->ShowPage(Notebook()->PageCount() - 1);  // the door intercom
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBIMPULS"), 0);
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBINFO"), 0);
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBLIMIT"), 1);
  ASSERT_TRUE(PressButton(30006));
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBIMPULS"), 0);
  EXPECT_EQ(CountNamed(CurrentPage(), "GEBINFO"), 1);
  Close();
}

// Door intercoms have columns in the forwarding and charges tables only, after the others.
TEST_F(TlnTest, TableColumnsPerTable) {
  Single520WithDoors();
  Entry(8).TlnTyp = 6;
  Entry(9).TlnTyp = 6;
  Rec().KfgSystemBlock.FirmenEin = 1;
  Entry(1).Firma = 1;
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(PressButton(TLN_BUTTON_TABLES));
  kit::Object* rights = static_cast<CTlnTablePage*>(Notebook()->Page(0))->Table;
  ASSERT_NE(rights, nullptr);
  EXPECT_EQ(CountNamed(rights, "HOTLINE"), 8);
  EXPECT_TRUE(Shows(rights, FormatChecked("%s (%s)", {FmtArg("12"), FmtArg(FormatChecked(MenItem(103), {FmtArg(2)}))})));
  EXPECT_TRUE(Shows(rights, FormatChecked("%s (%s)", {FmtArg("11"), FmtArg(FormatChecked(MenItem(103), {FmtArg(1)}))})));
  EXPECT_FALSE(Shows(rights, "19"));
  ASSERT_TRUE(user.SelectPage(Notebook(), 1));
  kit::Object* features = static_cast<CTlnTablePage*>(Notebook()->Page(1))->Table;
  ASSERT_NE(features, nullptr);
  EXPECT_EQ(static_cast<CTlnTablePage*>(Notebook()->Page(0))->Table, nullptr);
  EXPECT_FALSE(Shows(features, "19"));
  EXPECT_TRUE(Shows(features, "18"));
  EXPECT_TRUE(Shows(Notebook()->Page(1), "CLIP"));
  ASSERT_TRUE(user.SelectPage(Notebook(), 2));
  kit::Object* uml = static_cast<CTlnTablePage*>(Notebook()->Page(2))->Table;
  ASSERT_NE(uml, nullptr);
  EXPECT_EQ(CountNamed(uml, "UML_SOFORT"), 8);
  EXPECT_EQ(CountNamed(uml, "UML_TFE"), 2);
  Paths texts;
  Texts(uml, texts);
  EXPECT_EQ(texts.back(), "20") << "the door intercoms come last";
  ASSERT_TRUE(PressButton(TLN_BUTTON_CHARGES));
  EXPECT_EQ(CountNamed(Notebook(), "GEBLIMIT"), 10);
  EXPECT_EQ(CountNamed(Notebook(), "GEBINFO"), 8);
  EXPECT_EQ(CountNamed(Notebook(), "GEBIMPULS"), 8);
  Close();
}

// Whatever was typed reaches the entry when its page, the view or the window goes, and only then.
TEST_F(TlnTest, LeavingAPageOrTheViewStoresWhatWasEdited) {
  PairWithBuses();
  const Paths before = Dump();
  ASSERT_NE(Open(), nullptr);
  auto edit = [&](const char* name, const char* text) {
    kit::Object* f = In(name);
    ASSERT_NE(f, nullptr) << name;
    f->SetText(text);  // typed, not yet left
  };
  edit("HOTLINE", "0301");
  EXPECT_STREQ(Entry(0).HotlineRnr, "");
  ASSERT_TRUE(user.SelectPage(Notebook(), 1));  // leaving the page
  EXPECT_STREQ(Entry(0).HotlineRnr, "0301");
  edit("UML_SOFORT", "0302");
  ASSERT_TRUE(PressButton(TLN_BUTTON_CHARGES));  // the type
  EXPECT_STREQ(Entry(1).UmlSofortRnr, "0302");
  edit("GEBLIMIT", "250");
  ASSERT_TRUE(PressButton(30006));  // the block
  EXPECT_STREQ(Entry(0).GebLimit, "250");
  edit("GEBLIMIT", "77");
  ASSERT_TRUE(PressButton(TLN_BUTTON_TABLES));  // the view
  EXPECT_STREQ(Entry(22).GebLimit, "77");
  edit("TLNGEB", "12");
  Close();  // the window
  EXPECT_STREQ(Entry(22).GebFaktor, "12");
  Paths changed = Changed(before);
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (Paths{"tln[0].GebLimit", "tln[0].HotlineRnr", "tln[1].UmlSofortRnr", "tln[22].GebFaktor",
                            "tln[22].GebLimit"}))
      << testing::PrintToString(recdump::DiffDumps(before, Dump()));
}

// The class and other texts are choices: on the settings page and in the rights table they
// are drop-down lists that take no typed text, a chosen item is stored, and a text the record
// holds outside the choices is shown and stays until another is chosen.
TEST_F(TlnTest, ClassTextsAreChosenNeverTyped) {
  for (int view : {TLN_BUTTON_SETTINGS, TLN_BUTTON_TABLES}) {
    SCOPED_TRACE(view);
    NewRecord(14);
    SetText(Entry(0).KlasseText, "Eigene");
    SetText(Entry(0).SonstigesText, MenItem(205));
    const Paths before = Dump();
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(PressButton(view));
    auto* klasse = dynamic_cast<kit::ComboBox*>(In("KLASSE"));
    auto* sonstiges = dynamic_cast<kit::ComboBox*>(In("SONSTIGES"));
    ASSERT_NE(klasse, nullptr);
    ASSERT_NE(sonstiges, nullptr);
    EXPECT_TRUE(klasse->ViewOnly());
    EXPECT_TRUE(sonstiges->ViewOnly());
    EXPECT_STREQ(klasse->Text(), "Eigene");
    EXPECT_FALSE(user.Type(klasse, "Klasse Zwoelf"));
    EXPECT_FALSE(user.Type(sonstiges, MenItem(204)));
    ASSERT_TRUE(user.SelectPage(Notebook(), 1));
    ASSERT_TRUE(user.SelectPage(Notebook(), 0));
    EXPECT_EQ(Changed(before), Paths{});
    ASSERT_TRUE(user.ChooseText(In("SONSTIGES"), MenItem(204)));
    Close();
    EXPECT_STREQ(Entry(0).KlasseText, "Eigene");
    EXPECT_STREQ(Entry(0).SonstigesText, MenItem(204));
    EXPECT_EQ(Changed(before), (Paths{"tln[0].SonstigesText"}));
  }
}

TEST_F(TlnTest, HelpContexts) {
  Single520WithDoors();
  ASSERT_NE(Open(), nullptr);
  struct Case {
    std::function<kit::Object*()> object;
    unsigned long context;
  };
  auto help = [&](kit::Object* o) {
    display.help.shown.clear();
    EXPECT_TRUE(user.Help(o));
    return display.help.shown.empty() ? 0ul : display.help.shown.back().context;
  };
  EXPECT_EQ(help(In("30021")), 100238u);
  EXPECT_EQ(help(In("HOTLINE")), 100238u);
  ASSERT_TRUE(PressButton(TLN_BUTTON_CHARGES));
  EXPECT_EQ(help(In("GEBLIMIT")), 100236u);
  ASSERT_TRUE(PressButton(TLN_BUTTON_TABLES));
  EXPECT_EQ(help(In("GEBLIMIT")), 100235u);
  ASSERT_TRUE(PressButton(TLN_BUTTON_SETTINGS));
  EXPECT_EQ(help(In("HOTLINE")), 100232u);
  ASSERT_TRUE(user.SelectPage(Notebook(), 1));
  EXPECT_EQ(help(FirstButton(static_cast<CTlnTablePage*>(Notebook()->Page(1))->Table)), 100233u);
  ASSERT_TRUE(user.SelectPage(Notebook(), 2));
  EXPECT_EQ(help(In("UML_SOFORT")), 100234u);
  Close();
}

}  // namespace
