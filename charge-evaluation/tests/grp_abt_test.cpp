// The groups and departments window on the extension table: the number packing, the add
// button's limits, deleting, the refusals of names and numbers, the base settings and the
// windows' help.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <tuple>

#include "charge_evaluation/base_settings.h"
#include "charge_evaluation/grp_abt.h"
#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/project_dlg.h"
#include "charge_fixture.h"
#include "common/object_lookup.h"
#include "kit_testing/user.h"

namespace chargetest {
namespace {

struct Groups : ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    saved = g_PttFaktor;
    g_PttFaktor = 121;
  }
  void TearDown() override {
    g_PttFaktor = saved;
    g_EigeneLkz[0] = g_EigeneOkz[0] = '\0';
    ChargeTest::TearDown();
  }
  CGrpAbtDlg* Open() {
    RunMenuCommand(305);
    user.RunUntilIdle();
    return g_GrpAbtDlg;
  }
  void CloseDialog() {
    user.CloseBox(g_GrpAbtDlg);
    user.RunUntilIdle();
  }
  kit::Object* Child(int id) { return FindObjectById(id, g_GrpAbtDlg); }
  void Enter(const std::string& name, int factor, int number, int radio) {
    user.Type(Child(9), name);
    user.Type(Child(16), std::to_string(factor));
    user.Type(Child(8), std::to_string(number));
    user.Press(Child(radio));
  }
  void Press(int id) { ASSERT_TRUE(user.Press(Child(id))) << user.lastError; }
  bool AddEnabled() { return Child(GRP_BUTTON_ADD)->Selectable(); }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int r = 0; r < g_GrpAbtDlg->Table->RowCount(); ++r) {
      auto t = g_GrpAbtDlg->Table->FillRow(r);
      out.push_back(t[0] + "|" + t[1] + "|" + t[2] + "|" + t[3]);
    }
    return out;
  }
  void Fill(int used) {
    for (int i = 0; i < used; ++i) {
      g_TlnIniTable[i] = TlnIniRecord{100, PackTlnNumber(i), 0, {}};
      std::snprintf(g_TlnIniTable[i].Key, sizeof g_TlnIniTable[i].Key, "T%d", i);
    }
  }
  std::string Msg(int n) { return MsgItem(n); }
  std::uint16_t saved = 0;
  kit::test::User user;
};

// A new window presets the price of a unit and number 10 with no group; the entry typed is
// packed by its decimal digits and listed as such.
TEST_F(Groups, AddPacksTheNumberAndListsIt) {
  g_PttFaktor = 135;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(static_cast<UIW_INTEGER*>(Child(16))->Get(), 135);
  EXPECT_EQ(static_cast<UIW_INTEGER*>(Child(8))->Get(), 10);
  EXPECT_TRUE(IsChecked(g_GrpAbtDlg, 27));
  EXPECT_FALSE(IsChecked(g_GrpAbtDlg, 28));
  struct Case {
    int number;
    std::uint8_t packed;
  } cases[] = {{21, 0x21}, {7, 0x07}, {99, 0x99}, {0, 0x00}};
  int slot = 0;
  for (const Case& c : cases) {
    Enter("Tln " + std::to_string(c.number), 1234, c.number, 29);
    Press(GRP_BUTTON_ADD);
    EXPECT_EQ(g_TlnIniTable[slot].Number, c.packed) << c.number;
    EXPECT_EQ(g_TlnIniTable[slot].Group, 2);
    ++slot;
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Rows()[0], "Tln 21|21|2|1,234");
  EXPECT_EQ(Rows()[1], "Tln 7|07|2|1,234");
  // Chosen again, it shows the decimal number and its group.
  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 0));
  EXPECT_EQ(static_cast<UIW_INTEGER*>(Child(8))->Get(), 21);
  EXPECT_TRUE(IsChecked(g_GrpAbtDlg, 29));
  EXPECT_FALSE(IsChecked(g_GrpAbtDlg, 27));
}

// What the fields may not hold: each refused with its message, nothing added.
TEST_F(Groups, RefusedEntries) {
  g_TlnIniTable[0] = TlnIniRecord{100, 0x21, 1, "Chef"};
  ASSERT_NE(Open(), nullptr);
  struct Case {
    const char* name;
    int number;
    int msg;
  } cases[] = {
      {"  ", 22, MSG_NAME_EMPTY},         {"Lager", 21, MSG_TLN_DOUBLE},        {"Lager", 100, MSG_TLN_NUMBER_RANGE},
      {"Lager", 255, MSG_TLN_NUMBER_RANGE}, {"Lager", -1, MSG_TLN_NUMBER_RANGE}, {"CHEF", 22, MSG_TLN_NAME_DOUBLE},
      {"a=b", 22, MSG_TLN_NAME_CHARS},    {"a;b", 22, MSG_TLN_NAME_CHARS},      {"[Init]", 22, MSG_TLN_NAME_CHARS},
  };
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    Enter(c.name, 100, c.number, 27);
    Press(GRP_BUTTON_ADD);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Msg(c.msg) + "\n" + Msg(39)}) << c.name << " " << c.number;
  }
  EXPECT_EQ(UsedTlnSlots(), 1);
  // Change and delete want a chosen row.
  display.messageBoxes.shown.clear();
  Press(GRP_BUTTON_CHANGE);
  Press(GRP_BUTTON_DELETE);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Msg(64) + "\n" + Msg(66), Msg(64) + "\n" + Msg(67)}));
}

// A name is cut to the 12 characters that the settings file reads back; a factor beyond 16
// bits is refused and the entry kept; a change may keep the entry's own name and number.
TEST_F(Groups, ChangeCutsTheNameAndBoundsTheFactor) {
  g_TlnIniTable[0] = TlnIniRecord{100, 0x21, 1, "Chef"};
  g_TlnIniTable[1] = TlnIniRecord{100, 0x22, 0, "Lager"};
  ASSERT_NE(Open(), nullptr);
  for (int factor : {70000, -5}) {
    display.messageBoxes.shown.clear();
    ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 0));
    Enter("Neu", factor, 21, 31);
    Press(GRP_BUTTON_CHANGE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Msg(MSG_FACTOR_RANGE) + "\n" + Msg(39)}) << factor;
    EXPECT_STREQ(g_TlnIniTable[0].Key, "Chef");
    EXPECT_EQ(g_TlnIniTable[0].Factor, 100);
  }
  display.messageBoxes.shown.clear();
  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 0));
  static_cast<kit::String*>(Child(9))->SetMaxLength(-1);  // as a longer stored field would take
  Enter("Geschaeftsleitung", 65535, 21, 31);
  Press(GRP_BUTTON_CHANGE);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_STREQ(g_TlnIniTable[0].Key, "Geschaeftsle");
  EXPECT_EQ(g_TlnIniTable[0].Factor, 65535);
  EXPECT_EQ(g_TlnIniTable[0].Group, 4);
  EXPECT_EQ(g_GrpAbtCurrent, GRP_NONE);
  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 1));
  Enter("lager", 0, 22, 27);
  Press(GRP_BUTTON_CHANGE);
  EXPECT_STREQ(g_TlnIniTable[1].Key, "lager");
  EXPECT_EQ(g_TlnIniTable[1].Factor, 0);
  // Another entry's name is refused when changing too.
  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 1));
  Enter("geschaeftsle", 1, 22, 27);
  Press(GRP_BUTTON_CHANGE);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Msg(MSG_TLN_NAME_DOUBLE) + "\n" + Msg(39)});
  EXPECT_STREQ(g_TlnIniTable[1].Key, "lager");
}

// The 61st entry disables add although a slot is free; a window opened with 61 used enables
// it and its add fills the last slot. A delete leaves a gap that the next add fills.
TEST_F(Groups, AddButtonLimitsAndGaps) {
  Fill(60);
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(AddEnabled());
  Enter("Nr 61", 100, 61, 27);
  Press(GRP_BUTTON_ADD);
  EXPECT_EQ(UsedTlnSlots(), 61);
  EXPECT_FALSE(AddEnabled());
  CloseDialog();
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(AddEnabled());
  Enter("Nr 62", 100, 62, 27);
  Press(GRP_BUTTON_ADD);
  EXPECT_EQ(UsedTlnSlots(), 62);
  EXPECT_EQ(g_TlnIniTable[61].Number, 0x62);
  EXPECT_FALSE(AddEnabled());
  CloseDialog();
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(AddEnabled());

  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 0));
  Press(GRP_BUTTON_DELETE);
  EXPECT_EQ(g_TlnIniTable[0].Number, TLN_UNUSED);
  EXPECT_STREQ(g_TlnIniTable[0].Key, "T0");  // only the number goes
  EXPECT_EQ(g_TlnIniTable[1].Number, 0x01);
  EXPECT_EQ(g_GrpAbtDlg->Table->RowCount(), 61);
  EXPECT_EQ(Rows()[0], "T1|01|0|0,100");
  EXPECT_EQ(static_cast<UIW_INTEGER*>(Child(8))->Get(), 10);
  EXPECT_FALSE(AddEnabled());  // 61 used: as after an add
  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 0));
  Press(GRP_BUTTON_DELETE);
  EXPECT_TRUE(AddEnabled());
  Enter("Neu", 100, 0, 27);
  Press(GRP_BUTTON_ADD);
  EXPECT_STREQ(g_TlnIniTable[0].Key, "Neu");  // the first gap
  EXPECT_EQ(g_TlnIniTable[0].Number, 0x00);
}

// The base settings as they are stored when the window closes (the table of cases), and the
// factor.
TEST_F(Groups, BaseSettingsStoreTheCodes) {
  struct Case {
    const char* field;  // "L" country, "O" area
    const char* before;
    const char* typed;
    const char* after;
    int msg;
  } cases[] = {
      {"L", "0041", "49", "0049", 0},     {"L", "0041", "049", "0049", 0},     {"L", "0041", "0049", "0049", 0},
      {"L", "0041", " 49 ", "0049", 0},   {"L", "0041", "4", "0041", 0},       {"L", "0041", "4a", "", 43},
      {"L", "0041", "352", "00352", 0},   {"L", "0041", "12345", "0041", 43},  {"L", "0041", "", "", 0},
      {"O", "089", "30", "030", 0},       {"O", "089", "030", "030", 0},       {"O", "089", "3", "", 0},
      {"O", "089", "3a", "089", 44},      {"O", "089", "1234567", "089", 44},  {"O", "089", "123456", "0123456", 0},
  };
  for (const Case& c : cases) {
    display.messageBoxes.shown.clear();
    const bool country = c.field[0] == 'L';
    std::snprintf(g_EigeneLkz, sizeof g_EigeneLkz, "%s", country ? c.before : "0041");
    std::snprintf(g_EigeneOkz, sizeof g_EigeneOkz, "%s", country ? "089" : c.before);
    RunMenuCommand(404);
    user.RunUntilIdle();
    kit::Window* w = Top("GRUNDEINSTELL");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(FindObjectById(33, w)->Text(), country ? c.before : "0041");
    user.Type(FindObjectById(country ? 33 : 36, w), c.typed);
    user.CloseBox(w);
    user.RunUntilIdle();
    EXPECT_EQ(Top("GRUNDEINSTELL"), nullptr);
    EXPECT_STREQ(country ? g_EigeneLkz : g_EigeneOkz, c.after) << c.typed;
    EXPECT_STREQ(country ? g_EigeneOkz : g_EigeneLkz, country ? "089" : "0041") << c.typed;
    std::vector<std::string> want;
    if (c.msg) want.push_back(Msg(c.msg) + "\n" + Msg(39));
    EXPECT_EQ(Boxes(), want) << c.typed;
  }
  for (auto [typed, stored] : {std::pair<long, int>{0, 121}, {-3, -1}, {1, 1}, {65535, 65535}, {65536, -1}, {70000, -1}})
    EXPECT_EQ(NormalisePttFactor(typed), stored) << typed;
  // A factor too big is refused and the old one kept; 0 stands for 121.
  g_PttFaktor = 250;
  for (auto [typed, kept, refused] : {std::tuple<const char*, int, bool>{"70000", 250, true}, {"0", 121, false}}) {
    display.messageBoxes.shown.clear();
    RunMenuCommand(404);
    user.RunUntilIdle();
    user.Type(FindObjectById(39, Top("GRUNDEINSTELL")), typed);
    user.CloseBox(Top("GRUNDEINSTELL"));
    user.RunUntilIdle();
    EXPECT_EQ(g_PttFaktor, kept) << typed;
    std::vector<std::string> want;
    if (refused) want.push_back(Msg(MSG_FACTOR_RANGE) + "\n" + Msg(39));
    EXPECT_EQ(Boxes(), want) << typed;
  }
}

// F1 in each window gives its topic, not in the tables; a second menu command opens no second
// window.
TEST_F(Groups, HelpTopicsAndOneWindowEach) {
  g_TlnIniTable[0] = TlnIniRecord{100, 0x21, 1, "Chef"};
  struct Case {
    int command;
    const char* window;
    int field;
    unsigned long context;
  } cases[] = {{305, "GRP_ABT_DLG", 9, HELP_GROUPS},
               {304, "PROJECT_DLG", 9, HELP_PROJECTS},
               {404, "GRUNDEINSTELL", 33, HELP_BASE_SETTINGS},
               {504, "INFO_UEBER_GEB", 0, HELP_ABOUT}};
  for (const Case& c : cases) {
    if (c.command == 304) display.fileDialogs.QueuePath(dir + "/neu.prj");
    RunMenuCommand(c.command);
    RunMenuCommand(c.command);
    user.RunUntilIdle();
    int open = 0;
    for (kit::Object* w : app->windows().Children()) open += w->StringId() && std::string(w->StringId()) == c.window;
    EXPECT_EQ(open, 1) << c.window;
    kit::Window* w = Top(c.window);
    ASSERT_NE(w, nullptr) << c.window;
    display.help.shown.clear();
    user.Help(c.field ? FindObjectById(c.field, w) : w);
    ASSERT_EQ(display.help.shown.size(), 1u) << c.window;
    EXPECT_EQ(display.help.shown[0].context, c.context);
    EXPECT_EQ(display.help.shown[0].file, "Orlin98.hlp");
    user.CloseBox(w);
    user.RunUntilIdle();
  }
  ASSERT_NE(Open(), nullptr);
  display.help.shown.clear();
  user.Help(g_GrpAbtDlg->Table);
  EXPECT_TRUE(display.help.shown.empty());
  g_PrjFile[0] = '\0';
  ClearProjects();
}

// After the entry in slot 0 is deleted, the later slots still name the charge list's
// extensions.
TEST_F(Groups, DeletedSlotZeroLeavesTheOthersToTheChargeList) {
  g_TlnIniTable[0] = TlnIniRecord{100, 0x21, 1, "Erster"};
  g_TlnIniTable[1] = TlnIniRecord{150, 0x22, 2, "Chef"};
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(user.ChooseRow(g_GrpAbtDlg->Table, 0));
  Press(GRP_BUTTON_DELETE);
  CloseDialog();
  for (int i = 0; i < 2; ++i) {
    sim::SimCharge c = Charge(i);
    c.ext = static_cast<std::uint8_t>(0x21 + i);
    exchange.AddCharge(0, c);
  }
  StartDde();
  ASSERT_TRUE(RunRead(104));
  ASSERT_TRUE(Pump([] { return g_GebTable != nullptr; }));
  std::vector<std::string> names;
  for (int r = 0; r < g_GebTable->RowCount(); ++r) names.push_back(g_GebTable->FillRow(r).at(0));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{" 21", "Chef"}));
}

}  // namespace
}  // namespace chargetest
