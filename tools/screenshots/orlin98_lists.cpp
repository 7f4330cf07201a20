// The charge program's list windows on the Qt display (offscreen): the charge list of 2000
// records fills only the rows its view shows, also after scrolling; the charge list printed
// to a PDF file through the Qt printer reads back with pdftotext, its total in units the sum of
// its lines; and pictures of the charge list (in amounts and in units), its filter dialog and
// the call list.
//   orlin98_lists [--shots DIR]   (gtest options too); with --shots the pictures are written
//   to DIR as geb_list.png, geb_list_units.png (the same list in charge units), filter.png and
//   anr_list.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/projects.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "kit_testing/child_program.h"
#include "pdf_printing.h"
#include "harness.h"
#include "test_main.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "shots.h"

// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;
std::string g_ShotDir;

using ListDisplay = shots::PdfDisplay;

CGebRecord Geb(int i) {
  CGebRecord r;
  const int exts[] = {0x21, 0x22, 0x23, 0x24};
  r.Tln = static_cast<std::uint8_t>(exts[i % 4]);
  r.Amount = 121 * (1 + i % 17) + 40 * (i % 4);  // some not whole units
  r.Duration = 30 + 7 * (i % 50);
  r.Project = static_cast<std::uint16_t>(i % 3 == 0 ? GEB_NO_PROJECT : 7);
  r.Year = 98, r.Month = 3, r.Day = static_cast<std::uint8_t>(1 + i % 28);
  r.Hour = static_cast<std::uint8_t>(i % 24), r.Minute = static_cast<std::uint8_t>(i % 60);
  r.Port = static_cast<std::uint8_t>(i % 3), r.Msn = static_cast<std::uint8_t>(i % 11);
  const std::uint8_t number[12] = {0x03, 0x01, 0x23, static_cast<std::uint8_t>(0x40 | (i % 10)), 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(number, number + 12, r.Number);
  return r;
}

int g_Fills = 0;
long g_LastFilled = -1;
EVENT_TYPE CountedFill(UI_WINDOW_OBJECT* o, const UI_EVENT& e, EVENT_TYPE ccode) {
  if (ccode == kit::S_FILL_ROW) ++g_Fills, g_LastFilled = e.data;
  return FillGebListRow(o, e, ccode);
}

struct ListsOnQt : ::testing::Test {
  void SetUp() override {
    dir = kit::test::MakeRunFolder("orlin98-lists-");
    ASSERT_FALSE(dir.empty()) << "no scratch folder";
    plat::ResetTimers();
    plat::ResetMessageQueue();
    display = std::make_unique<ListDisplay>();
    app = std::make_unique<kit::Application>(0, nullptr, display.get());
    app->searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
    storage = std::make_unique<kit::Storage>("ORLIN98.DAT");
    ASSERT_TRUE(storage->Ok()) << storage->Error();
    kit::Storage::defaultStorage = storage.get();
    g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
    RegisterOrlinUserFunctions();
    ClearImages();
    ClearProjects();
    for (TlnIniRecord& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
    g_TlnIniTable[0] = TlnIniRecord{100, 0x21, 1, "Ab Tln 21"};
    g_TlnIniTable[1] = TlnIniRecord{150, 0x22, 2, "Chef"};
    g_PrjTable.Entries[7].Number = 7;
    std::snprintf(g_PrjTable.Entries[7].Name, sizeof g_PrjTable.Entries[7].Name, "Kantine");
    g_PortPrj = 1;
    g_PttFaktor = 121;
  }
  void TearDown() override {
    app->windows().DestroyAll();
    app.reset();
    display->Settle();
    display.reset();
    delete g_MsgTable;
    g_MsgTable = nullptr;
    kit::Storage::defaultStorage = nullptr;
    storage.reset();
    ClearImages();
    plat::ResetTimers();
    plat::ResetMessageQueue();
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) AppendGebRecord(Geb(i));
    g_GebPresent = 1;
    g_GebDateRange = CDateRange{98, 3, 1, 0, 0, 98, 3, 28, 0, 0};
  }
  // Qt's events, the queued actions and the kit's queue, until quiet.
  void Run() { shots::RunUntilQuiet(*app, *display); }
  kit::Window* Open(int command) {
    RunMenuCommand(command);
    Run();
    return app->windows().Front();
  }
  void Shot(kit::Window* w, const char* file) {
    const std::string path = (g_ShotDir.empty() ? dir : g_ShotDir) + "/" + file;
    QWidget* top = display->WidgetOf(w);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(shots::SavePng(shots::Compose({top}), path)) << path;
    EXPECT_GT(fs::file_size(path), 1000u);
  }

  // The text of a printed PDF file as pdftotext lays it out ("" when there is none).
  static std::string PdfText(const std::string& pdf, const std::string& txt) {
    EXPECT_TRUE(fs::exists(pdf)) << pdf;
    const std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "pdftotext (poppler-utils) is needed: scripts/setup installs it";
    std::ifstream in(txt);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir;  // the test's own folder: pictures without --shots, the PDF and its text
  std::unique_ptr<ListDisplay> display;
  std::unique_ptr<kit::Application> app;
  std::unique_ptr<kit::Storage> storage;
};

TEST_F(ListsOnQt, TwoThousandRecordsFillOnlyTheVisibleRows) {
  Fill(GEB_IMAGE_RECORDS);
  kit::Window* list = Open(201);
  ASSERT_NE(g_GebTable, nullptr);
  ASSERT_EQ(g_GebTable->RowCount(), 2000);
  g_GebTable->Record()->SetUserFunction(CountedFill);
  g_Fills = 0;
  g_GebTable->Redisplay();
  Run();
  EXPECT_GT(g_Fills, 5);
  EXPECT_LE(g_Fills, 20) << "rows filled for one refresh";
  auto* view = dynamic_cast<QTableView*>(display->WidgetOf(g_GebTable));
  ASSERT_NE(view, nullptr);
  g_Fills = 0;
  view->verticalScrollBar()->setValue(1500);
  Run();
  EXPECT_GT(g_Fills, 5);
  EXPECT_LE(g_Fills, 40) << "rows filled for one scroll";
  EXPECT_GE(g_GebTable->TopRow(), 1490);
  EXPECT_GE(g_LastFilled, 1500);
  EXPECT_LT(g_LastFilled, 1540);
  (void)list;
}

TEST_F(ListsOnQt, ChargeListPrintsToPdf) {
  Fill(30);
  kit::Window* list = Open(201);
  display->pdf.pdf = dir + "/liste.pdf";
  auto* print = dynamic_cast<UIW_BUTTON*>(FindObjectByName("GEB_BUT_DRUCKEN", list));
  ASSERT_NE(print, nullptr);
  print->Press();
  Run();
  const std::string text = PdfText(display->pdf.pdf, dir + "/liste.txt");
  for (const char* line : {"Gebühren vom 1.3.98 bis 28.3.98", "aus 30 Gebühren", "Teilnehmer | Datum",
                           "Ab Tln 21 | 01.03.98 0:00 | 0.00:30 |", "Chef | 02.03.98 1:01 | 0.00:37 |"})  // as pdftotext lays them out
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_TRUE(list->Selectable());

  // In units the head's total is the sum of the units the printed lines show.
  auto* units = dynamic_cast<UIW_BUTTON*>(FindObjectByName("GEB_BUT_EINH_BETR", list));
  ASSERT_NE(units, nullptr);
  units->Press();
  Run();
  display->pdf.pdf = dir + "/einheiten.pdf";
  print->Press();
  Run();
  const std::string unitsText = PdfText(display->pdf.pdf, dir + "/einheiten.txt");
  std::istringstream lines(unitsText);
  long long total = -1, sum = 0;
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (std::sscanf(line.c_str(), " Summe: %lld Einheiten aus 30", &total) == 1) continue;
    if (std::count(line.begin(), line.end(), '|') != 4 || line.find("Teilnehmer") != std::string::npos) continue;
    sum += std::stoll(line.substr(line.rfind('|') + 1));
    ++rows;
  }
  EXPECT_EQ(rows, 30) << unitsText;
  EXPECT_EQ(sum, 244) << unitsText;  // rows of 1 + i % 17 units, each with less than one unit more
  EXPECT_EQ(total, sum) << unitsText;
}

TEST_F(ListsOnQt, PicturesOfTheThreeWindows) {
  Fill(40);
  kit::Window* list = Open(201);
  ASSERT_NE(list, nullptr);
  Shot(list, "geb_list.png");
  auto* units = dynamic_cast<UIW_BUTTON*>(FindObjectByName("GEB_BUT_EINH_BETR", list));
  ASSERT_NE(units, nullptr);
  units->Press();
  Run();
  Shot(list, "geb_list_units.png");
  units->Press();
  Run();
  auto* filter = dynamic_cast<UIW_BUTTON*>(FindObjectByName("GEB_BUT_FILTER", list));
  ASSERT_NE(filter, nullptr);
  filter->Press();
  Run();
  kit::Window* dlg = app->windows().Front();
  ASSERT_NE(dlg, list);
  Shot(dlg, "filter.png");
  app->events().Put(kit::UIEvent(kit::S_CLOSE, dlg));
  Run();
  for (int i = 0; i < 20; ++i) {
    CAnrEntry e;
    e.Duration = static_cast<std::uint16_t>(20 + 13 * i);
    e.Year = 98, e.Month = 3, e.Day = static_cast<std::uint8_t>(1 + i), e.Hour = static_cast<std::uint8_t>(8 + i % 9);
    e.Tln = i % 5 == 0 ? TLN_AVA : 0x21;
    e.Port = static_cast<std::uint8_t>(i % 2), e.Msn = static_cast<std::uint8_t>(i % 12);
    std::fill(std::begin(e.Number), std::end(e.Number), 0xFF);
    if (i % 4) e.Number[0] = 0x02, e.Number[1] = 0x21, e.Number[2] = static_cast<std::uint8_t>(0x30 + i % 10);
    AppendAnrEntry(e);
  }
  g_AnrPresent = 1;
  g_AnrDateRange = CDateRange{98, 3, 1, 0, 0, 98, 3, 20, 0, 0};
  kit::Window* calls = Open(202);
  ASSERT_NE(calls, nullptr);
  Shot(calls, "anr_list.png");
}

// Every column heading of both lists can be read whole on the Qt display, in every language:
// the charge list with amounts and with units, with ports and with projects, and the call list.
TEST_F(ListsOnQt, EveryHeadingIsWholeInEveryLanguage) {
  Fill(40);
  for (int i = 0; i < 12; ++i) {
    CAnrEntry e;
    e.Year = 98, e.Month = 3, e.Day = static_cast<std::uint8_t>(1 + i), e.Tln = 0x21;
    std::fill(std::begin(e.Number), std::end(e.Number), 0xFF);
    AppendAnrEntry(e);
  }
  g_AnrPresent = 1;
  g_AnrDateRange = CDateRange{98, 3, 1, 0, 0, 98, 3, 12, 0, 0};
  for (const char* language : {"GER", "GB", "FRA", "ITA", "NL"}) {
    SCOPED_TRACE(language);
    app->windows().DestroyAll();
    Run();
    delete g_MsgTable;
    g_MsgTable = nullptr;
    kit::Storage::defaultStorage = nullptr;
    const std::string file = "ORLIN98." + std::string(language) + ".DAT";
    storage = std::make_unique<kit::Storage>(file.c_str());
    ASSERT_TRUE(storage->Ok()) << storage->Error();
    kit::Storage::defaultStorage = storage.get();
    g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
    kit::Window* list = Open(201);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(display->Unreadable(list), std::vector<std::string>{}) << "amounts, ports";
    auto* units = dynamic_cast<UIW_BUTTON*>(FindObjectByName("GEB_BUT_EINH_BETR", list));
    ASSERT_NE(units, nullptr);
    units->Press();
    Run();
    EXPECT_EQ(display->Unreadable(list), std::vector<std::string>{}) << "units";
    auto* projects = dynamic_cast<UIW_BUTTON*>(FindObjectById(100, list));
    ASSERT_NE(projects, nullptr);
    projects->Press();
    Run();
    EXPECT_EQ(display->Unreadable(list), std::vector<std::string>{}) << "units, projects";
    projects->Press();
    units->Press();
    Run();
    kit::Window* calls = Open(202);
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(calls, list);
    EXPECT_EQ(display->Unreadable(calls), std::vector<std::string>{}) << "call list";
  }
}

}  // namespace

int main(int argc, char** argv) { return shots::RunShotTests(argc, argv, g_ShotDir); }
