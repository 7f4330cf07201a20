// The CTI server ends the conversation. A running job ends at once as on a lost link, with that
// as its one message; without a job the program ends with the server only when that loses
// nothing, and otherwise says that the server ended and stays.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/telb_book.h"
#include "config_model/kfg_file.h"
#include "configurator/error_log.h"
#include "configurator/main_menu.h"
#include "configurator/kfg_write.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_dde.h"
#include "exchange_link_testing/clock_mover.h"
#include "prepared_config.h"
#include "write_back_fixture.h"

namespace shelltest {
namespace {

// A few rounds of the loop with nothing else to do.
void Idle(ScriptDisplay& display) {
  for (int i = 0; i < 20; ++i) display.Then("idle", [] { plat::WaitForWork(2); plat::PollWatchedFds(); });
}

// The server is killed in the middle of a read-out: MSG 48 and the job's end at once; no "first
// end the running job", and no "no answer" when the answer timer would have run out. Closing
// the job then leaves the incomplete read-out's fresh record, and the program runs on.
TEST_F(ReadOutTest, ServerKilledMidReadOutEndsTheJobWithTheLostLinkOnly) {
  app->windows().exitQuery = ConfirmCloseBox;
  StartDde();
  // The read-out waits for the country code's answer, which the exchange keeps back, when the
  // server goes: a read-out over the CTI server is too quick to be caught half way otherwise.
  const KfgWriteElemEntry land = g_KfgWriteElems[W_POR_LAND];
  const std::uint8_t type = land.Type & 0xF0;
  sim::Faults f;
  f.dropItems.insert({type, land.Item});
  exchange.SetFaults(f);
  OpenReadOut();
  AddLong("half way", [this, type, land] { return Received(type, land.Item) > 0; }, [this] { dde->Stop(); });
  AddLong("job ended", [this] { return job && job->Done == 1; }, [this] {
    EXPECT_EQ(Status(), MsgItem(48));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(g_JobState, JOB_NONE);
    EXPECT_EQ(g_LinkUp, 0);
    EXPECT_EQ(g_KfgReadComplete, 0);
    plat::AdvanceTime(clock, 10000);  // past the answer and the link timer
  }, 20);
  Idle(display);
  display.Then("after the timers", [this] {
    EXPECT_EQ(Status(), MsgItem(48));
    EXPECT_EQ(Shown(), std::vector<std::string>{});
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    EXPECT_EQ(Shown(), std::vector<std::string>{std::string(ErrItem(26)) + "\n" + ErrItem(27)});
  });
  bool stayed = false;
  display.Then("still running", [&] { stayed = true; });
  app->Loop();
  EXPECT_TRUE(stayed);
}

using linktest::ClockMover;

// The server has stopped (it reads and answers nothing) when a read-out starts: the program
// waits on it no longer than one request's time-out on its clock, then the job says that the
// connection cannot be opened; no box, and nothing left waiting.
TEST_F(ReadOutTest, ServerStoppedAtJobStartEndsTheJobWithinOneTimeOut) {
  StartDde();
  dde->Freeze();
  std::int64_t startedAt = -1, endedAt = -1;
  std::unique_ptr<ClockMover> mover;
  display.Then("stopped", [&] {
    mover = std::make_unique<ClockMover>(clock);
    startedAt = clock.NowMs();
  });
  OpenReadOut();
  AddLong("job ended", [this] { return Status() == MsgItem(51); }, [&] {
    endedAt = clock.NowMs();
    mover.reset();
    dde->Thaw();
  }, 200);
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  app->Loop();
  mover.reset();
  ASSERT_GE(endedAt, 0);
  EXPECT_EQ(endedAt - startedAt, 10000);  // one time-out, and only one
  EXPECT_EQ(g_LinkUp, 0);
}

// Every job started on a stopped server ends where the connection fails: the close button
// says the job is over, no answer timer is left to run, and it stays so when the server
// goes on. The next job then connects and runs.
struct StoppedAtStart : ReadOutTest, ::testing::WithParamInterface<int> {
  void SetUp() override {
    ReadOutTest::SetUp();
    RegisterMaintenanceJobs();
  }
};

TEST_P(StoppedAtStart, TheJobEndsWithItsCloseText) {
  const int mode = GetParam();
  StartDde();
  dde->Freeze();
  std::int64_t startedAt = -1, endedAt = -1;
  std::unique_ptr<ClockMover> mover;
  display.Then("stopped", [&] {
    mover = std::make_unique<ClockMover>(clock);
    startedAt = clock.NowMs();
    job = new CJobWindow(nullptr, mode);
  });
  auto ended = [this](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Status(), MsgItem(51));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(job->Run(), JOB_RUN_REFUSED);
    EXPECT_EQ(job->Done, 1);
    EXPECT_FALSE(job->AnswerTimer && job->AnswerTimer->Running());
    EXPECT_EQ(g_LinkUp, 0);
  };
  AddLong("job ended", [this] { return job->Finished(); }, [&] {
    endedAt = clock.NowMs();
    mover.reset();
    ended("at once");
    dde->Thaw();
    plat::AdvanceTime(clock, 70000);
  }, 200);
  Idle(display);
  display.Then("after the server went on", [&] {
    ended("70 s later");
    EXPECT_EQ(Shown(), std::vector<std::string>{});
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    job = new CJobWindow(nullptr, JOB_ANL_VERSION);
  });
  AddLong("next job", [this] { return job->Finished(); }, [this] {
    EXPECT_EQ(job->RunTrace, "STARTING -> RUNNING\nRUNNING -> FINISHED\n");
  }, 30);
  CloseJob();
  display.Add("next closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  app->Loop();
  mover.reset();
  ASSERT_GE(endedAt, 0);
  EXPECT_EQ(endedAt - startedAt, 10000);  // one time-out, and only one
}

INSTANTIATE_TEST_SUITE_P(, StoppedAtStart,
                         ::testing::Values(JOB_KFG_READ, JOB_KFG_WRITE, JOB_ANL_VERSION, JOB_ANL_CRC,
                                           JOB_FEHLERPROTOKOLL_READ, JOB_ORG_RNR_FA_READ, JOB_ORG_RNR_FA_WRITE),
                         [](const auto& info) {
                           switch (info.param) {
                             case JOB_KFG_READ: return std::string("ReadOut");
                             case JOB_KFG_WRITE: return std::string("WriteBack");
                             case JOB_ANL_VERSION: return std::string("Version");
                             case JOB_ANL_CRC: return std::string("Checksum");
                             case JOB_FEHLERPROTOKOLL_READ: return std::string("ErrorLog");
                             case JOB_ORG_RNR_FA_READ: return std::string("SpeedDialRead");
                             default: return std::string("SpeedDialWrite");
                           }
                         });

// The server stops while no job runs and the program answers the exchange's poll: the poke
// waits out its time-out and the conversation is given up, the link still counted as up. Once
// the server works again, the next read-out opens a new conversation and completes; it never
// sends into the one that is gone and waits for an answer that cannot come.
TEST_F(ReadOutTest, ConversationGivenUpWithoutJobIsOpenedAnewByTheNextJob) {
  StartDde();
  std::unique_ptr<ClockMover> mover;
  int conversations = 0;
  display.Then("connect", [] { g_MainWindow->Connect(nullptr); });
  display.Add("logged in", [] { return g_CtiLinkId.load() != 0; }, [&] {
    sim::DdeFaults stopped;
    stopped.stopped = true;
    dde->SetFaults(stopped);
    mover = std::make_unique<ClockMover>(clock);
    EXPECT_TRUE(dde->SendFrame(exchange.MakePoll()));
  });
  display.Add("given up", [] { return !CtiDdeConnected(); }, [&] {
    mover.reset();
    EXPECT_GE(dde->Stats().unanswered, 1);
    dde->SetFaults({});
    conversations = dde->Stats().conversations;
  });
  Idle(display);
  OpenReadOut();
  AddLong("read-out complete", [] { return g_KfgReadComplete == 1; }, [&] {
    EXPECT_EQ(Status(), MsgItem(36));
    EXPECT_EQ(dde->Stats().conversations, conversations + 1);
  }, 20);
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  app->Loop();
  mover.reset();
}

// No job, the link up (as a finished write-back leaves it): whether the program ends with the
// server depends on what it holds.
struct IdleCase {
  const char* name;
  void (*change)(const std::string& dir);
  bool ends;
};
struct ServerEndWithoutJob : ReadOutTest, ::testing::WithParamInterface<IdleCase> {};

TEST_P(ServerEndWithoutJob, EndsTheProgramOnlyWhenNothingIsLost) {
  const IdleCase& c = GetParam();
  app->windows().exitQuery = ConfirmCloseBox;
  StartDde();
  display.Then("connect", [] { g_MainWindow->Connect(nullptr); });
  display.Add("logged in", [] { return g_CtiLinkId.load() != 0; }, [this, &c] {
    c.change(dir);
    dde->Disconnect();
  });
  display.Add("the server's end", [] { return g_LinkUp == 0; }, [] {});
  Idle(display);
  bool stayed = false;
  display.Then("still running", [&] { stayed = true; });
  app->Loop();
  EXPECT_EQ(stayed, !c.ends);
  EXPECT_EQ(Shown(), c.ends ? std::vector<std::string>{} : std::vector<std::string>{MsgItem(MSG_SERVER_ENDED)});
  if (g_TelbBook) g_TelbBook->Modified = g_TelbBook->Loaded = 0;
  g_DialogOpen = 0;
}

void EditLkz(const std::string&) { std::snprintf(g_KfgRecord->KfgSystemBlock.Lkz, 6, "%s", "4321"); }

const IdleCase kIdleCases[] = {
    {"NothingChanged", [](const std::string&) {}, true},
    {"ConfigurationEdited", EditLkz, false},
    {"EditedThenSaved",
     [](const std::string& dir) {
       EditLkz(dir);
       std::snprintf(g_KfgRecord->KfgFileName, sizeof g_KfgRecord->KfgFileName, "%s/saved.cfg", dir.c_str());
       ASSERT_EQ(SaveKfgFile(), 1);
     },
     true},
    {"EditingWindowOpen", [](const std::string&) { g_DialogOpen = 1; }, false},
    // The rows read from the exchange's error log are gone from the exchange: the window that
    // shows them keeps the program.
    {"ErrorLogWindowOpen",
     [](const std::string&) {
       auto* log = new CFehlerProtoDlg();
       log->AddRow("1\t2\t3\t4");
       kit::App()->windows().Add(log);
     },
     false},
    {"PhoneBookChanged",
     [](const std::string&) {
       g_TelbBook->Loaded = 1;
       g_TelbBook->Modified = 1;
     },
     false},
};
INSTANTIATE_TEST_SUITE_P(, ServerEndWithoutJob, ::testing::ValuesIn(kIdleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The server ends while a write-back waits out the exchange taking the configuration: the
// write-back's final box still comes, with what the exchange refused, and the program stays.
TEST_F(WriteBackTest, ServerEndInTheFinalWaitKeepsTheFinalBox) {
  app->windows().exitQuery = ConfirmCloseBox;
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  StartDde();
  LoadPrepared();
  display.Then("record", [this] {
    delete g_KfgRecord;
    g_KfgRecord = ReferenceRecord(StatePath());
    KfgNoteUnchanged();  // as after the read-out it came from
  });
  OpenWriteBack("write-back");
  AddLong("written", [this] { return job && job->Run() == JOB_RUN_FINAL_WAIT; }, [this] {
    boxes_ = display.messageBoxes.shown.size();
    dde->Disconnect();
  });
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    std::vector<std::string> shown;
    for (std::size_t i = boxes_; i < display.messageBoxes.shown.size(); ++i)
      shown.push_back(display.messageBoxes.shown[i].text);
    EXPECT_EQ(shown, (std::vector<std::string>{KfgWriteFinalText(), MsgItem(MSG_SERVER_ENDED)}));
    EXPECT_EQ(g_LinkUp, 0);
  });
  Idle(display);
  bool stayed = false;
  display.Then("still running", [&] { stayed = true; });
  app->Loop();
  EXPECT_TRUE(stayed);
}

}  // namespace
}  // namespace shelltest
