// The door-intercom window: which slots give pages and which entry each page edits, the
// intercom's number, the grids' row buttons, the day schedules of the settings pages and the
// ring duration, driven by the scripted user.
#include <cstring>

#include "common/language_tables.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/tfe_dlg.h"
#include "window_fixture.h"

namespace {

using wintest::WindowTest;

template <class T>
T* First(kit::Object* o) {
  // Searches depth-first: o itself if it is a T, else the first match among its children in order,
  // else null.
  if (auto* t = dynamic_cast<T*>(o)) return t;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (T* f = First<T>(k)) return f;
  return nullptr;
}
// Copies exactly AVA_FLAG_COUNT characters, so the comparison covers the whole flag row whatever
// follows it in memory.
std::string Row(const AvaFlags& row) { return std::string(row, AVA_FLAG_COUNT); }

struct TfeTest : WindowTest {
  KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }
  // No numbers, no door intercoms: the cases set what they need.
  void Blank(int model0, int model1 = 0) {
    NewRecord(model0, model1);
    for (auto& n : Sys().TlnNumbers) n[0] = '\0';
    // Every existing entry becomes type 1, the type the cases use for ordinary extensions. So no
    // slot counts as a door intercom until Slot gives it type 5 or 6.
    for (CTlnEntry* e : g_KfgRecord->TlnEntries)
      if (e) e->TlnTyp = 1;
    Sys().VirtTln.Rnr[0] = '\0';
  }
  void Slot(int slot, const char* number, int type) {
    // The buffer size of 3 keeps at most two characters, so "18" fits and any longer number is cut
    // to two.
    std::snprintf(Sys().TlnNumbers[slot], 3, "%s", number);
    // A missing entry is created with new and stored in the record's table.
    if (!g_KfgRecord->TlnEntries[slot]) g_KfgRecord->TlnEntries[slot] = new CTlnEntry;
    g_KfgRecord->TlnEntries[slot]->TlnTyp = type;
  }
  TfeEntry& Entry(int unit, int index) { return g_KfgRecord->Units[unit]->TfeTable->Entries[index]; }
  CTfeDlg* Open() {
    RunMenuCommand(10240);
    user.RunUntilIdle();
    return g_TfeDlg;
  }
  void PressValue(int value) {
    auto* b = dynamic_cast<kit::Button*>(g_TfeDlg ? WindowTest::ByValue(g_TfeDlg, value) : nullptr);
    ASSERT_NE(b, nullptr) << value;
    ASSERT_TRUE(user.Press(b)) << value << ": " << user.lastError;
  }
  std::vector<std::string> Tabs() {
    std::vector<std::string> t;
    // Tab texts come in page order, and the list is empty when no dialog is open.
    for (int k = 0; g_TfeDlg && k < g_TfeDlg->Notebook->PageCount(); ++k) t.push_back(kit::Notebook::TabText(g_TfeDlg->Notebook->Page(k)));
    return t;
  }
  // Page k (counting from 0) gets MenItem(135) formatted with k+1. So the first tab carries the
  // number 1.
  static std::string Title(int n) { return FormatChecked(MenItem(135), {FmtArg(n)}); }
};

// ---- pages and numbers ----------------------------------------------------------------------

TEST_F(TfeTest, PagesEntriesAndNumbers) {
  struct Page {
    // index is the position in the chosen unit's TFE table, which each unit counts from 0.
    int slot, unitSel, index;
    std::string number;  // the entry's TfeNumber; "-" for a page without an entry
  };
  struct Case {
    const char* name;
    int model0, model1;
    void (*setup)(TfeTest&);
    std::vector<Page> pages;
  };
  const Case cases[] = {
      {"pair, slot 40 unnumbered", 10, 12,
       [](TfeTest& t) {
         t.Slot(8, "18", 5);
         t.Slot(9, "19", 6);
         t.Slot(41, "61", 1);
         t.Slot(48, "68", 6);
         t.Slot(49, "69", 6);
       },
       {{8, UNITSEL_UNIT0, 0, "18"}, {9, UNITSEL_UNIT0, 1, "19"}, {48, UNITSEL_UNIT1, 0, "68"}, {49, UNITSEL_UNIT1, 1, "69"}}},
      {"52X, slots 8 and 9 unnumbered, slot 0 a door intercom", 14, 0, [](TfeTest& t) { t.Slot(0, "10", 5); },
       {{0, UNITSEL_UNIT0, 0, "10"}}},
      {"not a 52X: slot 0 gives the page, no number", 10, 0, [](TfeTest& t) { t.Slot(0, "10", 5); },
       {{0, UNITSEL_UNIT0, 0, ""}}},
      {"only slot 9 numbered: both entries show it", 10, 0,
       [](TfeTest& t) {
         t.Slot(9, "19", 6);
         t.Slot(12, "22", 6);
       },
       {{9, UNITSEL_UNIT0, 0, "19"}, {12, UNITSEL_UNIT0, 1, "19"}}},
      {"a third door intercom on a unit has no entry", 10, 0,
       [](TfeTest& t) {
         t.Slot(8, "18", 6);
         t.Slot(9, "19", 6);
         t.Slot(15, "25", 6);
       },
       {{8, UNITSEL_UNIT0, 0, "18"}, {9, UNITSEL_UNIT0, 1, "19"}, {15, UNITSEL_UNIT0, 2, "-"}}},
      {"slots of unit 1 on a single unit", 10, 0,
       [](TfeTest& t) {
         // Even with TlnCount raised to 80, a single unit gives no page for slot 48.
         t.Sys().TlnCount = 80;
         t.Slot(8, "18", 6);
         t.Slot(48, "68", 6);
       },
       {{8, UNITSEL_UNIT0, 0, "18"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blank(c.model0, c.model1);
    c.setup(*this);
    const std::vector<TfePage> pages = TfePages(*g_KfgRecord);
    ASSERT_EQ(pages.size(), c.pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
      EXPECT_EQ(pages[k].Slot, c.pages[k].slot);
      EXPECT_EQ(pages[k].UnitSel, c.pages[k].unitSel);
      EXPECT_EQ(pages[k].TfeIndex, c.pages[k].index);
      EXPECT_EQ(pages[k].Title, Title(static_cast<int>(k) + 1));
      // FillTfeNumber returns null for a page without an entry, as for the third intercom at index
      // 2.
      TfeEntry* e = FillTfeNumber(*g_KfgRecord, pages[k].UnitSel, pages[k].TfeIndex);
      if (c.pages[k].number == "-") {
        EXPECT_EQ(e, nullptr);
      } else {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(FieldText(e->TfeNumber), c.pages[k].number);
      }
    }
    // Both views show the same tabs, the third intercom's page with its note.
    ASSERT_NE(Open(), nullptr);
    std::vector<std::string> titles;
    for (const TfePage& p : pages) titles.push_back(p.Title);
    EXPECT_EQ(Tabs(), titles);
    // Button 30102 switches to the settings view; the tabs must stay the same.
    PressValue(30102);
    EXPECT_EQ(Tabs(), titles);
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const bool entry = c.pages[k].number != "-";
      // In the settings view, only pages with an entry are CTfezu pages. A page without one shows
      // the MsgItem(680) note instead.
      EXPECT_EQ(dynamic_cast<CTfezu*>(g_TfeDlg->Notebook->Page(static_cast<int>(k))) != nullptr, entry) << k;
      if (!entry) {
        EXPECT_NE(user.FindText(MsgItem(680)), nullptr);
      }
    }
    app->windows().Close(g_TfeDlg);
    // The queue is run after Close because the global is only null after that.
    user.RunUntilIdle();
    EXPECT_EQ(g_TfeDlg, nullptr);
  }
}

TEST_F(TfeTest, NoDoorIntercomShowsTheNoteInBothViews) {
  char off[] = "*Tuersprechstelle";
  for (bool switchedOff : {false, true}) {
    Blank(10);
    // In the second round, slot 8 is a type-6 intercom, but Lvfv[49] is replaced with a '*' text.
    // Both views must still show only the MsgItem(20) note, and the pointer is restored
    // afterwards.
    if (switchedOff) Slot(8, "18", 6);
    char* saved = g_Lvfv[49];
    if (switchedOff) g_Lvfv[49] = off;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Tabs(), std::vector<std::string>{MsgItem(20)});
    PressValue(30102);
    EXPECT_EQ(Tabs(), std::vector<std::string>{MsgItem(20)});
    EXPECT_EQ(g_TfeDlg->View, TFE_VIEW_SETTINGS);
    app->windows().Close(g_TfeDlg);
    user.RunUntilIdle();
    g_Lvfv[49] = saved;
  }
}

// ---- grids ------------------------------------------------------------------------------------

TEST_F(TfeTest, RowButtonSetsTheWholeVariantAndClearsItAgain) {
  Blank(10, 12);
  Slot(8, "18", 6);
  // Slots 11 and 52 are the only type-1 slots, one on each unit. Together with call group 1
  // (number "50") and the virtual extension ("88"), they are the targets of the row button.
  Slot(11, "21", 1);
  Slot(48, "68", 6);
  Slot(52, "72", 1);
  std::snprintf(Sys().Rufgruppe[1].Rnr, 3, "50");
  std::snprintf(Sys().VirtTln.Rnr, 3, "88");
  TfeEntry& e = Entry(0, 0);
  std::memset(e.Ava[2], '1', AVA_FLAG_COUNT);
  // Unit 1's row is zeroed so that the '1' checked at the end can only come from the press on the
  // second page.
  std::memset(Entry(1, 0).Ava[0], '0', AVA_FLAG_COUNT);
  std::memset(e.Ava[0], '0', AVA_FLAG_COUNT);  // on before: the button sets exactly the targets
  ASSERT_NE(Open(), nullptr);
  auto* page = dynamic_cast<CTfeVertPage*>(g_TfeDlg->Notebook->Page(0));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Panel(), nullptr);
  EXPECT_NE(user.FindText("18"), nullptr);  // the intercom's number
  PressValue(23);
  std::string expect(AVA_FLAG_COUNT, '0');
  // The flag position is the slot for extensions and 80 plus an offset for the rest. The virtual
  // extension is 80+1=81 and call group 1 is 80+2+1=83. Every other flag, including row 2's former
  // '1's, must read '0'.
  expect[11] = expect[52] = '1';
  expect[80 + 1] = '1';      // the virtual extension
  expect[80 + 2 + 1] = '1';  // call group 1
  EXPECT_EQ(Row(e.Ava[2]), expect);
  auto* button = dynamic_cast<kit::Button*>(WindowTest::ByValue(g_TfeDlg, 23));
  // After setting, the button shows MenItem(236). After clearing, it goes back to MenItem(284).
  EXPECT_STREQ(button->Text(), MenItem(236));
  PressValue(23);
  EXPECT_EQ(Row(e.Ava[2]), std::string(AVA_FLAG_COUNT, '0'));
  EXPECT_STREQ(button->Text(), MenItem(284));

  // The second page's panel is built when shown, the first one's dropped.
  ASSERT_TRUE(user.SelectPage(g_TfeDlg->Notebook, 1)) << user.lastError;
  EXPECT_EQ(page->Panel(), nullptr);
  auto* second = dynamic_cast<CTfeVertPage*>(g_TfeDlg->Notebook->Page(1));
  ASSERT_NE(second->Panel(), nullptr);
  EXPECT_EQ(second->UnitSel, UNITSEL_UNIT1);
  ASSERT_TRUE(user.Press(second->Panel()->Grid->FirstBox)) << user.lastError;
  // The press on the second page's first box changes only unit 1's entry, at flag 11.
  EXPECT_EQ(Entry(1, 0).Ava[0][11], '1');
  EXPECT_EQ(Entry(0, 0).Ava[0][11], '0');
  app->windows().Close(g_TfeDlg);
}

TEST_F(TfeTest, GridWithoutTargetsStaysEmptyWithoutAMessage) {
  Blank(10);
  Slot(8, "18", 6);
  ASSERT_NE(Open(), nullptr);
  auto* page = dynamic_cast<CTfeVertPage*>(g_TfeDlg->Notebook->Page(0));
  ASSERT_NE(page->Panel(), nullptr);
  // With only a door intercom there are no targets: zero columns, no message box, and the dialog
  // stays open.
  EXPECT_EQ(page->Panel()->Grid->ColumnCount(), 0);
  EXPECT_TRUE(display.messageBoxes.shown.empty());
  EXPECT_NE(g_TfeDlg, nullptr);
  app->windows().Close(g_TfeDlg);
}

// ---- settings pages ------------------------------------------------------------------------------

TEST_F(TfeTest, ChangingAllDaysCopiesProfilesAndTimesOnly) {
  Blank(10);
  Slot(8, "18", 6);
  TfeEntry& e = Entry(0, 0);
  // Days 1 and up get extras 7 and 8 and the text "x<day>", while day 0's ExtraA is 1. The checks
  // below show that only the profile and the times spread from day 0, never the extras or the
  // text.
  for (int d = 1; d < KFG_SLOT_DAYS; ++d) {
    e.Slots[d].ExtraA = 7;
    e.Slots[d].ExtraB = 8;
    e.Slots[d].SlotText[0] = 'x'; e.Slots[d].SlotText[1] = static_cast<char>('0' + d); e.Slots[d].SlotText[2] = 0;
  }
  e.Slots[0].ExtraA = 1;
  ASSERT_NE(Open(), nullptr);
  PressValue(30102);
  auto* zu = dynamic_cast<CTfezu*>(g_TfeDlg->Notebook->Page(0));
  ASSERT_NE(zu, nullptr);
  auto* group = dynamic_cast<CTfezuDayGroup*>(zu->DayGroup);
  ASSERT_NE(group, nullptr);
  auto* radio = First<CRadioGroup>(group);
  // Radio child index 3 is stored as ProfileA 3.
  ASSERT_TRUE(user.Press(radio->Child(3))) << user.lastError;  // "4"
  auto* time = First<CTimeField>(group);
  ASSERT_TRUE(user.Type(time, "7:30")) << user.lastError;
  auto* days = dynamic_cast<kit::ComboBox*>(user.Find("TFETAGESWAHL"));
  // Choosing another day commits the edit. Tuesday (MenItem(154)) becomes CurrentDay 2, and every
  // day 1 and up gets profile 3, TimeA "07:30" (typed as "7:30") and day 0's TimeB.
  ASSERT_TRUE(user.ChooseText(days, MenItem(154))) << user.lastError;  // Tuesday
  user.RunUntilIdle();
  EXPECT_EQ(zu->CurrentDay, 2);
  for (int d = 1; d < KFG_SLOT_DAYS; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(e.Slots[d].ProfileA, 3);
    EXPECT_EQ(FieldText(e.Slots[d].TimeA), "07:30");
    EXPECT_EQ(FieldText(e.Slots[d].TimeB), FieldText(e.Slots[0].TimeB));
    EXPECT_EQ(e.Slots[d].ExtraA, 7);
    EXPECT_EQ(e.Slots[d].ExtraB, 8);
    EXPECT_EQ(FieldText(e.Slots[d].SlotText), "x" + std::to_string(d));
  }
  // A weekday's change stays on its day.
  ASSERT_TRUE(user.Press(First<CRadioGroup>(zu->DayGroup)->Child(0))) << user.lastError;
  ASSERT_TRUE(user.ChooseText(days, MenItem(152))) << user.lastError;
  user.RunUntilIdle();
  // With Tuesday shown, profile 0 is chosen and the day is then switched. Only Slots[2] takes the
  // 0, while Slots[3] keeps 3.
  EXPECT_EQ(e.Slots[2].ProfileA, 0);
  EXPECT_EQ(e.Slots[3].ProfileA, 3);
  app->windows().Close(g_TfeDlg);
}

// A full time field takes no more keys: "07:30" with "0730" typed stays "07:30", on the screen
// and, once the page is gone, in the record.
TEST_F(TfeTest, AFullTimeTakesNoMoreKeys) {
  Blank(10);
  Slot(8, "18", 6);
  TfeEntry& e = Entry(0, 0);
  SetText(e.Slots[0].TimeA, "07:30");
  ASSERT_NE(Open(), nullptr);
  PressValue(30102);
  auto* zu = dynamic_cast<CTfezu*>(g_TfeDlg->Notebook->Page(0));
  ASSERT_NE(zu, nullptr);
  auto* time = First<CTimeField>(zu->DayGroup);
  ASSERT_NE(time, nullptr);
  // A length of 5 fits "HH:MM" exactly, so "07:30" already fills the field and the four typed keys
  // are dropped.
  EXPECT_EQ(time->MaxLength(), 5);
  ASSERT_TRUE(user.Focus(time)) << user.lastError;
  ASSERT_TRUE(user.TypeKeys("0730")) << user.lastError;
  EXPECT_STREQ(time->Text(), "07:30");
  // Button 30101 returns to the grids. The record is checked both after the settings page is gone
  // and again after the dialog closes.
  PressValue(30101);  // the grids: the settings page goes
  user.RunUntilIdle();
  EXPECT_EQ(FieldText(e.Slots[0].TimeA), "07:30");
  app->windows().Close(g_TfeDlg);
  EXPECT_EQ(FieldText(e.Slots[0].TimeA), "07:30");
}

TEST_F(TfeTest, SummaryRowHoldsSevenNumbersALineInsideItsWidth) {
  Blank(10);
  Slot(8, "18", 6);
  // Nine type-1 slots, 11 to 19, are numbered 21 to 29 and all set in variant row 1, so the "2 :"
  // row lists nine numbers.
  for (int i = 0; i < 9; ++i) Slot(11 + i, std::to_string(21 + i).c_str(), 1);
  std::memset(Entry(0, 0).Ava[1], '0', AVA_FLAG_COUNT);
  for (int i = 0; i < 9; ++i) Entry(0, 0).Ava[1][11 + i] = '1';
  ASSERT_NE(Open(), nullptr);
  PressValue(30102);
  auto* zu = dynamic_cast<CTfezu*>(g_TfeDlg->Notebook->Page(0));
  ASSERT_NE(zu, nullptr);
  // The row window of "2 :" follows its label.
  kit::Window* line = nullptr;
  const auto& kids = zu->Summary->Children();
  for (size_t i = 0; i + 1 < kids.size(); ++i)
    if (kids[i]->Text() && std::string(kids[i]->Text()) == "2 :") line = dynamic_cast<kit::Window*>(kids[i + 1]);
  ASSERT_NE(line, nullptr);
  const int width = line->GetGeometry().width;
  EXPECT_EQ(width, 310);
  int shown = 0;
  for (kit::Object* o : line->Children())
    if (auto* p = dynamic_cast<kit::Prompt*>(o)) {
      const auto& g = p->GetGeometry();
      EXPECT_EQ(g.left, 10 + 40 * (shown % 7)) << shown;
      EXPECT_EQ(g.top, 9 * (shown / 7)) << shown;
      EXPECT_LE(g.left + 30, width) << shown;
      ++shown;
    }
  EXPECT_EQ(shown, 9);
  app->windows().Close(g_TfeDlg);
}

TEST_F(TfeTest, RingDurationIsClampedWithItsMessage) {
  Blank(10);
  Slot(8, "18", 6);
  Slot(11, "21", 1);
  Entry(0, 0).Ava[1][11] = '1';
  ASSERT_NE(Open(), nullptr);
  PressValue(30102);
  auto* zu = dynamic_cast<CTfezu*>(g_TfeDlg->Notebook->Page(0));
  ASSERT_NE(zu, nullptr);
  EXPECT_NE(user.FindText("21"), nullptr);  // the summary of variant 2
  // The first number field on the settings page is the ring duration. Typing 300 is stored as 255
  // once the dialog closes, and the message names both MenItem(170) and 255.
  ASSERT_TRUE(user.Type(First<CNumberField>(zu), "300")) << user.lastError;
  app->windows().Close(g_TfeDlg);
  user.RunUntilIdle();
  EXPECT_EQ(FieldText(Entry(0, 0).RingDuration), "255");
  ASSERT_FALSE(display.messageBoxes.shown.empty());
  const std::string text = display.messageBoxes.shown.back().text;
  EXPECT_NE(text.find(MenItem(170)), std::string::npos) << text;
  EXPECT_NE(text.find("255"), std::string::npos) << text;
}

TEST_F(TfeTest, HelpContexts) {
  Blank(10);
  Slot(8, "18", 6);
  Slot(11, "21", 1);
  ASSERT_NE(Open(), nullptr);
  // The window and its bar give none.
  ASSERT_TRUE(user.Help(WindowTest::ByValue(g_TfeDlg, 30101))) << user.lastError;
  EXPECT_TRUE(display.help.shown.empty());
  // Help on the grid page's FIRSTB button gives 100242.
  ASSERT_TRUE(user.Help(user.Find("VERT_DLG/FIRSTB"))) << user.lastError;
  ASSERT_FALSE(display.help.shown.empty());
  EXPECT_EQ(display.help.shown.back().context, 100242u);
  PressValue(30102);
  for (const char* name : {"VERT_DLG/TFEZEITA", "VERT_DLG/TFERUFDAUER"}) {
    ASSERT_TRUE(user.Help(user.Find(name))) << name << ": " << user.lastError;
    // Both the time field and the ring duration field on the settings page give the same context,
    // 100239.
    EXPECT_EQ(display.help.shown.back().context, 100239u) << name;
  }
  app->windows().Close(g_TfeDlg);
}

}  // namespace
