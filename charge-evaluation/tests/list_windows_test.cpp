// The list windows on the headless kit: the charge list opened from the menu with its
// statistics and rows, the filter dialog choosing an extension (re-priced amounts), sorting by
// a column, the group filter after a sort, the switches, printing both lists on the recording
// printer, a refresh after a new read, and the call list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "charge_evaluation/data_files.h"
#include "charge_evaluation/list_sort.h"
#include "charge_evaluation/list_text.h"
#include "charge_evaluation/list_windows.h"
#include "charge_fixture.h"
#include "common/object_lookup.h"
#include "common/print_list.h"
#include "common/telb_book.h"
#include "kit_testing/user.h"
#include "list_fixture.h"

namespace {

using namespace listtest;

struct ListWindowTest : chargetest::ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    ExampleExtensions();
    ClearProjects();
    g_PortPrj = 1;
    g_PttFaktor = 121;
    for (const CGebRecord& r : ExampleRecords()) AppendGebRecord(r);
    g_GebPresent = 1;
    g_GebDateRange = CDateRange{98, 3, 5, 0, 0, 98, 3, 8, 0, 0};
  }
  void TearDown() override {
    if (g_TelbBook) ClearTelb(*g_TelbBook);
    ChargeTest::TearDown();
    for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
  }
  kit::Window* OpenGebList() {
    RunMenuCommand(201);
    user.RunUntilIdle();
    return Top("GEB_LISTE_DLG");
  }
  std::string Text(const char* name, const char* window = "GEB_LISTE_DLG") {
    kit::Object* o = FindObjectByName(name, Top(window));
    return o && o->Text() ? o->Text() : "<none>";
  }
  // The texts of the rows in one column (all rows, as the table fills them).
  std::vector<std::string> Column(UIW_TABLE* t, int column) {
    std::vector<std::string> v;
    for (int r = 0; r < t->RowCount(); ++r) v.push_back(t->FillRow(r).at(static_cast<size_t>(column)));
    return v;
  }
  UIW_BUTTON* Head(UIW_TABLE* t, int value) {
    for (kit::Object* o : t->Header()->Children())
      if (o->Value() == value) return dynamic_cast<UIW_BUTTON*>(o);
    return nullptr;
  }
  kit::Object* ButtonOf(kit::Window* w, int value) {
    std::function<kit::Object*(kit::Object*)> find = [&](kit::Object* o) -> kit::Object* {
      if (dynamic_cast<UIW_BUTTON*>(o) && o->Value() == value) return o;
      if (auto* c = dynamic_cast<kit::Container*>(o))
        for (kit::Object* k : c->Children())
          if (kit::Object* f = find(k)) return f;
      return nullptr;
    };
    return find(w);
  }
  // Opens the filter dialog, chooses the item of each combo given, closes it.
  void Filter(kit::Window* list, int tln, int group = -1) {
    ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_FILTER))) << user.lastError;
    kit::Window* dlg = Top("FILTER_DLG");
    ASSERT_NE(dlg, nullptr);
    if (tln >= 0) {
      ASSERT_TRUE(user.Choose(FindObjectByName("FILTER_TLN_BOX", dlg), tln)) << user.lastError;
    }
    if (group >= 0) {
      ASSERT_TRUE(user.Choose(FindObjectByName("FILTER_GRUPPE_BOX", dlg), group)) << user.lastError;
    }
    ASSERT_TRUE(user.CloseBox(dlg));
  }
  std::vector<std::string> Printed(size_t doc = 0) {
    std::vector<std::string> lines;
    if (doc >= display.printer.documents.size()) return lines;
    for (const auto& p : display.printer.documents[doc].pages)
      for (const auto& [y, text] : p.lines) lines.push_back(text);
    return lines;
  }

  kit::test::User user;
};

TEST_F(ListWindowTest, OpensWithEveryRecordAndItsStatistics) {
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(g_GebTable, nullptr);
  EXPECT_EQ(g_GebTable->RowCount(), 6);
  EXPECT_EQ(Text("STAT_GEB_1"), "Geb\xFChren: 6");
  EXPECT_EQ(Text("STAT_GEB_2"), "5.3.98 - 8.3.98");
  EXPECT_EQ(Text("STAT_GEB_3"), "Summe: 5,685");
  EXPECT_EQ(Text("GEB_BUT_EINH_BETR"), "Einheiten");
  EXPECT_EQ(Text("GEB_BUT_TEL_EIN"), "Nummern");
  EXPECT_EQ(FindObjectById(GEB_BUTTON_PORT_PRJ, list)->Text(), std::string("Projekt"));
  EXPECT_EQ(g_GebTable->FillRow(2), (std::vector<std::string>{"Chef", "Q2", "  6. 3.98 12:00", " 1.02:05", "0301234", "  0,100"}));
  // Menu 201 again brings the same list to the front.
  RunMenuCommand(201);
  int lists = 0;
  for (kit::Object* w : app->windows().Children()) lists += dynamic_cast<CGebListeDlg*>(w) != nullptr;
  EXPECT_EQ(lists, 1);
  // F1 in the list and in the filter dialog.
  ASSERT_TRUE(user.Help(list));
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_FILTER)));
  ASSERT_TRUE(user.Help(Top("FILTER_DLG")));
  ASSERT_EQ(display.help.shown.size(), 2u);
  EXPECT_EQ(display.help.shown[0].context, HELP_GEB_LIST);
  EXPECT_EQ(display.help.shown[1].context, HELP_FILTER);
  EXPECT_EQ(display.help.shown[1].file, "Orlin98.hlp");
}

TEST_F(ListWindowTest, FilterOnAnExtensionRepricesRowsAndTotals) {
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(g_GebFilterApplied, 0);
  ASSERT_NO_FATAL_FAILURE(Filter(list, 1));  // item 1: the first extension of the data, 21
  EXPECT_EQ(g_GebFilterApplied, 1);
  EXPECT_EQ(g_GebFilter.SelTln, 0x21);
  EXPECT_EQ(Column(g_GebTable, 5), (std::vector<std::string>{"  1,000", "  2,000"}));
  EXPECT_EQ(Text("STAT_GEB_1"), "Geb\xFChren: 2");
  EXPECT_EQ(Text("STAT_GEB_3"), "Summe: 3,000");
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_UNITS)));
  EXPECT_EQ(Column(g_GebTable, 5), (std::vector<std::string>{"  10", "  20"}));
  EXPECT_EQ(Head(g_GebTable, GEB_HEAD_AMOUNT)->Text(), std::string("Einheiten"));
  EXPECT_EQ(Text("GEB_BUT_EINH_BETR"), "Betr\xE4ge");
  // The filter dialog shows what was chosen, also the 96 year pivot.
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_FILTER)));
  kit::Window* dlg = Top("FILTER_DLG");
  EXPECT_EQ(std::string(FindObjectByName("FILTER_DATE_VON", dlg)->Text()), "05.03.1998");
  auto* tlns = dynamic_cast<UIW_COMBO_BOX*>(FindObjectByName("FILTER_TLN_BOX", dlg));
  ASSERT_EQ(tlns->ItemCount(), 6);
  EXPECT_EQ(std::string(tlns->Item(0)->Text()), "Alle");
  EXPECT_EQ(tlns->Item(0)->NumberId(), 0x7FFF);
  EXPECT_EQ(std::string(tlns->Item(4)->Text()), "Tln 24");
  EXPECT_EQ(std::string(tlns->Item(5)->Text()), " Tln NN");
  auto* groups = dynamic_cast<UIW_COMBO_BOX*>(FindObjectByName("FILTER_GRUPPE_BOX", dlg));
  EXPECT_EQ(std::string(groups->Item(0)->Text()), "Alle Gruppen");
  EXPECT_EQ(std::string(groups->Item(3)->Text()), "Gruppe 3");
  // A PF part beyond 999 and a negative DM part are clamped; the choice "Alle" means every one.
  user.Type(FindObjectByName("FILTER_EDIT_DM", dlg), "-3");
  user.Type(FindObjectByName("FILTER_EDIT_PF", dlg), "1500");
  user.Choose(tlns, 0);
  // A new read empties the filter lists under the open dialog: the choices keep their values.
  CGebListeDlg::ResetFilter();
  user.Choose(FindObjectByName("FILTER_AMT_BOX", dlg), 2);
  ASSERT_TRUE(user.CloseBox(dlg));
  EXPECT_EQ(g_GebFilter.MinAmount, 999u);
  EXPECT_EQ(g_GebFilter.SelTln, GEB_SEL_ALL);
  EXPECT_EQ(g_GebFilter.SelPort, 1);
  EXPECT_EQ(g_GebFilter.SelMsn, 10);
  EXPECT_EQ(g_GebIndex, (std::vector<std::uint16_t>{}));  // port 2 MSN 10 holds 100 < 999
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_FILTER)));
  dlg = Top("FILTER_DLG");
  user.Type(FindObjectByName("FILTER_EDIT_DM", dlg), "2");
  user.Type(FindObjectByName("FILTER_EDIT_PF", dlg), "500");
  ASSERT_TRUE(user.CloseBox(dlg));
  EXPECT_EQ(g_GebFilter.MinAmount, 2500u);
}

TEST_F(ListWindowTest, SortsByAColumnBothWaysAndTheGroupFilterFollowsTheRecords) {
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  UIW_BUTTON* ext = Head(g_GebTable, GEB_HEAD_TLN);
  ASSERT_TRUE(user.Press(ext));
  EXPECT_EQ(Column(g_GebTable, 0), (std::vector<std::string>{" NN", "Ab Tln 21", "Ab Tln 21", "Chef", "Lager", " 24"}));
  ASSERT_TRUE(user.Press(ext));
  EXPECT_EQ(Column(g_GebTable, 0), (std::vector<std::string>{" 24", "Lager", "Chef", "Ab Tln 21", "Ab Tln 21", " NN"}));
  EXPECT_EQ(g_GebImage.Records[0].Tln, 0x24);  // the records themselves moved
  EXPECT_EQ(g_GebSortPending, LIST_SORT_NONE);
  EXPECT_FALSE(display.busy);
  // Group 1 after the sort: extensions 21 and 23, wherever they are now.
  ASSERT_NO_FATAL_FAILURE(Filter(list, -1, 1));
  EXPECT_EQ(Column(g_GebTable, 0), (std::vector<std::string>{"Lager", "Ab Tln 21", "Ab Tln 21"}));
  EXPECT_EQ(Text("STAT_GEB_3"), "Summe: 4,930");

  // Date descending (newest first); a load sorts ascending again.
  UIW_BUTTON* date = Head(g_GebTable, GEB_HEAD_DATE);
  ASSERT_TRUE(user.Press(date));
  g_GebSortDir[GEB_SORT_DATE] = 0;
  ASSERT_TRUE(user.Press(date));
  EXPECT_EQ(g_GebImage.Records[0].Day, 8);
  const std::string path = dir + "/liste.GDS";
  display.fileDialogs.QueuePath(path);
  ASSERT_EQ(SaveDataFileAs(FILE_KIND_GEB), 1);
  g_GebPresent = 0;
  display.fileDialogs.QueuePath(path);
  std::uint16_t kind = FILE_KIND_GEB;
  ASSERT_EQ(OpenDataFile(&kind), 1);
  EXPECT_EQ(g_GebImage.Records[0].Day, 5);
  EXPECT_EQ(g_GebImage.Records[5].Day, 8);
}

TEST_F(ListWindowTest, ProjectColumnAndNames) {
  NameProject(7, "Kantine");
  TelbBook& book = CreateTelbBook();
  OneEntryBook(book);
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(g_GebTable->FillRow(1).at(4), "Meier");
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_NAMES)));
  EXPECT_EQ(g_GebTable->FillRow(1).at(4), "0301234");
  ShowGebStatistics(list);
  EXPECT_EQ(Text("GEB_BUT_TEL_EIN"), "Namen");
  kit::Object* portPrj = FindObjectById(GEB_BUTTON_PORT_PRJ, list);
  ASSERT_TRUE(user.Press(portPrj));
  EXPECT_EQ(g_PortPrj, 0);
  EXPECT_EQ(Column(g_GebTable, 1), (std::vector<std::string>{"", "Kantine", "Kantine", "012", "", ""}));
  EXPECT_EQ(Head(g_GebTable, GEB_HEAD_PORT_PRJ)->Text(), std::string("Projekt"));
  EXPECT_EQ(std::string(portPrj->Text()), "Amt/MSN");
  // The column now sorts by project.
  ASSERT_TRUE(user.Press(Head(g_GebTable, GEB_HEAD_PORT_PRJ)));
  EXPECT_EQ(Column(g_GebTable, 1), (std::vector<std::string>{"Kantine", "Kantine", "012", "", "", ""}));
}

TEST_F(ListWindowTest, PrintsHeadAndLinesWithTheWindowDisabled) {
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  display.printer.linesPerPage = 60;
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_PRINT)));
  ASSERT_EQ(display.printer.documents.size(), 1u);
  std::vector<std::string> lines = Printed();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "Geb\xFChren vom 5.3.98 bis 8.3.98");
  EXPECT_EQ(lines[1], "Summe: 5,685 aus 6 Geb\xFChren");
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(lines[3], "   Teilnehmer | Datum          | Dauer    |                Rufnummer | Betrag");
  EXPECT_EQ(lines[4], std::string(3, ' ') + std::string(lines[3].size(), '_'));
  EXPECT_EQ(lines[6], "    Ab Tln 21 | 05.03.98  7:59 |  0.01:00 |                  0301234 |   1,210 ");
  EXPECT_EQ(lines[11], "       Tln NN | 08.03.98 10:00 |  0.00:00 |                          |   0,050 ");
  EXPECT_TRUE(list->Selectable());

  // An extension chosen, units shown: MSG 56 and MSG 106; the units of the own amounts.
  ASSERT_NO_FATAL_FAILURE(Filter(list, 1));
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_UNITS)));
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_PRINT)));
  lines = Printed(1);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Geb\xFChren von Ab Tln 21 vom 5.3.98 bis 8.3.98");
  EXPECT_EQ(lines[1], "Summe: 30 Einheiten aus 2 Geb\xFChren");
  EXPECT_EQ(lines[3].substr(lines[3].size() - 9), "Einheiten");
  EXPECT_EQ(lines[7], "    Ab Tln 21 | 05.03.98  8:00 |  0.02:05 |                  0301234 |  20");
  // A cancelled print dialog prints nothing.
  display.printer.dialogAnswers.push_back(false);
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_PRINT)));
  EXPECT_EQ(display.printer.documents.size(), 2u);
}

// The totals in units and in amounts are the sums of what the rows show, on the screen and on
// paper, whether the amounts are whole multiples of the PTT factor or not and whether one
// extension's amounts are re-priced. The rows of the seven charges say 21, 38, 29, 2, 21, 8
// and 1 units; the first four are extension 22's (factor 0,150). An eighth charge below one
// unit shows " > 0" (or 0) and adds nothing to the units.
struct TotalCase {
  const char* name;
  bool wholeUnits;  // every amount a whole multiple of 121
  int tlnItem;      // filter choice of the extension box, -1: no filter
  long long units;  // what the rows add up to
};
void PrintTo(const TotalCase& c, std::ostream* os) { *os << c.name; }
const TotalCase kTotalCases[] = {
    {"unfiltered_with_remainders", false, -1, 120},
    {"unfiltered_whole_units", true, -1, 120},
    {"extension_22_repriced_with_remainders", false, 1, 90},
    {"extension_22_repriced_whole_units", true, 1, 90},
};

struct ListTotals : ListWindowTest, ::testing::WithParamInterface<TotalCase> {
  // A row's units as shown: a number, or " > 0" for less than one.
  static long long ShownUnits(const std::string& text) {
    if (text == " > 0") return 0;
    size_t used = 0;
    const long long v = std::stoll(text, &used);
    EXPECT_EQ(text.find_first_not_of(' ', used), std::string::npos) << "not a number of units: '" << text << "'";
    return v;
  }
  // A row's amount as shown, "%3d,%03d", in thousandths.
  static long long ShownAmount(const std::string& text) {
    long long units = 0, thousandths = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%lld,%lld", &units, &thousandths), 2) << text;
    return units * 1000 + thousandths;
  }
  static std::string AmountTotal(long long t) {
    char s[64];
    std::snprintf(s, sizeof s, "Summe: %lld,%03lld", t / 1000, t % 1000);
    return s;
  }
};

TEST_P(ListTotals, TotalsAreTheSumsOfTheShownRows) {
  const TotalCase& c = GetParam();
  ClearImages();
  const int units[] = {21, 38, 29, 2, 21, 8, 1, 0};
  const int rest[] = {100, 50, 60, 100, 0, 20, 30, 60};
  const int tlns[] = {0x22, 0x22, 0x22, 0x22, 0x21, 0x24, 0x00, 0x24};
  for (int i = 0; i < 8; ++i)
    AppendGebRecord(Geb(tlns[i], units[i] * 121 + (c.wholeUnits ? 0 : rest[i]), 5 + i % 3, 9, i, 0, 1, NONE, 60));
  g_GebPresent = 1;
  g_GebDateRange = CDateRange{98, 3, 5, 0, 0, 98, 3, 8, 0, 0};
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  if (c.tlnItem >= 0) {
    ASSERT_NO_FATAL_FAILURE(Filter(list, c.tlnItem));
    ASSERT_EQ(g_GebFilter.SelTln, 0x22);
  }
  const int rows = g_GebTable->RowCount();

  // Screen: amounts, then units at once on the button, then amounts again.
  long long amounts = 0;
  for (const std::string& a : Column(g_GebTable, 5)) amounts += ShownAmount(a);
  EXPECT_EQ(Text("STAT_GEB_3"), AmountTotal(amounts));
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_UNITS)));
  long long sum = 0;
  for (const std::string& u : Column(g_GebTable, 5)) sum += ShownUnits(u);
  EXPECT_EQ(sum, c.units);
  EXPECT_EQ(Text("STAT_GEB_3"), "Summe: " + std::to_string(sum) + " Einheiten");

  // Paper, in units: the head's total is the sum of the printed lines' units.
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_PRINT)));
  std::vector<std::string> lines = Printed(0);
  ASSERT_EQ(lines.size(), static_cast<size_t>(GEB_PRINT_HEAD_LINES + rows));
  long long printed = 0;
  for (size_t k = GEB_PRINT_HEAD_LINES; k < lines.size(); ++k)
    printed += ShownUnits(lines[k].substr(lines[k].rfind('|') + 1));
  EXPECT_EQ(printed, c.units);
  EXPECT_EQ(lines[1], "Summe: " + std::to_string(printed) + " Einheiten aus " + std::to_string(rows) + " Geb\xFChren");

  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_UNITS)));
  EXPECT_EQ(Text("STAT_GEB_3"), AmountTotal(amounts));
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_PRINT)));
  lines = Printed(1);
  ASSERT_EQ(lines.size(), static_cast<size_t>(GEB_PRINT_HEAD_LINES + rows));
  long long printedAmounts = 0;
  for (size_t k = GEB_PRINT_HEAD_LINES; k < lines.size(); ++k)
    printedAmounts += ShownAmount(lines[k].substr(lines[k].rfind('|') + 1));
  EXPECT_EQ(printedAmounts, amounts);
  EXPECT_EQ(lines[1], AmountTotal(amounts) + " aus " + std::to_string(rows) + " Geb\xFChren");
}

INSTANTIATE_TEST_SUITE_P(Cases, ListTotals, ::testing::ValuesIn(kTotalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The print job sees the list window disabled.
struct DisabledCheck : kit::RecordingPrinter {
  kit::Window* watched = nullptr;
  bool disabled = false;
  kit::PrintJob* StartDocument(const kit::PrintSetup& s, const std::string& name) override {
    disabled = watched && !watched->Selectable();
    return RecordingPrinter::StartDocument(s, name);
  }
};
struct DisabledDisplay : kit::HeadlessDisplay {
  DisabledCheck check;
  kit::PrintService& Printing() override { return check; }
};

TEST(ListPrinting, TheListWindowTakesNoInputWhilePrinting) {
  DisabledDisplay display;
  static char arg0[] = "Orlin98";
  static char* argv[] = {arg0, nullptr};
  kit::Application app(1, argv, &display);
  kit::Storage storage((std::string(CTI_PROGRAM_DIR) + "/ORLIN98.DAT").c_str());
  ASSERT_TRUE(storage.Ok()) << storage.Error();
  kit::Storage::defaultStorage = &storage;
  g_MsgTable = storage.LoadStringTable("MSG_TABELLE");
  RegisterOrlinUserFunctions();
  ClearImages();
  AppendGebRecord(Geb(0x21, 1, 5, 0, 0, 0, 0, NONE, 0));
  g_GebPresent = 1;
  auto* list = new CGebListeDlg();
  app.windows().Add(list);
  display.check.watched = list;
  kit::test::User user;
  kit::Object* print = nullptr;
  for (kit::Object* o : list->Children())
    if (dynamic_cast<UIW_BUTTON*>(o) && o->Value() == GEB_BUTTON_PRINT) print = o;
  ASSERT_TRUE(user.Press(print)) << user.lastError;
  ASSERT_EQ(display.check.documents.size(), 1u);
  EXPECT_TRUE(display.check.disabled);
  EXPECT_TRUE(list->Selectable());
  app.windows().DestroyAll();
  delete g_MsgTable;
  g_MsgTable = nullptr;
  kit::Storage::defaultStorage = nullptr;
  ClearImages();
}

TEST_F(ListWindowTest, ANewReadShowsTheRecordsHeld) {
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  ASSERT_NO_FATAL_FAILURE(Filter(list, -1));
  ASSERT_EQ(g_GebFilterApplied, 1);
  // The new data holds two records: the list shows those two, their count and total, with
  // the filter reset to them.
  g_GebImage.Header.Count = 2;
  g_ShowGebList();
  EXPECT_EQ(Top("GEB_LISTE_DLG"), list);
  EXPECT_EQ(g_GebTable->RowCount(), 2);
  EXPECT_EQ(Text("STAT_GEB_1"), "Geb\xFChren: 2");
  EXPECT_EQ(Text("STAT_GEB_3"), GebTotalText({g_GebTotal, 0}, true));
  EXPECT_EQ(g_GebFilter.Tlns.size(), 1u);
  EXPECT_EQ(g_GebFilterApplied, 0);
  char line[PRINT_LINE_SIZE];
  EXPECT_EQ(PrintGebListLine(line, 5), 0);
  EXPECT_EQ(line[0], 0);
  // None at all: an empty list.
  g_GebImage.Header.Count = 0;
  g_ShowGebList();
  EXPECT_EQ(g_GebTable->RowCount(), 0);
  EXPECT_EQ(Text("STAT_GEB_1"), "Geb\xFChren: 0");
  EXPECT_EQ(g_GebTotal, 0);
}

// The question comes before the save dialog; "save" with the dialog cancelled keeps the list
// open, "no" closes it and leaves the charges in memory, unsaved.
TEST_F(ListWindowTest, ClosingWithUnsavedChargesAsksFirst) {
  g_GebUnsaved = 1;
  kit::Window* list = OpenGebList();
  ASSERT_NE(list, nullptr);
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.fileDialogs.QueueCancel();
  ASSERT_TRUE(user.CloseBox(list));
  EXPECT_EQ(Top("GEB_LISTE_DLG"), list);
  ASSERT_EQ(display.fileDialogs.asked.size(), 1u);
  EXPECT_TRUE(display.fileDialogs.asked[0].save);
  EXPECT_EQ(display.fileDialogs.asked[0].title, MsgItem(MSG_TITLE_SAVE_GEB));
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  ASSERT_TRUE(user.CloseBox(list));
  EXPECT_EQ(Top("GEB_LISTE_DLG"), nullptr);
  EXPECT_EQ(g_GebListWindow, nullptr);
  EXPECT_EQ(display.fileDialogs.asked.size(), 1u);
  EXPECT_EQ(g_GebUnsaved, 1);
  EXPECT_EQ(g_GebPresent, 1);
  EXPECT_EQ(display.messageBoxes.shown.size(), 2u);
  EXPECT_EQ(display.messageBoxes.shown[0].buttons, kit::Buttons::YES_NO_CANCEL);
}

TEST_F(ListWindowTest, FilterDialogClosedAfterItsListDoesNothing) {
  kit::Window* list = OpenGebList();
  ASSERT_TRUE(user.Press(ButtonOf(list, GEB_BUTTON_FILTER)));
  kit::Window* dlg = Top("FILTER_DLG");
  ASSERT_TRUE(user.CloseBox(list));
  ASSERT_TRUE(user.CloseBox(dlg));
  EXPECT_EQ(Top("FILTER_DLG"), nullptr);
}

// ---- the call list ------------------------------------------------------------------------

struct CallListTest : ListWindowTest {
  void SetUp() override {
    ListWindowTest::SetUp();
    const char* numbers[] = {"123", "", "0301234", "10"};
    for (int i = 0; i < 4; ++i) {
      CAnrEntry e;
      e.Duration = static_cast<std::uint16_t>(3725 + i);
      e.Year = 99, e.Month = 4, e.Day = static_cast<std::uint8_t>(1 + i), e.Hour = 9, e.Minute = 5;
      e.Tln = i == 1 ? TLN_AVA : 0x21;
      e.Port = 0, e.Msn = static_cast<std::uint8_t>(i == 3 ? 10 : 1);
      PackNumber(e.Number, numbers[i]);
      AppendAnrEntry(e);
    }
    g_AnrPresent = 1;
    g_AnrDateRange = CDateRange{99, 4, 1, 9, 5, 99, 4, 4, 9, 5};
  }
  UIW_TABLE* Table() { return g_AnrListWindow ? g_AnrListWindow->Table : nullptr; }
};

TEST_F(CallListTest, OpensSortsAndPrints) {
  RunMenuCommand(202);
  user.RunUntilIdle();
  kit::Window* list = Top("ANR_LISTE_DLG");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(Table()->RowCount(), 4);
  EXPECT_EQ(Text("STAT_ANR_1", "ANR_LISTE_DLG"), "Anrufe: 4");
  EXPECT_EQ(Text("STAT_ANR_2", "ANR_LISTE_DLG"), "1.4.99 - 4.4.99");
  EXPECT_EQ(Table()->FillRow(1), (std::vector<std::string>{"P1:Msn1", "AVA", " 2. 4.99   9:05", " 1.02:06", "keine Rufnummer"}));
  EXPECT_EQ(Table()->FillRow(3).at(0), "Q1");
  // Duration twice: ascending, then descending.
  UIW_BUTTON* duration = Head(Table(), ANR_HEAD_DURATION);
  ASSERT_TRUE(user.Press(duration));
  ASSERT_TRUE(user.Press(duration));
  EXPECT_EQ(Column(Table(), 3), (std::vector<std::string>{" 1.02:08", " 1.02:07", " 1.02:06", " 1.02:05"}));
  ASSERT_TRUE(user.Press(Head(Table(), ANR_HEAD_NUMBER)));
  // First byte, then the texts: 03 01.., 10, 12 3F, FF.
  EXPECT_EQ(Column(Table(), 4), (std::vector<std::string>{"0301234", "10", "123", "keine Rufnummer"}));

  ASSERT_TRUE(user.Press(ButtonOf(list, ANR_BUTTON_PRINT)));
  std::vector<std::string> lines = Printed();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Anrufe vom 1.4.99 bis 4.4.99");
  EXPECT_EQ(lines[1], "Anrufe: 4");
  EXPECT_EQ(lines[3], MsgItem(MSG_ANR_PRINT_TITLE));
  EXPECT_EQ(lines[4], std::string(lines[3].size() + 8, '_'));
  // No year in a line; names on: an empty number says so.
  EXPECT_EQ(lines[6], " P1:Msn1 |    Ab Tln 21 | 03.04  9:05 | 1.02:07 |                  0301234");
  EXPECT_EQ(lines[7], "      Q1 |    Ab Tln 21 | 04.04  9:05 | 1.02:08 |                       10");
  EXPECT_EQ(lines[9], " P1:Msn1 |          AVA | 02.04  9:05 | 1.02:06 |          keine Rufnummer");

  TelbBook& book = CreateTelbBook();
  OneEntryBook(book);
  char line[PRINT_LINE_SIZE];
  PrintAnrListLine(line, 0);
  EXPECT_EQ(std::string(line).substr(std::string(line).size() - 7), "  Meier");
  g_AnrShowNames = 0;
  PrintAnrListLine(line, 0);
  EXPECT_EQ(std::string(line).substr(std::string(line).size() - 7), "0301234");
  PrintAnrListLine(line, 3);
  EXPECT_EQ(std::string(line).substr(std::string(line).size() - 27), " | " + std::string(24, ' '));
  PrintAnrListLine(line, 4);
  EXPECT_EQ(line[0], 0);

  // Help, and the save button.
  ASSERT_TRUE(user.Help(list));
  ASSERT_EQ(display.help.shown.size(), 1u);
  EXPECT_EQ(display.help.shown[0].context, HELP_ANR_LIST);
  display.fileDialogs.QueuePath(dir + "/anrufe.ANR");
  ASSERT_TRUE(user.Press(ButtonOf(list, ANR_BUTTON_SAVE)));
  EXPECT_TRUE(std::filesystem::exists(dir + "/anrufe.ANR"));
}

TEST_F(CallListTest, ARefreshShowsTheCallsHeldAndPrintsWithoutAWindowInFourLines) {
  RunMenuCommand(202);
  user.RunUntilIdle();
  ASSERT_NE(g_AnrListWindow, nullptr);
  g_AnrImage.Header.Count = 2;
  g_AnrDateRange = CDateRange{99, 5, 1, 0, 0, 99, 5, 2, 0, 0};
  g_ShowAnrList();
  EXPECT_EQ(Table()->RowCount(), 2);
  EXPECT_EQ(Text("STAT_ANR_1", "ANR_LISTE_DLG"), "Anrufe: 2");
  EXPECT_EQ(Text("STAT_ANR_2", "ANR_LISTE_DLG"), "1.5.99 - 2.5.99");
  ASSERT_TRUE(user.CloseBox(Top("ANR_LISTE_DLG")));
  EXPECT_EQ(g_AnrListWindow, nullptr);
  EXPECT_TRUE(display.fileDialogs.asked.empty());  // no save offer on closing
  const std::vector<CPrintText> head = AnrPrintHead(nullptr, 2, 10);
  ASSERT_EQ(head.size(), 4u);
  EXPECT_EQ(head[1].Y, 20);
  EXPECT_EQ(PrintAnrListHeader(nullptr, 0), 6);
}

// A data file opened from the menu replaces the records in memory: both open lists show the
// file's records and statistics, not the ones they held before.
TEST_F(CallListTest, OpenListsShowADataFileOpened) {
  const int gebHeld = g_GebImage.Header.Count;
  const int anrHeld = g_AnrImage.Header.Count;
  g_GebImage.Header.Count = 2;
  display.fileDialogs.QueuePath(dir + "/zwei.GDS");
  ASSERT_EQ(SaveDataFileAs(FILE_KIND_GEB), 1);
  g_GebImage.Header.Count = static_cast<std::uint16_t>(gebHeld);
  g_AnrImage.Header.Count = 1;
  display.fileDialogs.QueuePath(dir + "/eins.ANR");
  ASSERT_EQ(SaveDataFileAs(FILE_KIND_ANR), 1);
  g_AnrImage.Header.Count = static_cast<std::uint16_t>(anrHeld);

  ASSERT_NE(OpenGebList(), nullptr);
  RunMenuCommand(202);
  user.RunUntilIdle();
  ASSERT_NE(g_AnrListWindow, nullptr);
  ASSERT_EQ(g_GebTable->RowCount(), gebHeld);
  ASSERT_EQ(Table()->RowCount(), anrHeld);

  display.fileDialogs.QueuePath(dir + "/zwei.GDS");
  RunMenuCommand(101);
  user.RunUntilIdle();
  EXPECT_EQ(g_GebTable->RowCount(), 2);
  EXPECT_EQ(Text("STAT_GEB_1"), "Geb\xFChren: 2");
  EXPECT_EQ(Table()->RowCount(), anrHeld);  // the call list was not touched
  display.fileDialogs.QueuePath(dir + "/eins.ANR");
  RunMenuCommand(101);
  user.RunUntilIdle();
  EXPECT_EQ(Table()->RowCount(), 1);
  EXPECT_EQ(Text("STAT_ANR_1", "ANR_LISTE_DLG"), "Anrufe: 1");
  EXPECT_EQ(Text("STAT_ANR_2", "ANR_LISTE_DLG"), "1.4.99 - 1.4.99");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
