// The call-distribution window: its ring targets and grids, row buttons, pages and port
// buttons, and the day schedules of its call-assignment view, driven by the scripted user.
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/call_distribution.h"
#include "window_fixture.h"

namespace {

using wintest::CountOf;
using wintest::WindowTest;

template <class T>
T* First(kit::Object* o) {
  if (auto* t = dynamic_cast<T*>(o)) return t;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (T* f = First<T>(k)) return f;
  return nullptr;
}
std::string Row(const AvaFlags& row) { return std::string(row, AVA_FLAG_COUNT); }

struct VertTest : WindowTest {
  KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }
  CAnlUnit& Unit(int u) { return *g_KfgRecord->Units[u]; }
  // Port p of unit u an MSN port with its table and these numbers on MSN 0, 1, ...
  MsnEntry* MsnPort(int u, int p, std::vector<std::string> numbers) {
    Unit(u).Ports[p] = {1, PORT_KIND_MSN};
    g_KfgRecord->CreateMsnTable(u == 0 ? UNITSEL_UNIT0 : UNITSEL_UNIT1, p);
    MsnEntry* e = Unit(u).MsnTables[p]->Entries;
    for (int m = 0; m < KFG_MSN_COUNT; ++m) std::snprintf(e[m].Msn, sizeof e[m].Msn, "%s", m < (int)numbers.size() ? numbers[m].c_str() : "");
    return e;
  }
  CDdiPort* DdiPort(int u, int p, const char* number) {
    Unit(u).Ports[p] = {1, PORT_KIND_DDI};
    g_KfgRecord->CreateDdiPort(u == 0 ? UNITSEL_UNIT0 : UNITSEL_UNIT1, p);
    std::snprintf(Unit(u).DdiPorts[p]->Number, sizeof Unit(u).DdiPorts[p]->Number, "%s", number);
    return Unit(u).DdiPorts[p];
  }
  CVertDlg* Open() {
    RunMenuCommand(10220);
    user.RunUntilIdle();
    return g_VertDlg;
  }
  kit::Object* InDlg(const std::string& path) { return user.Find("VERT_DLG/" + path); }
  void PressIn(const std::string& path) {
    kit::Object* o = InDlg(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(user.Press(o)) << path << ": " << user.lastError;
  }
  kit::Button* ByValue(int value) { return dynamic_cast<kit::Button*>(g_VertDlg ? WindowTest::ByValue(g_VertDlg, value) : nullptr); }
  void PressValue(int value) {
    kit::Button* b = ByValue(value);
    ASSERT_NE(b, nullptr) << value;
    ASSERT_TRUE(user.Press(b)) << value << ": " << user.lastError;
  }
  std::vector<std::string> Tabs() {
    std::vector<std::string> t;
    for (int k = 0; g_VertDlg && k < g_VertDlg->Notebook->PageCount(); ++k) t.push_back(kit::Notebook::TabText(g_VertDlg->Notebook->Page(k)));
    return t;
  }
  void ShowPage(int k) { ASSERT_TRUE(user.SelectPage(g_VertDlg->Notebook, k)) << user.lastError; }
};

// ---- targets and rows -----------------------------------------------------------------------------

TEST_F(VertTest, GridTargetsAndTheirPositions) {
  NewRecord(10, 14);  // a pair: 80 slots
  CKfgRecord& rec = *g_KfgRecord;
  for (int s = 0; s < 80; ++s) {
    Sys().TlnNumbers[s][0] = static_cast<char>('1' + s / 10);
    Sys().TlnNumbers[s][1] = static_cast<char>('0' + s % 10);
    Sys().TlnNumbers[s][2] = 0;
  }
  const char* groups[] = {"91", "92", "93", "94"};
  for (int g = 0; g < 4; ++g) std::strcpy(Sys().Rufgruppe[g].Rnr, groups[g]);
  std::strcpy(Sys().VirtTln.Rnr, "95");
  for (int s = 0; s < 80; ++s) {
    ASSERT_NE(rec.TlnEntries[s], nullptr);
    rec.TlnEntries[s]->TlnTyp = 1;
  }
  rec.TlnEntries[3]->TlnTyp = 5;  // door intercom and its kin ring nobody here
  rec.TlnEntries[47]->TlnTyp = 6;
  std::vector<AvaTarget> t = AvaGridTargets(rec);
  ASSERT_EQ(t.size(), 78u + 4 + 1);
  EXPECT_EQ(t[0], (AvaTarget{0, "10"}));
  EXPECT_EQ(t[3], (AvaTarget{4, "14"}));  // slot 3 left out
  EXPECT_EQ(t[77], (AvaTarget{79, "89"}));
  EXPECT_EQ(t[78], (AvaTarget{82, "91"}));
  EXPECT_EQ(t[81], (AvaTarget{85, "94"}));  // the fourth group: the last position of a row
  EXPECT_EQ(t[82], (AvaTarget{81, "95"}));  // the virtual extension last

  // A record whose count is neither 40 nor 80: no position beyond the row.
  Sys().TlnCount = 84;
  t = AvaGridTargets(rec);
  ASSERT_EQ(t.size(), 78u + 1);
  EXPECT_EQ(t.back(), (AvaTarget{85, "95"}));
  Sys().TlnCount = 80;
}

TEST_F(VertTest, RowButtonSetsEveryTargetThenClearsTheRowAndWritesOnlyItsOwnFlags) {
  NewRecord(10);
  MsnEntry* e = MsnPort(0, 0, {"301"});
  std::strcpy(Sys().Rufgruppe[1].Rnr, "61");
  std::strcpy(Sys().VirtTln.Rnr, "70");
  std::memset(e[0].Ava[2], '1', AVA_FLAG_COUNT);
  e[0].Ava[3][0] = 'x';  // the row after: no terminator may spill into it
  ASSERT_NE(Open(), nullptr);
  const std::vector<AvaTarget> targets = AvaGridTargets(*g_KfgRecord);
  ASSERT_GE(targets.size(), 3u);
  std::string on(AVA_FLAG_COUNT, '0');
  for (const AvaTarget& t : targets) on[t.Position] = '1';
  EXPECT_EQ(on[40 + 2 + 1], '1');
  EXPECT_EQ(on[40 + 1], '1');

  kit::Button* row3 = ByValue(10003);
  ASSERT_NE(row3, nullptr);
  PressValue(10003);
  EXPECT_EQ(Row(e[0].Ava[2]), on);
  EXPECT_STREQ(row3->Text(), MenItem(236));
  EXPECT_EQ(e[0].Ava[3][0], 'x');
  // The grid shows the row: its row-3 boxes are all on.
  CMsnVertGrid* grid = static_cast<CMsnVertPage*>(g_VertDlg->Notebook->Page(0))->Grid();
  ASSERT_NE(grid, nullptr);
  for (kit::Object* o : grid->Children()) {
    if (auto* box = dynamic_cast<CCheckBox*>(o); box && box->CharValue >= e[0].Ava[2] && box->CharValue < e[0].Ava[3]) {
      EXPECT_TRUE(box->IsSelected());
    }
  }
  PressValue(10003);
  EXPECT_EQ(Row(e[0].Ava[2]), std::string(AVA_FLAG_COUNT, '0'));
  EXPECT_STREQ(row3->Text(), MenItem(284));
  EXPECT_EQ(e[0].Ava[3][0], 'x');

  // A box edits its own flag; FIRSTB is the first extension's row 1, LASTB the virtual's row 5.
  EXPECT_EQ(grid->FirstBox->CharValue, &e[0].Ava[0][targets[0].Position]);
  EXPECT_EQ(grid->LastBox->CharValue, &e[0].Ava[4][41]);
  const char was = e[0].Ava[0][targets[0].Position];
  ASSERT_TRUE(user.Press(InDlg("FIRSTB")));
  EXPECT_NE(e[0].Ava[0][targets[0].Position], was);
  app->windows().Close(g_VertDlg);
  EXPECT_EQ(g_VertDlg, nullptr);
}

// ---- pages and buttons ---------------------------------------------------------------------------

TEST_F(VertTest, PagesOfEachPortAndView) {
  NewRecord(10, 14);
  MsnPort(0, 0, {"123456789", "1234567890", "", "55"});
  DdiPort(0, 3, "7000");
  MsnPort(1, 0, {});  // a table without a number
  Unit(0).Ports[2] = {1, PORT_KIND_INTERN};
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"123456789", "..4567890", "55"}));
  EXPECT_EQ(static_cast<CMsnVertPage*>(g_VertDlg->Notebook->Page(2))->MsnIndex, 3);
  PressValue(30107);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"7000"}));
  PressValue(30102);
  EXPECT_EQ(g_VertDlg->View, VERT_VIEW_ASSIGNMENT);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"7000"}));
  ASSERT_NE(dynamic_cast<CRufzuPage*>(g_VertDlg->Notebook->Page(0))->Content(), nullptr);
  // Ports without a number: the placeholder, in each view.
  PressValue(30108);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{MsgItem(19)}));
  EXPECT_EQ(dynamic_cast<CRufzuPage*>(g_VertDlg->Notebook->Page(0))->Content(), nullptr);
  PressValue(30101);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{MsgItem(19)}));
  EXPECT_EQ(CountOf<CMsnVertPage>(g_VertDlg), 0);
  // The same button again builds the notebook anew: it starts on its first page again.
  PressValue(30104);
  ASSERT_TRUE(user.SelectPage(g_VertDlg->Notebook, 2));
  EXPECT_EQ(g_VertDlg->Notebook->CurrentPage(), 2);
  PressValue(30104);
  EXPECT_EQ(g_VertDlg->Notebook->CurrentPage(), 0);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"123456789", "..4567890", "55"}));
  EXPECT_NE(dynamic_cast<CMsnVertPage*>(g_VertDlg->Notebook->Page(0))->Content(), nullptr);
  EXPECT_EQ(dynamic_cast<CMsnVertPage*>(g_VertDlg->Notebook->Page(2))->Content(), nullptr);
  // A port without its table, or a unit that is not there: no page, nothing touched.
  Unit(0).Ports[1] = {1, PORT_KIND_MSN};
  EXPECT_TRUE(VertPortPages(*g_KfgRecord, 2).empty());
  EXPECT_TRUE(VertPortPages(*g_KfgRecord, 0).empty());
  EXPECT_TRUE(VertPortPages(*g_KfgRecord, 9).empty());
}

TEST_F(VertTest, PortButtons) {
  struct Case { bool pair; std::vector<int> values; };
  const Case cases[] = {{false, {30104, 30107}}, {true, {30104, 30107, 30108, 30110}}};
  for (const Case& c : cases) {
    NewRecord(10, c.pair ? 14 : 0);
    MsnPort(0, 0, {"1"});
    Unit(0).Ports[1] = {1, PORT_KIND_LINK_82};
    Unit(0).Ports[2] = {1, PORT_KIND_INTERN};
    DdiPort(0, 3, "2");
    if (c.pair) {
      MsnPort(1, 0, {"3"});
      Unit(1).Ports[1] = {0, PORT_KIND_MSN};  // not present
      MsnPort(1, 2, {"4"});
      Unit(1).Ports[3] = {1, PORT_KIND_LINK_C2};
    }
    ASSERT_NE(Open(), nullptr);
    std::vector<int> values;
    for (int v = 30104; v <= 30111; ++v)
      if (ByValue(v)) values.push_back(v);
    EXPECT_EQ(values, c.values) << c.pair;
    EXPECT_TRUE(ByValue(30104)->IsSelected());
    EXPECT_STREQ(ByValue(30104)->StringId(), "30021");
    EXPECT_STREQ(ByValue(30104)->Text(), FormatChecked(MenItem(138), {FmtArg(1)}).c_str());
    EXPECT_EQ(user.FindText(MenItem(182)) != nullptr, c.pair);
    app->windows().Close(g_VertDlg);
  }
  // A pair whose slave is missing: no unit-1 buttons, and its port indexes give no pages.
  NewRecord(10, 14);
  delete g_KfgRecord->Units[1];
  g_KfgRecord->Units[1] = nullptr;
  ASSERT_NE(Open(), nullptr);
  for (int v = 30108; v <= 30111; ++v) EXPECT_EQ(ByValue(v), nullptr);
  EXPECT_TRUE(VertPortPages(*g_KfgRecord, 5).empty());
}

// Nothing can ring: the Info message, and this window closes; the main window stays.
TEST_F(VertTest, NothingToRingShowsTheMessageAndClosesTheWindow) {
  NewRecord(10);
  MsnPort(0, 0, {"301"});
  for (auto& n : Sys().TlnNumbers) n[0] = 0;
  for (auto& g : Sys().Rufgruppe) g.Rnr[0] = 0;
  Sys().VirtTln.Rnr[0] = 0;
  RunMenuCommand(10220);
  ASSERT_FALSE(display.messageBoxes.shown.empty());
  const auto& box = display.messageBoxes.shown.back();
  EXPECT_EQ(box.text, std::string(MsgItem(67)) + "\n" + MsgItem(68) + "\n" + MsgItem(69));
  user.RunUntilIdle();
  EXPECT_EQ(g_VertDlg, nullptr);
  EXPECT_EQ(g_DialogOpen, 0);
  EXPECT_EQ(app->windows().Front(), g_MainWindow);
}

TEST_F(VertTest, OnlyTheShownPageHoldsAGrid) {
  NewRecord(10);
  MsnPort(0, 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  ASSERT_NE(Open(), nullptr);
  const int perGrid = 5 * static_cast<int>(AvaGridTargets(*g_KfgRecord).size());
  ASSERT_GT(perGrid, 0);
  EXPECT_EQ(CountOf<CCheckBox>(g_VertDlg), perGrid);
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9}) {
    ShowPage(k);
    EXPECT_EQ(CountOf<CCheckBox>(g_VertDlg), perGrid) << k;
    EXPECT_EQ(CountOf<CMsnVertGrid>(g_VertDlg), 1) << k;
    EXPECT_NE(static_cast<CMsnVertPage*>(g_VertDlg->Notebook->Page(k))->Grid(), nullptr);
  }
  // A box ticked on one page is in the record when the page goes.
  MsnEntry* e = Unit(0).MsnTables[0]->Entries;
  const char before = e[9].Ava[4][g_KfgRecord->KfgSystemBlock.TlnCount + 1];
  ASSERT_TRUE(user.Press(InDlg("LASTB")));
  ShowPage(3);
  EXPECT_NE(e[9].Ava[4][g_KfgRecord->KfgSystemBlock.TlnCount + 1], before);
}

// ---- day schedules -------------------------------------------------------------------------------------

struct ScheduleTest : VertTest {
  CRufzu* rufzu = nullptr;
  MsnEntry* entry = nullptr;
  void SetUp() override {
    VertTest::SetUp();
    NewRecord(10);
    entry = MsnPort(0, 0, {"301"});
    ASSERT_NE(Open(), nullptr);
    PressValue(30102);
    rufzu = dynamic_cast<CRufzuPage*>(g_VertDlg->Notebook->Page(0))->Content();
    ASSERT_NE(rufzu, nullptr);
  }
  void Day(int men) {
    ASSERT_TRUE(user.ChooseText(InDlg("MSNTAGESWAHL"), MenItem(men))) << user.lastError;
  }
  // Position 0-4 of a day group's profile group k (0 ProfileA, 1 ProfileB, 2 RwsProfileA, 3 RwsProfileB).
  void Profile(int k, int position) {
    std::vector<CRadioGroup*> groups;
    for (kit::Object* o : rufzu->DayGroup->Children())
      if (auto* g = dynamic_cast<CRadioGroup*>(o)) groups.push_back(g);
    ASSERT_EQ(groups.size(), 4u);
    const int order[] = {0, 1, 2, 3};
    ASSERT_TRUE(user.Press(groups[order[k]]->Child(position)));
  }
  void TypeTime(UIW_SPIN_CONTROL* spin, const char* text) {
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(user.Type(spin->Field(), text)) << user.lastError;
  }
  CRufzuDayGroup* Group() { return dynamic_cast<CRufzuDayGroup*>(rufzu->DayGroup); }
};

TEST_F(ScheduleTest, AllDaysSpreadsOverTheWeekdaysOnlyWhenChanged) {
  SchaltzeitSlot* s = entry->Slots;
  // Monday edited on its own first.
  Day(153);
  ASSERT_EQ(Group()->Day, 1);
  Profile(0, 3);
  TypeTime(Group()->TimeASpin, "6:30");
  Day(152);
  EXPECT_EQ(s[1].ProfileA, 3);
  EXPECT_STREQ(s[1].TimeA, "06:30");
  // All days left without a change: Monday keeps its own values.
  Day(154);
  EXPECT_EQ(s[1].ProfileA, 3);
  EXPECT_EQ(s[2].ProfileA, s[0].ProfileA);
  // All days changed: every weekday takes them, the edited Monday too, and shows them.
  Day(152);
  Profile(1, 4);
  TypeTime(Group()->TimeBSpin, "18:05");
  TypeTime(Group()->RwsTimeASpin, "30");
  Profile(3, 2);
  Day(153);
  for (int d = 1; d < KFG_SLOT_DAYS; ++d) {
    EXPECT_TRUE(SameSchedule(s[d], s[0])) << d;
  }
  EXPECT_EQ(s[0].ProfileB, 4);
  EXPECT_STREQ(s[0].TimeB, "18:05");
  EXPECT_STREQ(s[0].RwsTimeA, "30");
  EXPECT_EQ(s[0].RwsProfileB, 2);
  EXPECT_EQ(s[1].ProfileA, s[0].ProfileA);
  auto* shownB = dynamic_cast<kit::String*>(Group()->TimeBSpin->Field());
  EXPECT_STREQ(shownB->Text(), "18:05");
}

TEST_F(ScheduleTest, TheSameDayTwiceChangesNothing) {
  UIW_GROUP* before = rufzu->DayGroup;
  EXPECT_EQ(rufzu->SwitchDay(MenItem(152)), 0);
  EXPECT_EQ(rufzu->DayGroup, before);
  EXPECT_EQ(rufzu->SwitchDay("no day"), 0);  // any other text is all days
  EXPECT_EQ(rufzu->SwitchDay(MenItem(159)), 1);
  EXPECT_EQ(rufzu->CurrentDay, 7);
  EXPECT_EQ(rufzu->DayGroup->Text(), DayGroupTitle(MenItem(159)));
  before = rufzu->DayGroup;
  Day(159);
  EXPECT_EQ(rufzu->DayGroup, before);
}

// The snapshot of all days is taken once: every leave of the same group copies again while
// slot 0 differs from it, over a weekday edited meanwhile.
TEST_F(ScheduleTest, EveryLeaveOfTheChangedAllDaysGroupCopiesAgain) {
  SchaltzeitSlot* s = entry->Slots;
  s[0].ProfileA = (s[0].ProfileA + 1) % 5;
  Group()->Event(UI_EVENT(kit::S_NON_CURRENT));
  EXPECT_EQ(s[4].ProfileA, s[0].ProfileA);
  s[4].ProfileA = (s[0].ProfileA + 2) % 5;
  Group()->Event(UI_EVENT(kit::S_NON_CURRENT));
  EXPECT_EQ(s[4].ProfileA, s[0].ProfileA);
}

TEST_F(ScheduleTest, SummaryListsTheFlaggedTargetsSixALineTheVirtualLast) {
  std::strcpy(Sys().VirtTln.Rnr, "70");
  std::strcpy(Sys().Rufgruppe[0].Rnr, "60");
  const std::vector<AvaTarget> all = AvaGridTargets(*g_KfgRecord);
  ASSERT_GE(all.size(), 9u);
  std::memset(entry->Ava[1], '0', AVA_FLAG_COUNT);
  for (const AvaTarget& t : all) entry->Ava[1][t.Position] = '1';
  PressValue(30102);  // built anew: the summary is made with the page
  rufzu = dynamic_cast<CRufzuPage*>(g_VertDlg->Notebook->Page(0))->Content();
  // The row window of "2 :" follows its label.
  kit::Window* line = nullptr;
  const auto& kids = rufzu->Summary->Children();
  for (size_t i = 0; i + 1 < kids.size(); ++i)
    if (kids[i]->Text() && std::string(kids[i]->Text()) == "2 :") line = dynamic_cast<kit::Window*>(kids[i + 1]);
  ASSERT_NE(line, nullptr);
  std::vector<std::pair<int, int>> places;
  std::vector<std::string> texts;
  for (kit::Object* o : line->Children())
    if (auto* p = dynamic_cast<kit::Prompt*>(o)) {
      places.push_back({p->GetGeometry().left, p->GetGeometry().top});
      texts.push_back(p->Text());
    }
  ASSERT_EQ(texts.size(), all.size());
  EXPECT_EQ(texts.back(), "70");
  EXPECT_EQ(texts[texts.size() - 2], "60");
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].first, 10 + 40 * static_cast<int>(i % 6)) << i;
    EXPECT_EQ(places[i].second, 9 * static_cast<int>(i / 6)) << i;
  }
}

TEST_F(ScheduleTest, OptionsAndHelpContexts) {
  entry->OnBusy = 0;
  ASSERT_TRUE(user.Press(InDlg("ON_BUSY")));
  EXPECT_EQ(entry->OnBusy, 1);
  struct Case { kit::Object* object; unsigned long context; };
  const Case cases[] = {{InDlg("ON_CW"), 100228}, {Group()->TimeASpin->Field(), 100077}, {ByValue(30101), 100227}};
  for (const Case& c : cases) {
    ASSERT_TRUE(user.Help(c.object)) << user.lastError;
    ASSERT_FALSE(display.help.shown.empty());
    EXPECT_EQ(display.help.shown.back().context, c.context);
  }
  PressValue(30101);
  ASSERT_TRUE(user.Help(InDlg("FIRSTB")));
  EXPECT_EQ(display.help.shown.back().context, 100227u);
}

}  // namespace
