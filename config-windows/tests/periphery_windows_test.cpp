// The boss/secretary dialog, the number lists, the virtual extension, the X.31 window and the
// alarm window, opened from the menu and driven by the scripted user over a record.
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"
#include "config_windows/chef_sek.h"
#include "config_windows/number_windows.h"
#include "config_windows/win_alarm.h"
#include "config_windows/x31_dlg.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;
using Paths = std::vector<std::string>;

struct PeripheryTest : WindowTest {
  // Short path to the system block of the record the current test made.
  KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }
  // Runs the menu command and lets events settle, so the window is built. It returns null when no
  // window of that name opened, which the X.31 and alarm tests rely on.
  UIW_WINDOW* Open(int menu, const char* name) {
    RunMenuCommand(menu);
    user.RunUntilIdle();
    return FindOpenWindow(name);
  }
  // Does nothing when the window is not open, so a test may close twice.
  void Close(const char* name) {
    if (UIW_WINDOW* w = FindOpenWindow(name)) app->windows().Close(w);
    user.RunUntilIdle();
  }
  // Joins the window name and the object's path, as "WINDOW/NAME" or "WINDOW/#id", for user.Find.
  kit::Object* In(const char* window, const std::string& path) { return user.Find(std::string(window) + "/" + path); }
  Paths ItemsOf(kit::Object* o) {
    Paths t;
    auto* c = dynamic_cast<kit::ComboBox*>(o);
    // The "<no combo>" entry makes a wrong object show up in the failure output instead of
    // crashing.
    if (!c) return {"<no combo>"};
    for (int i = 0; i < c->ItemCount(); ++i)
      if (c->Item(i)->SearchId() == kit::ID_STRING) t.push_back(c->Item(i)->Text());
    return t;
  }
  // The objects of that class below o, depth-first.
  template <class T>
  static std::vector<T*> All(kit::Object* o) {
    std::vector<T*> found;
    if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        for (T* f : All<T>(k)) found.push_back(f);
    return found;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> t;
    for (const auto& m : display.messageBoxes.shown) t.push_back(m.text);
    return t;
  }
  // Empties every extension slot, so the candidates come only from what the test sets.
  void ClearNumbers() {
    for (auto& n : Sys().TlnNumbers) ::SetText(n, "");
  }
};

// ---- boss/secretary -----------------------------------------------------------------------

struct ChefSekTest : PeripheryTest {
  // Combos are found by their numeric id, as "#id".
  kit::Object* Combo(int id) { return In(CHEF_SEK_NAME, "#" + std::to_string(id)); }
  // Chooses and leaves the combo, as the user does.
  void ChooseAndLeave(int id, const std::string& text) {
    ASSERT_TRUE(user.ChooseText(Combo(id), text)) << id << " " << text << ": " << user.lastError;
    // The value is stored on leaving. The focus goes to combo 44, or to combo 30 when 44 is the
    // one just chosen.
    ASSERT_TRUE(user.Focus(Combo(id == 44 ? 30 : 44)));
  }
};

TEST_F(ChefSekTest, CandidatesAndTheirOrder) {
  NewRecord(14);
  ClearNumbers();
  struct Slot { int slot; const char* number; };
  // Slots below 11 and multiples of 10 are never offered; numbers below 10 mark nothing.
  for (Slot s : {Slot{5, "15"}, Slot{10, "16"}, Slot{20, "17"}, Slot{30, "18"}, Slot{11, "21"}, Slot{12, "05"},
                 Slot{13, "7"}, Slot{14, "22"}, Slot{15, "23"}, Slot{39, "99"}})
    ::SetText(Sys().TlnNumbers[s.slot], s.number);
  KfgChefSek& set2 = Sys().ChefSekEntry[1];
  ::SetText(set2.Chef1Rnr, "23");
  ::SetText(Sys().ChefSekEntry[0].SekRnr, "05");  // from a file: shown, marks nothing
  ASSERT_NE(Open(10226, CHEF_SEK_NAME), nullptr);
  EXPECT_EQ(g_DialogOpen, 1);
  ASSERT_NE(g_ChefSekDlg, nullptr);
  // The true indices 11, 12 and 89 are the free numbers 21, 22 and 99 less 10. "23" is taken, so
  // index 13 is false.
  for (int i = 0; i < 90; ++i) EXPECT_EQ(g_ChefSekDlg->NumberFree[i], i == 11 || i == 12 || i == 89) << i;
  // The current text comes first, even "05", which marks nothing, then "keine", then the free
  // numbers.
  EXPECT_EQ(ItemsOf(Combo(44)), (Paths{"05", "keine", "21", "22", "99"}));
  EXPECT_EQ(ItemsOf(Combo(30)), (Paths{"keine", "21", "22", "99"}));
  EXPECT_EQ(ItemsOf(Combo(64)), (Paths{"23", "keine", "21", "22", "99"}));
  EXPECT_STREQ(Combo(64)->Text(), "23");
  Close(CHEF_SEK_NAME);
  // Closing the dialog clears the global pointer.
  EXPECT_EQ(g_ChefSekDlg, nullptr);
  EXPECT_STREQ(set2.Chef1Rnr, "23");
  EXPECT_STREQ(Sys().ChefSekEntry[0].SekRnr, "05");
}

TEST_F(ChefSekTest, RolesNumbersAndFlags) {
  NewRecord(14);
  ClearNumbers();
  ::SetText(Sys().TlnNumbers[11], "21");
  ::SetText(Sys().TlnNumbers[12], "22");
  KfgChefSek& set1 = Sys().ChefSekEntry[0];
  KfgChefSek& set2 = Sys().ChefSekEntry[1];
  set1 = KfgChefSek{};
  set2 = KfgChefSek{};
  ::SetText(set1.Chef1Rnr, "22");
  set1.SekNrA = 2;
  set1.SekNrB = 4;
  set2.SekNrA = 5;
  set2.SekNrB = 0;
  set1.Chef1Aktiv = 1;
  set2.SekAktiv = 5;  // any non-zero value shows the box on
  ASSERT_NE(Open(10226, CHEF_SEK_NAME), nullptr);
  // Combo 47 holds set 1's SekNrA, shown as the number plus one: 2 appears as "3", first as the
  // current item.
  EXPECT_EQ(ItemsOf(Combo(47)), (Paths{"3", "1", "2", "4", "5", "6", "7", "8", "9", "10"}));
  auto box = [&](const char* name) { return dynamic_cast<kit::Button*>(In(CHEF_SEK_NAME, name))->IsSelected(); };
  EXPECT_TRUE(box("SEK1_CHEF1_AKTIV"));
  EXPECT_TRUE(box("SEK2_AKTIV"));
  EXPECT_FALSE(box("SEK1_AKTIV"));

  ChooseAndLeave(44, "21");
  EXPECT_STREQ(set1.SekRnr, "21");
  ChooseAndLeave(30, "keine");
  EXPECT_STREQ(set1.Chef1Rnr, "");
  // SekNrB = SekNrA of the same set: undone without a message.
  display.messageBoxes.shown.clear();
  // In combo 49, set 1's SekNrB, "3" means 2, the same as set 1's SekNrA. The choice is undone and
  // the text goes back to "5" (4 + 1).
  ChooseAndLeave(49, "3");
  EXPECT_EQ(set1.SekNrB, 4);
  EXPECT_STREQ(Combo(49)->Text(), "5");
  EXPECT_TRUE(display.messageBoxes.shown.empty());
  // The same choice in the other set is accepted; there SekNrA clashes with SekNrB instead.
  ChooseAndLeave(62, "3");
  EXPECT_EQ(set2.SekNrB, 2);
  // "3" in combo 60, set 2's SekNrA, means 2, which set 2's SekNrB now holds, so 5 stays. Then
  // "10" stores 9, and "7" in combo 33 stores Chef1Nr 6.
  ChooseAndLeave(60, "3");
  EXPECT_EQ(set2.SekNrA, 5);
  ChooseAndLeave(60, "10");
  EXPECT_EQ(set2.SekNrA, 9);
  ChooseAndLeave(33, "7");
  EXPECT_EQ(set1.Chef1Nr, 6);

  // Pressing turns set 1's SekAktiv from 0 to 1 and its Chef1Aktiv from 1 to 0.
  ASSERT_TRUE(user.Press(In(CHEF_SEK_NAME, "SEK1_AKTIV")));
  ASSERT_TRUE(user.Press(In(CHEF_SEK_NAME, "SEK1_CHEF1_AKTIV")));
  Close(CHEF_SEK_NAME);
  EXPECT_EQ(set1.SekAktiv, 1);
  EXPECT_EQ(set1.Chef1Aktiv, 0);
  EXPECT_EQ(set2.SekAktiv, 5);  // shown on, and nobody switched it
  EXPECT_EQ(set2.Chef1Aktiv, 0);
  EXPECT_EQ(set1.SekNrB, 4);
}

// A clashing choice not yet left is not stored when the dialog closes at once: the pair stays
// unequal, in either combo of the pair.
TEST_F(ChefSekTest, ClashChosenThenClosedKeepsThePair) {
  struct Case { int combo; const char* text; };
  // "3" in combo 49 and "5" in combo 47 each make the pair equal, 2 and 2 or 4 and 4.
  for (Case c : {Case{49, "3"}, Case{47, "5"}}) {
    SCOPED_TRACE(c.combo);
    NewRecord(14);
    KfgChefSek& set1 = Sys().ChefSekEntry[0];
    set1.SekNrA = 2;
    set1.SekNrB = 4;
    ASSERT_NE(Open(10226, CHEF_SEK_NAME), nullptr);
    ASSERT_TRUE(user.ChooseText(Combo(c.combo), c.text)) << user.lastError;
    Close(CHEF_SEK_NAME);
    EXPECT_EQ(g_ChefSekDlg, nullptr);
    EXPECT_EQ(set1.SekNrA, 2);
    EXPECT_EQ(set1.SekNrB, 4);
  }
}

// A combo without a current item keeps the stored number (it does not store 255).
TEST_F(ChefSekTest, NoCurrentItemKeepsTheNumber) {
  NewRecord(14);
  Sys().ChefSekEntry[0].Chef2Nr = 3;
  ASSERT_NE(Open(10226, CHEF_SEK_NAME), nullptr);
  // Takes away the current item of combo 39 before the close.
  dynamic_cast<kit::ComboBox*>(Combo(39))->SetCurrentIndex(-1);
  Close(CHEF_SEK_NAME);
  EXPECT_EQ(Sys().ChefSekEntry[0].Chef2Nr, 3);
}

// ---- number lists --------------------------------------------------------------------------

struct FreiNrTest : PeripheryTest {};

TEST_F(FreiNrTest, LayoutWithOneAndTwoCompanies) {
  struct Case { int firmen; int frames; int prompt10, prompt15; const char* name10; };
  // No second company: one frame 80 wide, and every field named NR1. With one: two frames 40 wide,
  // and fields 10..19 named NR2.
  for (const Case& c : {Case{0, 1, 42, 62, "NR1"}, Case{1, 2, 44, 63, "NR2"}}) {
    SCOPED_TRACE(c.firmen);
    NewRecord(14);
    Sys().FirmenEin = c.firmen;
    // Menu 10260 opens list 1 of FreiNrList.
    UIW_WINDOW* w = Open(10260, FREI_NR_NAME);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->Text(), MenItem(174));
    auto groups = All<kit::Group>(w);
    ASSERT_EQ(static_cast<int>(groups.size()), c.frames);
    EXPECT_EQ(groups[0]->GetGeometry().width, c.frames == 2 ? 40 : 80);
    auto fields = All<CMaskField>(w);
    ASSERT_EQ(fields.size(), 20u);
    for (int e = 0; e < 20; ++e) {
      // The fields are bound straight to the record's rows, in order, with no copy.
      EXPECT_EQ(fields[e]->Buffer, Sys().FreiNrList[1][e]) << e;
      EXPECT_STREQ(fields[e]->StringId(), e < 10 ? "NR1" : c.name10) << e;
    }
    // Fields 10 and 15 sit at columns 49 and 68 in both layouts; only the prompts move.
    EXPECT_EQ(fields[10]->GetGeometry().left, 49);
    EXPECT_EQ(fields[15]->GetGeometry().left, 68);
    auto prompt = [&](const char* text) {
      for (auto* p : All<kit::Prompt>(w))
        if (std::strcmp(p->Text(), text) == 0) return p->GetGeometry().left;
      return -1;
    };
    EXPECT_EQ(prompt("10"), c.prompt10);
    EXPECT_EQ(prompt("15"), c.prompt15);
    EXPECT_EQ(prompt("05"), 22);
    Close(FREI_NR_NAME);
  }
}

TEST_F(FreiNrTest, TwentyFourDigitsAtMost) {
  NewRecord(14);
  UIW_WINDOW* w = Open(10270, FREI_NR_NAME);
  ASSERT_NE(w, nullptr);
  auto fields = All<CMaskField>(w);
  // 28 digits are typed; 24 are stored.
  ASSERT_TRUE(user.Type(fields[19], "1234567890123456789012345678"));
  ASSERT_TRUE(user.Type(fields[0], "0301234"));
  Close(FREI_NR_NAME);
  EXPECT_STREQ(Sys().FreiNrList[2][19], "123456789012345678901234");
  EXPECT_STREQ(Sys().FreiNrList[2][0], "0301234");
  EXPECT_EQ(g_DialogOpen, 0);
}

// ---- virtual extension ---------------------------------------------------------------------

struct VirtTlnTest : PeripheryTest {};

TEST_F(VirtTlnTest, NumberCheckedWhenTheWindowCloses) {
  struct Case { const char* typed; int reserve1; int firmen; int reserve2; bool refused; };
  const Case cases[] = {
      {"21", 0, 0, 0, true},   // an extension's number
      {"55", 0, 0, 0, true},   // a call group's number
      {"98", 1, 0, 0, true},   // reserved by company 1
      {"99", 0, 1, 1, true},   // reserved by company 2
      {"98", 0, 0, 1, false},  // company 2 is off: its reservation does not count
      {"98", 0, 0, 0, false},
      {"", 1, 0, 0, false},    // no virtual extension: no message
  };
  for (const Case& c : cases) {
    // Labels each case with its typed text, company-1 reservation and company switch.
    SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.reserve1) + std::to_string(c.firmen));
    NewRecord(14);
    ClearNumbers();
    ::SetText(Sys().TlnNumbers[11], "21");
    ::SetText(Sys().Rufgruppe[2].Rnr, "55");
    Sys().FirmaEntry[0].Reserves9899 = c.reserve1;
    Sys().FirmenEin = c.firmen;
    Sys().FirmaEntry[1].Reserves9899 = c.reserve2;
    ASSERT_NE(Open(10290, VIRT_TLN_NAME), nullptr);
    ASSERT_TRUE(user.Type(In(VIRT_TLN_NAME, "TLNRUF"), c.typed));
    // Cleared after typing, so only boxes from the check on closing count.
    display.messageBoxes.shown.clear();
    Close(VIRT_TLN_NAME);
    EXPECT_EQ(g_DialogOpen, 0);
    if (c.refused) {
      EXPECT_EQ(Messages(), (Paths{FormatChecked(ErrItem(0), {FmtArg(c.typed)})}));
      EXPECT_STREQ(Sys().VirtTln.Rnr, "");
    } else {
      EXPECT_TRUE(Messages().empty());
      EXPECT_STREQ(Sys().VirtTln.Rnr, c.typed);
    }
  }
}

// The PIN is five digits in its six bytes: six typed digits never reach VirtTln2.
TEST_F(VirtTlnTest, SixDigitPinLeavesTheSecondPairIntact) {
  NewRecord(14);
  ::SetText(Sys().VirtTln2.Rnr, "77");
  ASSERT_NE(Open(10290, VIRT_TLN_NAME), nullptr);
  ASSERT_TRUE(user.Type(In(VIRT_TLN_NAME, "VPIN"), "987654"));
  // Leaving the PIN field cuts the six digits to five.
  ASSERT_TRUE(user.Focus(In(VIRT_TLN_NAME, "TLNRUF")));
  EXPECT_STREQ(In(VIRT_TLN_NAME, "VPIN")->Text(), "98765");
  Close(VIRT_TLN_NAME);
  EXPECT_STREQ(Sys().VirtTln.Pin, "98765");
  EXPECT_STREQ(Sys().VirtTln2.Rnr, "77");
  EXPECT_STREQ(Sys().VirtTln2.Pin, KFG_DEFAULT_VIRT_PIN);
}

// ---- X.31 ----------------------------------------------------------------------------------

struct X31Test : PeripheryTest {
  // Ports 1 and 3 of unit 0 internal S0, the others MSN.
  void InternalPorts(std::initializer_list<int> internal) {
    // All four ports of unit 0 are made present as MSN, then the listed ones become internal.
    CAnlUnit& u = *g_KfgRecord->Units[0];
    for (int p = 0; p < 4; ++p) {
      u.Ports[p].Present = 1;
      u.Ports[p].Kind = PORT_KIND_MSN;
    }
    for (int p : internal) u.Ports[p].Kind = PORT_KIND_INTERN;
  }
  // Finds the field bound to one side of one pair of one entry, or null if none is shown.
  CX31Field* Field(int entry, int pair, int side) {
    for (CX31Field* f : All<CX31Field>(FindOpenWindow(X31_NAME)))
      if (f->Entry == entry && f->Pair == pair && f->Side == side) return f;
    return nullptr;
  }
};

TEST_F(X31Test, OneFramePerInternalPort) {
  NewRecord(10);
  InternalPorts({1, 3});
  UIW_WINDOW* w = Open(10280, X31_NAME);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_DialogOpen, 1);
  auto groups = All<kit::Group>(w);
  // Internal ports 1 and 3 give frames "S02" and "S04", at columns 7 and 30.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_STREQ(groups[0]->Text(), "S02");
  EXPECT_EQ(groups[0]->GetGeometry().left, 7);
  EXPECT_STREQ(groups[1]->Text(), "S04");
  EXPECT_EQ(groups[1]->GetGeometry().left, 30);
  // 16 fields: two frames, each with 4 pairs of two sides.
  EXPECT_EQ(All<CX31Field>(w).size(), 16u);
  auto combos = All<CStringCombo>(w);
  ASSERT_EQ(combos.size(), 2u);
  EXPECT_TRUE(combos[0]->ViewOnly());
  EXPECT_FALSE(combos[0]->Selectable());
  // The second frame's combo is bound to entry 3, the entry of port 3.
  EXPECT_EQ(combos[1]->Buffer, Sys().X31Entry[3].Mode);
  Close(X31_NAME);
  EXPECT_EQ(g_DialogOpen, 0);

  InternalPorts({});
  display.messageBoxes.shown.clear();
  // With no internal port, the window is refused and ErrItem(35) is shown.
  EXPECT_EQ(Open(10280, X31_NAME), nullptr);
  EXPECT_EQ(Messages(), (Paths{ErrItem(35)}));
}

// Checked when the field is left, and also when the window closes with the focus still in it.
TEST_F(X31Test, NumberUsedInAnotherPairIsRefused) {
  struct Case { int entry, pair, side; const char* typed; bool refused; };
  const Case cases[] = {
      {1, 0, 1, "11", false},  // To = From of the same pair
      {1, 1, 0, "11", true},   // another pair of the same entry
      {3, 2, 1, "40", true},   // a pair of entry 0, whose port is not shown
      {3, 2, 1, "41", false},
      {1, 0, 0, "", false},    // an emptied field
  };
  // The refusal is one box with two lines, ErrItem(18) and ErrItem(19).
  const std::string expected = std::string(ErrItem(18)) + "\n" + ErrItem(19);
  for (bool closing : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entry) + ":" + std::to_string(c.pair) + " " + c.typed + (closing ? " closing" : ""));
    NewRecord(10);
    InternalPorts({1, 3});
    for (auto& e : Sys().X31Entry)
      for (auto& p : e.Pairs) p = KfgX31Pair{};
    ::SetText(Sys().X31Entry[1].Pairs[0].From, "11");
    ::SetText(Sys().X31Entry[0].Pairs[3].To, "40");
    ASSERT_NE(Open(10280, X31_NAME), nullptr);
    CX31Field* f = Field(c.entry, c.pair, c.side);
    ASSERT_NE(f, nullptr);
    display.messageBoxes.shown.clear();
    ASSERT_TRUE(user.Type(f, c.typed));
    if (closing) {
      Close(X31_NAME);
    } else {
      // Leaving the field runs the check while the window stays open.
      ASSERT_TRUE(user.Focus(Field(1, 3, 1)));
    }
    const KfgX31Pair& pair = Sys().X31Entry[c.entry].Pairs[c.pair];
    const char* stored = c.side == 0 ? pair.From : pair.To;
    if (c.refused) {
      EXPECT_EQ(Messages(), (Paths{expected}));
      EXPECT_STREQ(stored, "");
      if (!closing) {
        // Only with the window still open is the refused field's own text emptied too.
        EXPECT_STREQ(f->Text(), "");
      }
    } else {
      EXPECT_TRUE(Messages().empty());
      EXPECT_STREQ(stored, c.typed);
    }
    // In the closing runs the window is already shut, and Close then does nothing.
    Close(X31_NAME);
  }
}

// A number used twice as the record came (from the exchange or a file) stays when its field
// is only focused and left: nobody changed it.
TEST_F(X31Test, ANumberNobodyChangedIsNotChecked) {
  NewRecord(10);
  InternalPorts({1, 3});
  ::SetText(Sys().X31Entry[1].Pairs[0].From, "11");
  ::SetText(Sys().X31Entry[1].Pairs[1].To, "11");
  ASSERT_NE(Open(10280, X31_NAME), nullptr);
  display.messageBoxes.shown.clear();
  // Both "11" fields are entered and left without an edit.
  ASSERT_TRUE(user.Focus(Field(1, 1, 1)));
  ASSERT_TRUE(user.Focus(Field(1, 0, 0)));
  Close(X31_NAME);
  EXPECT_TRUE(Messages().empty());
  EXPECT_STREQ(Sys().X31Entry[1].Pairs[0].From, "11");
  EXPECT_STREQ(Sys().X31Entry[1].Pairs[1].To, "11");
}

// ---- alarm calls ---------------------------------------------------------------------------

struct AlarmTest : PeripheryTest {
  CWinAlarm* OpenAlarm() {
    RunMenuCommand(10311);
    user.RunUntilIdle();
    // The global pointer is null if the window did not open.
    return g_WinAlarm;
  }
  // Titles of the groups directly inside the alarm window, in child order.
  Paths GroupTitles() {
    Paths t;
    for (kit::Object* o : g_WinAlarm->Children())
      if (auto* g = dynamic_cast<kit::Group*>(o)) t.push_back(g->Text());
    return t;
  }
};

TEST_F(AlarmTest, GroupsPerUnit) {
  struct Case { int model0, model1; bool dropSlave; Paths titles; };
  // A model-14 record gives one group, MenItem(13). A 10 master with a 14 slave gives MenItem(12)
  // and MenItem(14), but only the first when the slave unit is gone.
  const Case cases[] = {
      {14, 0, false, {MenItem(13)}},
      {10, 14, false, {MenItem(12), MenItem(14)}},
      {10, 14, true, {MenItem(12)}},  // a pair's record without its slave
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model0 * 100 + c.model1);
    NewRecord(c.model0, c.model1);
    if (c.dropSlave) {
      delete g_KfgRecord->Units[1];
      g_KfgRecord->Units[1] = nullptr;
    }
    ASSERT_NE(OpenAlarm(), nullptr);
    EXPECT_EQ(GroupTitles(), c.titles);
    EXPECT_EQ(g_WinAlarm->DayGroup, nullptr);
    // The #10002 object exists only when there are two groups.
    EXPECT_EQ(user.Find("WINALARM/#10002") != nullptr, c.titles.size() == 2);
    app->windows().Close(g_WinAlarm);
    // Closing clears both the global pointer and the dialog count.
    EXPECT_EQ(g_WinAlarm, nullptr);
    EXPECT_EQ(g_DialogOpen, 0);
  }
}

TEST_F(AlarmTest, DayGroupsReplaceEachOther) {
  NewRecord(10, 13);  // a 742 master with a 310 slave
  CAlarmData& a0 = *g_KfgRecord->Units[0]->AlarmData;
  CAlarmData& a1 = *g_KfgRecord->Units[1]->AlarmData;
  ASSERT_NE(OpenAlarm(), nullptr);
  // #10001 opens unit 0's day group, titled with its group name and MenItem(292), with two actor
  // rows.
  ASSERT_TRUE(user.Press(user.Find("WINALARM/#10001")));
  ASSERT_NE(g_WinAlarm->DayGroup, nullptr);
  EXPECT_STREQ(g_WinAlarm->DayGroup->Text(), (std::string(MenItem(12)) + " - " + MenItem(292)).c_str());
  EXPECT_EQ(g_WinAlarm->DayGroup->ActorRows, 2);
  // 14 time fields: a From and a To for each of seven days, as days[13] being AlarmZeit[6].To
  // shows below.
  EXPECT_EQ(All<CTimeField>(g_WinAlarm->DayGroup).size(), 14u);
  // "6:30" is stored as "06:30" when the group is replaced.
  ASSERT_TRUE(user.Type(user.Find("WINALARM/ALARMTAGE/VON"), "6:30"));
  ASSERT_TRUE(user.ChooseText(user.Find("WINALARM/ALARMTAGE/AKTOR2"), MenItem(301)));
  ASSERT_TRUE(user.Press(user.Find("WINALARM/#10002")));
  // The unit-0 group stored on its way out; the new one is the 310's, with one actor row.
  EXPECT_STREQ(a0.AlarmZeit[0].From, "06:30");
  EXPECT_STREQ(a0.AktorZustand[1], MenItem(301));
  EXPECT_STREQ(g_WinAlarm->DayGroup->Text(), (std::string(MenItem(14)) + " - " + MenItem(292)).c_str());
  EXPECT_EQ(g_WinAlarm->DayGroup->ActorRows, 1);
  EXPECT_EQ(user.Find("WINALARM/ALARMTAGE/AKTOR2"), nullptr);
  auto days = All<CTimeField>(g_WinAlarm->DayGroup);
  ASSERT_EQ(days.size(), 14u);
  EXPECT_EQ(days[13]->Buffer, a1.AlarmZeit[6].To);
  // The new day group replaces the old one rather than being added next to it.
  EXPECT_EQ(std::count_if(g_WinAlarm->Children().begin(), g_WinAlarm->Children().end(),
                          [](kit::Object* o) { return dynamic_cast<CAlarmDayGroup*>(o) != nullptr; }),
            1);
  app->windows().Close(g_WinAlarm);
}

TEST_F(AlarmTest, FieldsStoreAndTheDelayIsClamped) {
  NewRecord(14);
  CAlarmData& a = *g_KfgRecord->Units[0]->AlarmData;
  a.AlarmWahl = 0;
  ASSERT_NE(OpenAlarm(), nullptr);
  // Pressing the box turns AlarmWahl from 0 to 1.
  ASSERT_TRUE(user.Press(user.Find("WINALARM/ALARMWAHL")));
  ASSERT_TRUE(user.Type(user.Find("WINALARM/RUF2"), "0301234"));
  ASSERT_TRUE(user.Type(user.Find("WINALARM/UUS"), "Guten Morgen"));
  // 300 is clamped to 255 when the window closes; the box names caption MenItem(290).
  ASSERT_TRUE(user.Type(user.Find("WINALARM/DELAY"), "300"));
  ASSERT_TRUE(user.Press(user.Find("WINALARM/#10001")));
  // Typed in unit 0's day group, and stored through the window's close.
  ASSERT_TRUE(user.Type(user.Find("WINALARM/ALARMTAGE/DAUER1"), "45"));
  display.messageBoxes.shown.clear();
  app->windows().Close(g_WinAlarm);
  EXPECT_EQ(a.AlarmWahl, 1);
  EXPECT_STREQ(a.AlarmRnr[1], "0301234");
  EXPECT_STREQ(a.AlarmUus, "Guten Morgen");
  EXPECT_STREQ(a.AlarmDelay, "255");
  EXPECT_STREQ(a.AlarmDauer[0], "45");
  ASSERT_EQ(display.messageBoxes.shown.size(), 1u);  // the clamped delay, with its caption
  EXPECT_NE(display.messageBoxes.shown[0].text.find(MenItem(290)), std::string::npos);
}

// F1 gives each window's own context; in the X.31 window the fields give theirs.
TEST_F(AlarmTest, HelpContexts) {
  NewRecord(10);
  CAnlUnit& u = *g_KfgRecord->Units[0];
  u.Ports[1].Present = 1;
  u.Ports[1].Kind = PORT_KIND_INTERN;
  struct Case { int menu; const char* window; const char* path; unsigned long context; };
  const Case cases[] = {
      {10226, CHEF_SEK_NAME, "#44", 100208},  {10250, FREI_NR_NAME, "NR1", 100216},
      {10260, FREI_NR_NAME, "NR1", 100231},   {10270, FREI_NR_NAME, "NR2", 100223},
      {10290, VIRT_TLN_NAME, "VPIN", 100244}, {10290, VIRT_TLN_NAME, "TLNRUF", 100219},
      {10280, X31_NAME, "TEI", 100246},       {10311, WINALARM_NAME, "RUF1", 100207},
  };
  // Set once for the whole loop, so NR2 exists in the 10270 window.
  g_KfgRecord->KfgSystemBlock.FirmenEin = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    ASSERT_NE(Open(c.menu, c.window), nullptr);
    display.help.shown.clear();
    // F1 on the given object; the last context shown must be the one listed for it.
    ASSERT_TRUE(user.Help(In(c.window, c.path)));
    ASSERT_FALSE(display.help.shown.empty());
    EXPECT_EQ(display.help.shown.back().context, c.context);
    Close(c.window);
  }
}

}  // namespace
