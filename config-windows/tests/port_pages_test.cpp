// The pages of the system view's ports and analogue extensions, driven by the scripted user:
// what each edit puts into the record once the page goes.
#include <cstring>

#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/port_pages.h"
#include "window_fixture.h"

namespace {

using wintest::CountOf;
using wintest::WindowTest;
using Paths = std::vector<std::string>;

// Every object of that name under root, depth-first in order.
void Collect(kit::Object* o, const char* name, std::vector<kit::Object*>& out) {
  if (o->StringId() && std::strcmp(o->StringId(), name) == 0) out.push_back(o);
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children()) Collect(k, name, out);
}

struct PortPageTest : WindowTest {
  std::vector<kit::Object*> All(const char* name) {
    std::vector<kit::Object*> out;
    if (g_WinAnlage && g_WinAnlage->CurrentPage) Collect(g_WinAnlage->CurrentPage, name, out);
    return out;
  }
  KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }
  CAnlUnit& Unit0() { return *g_KfgRecord->Units[0]; }
  // Port 1 of a single 742 as the kind, its page on show.
  void ShowPort1(int kindMen) {
    ASSERT_NE(OpenView(), nullptr);
    Choose("GRUPPEMASTER/10006", MenItem(kindMen));
    ASSERT_NE(g_WinAnlage->CurrentPage, g_WinAnlage->DefaultPage);
  }
  void Back() { Press("ZURUECK"); }
};

TEST_F(PortPageTest, MsnPageStoresNumbersAndRhythmsOfItsPort) {
  NewRecord(10);
  ShowPort1(1);
  ASSERT_TRUE(dynamic_cast<CMsnPortPage*>(g_WinAnlage->CurrentPage));
  const Paths before = Dump();
  auto msn = All("MSNRUF");
  auto rhythm3 = All("RUFRHYT3");
  ASSERT_EQ(msn.size(), 10u);
  ASSERT_EQ(rhythm3.size(), 10u);
  ASSERT_TRUE(user.Type(msn[0], "0301234567"));
  ASSERT_TRUE(user.Type(msn[9], "12345678901234567"));  // cut to the 13 digits of the mask
  ASSERT_TRUE(user.Press(rhythm3[2]));
  Back();
  const MsnEntry* e = Unit0().MsnTables[1]->Entries;
  EXPECT_STREQ(e[0].Msn, "0301234567");
  EXPECT_STREQ(e[9].Msn, "1234567890123");
  EXPECT_EQ(e[2].Rhythm, 3);
  EXPECT_EQ(Changed(before),
            (Paths{"unit[0].MsnTables[1].Entries[0].Msn", "unit[0].MsnTables[1].Entries[2].Rhythm",
                   "unit[0].MsnTables[1].Entries[9].Msn"}));
}

// A rhythm no button stands for (7 from a file) stays while the page is only viewed; a
// pressed button stores its own.
TEST_F(PortPageTest, RhythmOutOfRangeStaysUntilAButtonIsPressed) {
  NewRecord(10);
  ShowPort1(1);
  Back();
  MsnEntry* e = Unit0().MsnTables[1]->Entries;
  e[4].Rhythm = 7;
  e[5].Rhythm = 7;
  Press("GRUPPEMASTER/10002");
  auto rows = All("RUFRHYT");
  ASSERT_GT(rows.size(), 5u);
  ASSERT_TRUE(user.Focus(dynamic_cast<kit::Container*>(rows[4])->Child(0)));
  ASSERT_TRUE(user.Press(dynamic_cast<kit::Container*>(rows[5])->Child(2)));
  Back();
  EXPECT_EQ(e[4].Rhythm, 7);
  EXPECT_EQ(e[5].Rhythm, 2);
}

TEST_F(PortPageTest, DigitModeSetsTheOperatorDigitAndTheTargetRows) {
  NewRecord(10);
  ShowPort1(2);
  auto* page = dynamic_cast<CGroupAnlAnschl*>(g_WinAnlage->CurrentPage);
  ASSERT_NE(page, nullptr);
  CDdiPort& ddi = *Unit0().DdiPorts[1];
  Back();
  ddi.DigitMode = 2;
  Sys().ZenRnr = '5';
  Press("GRUPPEMASTER/10002");
  page = dynamic_cast<CGroupAnlAnschl*>(g_WinAnlage->CurrentPage);
  ASSERT_EQ(page->TargetPanel, nullptr);
  kit::Object* zen = All("ZENRNR").at(0);
  EXPECT_TRUE(zen->Selectable());
  EXPECT_STREQ(zen->Text(), "5");

  ASSERT_TRUE(user.ChooseText(All("STELLIG").at(0), MenItem(123)));
  EXPECT_EQ(Sys().ZenRnr, '0');
  EXPECT_FALSE(zen->Selectable());
  EXPECT_STREQ(zen->Text(), "0");
  ASSERT_NE(page->TargetPanel, nullptr);
  EXPECT_EQ(CountOf<CTlnNrCombo>(page->TargetPanel), 9);
  EXPECT_EQ(ddi.DigitMode, 2);  // the mode reaches the record when the page goes

  ASSERT_TRUE(user.ChooseText(All("STELLIG").at(0), MenItem(124)));
  EXPECT_EQ(page->TargetPanel, nullptr);
  EXPECT_TRUE(zen->Selectable());
  ASSERT_TRUE(user.ChooseText(All("STELLIG").at(0), MenItem(123)));
  auto targets = All("DDI");
  ASSERT_EQ(targets.size(), 9u);
  const std::string first = Sys().TlnNumbers[g_KfgRecord->NextTln(-1, 1)];
  ASSERT_TRUE(user.ChooseText(targets[0], first));
  std::strcpy(ddi.Targets[9], "77");
  Back();
  EXPECT_EQ(ddi.DigitMode, 1);
  EXPECT_EQ(std::string(ddi.Targets[0]), first);
  EXPECT_STREQ(ddi.Targets[9], "77");  // digit 0 is the operator digit: never edited here
  EXPECT_EQ(Sys().ZenRnrFlag, 0);
}

// The operator digit is one character that ZenRnrFlag ends: typed text never reaches beyond.
TEST_F(PortPageTest, OperatorDigitStoresOneCharacter) {
  NewRecord(10);
  ShowPort1(2);
  Unit0().DdiPorts[1]->DigitMode = 2;
  Back();
  Press("GRUPPEMASTER/10002");
  Sys().ZenRnrFlag = 0x55;
  ASSERT_TRUE(user.Type(All("ZENRNR").at(0), "73"));
  Back();
  EXPECT_EQ(Sys().ZenRnr, '7');
  EXPECT_EQ(Sys().ZenRnrFlag, 0);
}

TEST_F(PortPageTest, TargetListsExtensionsVirtualThenCallGroupsThenEmpty) {
  NewRecord(13);  // a 310: four analogue slots
  CKfgRecord& rec = *g_KfgRecord;
  std::strcpy(Sys().VirtTln.Rnr, "70");
  std::strcpy(Sys().Rufgruppe[2].Rnr, "60");
  ASSERT_NE(OpenView(), nullptr);
  Choose("GRUPPEMASTER/10005", MenItem(2));
  CDdiPort& ddi = *Unit0().DdiPorts[0];
  Back();
  ddi.DigitMode = 1;
  std::strcpy(ddi.Targets[0], "60");
  Press("GRUPPEMASTER/10001");
  auto targets = All("DDI");
  ASSERT_EQ(targets.size(), 9u);
  Paths expected{"60"};
  for (int t = rec.NextTln(-1, 1); t >= 0; t = rec.NextTln(t, 1)) expected.push_back(Sys().TlnNumbers[t]);
  if (rec.HasVirtTln()) expected.push_back("70");
  expected.push_back("");
  auto items = [&](kit::Object* o) {
    Paths t;
    auto* c = dynamic_cast<kit::ComboBox*>(o);
    for (int i = 0; i < c->ItemCount(); ++i) t.push_back(c->Item(i)->Text() ? c->Item(i)->Text() : "");
    return t;
  };
  EXPECT_EQ(items(targets[0]), expected);  // the call group is the current target: first, once
  expected.front() = "";  // an empty target: its empty text first, no other empty entry
  expected.back() = "60";
  EXPECT_EQ(items(targets[1]), expected);
  ASSERT_TRUE(user.ChooseText(targets[0], ""));
  Back();
  EXPECT_STREQ(ddi.Targets[0], "");
}

// Numbering rows of the analogue page by model and the door-intercom switch, and of a port page.
TEST_F(PortPageTest, NumberingRows) {
  struct Case { int model; bool portPage; bool noTfe; int rows; int tfeRows; };
  const Case cases[] = {
      {13, false, false, 5, 1},  // 310: four analogue, one door intercom
      {14, false, false, 10, 2}, // 520: eight analogue, two door intercoms
      {10, false, false, 8, 2},  // 742: six analogue
      {14, false, true, 8, 0},   // door intercoms switched off
      {10, true, false, 10, 0},  // internal S0 port: always ten
  };
  char off[] = "*Tuersprechstelle";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    NewRecord(c.model);
    char* saved = g_Lvfv[49];
    if (c.noTfe) g_Lvfv[49] = off;
    ASSERT_NE(OpenView(), nullptr);
    if (c.portPage) Choose("GRUPPEMASTER/10006", MenItem(3));
    else Press("GRUPPEMASTER/10009");
    auto* page = dynamic_cast<CTlnRufPage*>(g_WinAnlage->CurrentPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CountOf<CTlnRufField>(page), c.rows);
    int tfe = 0;
    for (kit::Object* o : page->Children())
      if (dynamic_cast<UIW_PROMPT*>(o) && o->Text() && std::strncmp(o->Text(), MenItem(135), 5) == 0) ++tfe;
    EXPECT_EQ(tfe, c.tfeRows);
    EXPECT_EQ(CountOf<CRadioGroup>(page), 0);  // one company: no company buttons
    app->windows().Close(g_WinAnlage);
    g_Lvfv[49] = saved;
  }
}

TEST_F(PortPageTest, TwoCompaniesGiveEachRowItsCompanyButtons) {
  NewRecord(10);
  Sys().FirmenEin = 1;
  ShowPort1(3);
  auto firma = All("TLNFIRMA");
  ASSERT_EQ(firma.size(), 10u);
  auto* row3 = dynamic_cast<kit::Container*>(firma[3]);
  ASSERT_TRUE(user.Press(row3->Child(1)));
  Back();
  EXPECT_EQ(g_KfgRecord->TlnEntries[13]->Firma, 1);
  EXPECT_EQ(g_KfgRecord->TlnEntries[12]->Firma, 0);
}

// The page's numbers are checked against the others when one of them was edited; a page
// only viewed leaves even a number used elsewhere as it is.
TEST_F(PortPageTest, LeavingAnEditedPageEmptiesANumberUsedElsewhere) {
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edited" : "viewed");
    NewRecord(10);
    ShowPort1(3);
    Back();
    const std::string analog = Sys().TlnNumbers[0];
    ::SetText(Sys().TlnNumbers[12], analog);  // as a file may bring it
    Press("GRUPPEMASTER/10002");
    if (edit) {
      ASSERT_TRUE(user.Type(All("TLNRUF")[5], "66"));
    }
    display.messageBoxes.shown.clear();
    Back();
    EXPECT_EQ(display.messageBoxes.shown.empty(), !edit);
    if (edit) {
      ASSERT_FALSE(display.messageBoxes.shown.empty());
      EXPECT_NE(display.messageBoxes.shown.back().text.find(analog), std::string::npos);
    }
    EXPECT_EQ(std::string(Sys().TlnNumbers[12]), edit ? "" : analog);
    EXPECT_EQ(std::string(Sys().TlnNumbers[0]), analog);
    app->windows().Close(g_WinAnlage);
    user.RunUntilIdle();
  }
}

TEST_F(PortPageTest, InternalS0ChangedToMsnEmptiesItsTenNumbers) {
  NewRecord(10);
  ShowPort1(3);
  ASSERT_TRUE(CKfgRecord::IsNumberSet(Sys().TlnNumbers[10]));
  Choose("GRUPPEMASTER/10006", MenItem(1));
  for (int slot = 10; slot < 20; ++slot) EXPECT_STREQ(Sys().TlnNumbers[slot], "") << slot;
  EXPECT_TRUE(dynamic_cast<CMsnPortPage*>(g_WinAnlage->CurrentPage));
}

// "none" or "link" for a port whose numbering page is on show (one of its numbers edited,
// one only focused): the page stores and goes, the block's numbers are emptied and stay empty
// whatever is pressed next, up to closing the view.
TEST_F(PortPageTest, NoneOrLinkForAShownNumberingPageEmptiesItsNumbersForGood) {
  for (int kindMen : {0, 4}) {
    SCOPED_TRACE(kindMen);
    NewRecord(10, 10);  // port 3 of a pair's master may be none or the link
    ASSERT_NE(OpenView(), nullptr);
    Choose("GRUPPEMASTER/10007", MenItem(3));
    auto rows = All("TLNRUF");
    ASSERT_EQ(rows.size(), 10u);
    ASSERT_TRUE(user.Type(rows[2], "66"));
    ASSERT_TRUE(user.Focus(rows[3]));
    Choose("GRUPPEMASTER/10007", MenItem(kindMen));
    for (int slot = 20; slot < 30; ++slot) EXPECT_STREQ(Sys().TlnNumbers[slot], "") << slot;
    EXPECT_EQ(g_WinAnlage->CurrentPage, g_WinAnlage->DefaultPage);
    EXPECT_EQ(Find("ZURUECK"), nullptr);
    EXPECT_FALSE(Find("GRUPPEMASTER/10003")->Selectable());  // the page cannot come back
    Press("GRUPPEMASTER/10001");
    Press("ZURUECK");
    app->windows().Close(g_WinAnlage);
    user.RunUntilIdle();
    for (int slot = 20; slot < 30; ++slot) EXPECT_STREQ(Sys().TlnNumbers[slot], "") << slot;
  }
}

// A model change under a port's page: the page stores into the unit's old tables before they
// go (AddressSanitizer reports any store into a freed table).
TEST_F(PortPageTest, ModelChangeUnderPortPages) {
  for (int kind : {1, 2}) {
    NewRecord(10);
    ShowPort1(kind);
    if (kind == 2) {
      ASSERT_TRUE(user.ChooseText(All("STELLIG").at(0), MenItem(123)));
    }
    Choose("GRUPPEMASTER/10000", Lvfv(11));
    EXPECT_EQ(g_WinAnlage->CurrentPage, g_WinAnlage->DefaultPage);
    app->windows().Close(g_WinAnlage);
  }
}

}  // namespace
