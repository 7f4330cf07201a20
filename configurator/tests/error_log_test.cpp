// The error log: read from the simulated exchange on a pty (and deleted there), its .err
// file loaded and saved, and printed.
#include <chrono>
#include <filesystem>
#include <time.h>

#include "common/format.h"
#include "configurator/error_log.h"
#include "configurator/maintenance_jobs.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct ErrorLogTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    StartExchange();
    LoadShell();
    RegisterErrorLog();
  }
  void Log(int n) {
    exchange.WithMaintenance([n](sim::SimMaintenance& m) {
      m.errorLog.clear();
      for (int i = 0; i < n; ++i)
        m.errorLog.push_back({static_cast<std::uint16_t>(0x100 + i), static_cast<std::uint16_t>(i), 0xBEEF,
                              static_cast<std::uint8_t>(i)});
    });
  }
  CFehlerProtoDlg* LogWindow() {
    for (kit::Object* w : app->windows().Children())
      if (auto* d = dynamic_cast<CFehlerProtoDlg*>(w)) return d;
    return nullptr;
  }
  CJobWindow* Job() {
    for (kit::Object* w : app->windows().Children())
      if (auto* j = dynamic_cast<CJobWindow*>(w)) return j;
    return nullptr;
  }
  std::string Fixture() const { return std::string(CTI_TEST_DATA_DIR) + "/errlog.err"; }
};

TEST_F(ErrorLogTest, ReadInRequestsOfSixteenThenDeletedInTheExchange) {
  struct Row {
    int entries, requests;
  } rows[] = {{16, 1}, {17, 2}, {40, 3}};
  for (const Row& r : rows) {
    display.Then("start", [this, r] {
      Log(r.entries);
      exchange.ClearTrace();
      RunMenuCommand(10440);
    });
    // The delete request crosses the line after the window is shown.
    display.Add("shown", [this] { return LogWindow() && !Job() && Received(0x13, 27) == 1; }, [this, r] {
      SCOPED_TRACE(r.entries);
      EXPECT_EQ(LogWindow()->RowCount(), r.entries);
      EXPECT_EQ(Received(0x10, 27), r.requests);
      std::vector<int> starts;
      for (const auto& f : exchange.ReceivedFrames())
        if (f[7] == 0x10 && f[8] == 27) starts.push_back(f[10]);
      for (int i = 0; i < r.requests; ++i) EXPECT_EQ(starts[static_cast<std::size_t>(i)], 16 * i);
      EXPECT_STREQ(LogWindow()->Row(1), "     01     0101        beef       0001");
      EXPECT_EQ(Received(0x13, 27), 1);
      exchange.WithMaintenance([](sim::SimMaintenance& m) { EXPECT_TRUE(m.errorLog.empty()); });
      app->events().Put(UI_EVENT(kit::S_CLOSE, LogWindow()));
    });
    display.Add("closed", [this] { return !LogWindow(); }, [] {});
  }
  app->Loop();
}

TEST_F(ErrorLogTest, AnEmptyLogIsNotDeletedAndItsWindowClosesItself) {
  Log(0);
  display.Then("start", [] { RunMenuCommand(10440); });
  display.Add("answered", [this] { return Job() && Job()->Finished(); }, [this] {
    EXPECT_EQ(std::string(Job()->StatusLine->Text()), "Das Fehlerprotokoll ist leer.");
    app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
  });
  display.Then("gone", [this] {
    EXPECT_EQ(LogWindow(), nullptr);
    EXPECT_EQ(Received(0x13, 27), 0);
  });
  app->Loop();
}

TEST_F(ErrorLogTest, AFileLoadsAndSavesBackByteForByte) {
  CFehlerProtoDlg* w = LoadErrFileFrom(Fixture().c_str());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->RowCount(), 3);
  EXPECT_EQ(SaveErrFile(w, (dir + "/back.err").c_str()), 1);
  EXPECT_EQ(ReadFile(dir + "/back.err"), ReadFile(Fixture()));
  // The same with CR LF line ends.
  std::string crlf;
  for (char c : ReadFile(Fixture())) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteFile("crlf.err", crlf);
  CFehlerProtoDlg* w2 = LoadErrFileFrom((dir + "/crlf.err").c_str());
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(SaveErrFile(w2, (dir + "/back2.err").c_str()), 1);
  EXPECT_EQ(ReadFile(dir + "/back2.err"), ReadFile(Fixture()));
}

// This thread's processor time: a busy machine stretches the wall clock, not this.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The largest file the loader takes, of the shortest rows: loaded, saved, printed and closed in
// time that grows with the rows, not with their square (at its square the rows would take
// hours).
TEST_F(ErrorLogTest, TheLargestFileLoadsSavesAndPrintsInOnePass) {
  std::string text = std::string(ERR_FILE_HEAD) + "\n";
  while (text.size() + 2 <= ERR_FILE_MAX_SIZE) text += "1\n";
  const int rows = static_cast<int>((text.size() - 12) / 2);
  WriteFile("gross.err", text);
  const auto start = ThreadCpuTime();
  CFehlerProtoDlg* w = LoadErrFileFrom((dir + "/gross.err").c_str());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->RowCount(), rows);
  EXPECT_EQ(SaveErrFile(w, (dir + "/back.err").c_str()), 1);
  g_ErrList = w;
  char line[64];
  for (int i = 0; i <= rows; ++i) PrintErrLine(line, i == 0 ? 0 : 1);
  EXPECT_STREQ(line, "");  // past the last row
  app->windows().Subtract(w);
  delete w;
  EXPECT_LT(ThreadCpuTime() - start, std::chrono::seconds(10));
  EXPECT_EQ(ReadFile(dir + "/back.err"), text);
  // One byte more is refused before it is read.
  WriteFile("gross.err", text + "1\n");
  display.messageBoxes.shown.clear();
  EXPECT_EQ(LoadErrFileFrom((dir + "/gross.err").c_str()), nullptr);
  ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
  EXPECT_EQ(display.messageBoxes.shown[0].text, FormatChecked(MsgItem(104), {FmtArg(dir + "/gross.err")}));
}

TEST_F(ErrorLogTest, FilesThatOpenNoWindow) {
  struct Row {
    const char* what;
    const char* text;  // nullptr: no file
    const char* message;
  } rows[] = {
      {"missing", nullptr, "Die Datei %s kann nicht ge\xF6" "ffnet werden."},
      {"wrong first line", "[ERRORFILE] \nrow\n", "Die Datei %s ist keine Fehlerprotokoll-Datei."},
      {"no rows", "[ERRORFILE]\n", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = dir + "/f.err";
    std::filesystem::remove(path);
    if (r.text) WriteFile("f.err", r.text);
    display.messageBoxes.shown.clear();
    EXPECT_EQ(LoadErrFileFrom(path.c_str()), nullptr);
    EXPECT_EQ(LogWindow(), nullptr);
    if (!r.message) {
      EXPECT_TRUE(display.messageBoxes.shown.empty());
      continue;
    }
    ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
    std::string want = r.message;
    want.replace(want.find("%s"), 2, path);
    EXPECT_EQ(display.messageBoxes.shown[0].text, want);
  }
}

// A file that breaks off inside a row loads the rows before it and says how many. A last row
// without its line end, or whose line end the file lacks only in part (its CR stands), is whole
// when it is as long as a row.
TEST_F(ErrorLogTest, AFileCutInsideARowLoadsTheRowsBeforeItAndSaysSo) {
  const std::string a = "     01     0101        beef       0001";
  const std::string b = "     02     0102        beef       0002";
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
    bool cutShort;
  } rows[] = {
      {"cut inside the third row", "[ERRORFILE]\n" + a + "\n" + b + "\n     03     01", {a, b}, true},
      {"cut inside the first row", "[ERRORFILE]\n     01", {}, true},
      {"cut before a Ctrl-Z", "[ERRORFILE]\n" + a + "\n     02\x1A" + b + "\n", {a}, true},
      {"cut between CR and LF", "[ERRORFILE]\r\n" + a + "\r\n" + b + "\r", {a, b}, false},
      {"whole", "[ERRORFILE]\n" + a + "\n", {a}, false},
      {"the last row whole without its line end", "[ERRORFILE]\n" + a + "\n" + b, {a, b}, false},
      {"a longer last row without its line end", "[ERRORFILE]\n" + a + "\n" + b + "9", {a, b + "9"}, false},
      {"one character short of a row", "[ERRORFILE]\n" + a + "\n" + b.substr(0, b.size() - 1), {a}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    WriteFile("kurz.err", r.text);
    const std::string path = dir + "/kurz.err";
    display.messageBoxes.shown.clear();
    CFehlerProtoDlg* w = LoadErrFileFrom(path.c_str());
    std::vector<std::string> got;
    for (int i = 0; w && i < w->RowCount(); ++i) got.push_back(w->Row(i));
    EXPECT_EQ(got, r.rows);
    EXPECT_EQ(w != nullptr, !r.rows.empty());
    if (r.cutShort) {
      ASSERT_EQ(display.messageBoxes.shown.size(), 1u);
      const std::string want = FormatChecked(MsgItem(871), {FmtArg(static_cast<int>(r.rows.size())), FmtArg(path)});
      EXPECT_EQ(display.messageBoxes.shown[0].text, want);
      EXPECT_EQ(want, std::to_string(r.rows.size()) + " Eintr\xE4ge wurden geladen, die Datei " + path + " ist abgeschnitten.");
    } else {
      EXPECT_TRUE(display.messageBoxes.shown.empty());
    }
    if (w) {
      app->windows().Subtract(w);
      delete w;
    }
  }
}

TEST_F(ErrorLogTest, PrintingGivesPagesWithTheHead) {
  std::string text = "[ERRORFILE]\n";
  for (int i = 0; i < 150; ++i) text += "     01     0002        0003       " + std::to_string(1000 + i) + "\n";
  WriteFile("long.err", text);
  CFehlerProtoDlg* w = LoadErrFileFrom((dir + "/long.err").c_str());
  ASSERT_NE(w, nullptr);
  auto* print = dynamic_cast<kit::Button*>(w->FindChild(2));
  ASSERT_NE(print, nullptr);
  print->Press();
  ASSERT_EQ(display.printer.documents.size(), 1u);
  const auto& doc = display.printer.documents[0];
  EXPECT_TRUE(doc.ended);
  ASSERT_EQ(doc.pages.size(), 3u);  // 56 rows a page below the four head lines
  bool head = false;
  for (const auto& [y, line] : doc.pages[1].lines) head |= line == "   Proz     Funktion   ErrCode   Zeile";
  EXPECT_TRUE(head);
  EXPECT_EQ(doc.pages[2].lines.back().second, "     01     0002        0003       1149");
}

}  // namespace
}  // namespace shelltest
