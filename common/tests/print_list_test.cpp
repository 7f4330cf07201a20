/*
 * Tests PrintList and PrintListKept on the headless printer and on a printer whose pages fail. The
 * tests cover how rows split over pages below the head, where printing ends, copies and collation,
 * cancel and abort, and the job name. Line and Head act as a list's callbacks, and the globals
 * steer them and record what the print asks for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/print_list.h"
#include "kit/controls.h"
#include "kit/manager.h"

namespace {

// Rows "r<n>"; a row at or past g_endAt gives the empty text; g_stopAt returns 1.
int g_endAt = -1;
int g_stopAt = -1;
// Line copies the buffer's first sizeof(int) bytes here before writing; the test expects them to
// read 80.
int g_charsSeen = -1;
std::vector<int> g_rowsAsked;

int Line(char* buffer, int row) {
  std::memcpy(&g_charsSeen, buffer, sizeof g_charsSeen);
  g_rowsAsked.push_back(row);
  if (row == g_stopAt) return 1;
  if (g_endAt >= 0 && row >= g_endAt) buffer[0] = '\0';
  else std::snprintf(buffer, PRINT_LINE_SIZE, "r%d", row);
  return 0;
}

int Head(kit::PrintJob* job, int lineHeight) {
  if (job) job->TextOut(0, 0 * lineHeight, "head");
  return 4;
}

struct PrintListTest : ::testing::Test {
  void SetUp() override {
    g_endAt = g_stopAt = -1;
    g_rowsAsked.clear();
    display.printer.linesPerPage = 60;
  }
  // The first row of every page of the last document (-1 for a head-only page).
  std::vector<int> FirstRows() const {
    std::vector<int> firsts;
    for (const auto& page : display.printer.documents.back().pages)
      firsts.push_back(page.lines.size() > 1 ? std::stoi(page.lines[1].second.substr(1)) : -1);
    return firsts;
  }
  kit::HeadlessDisplay display;
  kit::Application app{0, nullptr, &display};
};

TEST_F(PrintListTest, PagesHoldTheRowsBelowTheHeadAndNoPageStartsAfterTheLastRow) {
  struct Case { int rows, endAt, pages, lastPageRows; };
  // With 60 lines per page and a 4-line head, each page holds 56 rows: 950 rows fill 16 pages and
  // leave 950 - 896 = 54 for the 17th.
  const Case cases[] = {
      {950, -1, 17, 950 - 16 * 56},  // the 18th page of the nominal count would hold the head only
      {950, 40, 1, 40},              // an empty text after row 40 ends the print on page 1
      {56, -1, 1, 56},               // exactly one page
      {57, -1, 2, 1},
      {0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    g_endAt = c.endAt;
    ASSERT_TRUE(PrintList(Line, Head, c.rows, nullptr, kit::PrintSetup{}));
    const auto& doc = display.printer.documents.back();
    EXPECT_TRUE(doc.ended);
    ASSERT_EQ(doc.pages.size(), static_cast<size_t>(c.pages));
    for (size_t p = 0; p < doc.pages.size(); ++p) {
      const auto& lines = doc.pages[p].lines;
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].second, "head");
      size_t expect = p + 1 < doc.pages.size() ? 56 : static_cast<size_t>(c.lastPageRows);
      EXPECT_EQ(lines.size() - 1, expect);
      // Rows go on at line 4, at y = j * h + H as the layout puts them.
      EXPECT_EQ(lines[1].first, 4 * 10 + 4);
    }
  }
  EXPECT_EQ(g_charsSeen, 80);
}

TEST_F(PrintListTest, CopiesCollatedRepeatTheDocumentUncollatedEachPage) {
  kit::PrintSetup kept;
  kept.copies = 2;
  kept.collate = true;
  ASSERT_TRUE(PrintListKept(Line, Head, 120, nullptr, kept));
  // 120 rows make pages starting at rows 0, 56 and 112; collated copies repeat that sequence, and
  // uncollated copies repeat each page in turn.
  EXPECT_EQ(FirstRows(), (std::vector<int>{0, 56, 112, 0, 56, 112}));
  kept.collate = false;
  ASSERT_TRUE(PrintListKept(Line, Head, 120, nullptr, kept));
  EXPECT_EQ(FirstRows(), (std::vector<int>{0, 0, 56, 56, 112, 112}));
  // The kept set-up stays for the next print of the run.
  EXPECT_EQ(kept.copies, 2);
}

TEST_F(PrintListTest, EveryFreshPrintStartsWithOneCollatedCopyOfAllPages) {
  kit::PrintSetup base;
  base.copies = 3;
  base.collate = false;
  base.toPage = 2;
  base.printer = "chosen";
  // Copies 3, uncollated and toPage 2 are not used: one copy of all three pages comes out.
  ASSERT_TRUE(PrintList(Line, Head, 120, nullptr, base));
  EXPECT_EQ(FirstRows(), (std::vector<int>{0, 56, 112}));
}

TEST_F(PrintListTest, CancelPrintsNothingAndAStoppingLineAbortsTheJob) {
  // The print dialog answers false, so no document starts and Line is never called.
  display.printer.dialogAnswers = {false};
  EXPECT_FALSE(PrintList(Line, Head, 950, nullptr, kit::PrintSetup{}));
  EXPECT_TRUE(display.printer.documents.empty());
  EXPECT_TRUE(g_rowsAsked.empty());

  // Line returns 1 at row 70 on page 2; the job is aborted rather than ended.
  g_stopAt = 70;
  EXPECT_FALSE(PrintList(Line, Head, 950, nullptr, kit::PrintSetup{}));
  ASSERT_EQ(display.printer.documents.size(), 1u);
  EXPECT_TRUE(display.printer.documents[0].aborted);
  EXPECT_FALSE(display.printer.documents[0].ended);
  EXPECT_EQ(g_rowsAsked.back(), 70);
}

TEST_F(PrintListTest, APageTooSmallForItsHeadPrintsNothing) {
  // Four lines per page leave no room below the 4-line head.
  display.printer.linesPerPage = 4;
  EXPECT_FALSE(PrintList(Line, Head, 10, nullptr, kit::PrintSetup{}));
  ASSERT_EQ(display.printer.documents.size(), 1u);
  EXPECT_TRUE(display.printer.documents[0].aborted);
  EXPECT_TRUE(g_rowsAsked.empty());
}

TEST_F(PrintListTest, TheJobIsNamedByThreeCharactersOfTheWindowTitle) {
  kit::Window window(0, 0, 40, 10);
  window.SetTitle("Konfiguration");
  ASSERT_TRUE(PrintList(Line, Head, 3, &window, kit::PrintSetup{}));
  EXPECT_EQ(display.printer.documents.back().name, "Kon");
}

// A printer whose pages can fail: the print stops at once and the job is aborted, not ended.
class FailingPrinter : public kit::PrintService {
 public:
  struct Job : kit::PrintJob {
    explicit Job(FailingPrinter& p) : p(p) {}
    int LinesPerPage() const override { return 60; }
    int LineHeight() const override { return 10; }
    int PageHeight() const override { return 600; }
    // The page whose start count equals failStart fails to start, and likewise failEnd for
    // EndPage; -1 never matches.
    bool StartPage() override { return ++p.started != p.failStart; }
    void TextOut(int, int, const std::string&) override {}
    bool EndPage() override { return ++p.endedPages != p.failEnd; }
    // The job deletes itself on End or Abort.
    bool End() override { p.ended = true; delete this; return true; }
    void Abort() override { p.aborted = true; delete this; }
    FailingPrinter& p;
  };
  bool PrintDialog(kit::PrintSetup&) override { return true; }
  bool PrintSetupDialog(kit::PrintSetup&) override { return true; }
  kit::PrintJob* StartDocument(const kit::PrintSetup&, const std::string&) override {
    return failDocument ? nullptr : new Job(*this);
  }
  int started = 0, endedPages = 0, failStart = -1, failEnd = -1;
  bool failDocument = false, ended = false, aborted = false;
};

struct FailingDisplay : kit::HeadlessDisplay {
  kit::PrintService& Printing() override { return failing; }
  FailingPrinter failing;
};

TEST(PrintListFailures, APageFailureStopsAtOnceAndAFailedDocumentPrintsNothing) {
  struct Case { int failStart, failEnd; bool failDocument; int pagesStarted; };
  // Page 2 failing to start stops after two starts, and the first page failing to end stops after
  // one. A document that fails to start starts no page and aborts nothing.
  const Case cases[] = {{2, -1, false, 2}, {-1, 1, false, 1}, {-1, -1, true, 0}};
  for (const Case& c : cases) {
    FailingDisplay display;
    kit::Application app(0, nullptr, &display);
    display.failing.failStart = c.failStart;
    display.failing.failEnd = c.failEnd;
    display.failing.failDocument = c.failDocument;
    g_rowsAsked.clear();
    g_endAt = g_stopAt = -1;
    EXPECT_FALSE(PrintList(Line, Head, 950, nullptr, kit::PrintSetup{}));
    EXPECT_EQ(display.failing.started, c.pagesStarted);
    EXPECT_FALSE(display.failing.ended);
    EXPECT_EQ(display.failing.aborted, !c.failDocument);
  }
}

}  // namespace
