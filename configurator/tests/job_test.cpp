// The job window against the simulated exchange on a pty: it connects, logs in, sends the
// job's first request, times out when the exchange stays silent and closes the session with
// the request of its kind. And the main window's frame dispatch on hand-made frames.
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "common/format.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "kit_testing/cpu_time.h"
#include "platform/heap.h"
#include "shell_fixture.h"

// Puts a window whose job ended back into the running state, to drive its handler by hand.
struct JobWindowTesting {
  static void Run(CJobWindow* job) { job->SetRun(JOB_RUN_RUNNING); }
};

namespace shelltest {
namespace {

struct JobTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    StartExchange();
    LoadShell();
  }
  CJobWindow* job = nullptr;
  void Open(int mode) {
    display.Then("open job", [this, mode] { job = new CJobWindow(nullptr, mode); });
  }
  bool LoggedIn() { return g_CtiLinkId.load() != 0 && g_CtiLinkId.load() == exchange.LinkId(); }
  std::string Status() { return job && job->StatusLine ? job->StatusLine->Text() : ""; }
  std::string CloseText() { return job && job->CloseButton ? job->CloseButton->Text() : ""; }
  void CloseJob() {
    display.Then("close job", [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, job)); });
  }
  // Once asked is true the answer timer runs: nothing at 4999 ms, at 5000 ms the job ends with
  // "no answer" and the link is dropped.
  void TimesOutAfterFiveSeconds(const std::string& what, std::function<bool()> asked, std::function<void()> check) {
    display.Add(what, std::move(asked), [this, check] {
      check();
      EXPECT_EQ(job->TimerArmed, 1);
      plat::AdvanceTime(clock, 4999);
    });
    display.Then("not yet", [this] {
      EXPECT_EQ(CloseText(), "Abbrechen");
      plat::AdvanceTime(clock, 1);
    });
    display.Then("timed out", [this] {
      EXPECT_EQ(Status(), "Die Anlage antwortet nicht.");
      EXPECT_EQ(CloseText(), "Schlie\xDF" "en");
      EXPECT_EQ(g_JobState, JOB_NONE);
      EXPECT_EQ(g_LinkUp, 0);
    });
  }
};

TEST_F(JobTest, ReadOutClosedEarlyEndsItsSessionAndResetsTheRecord) {
  std::strcpy(g_KfgRecord->StartPassword, "geheim");
  Open(JOB_KFG_READ);
  display.Add("session started", [this] { return LoggedIn() && exchange.SessionOpen(0); }, [this] {
    EXPECT_EQ(g_LinkUp, 1);
    EXPECT_EQ(g_JobState, JOB_KFG_READ);
    EXPECT_EQ(job->SessionOpen, 1);
    EXPECT_EQ(Received(0x10, ANL_LINK_ID), 1);
    EXPECT_EQ(Received(0x10, ANL_KFG_START), 1);
    EXPECT_EQ(CloseText(), "Abbrechen");
  });
  CloseJob();
  display.Add("session ended", [this] { return Received(0x10, ANL_KFG_ENDE) == 1; }, [this] {
    EXPECT_FALSE(exchange.SessionOpen(0));
    EXPECT_EQ(Received(0x11, 24), 0);
    EXPECT_EQ(g_JobState, JOB_IDLE);
    EXPECT_EQ(g_MainWindow->JobWindow, nullptr);
    // Incomplete: a fresh record that keeps the password.
    ASSERT_FALSE(display.messageBoxes.shown.empty());
    EXPECT_EQ(display.messageBoxes.shown.back().text,
              "Die Konfiguration wurde nicht vollst\xE4ndig gelesen.\nEs wird eine neue Konfiguration angelegt.");
    EXPECT_STREQ(g_KfgRecord->StartPassword, "geheim");
    EXPECT_NE(g_KfgRecord->Units[0], nullptr);
  });
  app->Loop();
}

TEST_F(JobTest, WriteBackClosedEarlyCancelsItsSession) {
  Open(JOB_KFG_WRITE);
  display.Add("session started", [this] { return LoggedIn() && exchange.SessionOpen(0); }, [] {});
  CloseJob();
  // SET ANL item 24 first; its answer makes the main window end the session.
  display.Add("session cancelled", [this] { return Received(0x11, 24) == 1 && Received(0x10, ANL_KFG_ENDE) == 1; },
              [this] {
                EXPECT_FALSE(exchange.SessionOpen(0));
                // Broken off: the user is told, the serial link stays.
                EXPECT_EQ(Shown().back(), "Der Auftrag wurde abgebrochen.\nDie Verbindung zur Anlage wird getrennt.");
                EXPECT_EQ(g_LinkUp, 1);
              });
  app->Loop();
}

TEST_F(JobTest, SilentExchangeTimesOutAfterFiveSeconds) {
  sim::Faults f;
  f.dropItems.insert({0x10, 3});
  exchange.SetFaults(f);
  Open(JOB_ANL_VERSION);
  TimesOutAfterFiveSeconds("asked", [this] { return LoggedIn() && Received(0x10, 3) == 1; },
                           [this] { EXPECT_EQ(Status(), "An der Anlage angemeldet."); });
  CloseJob();
  display.Then("closed", [this] {
    EXPECT_EQ(g_JobState, JOB_IDLE);
    for (const auto& t : Shown()) EXPECT_EQ(t.find("abgebrochen"), std::string::npos);
  });
  app->Loop();
}

// Not only the first answer is guarded: whatever request a job's handler sends re-arms the
// timer, in every mode; an answer that sends nothing leaves it stopped.
TEST_F(JobTest, EveryRequestOfAJobIsGuardedLikeTheFirst) {
  const JobHandler previous = GetJobHandler(JOB_ANL_VERSION);
  static int answers;
  answers = 0;
  SetJobHandler(JOB_ANL_VERSION, [](CJobWindow*, plat::WPARAM, const unsigned char* buf) {
    ++answers;
    if (buf[CTI_OFS_ITEM] == 3) CtiGetAnlItem1A();  // the next step; its answer is lost
  });
  sim::Faults f;
  f.dropItems.insert({0x10, 26});
  exchange.SetFaults(f);
  Open(JOB_ANL_VERSION);
  TimesOutAfterFiveSeconds("next step asked", [this] { return LoggedIn() && Received(0x10, 26) == 1; },
                           [] { EXPECT_EQ(answers, 1); });
  display.Then("an answer that sends nothing", [this] {
    // The timed-out job takes nothing more: the same window, running again, for the rest.
    unsigned char late[CTI_FRAME_SIZE] = {9, 0xAA, 0xE0, 1, 0, 0, 0, 0x18, 26, 0};
    RunJobHandler(job, 11, late);
    EXPECT_EQ(answers, 1);
    job->Done = 0;
    JobWindowTesting::Run(job);
    job->TimerArmed = 0;
    g_JobState = JOB_ANL_VERSION;
    unsigned char frame[CTI_FRAME_SIZE] = {9, 0xAA, 0xE0, 1, 0, 0, 0, 0x18, 26, 0};
    RunJobHandler(job, 11, frame);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(job->TimerArmed, 0);
    // The one job without the answer time-out, the session's start listening for a call,
    // stays unguarded after its later requests too.
    const JobHandler untimed = GetJobHandler(JOB_FWZ_START);
    SetJobHandler(JOB_FWZ_START, [](CJobWindow*, plat::WPARAM, const unsigned char*) { CtiGetAnlItem1A(); });
    g_JobState = JOB_FWZ_START;
    RunJobHandler(job, 11, frame);
    EXPECT_EQ(job->TimerArmed, 0);
    SetJobHandler(JOB_FWZ_START, untimed);
    g_JobState = JOB_NONE;
  });
  CloseJob();
  app->Loop();
  SetJobHandler(JOB_ANL_VERSION, previous);
}

TEST_F(JobTest, UnansweredLoginEndsTheJob) {
  sim::Faults f;
  f.silent = true;
  exchange.SetFaults(f);
  Open(JOB_ANL_VERSION);
  display.Add("login sent", [this] { return face->Stats().bytesIn > 0 && g_LinkUp == 1; }, [this] {
    EXPECT_EQ(job->Started, 1);
    plat::AdvanceTime(clock, 5000);
  });
  display.Then("link timer", [this] {
    EXPECT_EQ(Status(), "Die Anlage antwortet nicht.");
    EXPECT_EQ(job->Done, 1);
    EXPECT_EQ(g_LinkUp, 0);
    EXPECT_EQ(g_JobState, JOB_NONE);
  });
  app->Loop();
}

// The same job over the CTI server conversation.
struct DdeJobTest : JobTest {
  void SetUp() override {
    ShellTest::SetUp();
    StartDdeExchange();
    LoadShell();
  }
};

TEST_F(DdeJobTest, ConnectsLogsInTimesOutAndClosesTheSession) {
  sim::Faults f;
  f.dropItems.insert({0x10, ANL_KFG_START});
  exchange.SetFaults(f);
  Open(JOB_KFG_WRITE);
  display.Add("session asked", [this] { return LoggedIn() && Received(0x10, ANL_KFG_START) == 1; }, [this] {
    EXPECT_EQ(g_LinkUp, 1);
    EXPECT_EQ(Status(), "An der Anlage angemeldet.");
    plat::AdvanceTime(clock, 5000);
  });
  display.Then("timed out", [this] {
    EXPECT_EQ(Status(), "Die Anlage antwortet nicht.");
    EXPECT_EQ(g_LinkUp, 0);
  });
  CloseJob();
  display.Then("closed", [this] {
    // The link is gone with the time-out: nothing more is sent.
    EXPECT_EQ(Received(0x11, 24), 0);
    EXPECT_EQ(g_JobState, JOB_IDLE);
  });
  app->Loop();
}

TEST_F(DdeJobTest, WriteBackClosedEarlyCancelsItsSession) {
  Open(JOB_KFG_WRITE);
  display.Add("session started", [this] { return LoggedIn() && exchange.SessionOpen(0); }, [] {});
  CloseJob();
  display.Add("session cancelled", [this] { return Received(0x11, 24) == 1 && Received(0x10, ANL_KFG_ENDE) == 1; },
              [this] { EXPECT_FALSE(exchange.SessionOpen(0)); });
  app->Loop();
}

// The dispatch table on hand-made frames; what the program sends is tapped.
struct DispatchTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    g_CtiMode = CTI_MODE_SERIAL;  // no port open: frames go nowhere but the tap
    CtiSetSendTap([this](const unsigned char* f, int) { sent.push_back({f[CTI_OFS_TYPE], f[CTI_OFS_ITEM]}); });
    g_CtiLinkId = 0x1234;
  }
  void Frame(unsigned char type, unsigned char item, std::uint16_t linkId, std::vector<unsigned char> data = {}) {
    auto* b = static_cast<unsigned char*>(plat::LocalAlloc(CTI_FRAME_SIZE));
    b[0] = static_cast<unsigned char>(11 + data.size());
    b[1] = 0xAA;
    b[2] = 0xE0;
    b[CTI_OFS_LINK_ID] = linkId & 0xFF;
    b[CTI_OFS_LINK_ID + 1] = linkId >> 8;
    b[CTI_OFS_TYPE] = type;
    b[CTI_OFS_ITEM] = item;
    b[CTI_OFS_N] = static_cast<unsigned char>(data.size());
    if (!data.empty()) std::memcpy(b + CTI_OFS_DATA, data.data(), data.size());
    g_MainWindow->HandleFrame(b[0], reinterpret_cast<plat::LPARAM>(b));
  }
  static void Handler(CJobWindow*, plat::WPARAM, const unsigned char* buf) {
    handled.push_back({buf[CTI_OFS_TYPE], buf[CTI_OFS_ITEM]});
  }
  std::vector<std::pair<int, int>> sent;
  static inline std::vector<std::pair<int, int>> handled;
};

TEST_F(DispatchTest, PollsSessionFramesAndPassingOn) {
  long blocks = plat::LocalBlocksInUse();
  handled.clear();
  SetJobHandler(JOB_ANL_VERSION, Handler);
  auto* job = new CJobWindow(nullptr, JOB_ANL_VERSION);
  g_MainWindow->JobWindow = job;
  job->TimerArmed = 1;

  Frame(0x10, ANL_POLL, 0x9999);  // foreign poll: no answer
  EXPECT_TRUE(sent.empty());
  Frame(0x10, ANL_POLL, 0x1234);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::make_pair(0x18, 32));
  Frame(0xD0, 5, 0x1234);  // events are dropped
  Frame(0x18, 3, 0x1234, {1, 2, 3});  // the job's answer goes to its handler
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], std::make_pair(0x18, 3));
  EXPECT_EQ(job->TimerArmed, 0);
  Frame(0x19, 24, 0x1234);  // session cancelled: the session is ended
  EXPECT_EQ(sent.back(), std::make_pair(0x10, (int)ANL_KFG_ENDE));
  Frame(0x1C, 0, 0x1234);  // login refused: a new login at once
  EXPECT_EQ(sent.back(), std::make_pair(0x10, 0));
  EXPECT_EQ(job->StatusLine->Text(), std::string("Die Anmeldung wurde abgelehnt, neuer Versuch ..."));
  // A hand-over from a foreign session is ignored.
  g_CtiLinkId = 0x1234;
  g_LinkUp = 1;
  Frame(0x19, 38, 0x4321);
  EXPECT_EQ(g_LinkUp, 1);

  // Once the job is done only polls are served.
  FinishJob(job, -1);
  size_t before = handled.size();
  sent.clear();
  Frame(0x18, 3, 0x1234);
  Frame(0x19, 24, 0x1234);
  EXPECT_EQ(handled.size(), before);
  EXPECT_TRUE(sent.empty());
  Frame(0x10, ANL_POLL, 0x1234);
  EXPECT_EQ(sent.size(), 1u);
  SetJobHandler(JOB_ANL_VERSION, nullptr);
  EXPECT_EQ(plat::LocalBlocksInUse(), blocks);
}

TEST_F(DispatchTest, RemoteMaintenanceCodeNeedsAWaitingJobAndTheFullCode) {
  std::strcpy(g_KfgRecord->KfgSystemBlock.FwzCode, "AB12");
  auto* job = new CJobWindow(nullptr, JOB_FWZ_START);
  g_MainWindow->JobWindow = job;
  Frame(0x18, 29, 0x1234, {'A', 'B', '1'});  // too short
  Frame(0x18, 29, 0x1234, {'A', 'B', '1', '3'});
  EXPECT_TRUE(sent.empty());
  g_KfgRecord->KfgSystemBlock.FwzCode[0] = '\0';
  Frame(0x18, 29, 0x1234, {0, 0, 0, 0});  // an emptied code matches nothing
  EXPECT_TRUE(sent.empty());
  std::strcpy(g_KfgRecord->KfgSystemBlock.FwzCode, "AB12");
  Frame(0x18, 29, 0x1234, {'A', 'B', '1', '2'});
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), std::make_pair(0x18, 36));
}

// The session job's own answers: the opening and the active notice set the status (only the
// exchange's code opens a session), a refusal of either end closes the session in the title;
// anything else leaves the window as it was.
TEST_F(DispatchTest, RemoteMaintenanceJobTakesItsAnswers) {
  RegisterRemoteJobs();
  struct Row {
    int mode;
    unsigned char type, item;
    int status, close;  // MSG numbers; 0: unchanged
    int active;
  };
  const Row rows[] = {
      {JOB_FWZ_START, 0x19, 29, 114, 0, 0},  {JOB_FWZ_START, 0x19, 35, 113, 30, 0},
      {JOB_FWZ_START, 0x1D, 29, 76, 30, 0},  {JOB_FWZ_END, 0x1D, 30, 77, 30, 0},
      {JOB_FWZ_START, 0x18, 35, 0, 0, 0},    {JOB_FWZ_START, 0x1D, 35, 0, 0, 0},
  };
  g_ServiceMode = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.mode << " " << int(r.type) << "/" << int(r.item));
    auto* job = new CJobWindow(nullptr, r.mode);
    g_MainWindow->JobWindow = job;
    job->SessionOpen = 1;
    g_FwzSessionActive = r.type == 0x1D ? 1 : 0;
    g_MainWindow->UpdateTitle();
    const std::string status = job->StatusLine->Text(), close = job->CloseButton->Text();
    Frame(r.type, r.item, 0x1234);
    EXPECT_EQ(std::string(job->StatusLine->Text()), r.status ? MsgItem(r.status) : status);
    EXPECT_EQ(std::string(job->CloseButton->Text()), r.close ? MsgItem(r.close) : close);
    EXPECT_EQ(g_FwzSessionActive, r.active || (r.status == 0 && r.type == 0x1D) ? 1 : 0);
    EXPECT_EQ(std::string(g_MainWindow->Text()).rfind(MsgItem(38), 0) == 0, g_FwzSessionActive == 1);
    EXPECT_EQ(job->SessionOpen, r.item == 29 && r.type == 0x19 ? 0 : 1);
    g_MainWindow->JobWindow = nullptr;
    delete job;
  }
  g_ServiceMode = 0;
  g_FwzSessionActive = 0;
}

// In a listen mode menu 10460's job waits within the session's bound, with no answer timer of
// its own; a SET answer of ANL item 30 while no session is ending ends nothing.
TEST_F(DispatchTest, TheEndOfRemoteMaintenanceWaitsWithinTheSessionsBound) {
  RegisterRemoteJobs();
  g_CtiMode = CTI_MODE_CAPI_WAIT;
  auto* job = new CJobWindow(nullptr, JOB_FWZ_END);
  g_MainWindow->JobWindow = job;
  StartJob(job, nullptr);
  EXPECT_EQ(job->TimerArmed, 0);
  EXPECT_EQ(sent.back(), std::make_pair(0x11, 30));
  const std::string before = job->StatusLine->Text();
  Frame(0x19, 30, 0x1234);
  EXPECT_EQ(std::string(job->StatusLine->Text()), before);
  EXPECT_FALSE(job->Finished());
  g_MainWindow->JobWindow = nullptr;
  delete job;
  g_CtiMode = CTI_MODE_SERIAL;
}

// A download that stopped has done its job, yet the exchange's end of download mode still
// takes the B channel out of raw mode.
TEST_F(DispatchTest, AFinishedJobStillLeavesRawModeWithTheExchange) {
  CtiConnRecord* const before = g_CtiConn;
  CtiConnRecord conn;
  g_CtiConn = &conn;
  auto* job = new CJobWindow(nullptr, JOB_LD_WRITE_CAPI);
  g_MainWindow->JobWindow = job;
  job->Done = 1;
  for (unsigned char type : {0x13, 0x18, 0x1B}) {
    conn.RawMode = 1;
    Frame(type, 47, 0x1234);
    EXPECT_EQ(conn.RawMode.load(), 0) << int(type);
  }
  conn.RawMode = 1;
  Frame(0x19, 44, 0x1234);  // a block's answer leaves it on
  EXPECT_EQ(conn.RawMode.load(), 1);
  g_MainWindow->JobWindow = nullptr;
  delete job;
  g_CtiConn = before;
}

// ANL item 12: its answer ends the session and waits; after 10 s the window says the exchange
// restarts and closes.
TEST_F(DispatchTest, ItemTwelveAnswerWaitsAndCloses) {
  RegisterRemoteJobs();
  auto* job = new CJobWindow(nullptr, JOB_ANL_ITEM0C);
  g_MainWindow->JobWindow = job;
  Frame(0x18, 3, 0x1234);  // not its answer
  EXPECT_TRUE(sent.empty());
  Frame(0x18, 12, 0x1234);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::make_pair(0x10, int(ANL_KFG_ENDE)));
  EXPECT_EQ(std::string(job->StatusLine->Text()), MsgItem(151));
  ASSERT_TRUE(job->WaitTimer && job->WaitTimer->Running());
  EXPECT_EQ(job->WaitTimer->Interval(), 10000ul);
  EXPECT_EQ(job->TimerArmed, 0) << "the restart may keep the exchange from answering";
  g_MainWindow->JobWindow = nullptr;
  delete job;
}

// A second login answer (or a remote-maintenance code) starts the running job again: the file
// it opened the first time is closed, and a read's partial file beside the chosen one goes.
TEST_F(DispatchTest, AJobStartedAgainLeavesNoFileOpenOrBehind) {
  RegisterMaintenanceJobs();
  WriteFile("music.moh", std::string(reinterpret_cast<const char*>(g_MohWaveHeader), MOH_HEADER_SIZE) + "abc");
  WriteFile("fw.Ld", std::string(200, 'x'));
  WriteFile("dump.Ld", "before");
  const auto openFiles = [] {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  };
  const auto filesInDir = [this] {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  };
  const struct {
    std::uint16_t mode;
    const char* file;
  } rows[] = {{JOB_MEM_READ, "dump.Ld"}, {JOB_MOH_READ, "dump.Ld"}, {JOB_MOH_WRITE, "music.moh"}, {JOB_LD_WRITE, "fw.Ld"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    const int fds = openFiles(), files = filesInDir();
    std::snprintf(g_PathBuffer, sizeof g_PathBuffer, "%s/%s", dir.c_str(), r.file);
    auto* job = new CJobWindow(nullptr, r.mode);
    g_MainWindow->JobWindow = job;
    sent.clear();
    Frame(CTI_ANSWER_ANL, ANL_LINK_ID, 0x1234, {0});
    Frame(CTI_ANSWER_ANL, ANL_LINK_ID, 0x1234, {0});
    EXPECT_EQ(sent.size(), 2u) << "the first request once per start";
    EXPECT_EQ(openFiles(), fds + 1);
    EXPECT_LE(filesInDir(), files + 1);
    app->windows().Event(UI_EVENT(kit::S_CLOSE, job));
    EXPECT_EQ(openFiles(), fds);
    EXPECT_EQ(filesInDir(), files);
  }
  EXPECT_EQ(ReadFile(dir + "/dump.Ld"), "before");
}

// A job window opened without a file chosen through its command checks its file as it starts:
// a file to send that is no file is refused at once, before anything goes out, and its status
// names the file and what it is (a named pipe without a writer, a folder, a device).
TEST_F(DispatchTest, AJobFileThatIsNoFileIsRefusedAtOnce) {
  RegisterMaintenanceJobs();
  const std::string pipe = dir + "/pipe.moh";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/folder.Ld");
  for (std::uint16_t mode : {JOB_MOH_WRITE, JOB_LD_WRITE}) {
    for (const std::string& path : {pipe, dir + "/folder.Ld", std::string("/dev/zero")}) {
      SCOPED_TRACE(std::to_string(mode) + " " + path);
      std::snprintf(g_PathBuffer, sizeof g_PathBuffer, "%s", path.c_str());
      auto* job = new CJobWindow(nullptr, mode);
      g_MainWindow->JobWindow = job;
      sent.clear();
      const auto start = kit::test::ThreadCpuTime();
      Frame(CTI_ANSWER_ANL, ANL_LINK_ID, 0x1234, {0});
      EXPECT_LT(kit::test::ThreadCpuTime() - start, std::chrono::seconds(1));
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(job->FileHandle, nullptr);
      const int text = path == dir + "/folder.Ld" ? MSG_FILE_IS_FOLDER : MSG_FILE_NOT_REGULAR;
      // As much of it as the status line holds.
      const std::string status = job->StatusLine->Text();
      EXPECT_GE(status.size(), path.size() + 10);
      EXPECT_EQ(FormatChecked(MsgItem(text), {FmtArg(path)}).rfind(status, 0), 0u) << status;
      EXPECT_STREQ(job->CloseButton->Text(), MsgItem(30));
      app->windows().Event(UI_EVENT(kit::S_CLOSE, job));
    }
  }
}

// Every row of the dispatch table in a line mode without a call: whether the frame reaches
// the running job's handler and what goes out in its place.
TEST_F(DispatchTest, EachTypeAndItemIsHandledOrPassedOn) {
  struct Row {
    unsigned char type, item;
    bool handled;
    std::vector<std::pair<int, int>> sent;
  };
  const Row rows[] = {
      {CTI_GET_ANL, ANL_POLL, false, {{CTI_ANSWER_ANL, ANL_POLL}}},
      {CTI_GET_ANL, ANL_TYP, true, {}},
      {CTI_DEL_ANL, ANL_ITEM_2F, true, {}},
      {CTI_DEL_ANL, ANL_LINK_ID, true, {}},
      {CTI_ANSWER_ANL, ANL_KFG_ENDE, true, {}},
      {CTI_ANSWER_ANL, ANL_ITEM_18, false, {{CTI_GET_ANL, ANL_KFG_ENDE}}},
      {CTI_ANSWER_ANL, ANL_ITEM_1E, true, {}},
      {CTI_ANSWER_ANL, ANL_ITEM_2F, true, {}},
      {CTI_ANSWER_ANL, ANL_ITEM_2C, true, {}},
      {CTI_SET_ANSWER_ANL, ANL_ITEM_18, false, {{CTI_GET_ANL, ANL_KFG_ENDE}}},
      {CTI_SET_ANSWER_ANL, ANL_ITEM_1E, false, {}},
      {CTI_SET_ANSWER_ANL, ANL_ITEM_25, false, {{CtiType(K_CTI_ANL, K_CTI_SET), ANL_ITEM_25}}},
      {CTI_SET_ANSWER_ANL, ANL_ITEM_2F, true, {}},
      {CTI_SET_ANSWER_ANL, ANL_BETRIEBSART, true, {}},
      {CTI_DEL_ANSWER_ANL, ANL_LINK_ID, false, {}},
      {CTI_DEL_ANSWER_ANL, ANL_ITEM_2C, false, {}},  // passed on, but the erase has ended the job
      {CTI_DEL_ANSWER_ANL, ANL_ITEM_2F, true, {}},
      {CTI_DEL_ANSWER_ANL, ANL_FEHLERPROTOKOLL, true, {}},
      {CTI_ERROR_ANL, ANL_KFG_START, false, {{CTI_DEL_ANL, ANL_LINK_ID}}},
      {CTI_ERROR_ANL, ANL_KFG_DATA_START, false, {{CTI_DEL_ANL, ANL_LINK_ID}}},
      {CTI_ERROR_ANL, ANL_TYP, true, {}},
      {CTI_GET_EVT, 5, false, {}},
      {CTI_ANSWER_POR, POR_MODE, true, {}},
      {CTI_ERROR_TLN, TLN_RECHTE, true, {}},
  };
  SetJobHandler(JOB_ANL_VERSION, Handler);
  auto* job = new CJobWindow(nullptr, JOB_ANL_VERSION);
  g_MainWindow->JobWindow = job;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(r.item));
    // A row that is the job's last answer ends it: each row meets a running job.
    job->Done = 0;
    JobWindowTesting::Run(job);
    g_JobState = JOB_ANL_VERSION;
    g_CtiLinkId = 0x1234;
    handled.clear();
    sent.clear();
    Frame(r.type, r.item, 0x1234);
    EXPECT_EQ(!handled.empty(), r.handled);
    EXPECT_EQ(sent, r.sent);
  }
  SetJobHandler(JOB_ANL_VERSION, nullptr);
}

}  // namespace
}  // namespace shelltest
