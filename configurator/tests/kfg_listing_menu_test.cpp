// The print command of the configuration (10172) and the print set-up (10510) on the
// recording printer, with the shipped German texts.
#include <fstream>
#include <sstream>

#include "config_model/kfg_listing.h"
#include "configurator/app.h"
#include "configurator/kfg_listing_commands.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct KfgListingMenuTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    if (!g_KfgRecord) g_KfgRecord = new CKfgRecord();
    g_KfgRecord->NewConfiguration(Lvfv(9), nullptr);
    g_DruckTxtPath = dir + "/druck.txt";
    g_PrintSetup = kit::PrintSetup{};
  }
  // Every printed text of the last document, pages one after the other.
  std::vector<std::string> Printed() const {
    std::vector<std::string> t;
    for (const auto& page : display.printer.documents.back().pages)
      for (const auto& line : page.lines) t.push_back(line.second);
    return t;
  }
};

TEST_F(KfgListingMenuTest, PrintWritesTheListingAndPrintsEveryLineBelowAFourLineHead) {
  display.printer.linesPerPage = 30;
  RunMenuCommand(10172);
  ASSERT_EQ(display.printer.documents.size(), 1u);
  const auto& doc = display.printer.documents[0];
  EXPECT_TRUE(doc.ended);
  ASSERT_GT(doc.pages.size(), 1u);
  // Head: a blank at line 0 and one at line 3; the rows from line 4 on.
  const auto& first = doc.pages[0].lines;
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], (std::pair<int, std::string>{0, " "}));
  EXPECT_EQ(first[1], (std::pair<int, std::string>{30, " "}));
  EXPECT_EQ(first[2].first, 4 * 10 + 4);

  std::ifstream in(g_DruckTxtPath);
  std::vector<std::string> want;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) want.push_back(l);
  ASSERT_GT(want.size(), 26u);
  EXPECT_EQ(want[0], "Konfigurationsliste");
  std::vector<std::string> rows;
  for (const std::string& t : Printed())
    if (t != " ") rows.push_back(t);
  EXPECT_EQ(rows, want);
  EXPECT_EQ(g_PrintFile, nullptr);
}

TEST_F(KfgListingMenuTest, AListingThatCannotBeWrittenIsReportedAndNoOldOneIsPrinted) {
  std::ofstream(dir + "/druck.txt") << "old listing\n";
  g_DruckTxtPath = dir + "/no-such-folder/druck.txt";
  RunMenuCommand(10172);
  EXPECT_TRUE(display.printer.documents.empty());
  ASSERT_FALSE(Shown().empty());
  EXPECT_NE(Shown().back().find(g_DruckTxtPath), std::string::npos);
}

TEST_F(KfgListingMenuTest, PrintSetUpIsWhereEveryPrintDialogStarts) {
  display.printer.dialogAnswers = {false};
  RunMenuCommand(10510);
  EXPECT_EQ(display.printer.dialogsShown, 1);
  display.printer.dialogAnswers = {false};
  RunMenuCommand(10172);  // cancelled in the print dialog: nothing printed
  EXPECT_EQ(display.printer.dialogsShown, 2);
  EXPECT_TRUE(display.printer.documents.empty());
}

}  // namespace
}  // namespace shelltest
