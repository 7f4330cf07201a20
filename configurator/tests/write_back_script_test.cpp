// The write-back as a user runs it, from a KIT_SCRIPT: "Konfiguration lesen" (10151) from the
// prepared exchange A, "Konfiguration schreiben" (10161) into B, then 10151 again, all from
// the main menu under the script runner of the headless display, with the program's timers on
// the fake clock the script advances. Between the first read-out's window closing and the
// write-back, the exchange is put into its factory state with strict sessions: it becomes B.
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "config_model_testing/record_dump.h"
#include "exchange_sim/prepared.h"
#include "config_model/kfg_messages.h"
#include "configurator/app.h"
#include "kit_testing/script.h"
#include "listing_fields.h"
#include "write_back_fixture.h"

namespace shelltest {
namespace {

// The script runner with a hook the test runs whenever the program is idle, before the next
// script line.
class HookedScript : public kit::test::ScriptDisplay {
 public:
  using ScriptDisplay::ScriptDisplay;
  std::function<void()> idle;
  void WaitForWork(int timeoutMs) override {
    if (idle) idle();
    ScriptDisplay::WaitForWork(timeoutMs);
  }
};

// The shell starts at its main window. Each read-out first asks whether to save the current
// configuration: no.
const char* kScript =
    "answer no\n"
    "menu 10151\n"
    "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
    "close\n"
    "idle\n"
    "menu 10161\n"
    "wait \"Die Anlage \xC3\xBC" "bernimmt die Konfiguration, bitte warten ...\" 60000\n"
    "answer ok\n"
    "advance 10000\n"
    "idle\n"
    "idle\n"
    "answer no\n"
    "menu 10151\n"
    "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
    "close\n"
    "idle\n";

using Line = WriteBackTest::Line;

struct ScriptedWriteBack : WriteBackTest, ::testing::WithParamInterface<Line> {
  // Runs the shell on the script instead of the test's own steps.
  void RunScript(const std::string& text, std::function<void()> idle) {
    std::ofstream(dir + "/run.script", std::ios::binary) << text;
    script = std::make_unique<HookedScript>(dir + "/run.script", dir + "/run.log", &clock);
    script->idle = std::move(idle);
    ForgetShell();
    app->windows().DestroyAll();
    app.reset();
    static char arg0[] = "Tarvel98";
    static char* argv[] = {arg0, nullptr};
    app = std::make_unique<kit::Application>(1, argv, script.get());
    app->searchPath() = kit::SearchPath({dir});
    RegisterShellUserFunctions();
    LoadShell();
    delete g_KfgRecord;
    g_KfgRecord = NewBareRecord();
    g_KfgReadComplete = 0;
    app->Loop();
  }
  std::string Log() { return ReadFile(dir + "/run.log"); }

  std::unique_ptr<HookedScript> script;
};

TEST_P(ScriptedWriteBack, ReadWriteAndReadAgainFromTheMenu) {
  ASSERT_TRUE(sim::Prepare(exchange, 742, GetParam() == Line::Dde ? 742 : 520));
  StartLine(GetParam());
  std::vector<std::string> first;
  RunScript(kScript, [this, &first] {
    // The first read-out's window has closed: the exchange becomes B.
    if (!first.empty() || g_KfgReadComplete != 1 || g_MainWindow == nullptr || g_MainWindow->JobWindow) return;
    first = recdump::DumpRecord(*g_KfgRecord);
    exchange.Reset(exchange.Model(0), exchange.Model(1));
    exchange.SetStrictSessions(true);
  });
  const std::string log = Log();
  EXPECT_TRUE(script->Ok()) << script->Error() << "\n" << log;
  EXPECT_TRUE(script->Finished()) << log;
  EXPECT_EQ(log.find("error:"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("\" -> ok")), std::string::npos) << log;
  EXPECT_NE(log.find(MsgItem(23)), std::string::npos) << "the final box\n" << log;
  EXPECT_EQ(KfgWriteRefusedCount(), 0);
  EXPECT_FALSE(exchange.SessionOpen(0));
  EXPECT_FALSE(exchange.SessionOpen(1));
  ASSERT_FALSE(first.empty()) << log;
  EXPECT_TRUE(recdump::SameRecord(TransferredFields(first), TransferredFields(recdump::DumpRecord(*g_KfgRecord))));
}

// The listing as a user prints and imports it: a read-out of the pair, its print (10172), the
// import of the printed "druck.txt" (10176), then a file that is no listing, which is refused
// and changes nothing.
TEST_P(ScriptedWriteBack, PrintedListingImportsBackAndARefusedOneChangesNothing) {
  ASSERT_TRUE(sim::Prepare(exchange, 742, GetParam() == Line::Dde ? 742 : 520));
  StartLine(GetParam());
  g_DruckTxtPath = dir + "/druck.txt";
  WriteFile("kaputt.txt", "keine Liste\n");
  const std::string text = std::string("answer no\n"
                                       "menu 10151\n"
                                       "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
                                       "close\n"
                                       "idle\n"
                                       "print yes\n"
                                       "menu 10172\n"
                                       "idle\n"
                                       "file ") + g_DruckTxtPath + "\n"
                           // a complete read-out holds nothing to save: not asked
                           "menu 10176\n"
                           "idle\n"
                           "file " + dir + "/kaputt.txt\n"
                           "answer no\n"  // the import is in no file: asked, not saved
                           "answer ok\n"
                           "menu 10176\n"
                           "idle\n";
  std::vector<std::string> readOut, imported;
  CKfgRecord* readRecord = nullptr;
  CKfgRecord* importedRecord = nullptr;
  // The program's own sink for the model's messages (the script runs the shell without it).
  const KfgMessageFn previousSink = SetKfgMessageSink(ShowKfgMessage);
  RunScript(text, [&] {
    if (g_KfgReadComplete != 1 || g_MainWindow == nullptr || g_MainWindow->JobWindow || !g_KfgRecord) return;
    if (!readRecord) {
      readRecord = g_KfgRecord;
      readOut = ListedFields(*g_KfgRecord);
    } else if (!importedRecord && g_KfgRecord != readRecord) {
      importedRecord = g_KfgRecord;
      imported = recdump::DumpRecord(*g_KfgRecord);
    }
  });
  SetKfgMessageSink(previousSink);
  const std::string log = Log();
  EXPECT_TRUE(script->Ok()) << script->Error() << "\n" << log;
  EXPECT_TRUE(script->Finished()) << log;
  ASSERT_FALSE(readOut.empty()) << log;
  ASSERT_NE(importedRecord, nullptr) << log;
  // Printed: every line of the listing, a pair's far more than 950 rows.
  ASSERT_EQ(script->printer.documents.size(), 1u);
  std::size_t rows = 0;
  for (const auto& page : script->printer.documents[0].pages)
    for (const auto& line : page.lines) rows += line.second != " ";
  EXPECT_GT(rows, 950u);
  EXPECT_TRUE(recdump::SameRecord(readOut, ListedFields(*importedRecord)));
  EXPECT_STREQ(importedRecord->KfgFileName, "");
  // The refused file: its message, and the imported record kept as it was.
  EXPECT_NE(log.find("294"), std::string::npos) << log;
  EXPECT_EQ(g_KfgRecord, importedRecord);
  EXPECT_TRUE(recdump::SameRecord(imported, recdump::DumpRecord(*g_KfgRecord)));
}

INSTANTIATE_TEST_SUITE_P(, ScriptedWriteBack, ::testing::Values(Line::Dde, Line::Pty), [](const auto& info) {
  return std::string(info.param == Line::Dde ? "Pair742OverDde" : "Pair520OverPty");
});

}  // namespace
}  // namespace shelltest
