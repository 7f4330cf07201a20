// The error log: read from the simulated exchange on a pty (and deleted there), its .err
// file loaded and saved, and printed.
#include <chrono>
#include <filesystem>

#include "common/format.h"
#include "configurator/error_log.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_frame.h"
#include "kit_testing/cpu_time.h"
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
  int LogWindows() {
    int n = 0;
    for (kit::Object* w : app->windows().Children()) n += dynamic_cast<CFehlerProtoDlg*>(w) != nullptr;
    return n;
  }
  static std::string Note(CFehlerProtoDlg* w) { return w && w->NoteLine ? w->NoteLine->Text() : ""; }
  static std::string Title(CFehlerProtoDlg* w) { return w && w->Text() ? w->Text() : ""; }
  // The read of a log of 40 entries gets its first answer (16 entries); the next request stays
  // unanswered.
  void ReadStallingAfterSixteen() {
    Log(40);
    exchange.WithMaintenance([](sim::SimMaintenance& m) { m.errorLogSilentFrom = 16; });
    display.Then("start", [] { RunMenuCommand(10440); });
  }
  bool Stalled() { return Job() && Job()->ItemIndex == 16 && Received(0x10, 27) == 2; }
  const std::string kIncompleteTitle = "Fehlerprotokoll - unvollst\xE4ndig";
  const std::string kSixteenOfForty = "Unvollst\xE4ndig: 16 von 40 Eintr\xE4gen gelesen.";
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

// A read that ends before the log's end, however it ends: the window shows the rows read and
// says in its title and below the list that the log is incomplete and how many it holds; the
// exchange's log is not deleted.
enum class EarlyEnd { Cancel, NoAnswer, LinkLost, ServerEnded, Refused };
struct EarlyEndCase {
  const char* name;
  EarlyEnd end;
};
struct ErrorLogEarlyEnd : ErrorLogTest, ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(ErrorLogEarlyEnd, ShowsTheRowsReadAsAnIncompleteLog) {
  const EarlyEnd end = GetParam().end;
  if (end == EarlyEnd::Refused) {
    Log(40);
    sim::Faults f;
    f.errorRequests.insert(sim::RequestPick{0, 0x10, 27, {16}});
    exchange.SetFaults(f);
    display.Then("start", [] { RunMenuCommand(10440); });
  } else {
    ReadStallingAfterSixteen();
  }
  display.Add("half way", [this, end] {
    if (end == EarlyEnd::Refused)
      return Job() && std::string(Job()->StatusLine->Text()) == "ElemInfo:ANL_FEHLERPROTOKOLL Error";
    return Stalled();
  }, [this, end] {
    switch (end) {
      case EarlyEnd::Cancel: case EarlyEnd::Refused: app->events().Put(UI_EVENT(kit::S_CLOSE, Job())); break;
      case EarlyEnd::NoAnswer: plat::AdvanceTime(clock, 5000); break;
      case EarlyEnd::LinkLost: face->HangUp(); break;
      case EarlyEnd::ServerEnded: g_MainWindow->HandleFrame(CTI_WP_SERVER_ENDED, 0); break;
    }
  });
  // The job window says why it ended; the user closes it.
  display.Add("ended", [this] { return !Job() || Job()->Finished(); }, [this] {
    if (Job()) app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
  });
  display.Add("shown", [this] { return LogWindow() && !Job(); }, [this] {
    CFehlerProtoDlg* w = LogWindow();
    EXPECT_EQ(w->RowCount(), 16);
    EXPECT_TRUE(w->Incomplete());
    EXPECT_EQ(Title(w), kIncompleteTitle);
    EXPECT_EQ(Note(w), kSixteenOfForty);
    EXPECT_EQ(Received(0x13, 27), 0);
    exchange.WithMaintenance([](sim::SimMaintenance& m) { EXPECT_EQ(m.errorLog.size(), 40u); });
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(, ErrorLogEarlyEnd,
                         ::testing::Values(EarlyEndCase{"Cancel", EarlyEnd::Cancel},
                                           EarlyEndCase{"NoAnswer", EarlyEnd::NoAnswer},
                                           EarlyEndCase{"LinkLost", EarlyEnd::LinkLost},
                                           EarlyEndCase{"ServerEnded", EarlyEnd::ServerEnded},
                                           EarlyEndCase{"Refused", EarlyEnd::Refused}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancelled and read again at once: the new read's window replaces the incomplete one.
TEST_F(ErrorLogTest, ANewReadReplacesTheIncompleteLog) {
  ReadStallingAfterSixteen();
  display.Add("half way", [this] { return Stalled(); }, [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, Job())); });
  display.Add("incomplete shown", [this] { return LogWindow() && !Job(); }, [this] {
    EXPECT_TRUE(LogWindow()->Incomplete());
    exchange.WithMaintenance([](sim::SimMaintenance& m) { m.errorLogSilentFrom = -1; });
    RunMenuCommand(10440);
    // The new read speaks once the cancelled one's unanswered request is given up.
    plat::AdvanceTime(clock, 5000);
  });
  display.Add("read again", [this] { return !Job() && Received(0x13, 27) == 1; }, [this] {
    EXPECT_EQ(LogWindows(), 1);
    ASSERT_NE(LogWindow(), nullptr);
    EXPECT_EQ(LogWindow()->RowCount(), 40);
    EXPECT_FALSE(LogWindow()->Incomplete());
    EXPECT_EQ(Title(LogWindow()), "Fehlerprotokoll");
    EXPECT_EQ(LogWindow()->NoteLine, nullptr);
  });
  app->Loop();
}

// An incomplete log's note goes into its file, as the line after the head, and on every printed
// page below the column heads; the file loads back into the same incomplete log.
TEST_F(ErrorLogTest, AnIncompleteLogSaysSoInItsFileAndItsPrintOut) {
  auto* w = new CFehlerProtoDlg();
  w->StartRead();
  for (int i = 0; i < 60; ++i) w->AddLine(1, 2, 3, i);
  w->ReadProgress(200, false);
  const std::string note = FormatChecked(MsgItem(MSG_ERRLOG_INCOMPLETE), {FmtArg(60), FmtArg(200)});
  EXPECT_EQ(note, "Unvollst\xE4ndig: 60 von 200 Eintr\xE4gen gelesen.");
  ASSERT_EQ(SaveErrFile(w, (dir + "/teil.err").c_str()), 1);
  const std::string bytes = ReadFile(dir + "/teil.err");
  EXPECT_EQ(bytes.substr(0, bytes.find("     01")), "[ERRORFILE]\n[INCOMPLETE] " + note + "\n");

  auto* print = dynamic_cast<kit::Button*>(w->FindChild(2));
  ASSERT_NE(print, nullptr);
  print->Press();
  ASSERT_EQ(display.printer.documents.size(), 1u);
  const auto& doc = display.printer.documents[0];
  ASSERT_EQ(doc.pages.size(), 2u);  // 55 rows a page below the five head lines
  for (const auto& page : doc.pages) {
    bool noted = false;
    for (const auto& [y, line] : page.lines) noted |= line == note;
    EXPECT_TRUE(noted);
  }
  EXPECT_EQ(doc.pages[1].lines.back().second, "     01     0002        0003       0059");

  CFehlerProtoDlg* loaded = LoadErrFileFrom((dir + "/teil.err").c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->RowCount(), 60);
  EXPECT_TRUE(loaded->Incomplete());
  EXPECT_FALSE(loaded->FromRead());
  EXPECT_EQ(loaded->IncompleteNote(), note);
  EXPECT_EQ(Note(loaded), note);
  EXPECT_EQ(Title(loaded), kIncompleteTitle);
  ASSERT_EQ(SaveErrFile(loaded, (dir + "/wieder.err").c_str()), 1);
  EXPECT_EQ(ReadFile(dir + "/wieder.err"), bytes);
  delete w;
}

// The delete after a complete read: answered, nothing more is said; unanswered or refused, a
// box says that the exchange's log may not have been cleared.
TEST_F(ErrorLogTest, ADeleteWithoutItsAnswerSaysTheLogMayStillBeThere) {
  struct Row {
    const char* what;
    bool drop, refuse;
    std::size_t left;
  } rows[] = {{"answered", false, false, 0}, {"unanswered", true, false, 20}, {"refused", false, true, 20}};
  std::size_t boxes = 0;
  for (const Row& r : rows) {
    display.Then("start", [this, r, &boxes] {
      Log(20);
      sim::Faults f;
      if (r.drop) f.dropItems.insert({0x13, 27});
      if (r.refuse) f.errorItems.insert({0x13, 27});
      exchange.SetFaults(f);
      exchange.ClearTrace();
      boxes = display.messageBoxes.shown.size();
      RunMenuCommand(10440);
    });
    // Every answer that comes is in: only the dropped one is still owed.
    display.Add("shown", [this, r] {
      return LogWindow() && !Job() && Received(0x13, 27) == 1 && g_MainWindow->AnswersOwed == (r.drop ? 1 : 0);
    }, [this] {
      EXPECT_FALSE(LogWindow()->Incomplete());
      plat::AdvanceTime(clock, 12000);  // past the wait for the answer owed
    });
    for (int i = 0; i < 20; ++i) display.Then("idle", [] { plat::WaitForWork(2); plat::PollWatchedFds(); });
    display.Then("checked", [this, r, &boxes] {
      SCOPED_TRACE(r.what);
      std::vector<std::string> shown;
      for (std::size_t i = boxes; i < display.messageBoxes.shown.size(); ++i) shown.push_back(display.messageBoxes.shown[i].text);
      if (r.drop || r.refuse)
        EXPECT_EQ(shown, std::vector<std::string>{MsgItem(MSG_ERRLOG_DELETE_UNCONFIRMED)});
      else
        EXPECT_EQ(shown, std::vector<std::string>{});
      EXPECT_FALSE(ErrLogDeleteOwed());
      exchange.WithMaintenance([r](sim::SimMaintenance& m) { EXPECT_EQ(m.errorLog.size(), r.left); });
      app->events().Put(UI_EVENT(kit::S_CLOSE, LogWindow()));
    });
    display.Add("closed", [this] { return !LogWindow(); }, [] {});
  }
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

using kit::test::ThreadCpuTime;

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
