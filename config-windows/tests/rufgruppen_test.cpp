// The call groups dialog: the numbers each combo offers, the extension and member lists, the
// add and remove buttons, and what closing leaves of the four groups.
#include <algorithm>
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/rufgruppen_dlg.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;

// Each array is indexed by group 0 to 3 and gives the control id of that group's number combo,
// extension list, member list, add button and remove button. ById finds them under RUFGRUPPEN_DLG,
// so COMBO[2] is group 2's combo.
constexpr int COMBO[] = {32, 18, 10, 25};
constexpr int TLNS[] = {34, 20, 12, 27};
constexpr int MEMBERS[] = {31, 17, 9, 24};
constexpr int ADD[] = {35, 21, 13, 28};
constexpr int REMOVE[] = {36, 22, 15, 29};

// Sys and Group read the live g_KfgRecord. Assertions therefore see whatever the dialog has
// written back, both while it is open and after Close.
struct RufgruppenTest : WindowTest {
  KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }
  KfgRufgruppe& Group(int g) { return Sys().Rufgruppe[g]; }
  // A record whose slots carry no numbers, no virtual extension and four empty groups.
  void Blank(int model0, int model1 = 0) {
    NewRecord(model0, model1);
    for (auto& n : Sys().TlnNumbers) n[0] = '\0';
    Sys().VirtTln.Rnr[0] = '\0';
    for (KfgRufgruppe& g : Sys().Rufgruppe) {
      g.Rnr[0] = '\0';
      // Member flags are the characters '0' and '1', not bytes, so the array is filled with '0'
      // rather than zeroed.
      std::memset(g.Members, '0', sizeof g.Members);
    }
  }
  // A size of 3 keeps at most two characters plus the terminator, so a longer number is cut to its
  // first two digits.
  void Number(int slot, const char* n) { std::snprintf(Sys().TlnNumbers[slot], 3, "%s", n); }
  CRufgruppenDlg* Open() {
    // The event loop must run until idle before g_RufgruppenDlg is read, because the dialog is
    // only created while events are handled. If nothing opened, the result is null.
    RunMenuCommand(10225);
    user.RunUntilIdle();
    return g_RufgruppenDlg;
  }
  void Close() {
    ASSERT_TRUE(user.CloseBox()) << user.lastError;
    user.RunUntilIdle();
  }
  kit::Object* ById(int id) { return user.Find("RUFGRUPPEN_DLG/#" + std::to_string(id)); }
  std::vector<std::string> Texts(int id) {
    std::vector<std::string> t;
    auto* c = dynamic_cast<kit::Container*>(ById(id));
    if (!c) return {"<none>"};
    // A child without text counts as an empty string, so the list keeps one entry per child.
    for (kit::Object* k : c->Children()) t.push_back(k->Text() ? k->Text() : "");
    return t;
  }
  void ChooseNumber(int g, const std::string& n) { ASSERT_TRUE(user.ChooseText(ById(COMBO[g]), n)) << user.lastError; }
  // Picks the extension in the group's list (extension or member list) and presses the button.
  void Move(int g, const std::string& number, bool add) {
    // An add picks the number in the extension list, while a remove picks it in the member list. A
    // failed pick stops the helper before any button is pressed.
    ASSERT_TRUE(user.ChooseText(ById(add ? TLNS[g] : MEMBERS[g]), number)) << user.lastError;
    ASSERT_TRUE(user.Press(ById(add ? ADD[g] : REMOVE[g]))) << user.lastError;
  }
};

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// ---- offered numbers ------------------------------------------------------------------------

TEST_F(RufgruppenTest, CombosOfferOnlyFreeNumbersAndEachGroupsOwnFirst) {
  // setup alters a blank record before the dialog opens. hidden is checked in all four combos,
  // while offered is checked only in group 0's.
  struct Case {
    const char* name;
    void (*setup)(KfgSystemData&);
    std::vector<std::string> hidden;   // in no combo (other than a group's own)
    std::vector<std::string> offered;  // in group 0's combo
  };
  const Case cases[] = {
      {"extension, virtual extension, other group",
       [](KfgSystemData& s) {
         std::snprintf(s.TlnNumbers[3], 3, "21");
         std::snprintf(s.VirtTln.Rnr, 3, "88");
         std::snprintf(s.Rufgruppe[2].Rnr, 3, "30");
       },
       {"21", "88", "30"}, {"10", "22", "98", "99"}},
      {"company 1 reserves 98 and 99", [](KfgSystemData& s) { s.FirmaEntry[0].Reserves9899 = 1; }, {"98", "99"}, {"97"}},
      {"company 2 reserves, two companies", [](KfgSystemData& s) { s.FirmenEin = 1; s.FirmaEntry[1].Reserves9899 = 1; },
       {"98", "99"}, {"97"}},
      {"company 2 reserves, one company", [](KfgSystemData& s) { s.FirmenEin = 0; s.FirmaEntry[1].Reserves9899 = 1; },
       {}, {"98", "99"}},
      {"a slot beyond TlnCount takes nothing", [](KfgSystemData& s) { std::snprintf(s.TlnNumbers[45], 3, "45"); },
       {}, {"45"}},
      {"one-digit numbers mark nothing", [](KfgSystemData& s) { std::snprintf(s.TlnNumbers[1], 3, "5"); }, {"5"}, {"50", "10"}},
  };
  // Each case starts from a fresh blank record of model 10, so settings from one case never reach
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blank(10);
    c.setup(Sys());
    ASSERT_NE(Open(), nullptr);
    for (int g = 0; g < 4; ++g) {
      const std::vector<std::string> items = Texts(COMBO[g]);
      const bool own = CKfgRecord::IsNumberSet(Group(g).Rnr);
      // With its own number, a group's combo starts with that number and then MenItem(100).
      // Without one, MenItem(100) comes first. In the first case, group 2's combo reads "30",
      // MenItem(100), and so on.
      EXPECT_EQ(items.at(own ? 1 : 0), MenItem(100)) << g;
      if (own) {
        EXPECT_EQ(items.at(0), Group(g).Rnr);
      }
      // The combo opens on index 0, which is either the group's current number or the no-number
      // entry.
      EXPECT_EQ(dynamic_cast<kit::ComboBox*>(ById(COMBO[g]))->CurrentIndex(), 0);
      EXPECT_TRUE(dynamic_cast<kit::ComboBox*>(ById(COMBO[g]))->ViewOnly());
      // The group's own entry is dropped before the hidden check, so "30" in group 2's combo does
      // not count as offered.
      const std::vector<std::string> offered(items.begin() + (own ? 1 : 0), items.end());
      for (const std::string& h : c.hidden) {
        EXPECT_FALSE(Has(offered, h)) << g << " " << h;
      }
    }
    for (const std::string& o : c.offered) EXPECT_TRUE(Has(Texts(COMBO[0]), o)) << o;
    Close();
    EXPECT_EQ(g_RufgruppenDlg, nullptr);
  }
}

TEST_F(RufgruppenTest, ListsLeaveOutTheDoorIntercomSlotsAndShowMembers) {
  Blank(10, 14);  // a pair: 80 slots
  // The numbers trace to 0→10, 8→18, 9→19, 12→22, 40→51, 48→59, 49→60 and 79→20. The +1 from slot
  // 40 on keeps slots 0 and 79 from repeating slots 70 and 9 of the first unit.
  for (int s : {0, 8, 9, 12, 40, 48, 49, 79}) Number(s, std::to_string(10 + s % 70 + (s >= 40 ? 1 : 0)).c_str());
  std::snprintf(Group(1).Rnr, 3, "95");
  Group(1).Members[12] = '1';
  Group(1).Members[8] = '1';  // a member flag on a door intercom is still shown as member
  ASSERT_NE(Open(), nullptr);
  // Only slots 0, 12, 40 and 79 are expected in the lists. Slots 8, 9, 48 and 49 are left out as
  // door intercoms.
  const std::vector<std::string> all = {Sys().TlnNumbers[0], Sys().TlnNumbers[12], Sys().TlnNumbers[40], Sys().TlnNumbers[79]};
  for (int g = 0; g < 4; ++g) EXPECT_EQ(Texts(TLNS[g]), all) << g;
  EXPECT_EQ(Texts(MEMBERS[1]), (std::vector<std::string>{Sys().TlnNumbers[8], Sys().TlnNumbers[12]}));
  EXPECT_TRUE(Texts(MEMBERS[0]).empty());
  Close();
}

// ---- editing and closing ----------------------------------------------------------------------

TEST_F(RufgruppenTest, AddAndRemoveMoveItemsAndSetTheFlags) {
  Blank(10);
  Number(0, "20");
  Number(1, "21");
  ASSERT_NE(Open(), nullptr);
  // Without a number nothing moves.
  Move(0, "20", true);
  EXPECT_EQ(Group(0).Members[0], '0');
  EXPECT_EQ(Texts(TLNS[0]), (std::vector<std::string>{"20", "21"}));

  ChooseNumber(0, "40");
  Move(0, "20", true);  // leaving the combo stored "40" first
  EXPECT_STREQ(Group(0).Rnr, "40");
  EXPECT_EQ(Group(0).Members[0], '1');
  EXPECT_EQ(Texts(TLNS[0]), std::vector<std::string>{"21"});
  EXPECT_EQ(Texts(MEMBERS[0]), std::vector<std::string>{"20"});

  // After this add and remove, 21 is a member and 20 is back in the extension list.
  Move(0, "21", true);
  Move(0, "20", false);
  EXPECT_EQ(Group(0).Members[0], '0');
  EXPECT_EQ(Group(0).Members[1], '1');
  EXPECT_EQ(Texts(MEMBERS[0]), std::vector<std::string>{"21"});
  EXPECT_EQ(Texts(TLNS[0]), std::vector<std::string>{"20"});
  Close();
  EXPECT_STREQ(Group(0).Rnr, "40");
}

TEST_F(RufgruppenTest, AddingAMemberAgainListsItTwice) {
  Blank(10);
  Number(0, "20");
  std::snprintf(Group(2).Rnr, 3, "50");
  Group(2).Members[0] = '1';
  ASSERT_NE(Open(), nullptr);
  // The extension list still shows 20 although it is already a member. Adding it again duplicates
  // the list entry, but the flag stays '1'.
  Move(2, "20", true);  // the extension list lists members too
  EXPECT_EQ(Texts(MEMBERS[2]), (std::vector<std::string>{"20", "20"}));
  EXPECT_EQ(Group(2).Members[0], '1');
  Close();
  EXPECT_STREQ(Group(2).Rnr, "50");
}

TEST_F(RufgruppenTest, ClosingDropsRepeatedNumbersAndGroupsWithoutMembers) {
  Blank(10);
  Number(0, "20");
  Number(1, "21");
  std::snprintf(Group(0).Rnr, 3, "60");
  Group(0).Members[1] = '1';
  Group(0).Members[45] = '1';  // beyond TlnCount: no member
  ASSERT_NE(Open(), nullptr);
  // Group 1 and group 3 both choose "40". Closing keeps the number in group 1 and clears group
  // 3's, while group 3's membership remains.
  ChooseNumber(1, "40");
  Move(1, "20", true);
  ChooseNumber(3, "40");  // the same number: group 1 keeps it
  Move(3, "21", true);
  // Member 45 lies beyond TlnCount and does not count, so once 21 leaves, group 0 has no member
  // and closing clears its number.
  Move(0, "21", false);   // group 0's last member leaves
  Close();
  EXPECT_STREQ(Group(1).Rnr, "40");
  EXPECT_STREQ(Group(3).Rnr, "");
  EXPECT_EQ(Group(3).Members[1], '1');  // the membership itself stays
  EXPECT_STREQ(Group(0).Rnr, "");
}

TEST_F(RufgruppenTest, ChoosingNoNumberClearsItAndTheControlNeedsTheOpenDialog) {
  Blank(10);
  Number(0, "20");
  std::snprintf(Group(0).Rnr, 3, "60");
  Group(0).Members[0] = '1';
  ASSERT_NE(Open(), nullptr);
  ChooseNumber(0, MenItem(100));
  // Moving focus out of the combo stores the choice, which here clears the number.
  ASSERT_TRUE(user.Focus(ById(TLNS[0])));
  EXPECT_STREQ(Group(0).Rnr, "");
  Close();
  EXPECT_EQ(g_RufgruppenDlg, nullptr);
  EXPECT_STREQ(Group(0).Rnr, "");
  // A late call of group 0's add button finds no dialog and touches nothing.
  UI_EVENT e(kit::L_SELECT);
  // The orphan button carries number id 35, which is ADD[0], and calls RufgruppenControl directly
  // after the dialog has closed. Equal dumps before and after show that nothing in the record
  // changed.
  kit::Button orphan(0, 0, 4, ">>", 0, 0, RufgruppenControl, 35);
  orphan.SetNumberId(35);
  std::snprintf(Group(0).Rnr, 3, "60");
  const std::vector<std::string> before = Dump();
  RufgruppenControl(&orphan, e, kit::L_SELECT);
  EXPECT_EQ(Dump(), before);
}

TEST_F(RufgruppenTest, HelpOnItsControls) {
  Blank(10);
  ASSERT_NE(Open(), nullptr);
  for (int id : {COMBO[2], ADD[3]}) {
    ASSERT_TRUE(user.Help(ById(id))) << user.lastError;
    ASSERT_FALSE(display.help.shown.empty());
    // Both the combo and the add button report the same help context.
    EXPECT_EQ(display.help.shown.back().context, 100226u) << id;
  }
  Close();
}

}  // namespace
