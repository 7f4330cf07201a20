// How a job ends. A job closed and started again at once takes none of the answers the first
// one still had coming (against the simulated exchange, over the CTI server and a pty); every
// way a job ends gives one reason, stops both timers and leaves the next job clean; a write
// cut short says what the exchange may hold.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/telb_book.h"
#include "config_model/kfg_file.h"
#include "configurator/kfg_read.h"
#include "configurator/kfg_write.h"
#include "config_model/text_field.h"
#include "configurator/actor_job.h"
#include "configurator/kwz_jobs.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_frame.h"
#include "configurator/app.h"
#include "exchange_link/cti_requests.h"
#include "isdn_fixture.h"
#include "prepared_config.h"
#include "write_back_fixture.h"

namespace shelltest {
namespace {

// ---- a job closed part-way and started again at once -------------------------------------

struct Restart {
  const char* name;
  WriteBackTest::Line line;
  bool write;
};

struct CancelledThenRestarted : WriteBackTest, ::testing::WithParamInterface<Restart> {
  // The record saved as a .cfg file in the scratch folder; its bytes.
  std::string SavedBytes(CKfgRecord* record, const char* name) {
    CKfgRecord* held = g_KfgRecord;
    g_KfgRecord = record;
    std::snprintf(record->KfgFileName, sizeof record->KfgFileName, "%s/%s", dir.c_str(), name);
    EXPECT_EQ(SaveKfgFile(), 1);
    record->KfgFileName[0] = '\0';
    g_KfgRecord = held;
    return ReadFile(dir + "/" + name);
  }
};

TEST_P(CancelledThenRestarted, TheSecondJobTakesOnlyItsOwnAnswers) {
  const Restart c = GetParam();
  std::string cleanCfg;
  if (c.write) {
    // A factory exchange, written part-way and then again in full, must read back as the
    // exchange the record came from.
    ASSERT_TRUE(sim::Prepare(exchange, 520, 0));
  } else {
    ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
    std::unique_ptr<CKfgRecord> clean(ReferenceRecord(StatePath()));
    cleanCfg = SavedBytes(clean.get(), "clean.cfg");
  }
  StartLine(c.line);
  if (!c.write) LoadPrepared();

  // The first job runs well into its requests (a write-back into its data phase), then the
  // window is closed; the second job of the same kind opens in the very next step, while the
  // first one's answers are still on their way.
  auto midway = [this, c] {
    return c.write ? Received(0x10, ANL_KFG_DATA_START) == 1 && exchange.ReceivedCount() > 40
                   : exchange.ReceivedCount() > 40;
  };
  auto first = std::make_shared<std::vector<std::string>>();
  if (c.write) {
    ReadInto(first, "A");
    display.Then("factory state", [this] {
      ASSERT_TRUE(exchange.Reset(520, 0));
      exchange.SetStrictSessions(true);
      exchange.ClearTrace();
    });
    OpenWriteBack("first");
  } else {
    OpenReadOut();
  }
  AddLong("half way", midway, [] {});
  CloseJob();
  if (c.write) {
    WriteBack("second");
    display.Then("second written", [this] {
      EXPECT_EQ(KfgWriteRefusedCount(), 0) << KfgWriteRefusedTrace(0);
      EXPECT_EQ(finalBox, KfgWriteFinalText());
      EXPECT_NE(finalBox.find(MsgItem(23)), std::string::npos) << finalBox;
      EXPECT_FALSE(exchange.SessionOpen(0));
    });
    auto back = std::make_shared<std::vector<std::string>>();
    ReadInto(back, "read back");
    display.Then("compare", [first, back] {
      ASSERT_FALSE(first->empty());
      EXPECT_TRUE(recdump::SameRecord(TransferredFields(*first), TransferredFields(*back)));
    });
  } else {
    OpenReadOut();
    AddLong("second read complete", [this] { return job && job->Finished(); }, [this] {
      EXPECT_EQ(Status(), MsgItem(36));
      EXPECT_EQ(g_KfgReadComplete, 1);
    });
    CloseJob();
    display.Add("second closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this, cleanCfg] {
      EXPECT_EQ(SavedBytes(g_KfgRecord, "second.cfg"), cleanCfg);
    });
  }
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(, CancelledThenRestarted,
                         ::testing::Values(Restart{"ReadOutOverDde", WriteBackTest::Line::Dde, false},
                                           Restart{"ReadOutOverPty", WriteBackTest::Line::Pty, false},
                                           Restart{"WriteBackOverDde", WriteBackTest::Line::Dde, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- every end of a job: one reason, both timers stopped, the next job clean ---------------

// OwnEnd: the job runs to its own last answer (and a reset through its wait for the restart).
enum class Path { LinkLost, ServerEnded, AnswerTimeOut, UserClose, OwnEnd };
const char* PathName(Path p) {
  switch (p) {
    case Path::OwnEnd: return "OwnEnd";
    case Path::LinkLost: return "LinkLost";
    case Path::ServerEnded: return "ServerEnded";
    case Path::AnswerTimeOut: return "AnswerTimeOut";
    case Path::UserClose: return "UserClose";
  }
  return "";
}

// The boxes an end may show, resolved when the language tables are loaded.
enum Box { BOX_READ_INCOMPLETE, BOX_BROKEN_OFF, BOX_RESTART, BOX_KFG_CUT_SHORT, BOX_KWZ_CUT_SHORT, BOX_PROGRAM_STAYS };
std::string BoxText(Box b) {
  auto lines = [](std::initializer_list<const char*> texts) {
    std::string s;
    for (const char* t : texts) s += (s.empty() ? "" : "\n") + std::string(t);
    return s;
  };
  switch (b) {
    case BOX_READ_INCOMPLETE: return lines({ErrItem(26), ErrItem(27)});
    case BOX_BROKEN_OFF: return lines({MsgItem(148), MsgItem(149)});
    case BOX_RESTART: return lines({MsgItem(57), MsgItem(58), MsgItem(59), MsgItem(60)});
    case BOX_KFG_CUT_SHORT: return MsgItem(MSG_KFG_WRITE_CUT_SHORT);
    case BOX_KWZ_CUT_SHORT: return MsgItem(MSG_KWZ_WRITE_CUT_SHORT);
    case BOX_PROGRAM_STAYS: return MsgItem(MSG_SERVER_ENDED);
  }
  return "";
}

struct EndCase {
  int mode;
  Path path;
  int status;              // MSG of the job window's one text; 0: the window is closed
  std::vector<Box> boxes;  // the message boxes the end shows, in order
  const char* trace;       // the job's states while its window is open
};

// The request of the job's middle that the exchange leaves unanswered: (type, item), or none.
std::pair<std::uint8_t, std::uint8_t> Stall(int mode) {
  const KfgWriteElemEntry land = g_KfgWriteElems[W_POR_LAND];
  switch (mode) {
    case JOB_KFG_READ: return {static_cast<std::uint8_t>(land.Type & 0xF0), land.Item};
    case JOB_KFG_WRITE: return {static_cast<std::uint8_t>(land.Type & ~CTI_ANSWER), land.Item};
    case JOB_ORG_RNR_FA_READ: return {CtiType(K_CTI_ORG, K_CTI_GET), ORG_RNR_FA};
    case JOB_ORG_RNR_FA_WRITE: return {CtiType(K_CTI_ORG, K_CTI_DEL), ORG_RNR_FA};
    default: return {0, 0};
  }
}

struct JobEndTable : WriteBackTest, ::testing::WithParamInterface<EndCase> {
  void SetUp() override {
    WriteBackTest::SetUp();
    RegisterKwzJobs();
    RegisterRemoteJobs();
    RegisterMaintenanceJobs();
    RegisterActorJob();
  }
  std::vector<std::string> ShownSince() {
    std::vector<std::string> shown;
    for (std::size_t i = boxes_; i < display.messageBoxes.shown.size(); ++i)
      shown.push_back(display.messageBoxes.shown[i].text);
    return shown;
  }
};

TEST_P(JobEndTable, OneReasonTimersStoppedNextJobClean) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  StartDde();
  LoadPrepared();
  if (c.mode == JOB_ORG_RNR_FA_WRITE || c.mode == JOB_ORG_RNR_FA_READ) CreateTelbBook().Loaded = 1;
  std::snprintf(g_PathBuffer, sizeof g_PathBuffer, "%s/dump.bin", dir.c_str());
  const bool own = c.path == Path::OwnEnd;
  const auto stall = own ? std::pair<std::uint8_t, std::uint8_t>{0, 0} : Stall(c.mode);
  if (stall.first) {
    sim::Faults f;
    f.dropItems.insert(stall);
    exchange.SetFaults(f);
  }
  std::vector<std::string> expected;
  for (Box b : c.boxes) expected.push_back(BoxText(b));

  // The job gets as far as the request that stays unanswered; the reset job into its wait
  // for the restart.
  display.Then("open", [this, &c] {
    if (c.mode == JOB_KFG_WRITE) {
      delete g_KfgRecord;
      g_KfgRecord = ReferenceRecord(StatePath());  // a record that fits the exchange
    }
    if (c.mode == JOB_AKTOR_MANUELL) {
      CAnlUnit& u = *g_KfgRecord->Units[0];
      if (u.AktorCount < 1) u.AktorCount = 1;
      ::SetText(u.AktorFunction[0], MenItem(11));
    }
    boxes_ = display.messageBoxes.shown.size();
    job = new CJobWindow(nullptr, c.mode);
  });
  AddLong("in the middle", [this, stall, own] {
    if (own) return job->Finished();
    return stall.first ? Received(stall.first, stall.second) > 0 : job->Run() == JOB_RUN_FINAL_WAIT;
  }, [this, &c, own] {
    if (own) {
      EXPECT_EQ(job->TimerArmed, 0);
      EXPECT_EQ(job->Done, 1);
      if (job->Run() == JOB_RUN_FINAL_WAIT) plat::AdvanceTime(clock, 10000);
      return;
    }
    EXPECT_EQ(job->TimerArmed, c.mode == JOB_ANL_ITEM0C ? 0 : 1);
    boxes_ = display.messageBoxes.shown.size();
    switch (c.path) {
      case Path::LinkLost: g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0); break;
      case Path::ServerEnded: g_MainWindow->HandleFrame(CTI_WP_SERVER_ENDED, 0); break;
      case Path::AnswerTimeOut: plat::AdvanceTime(clock, 5000); break;
      case Path::UserClose: app->events().Put(UI_EVENT(kit::S_CLOSE, job)); break;
      case Path::OwnEnd: break;
    }
  });
  auto check = [this, &c, expected](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(ShownSince(), expected);
    if (c.status) {
      ASSERT_NE(Job(), nullptr);
      EXPECT_EQ(Status(), MsgItem(c.status));
      EXPECT_EQ(CloseText(), MsgItem(30));
      EXPECT_FALSE(job->AnswerTimer && job->AnswerTimer->Running());
      EXPECT_FALSE(job->WaitTimer && job->WaitTimer->Running());
      EXPECT_EQ(job->RunTrace, c.trace);
      EXPECT_EQ(job->Done, 1);
      // After a fault the next job connects anew; a job's own end keeps the link until its
      // window closes.
      EXPECT_EQ(g_LinkUp, c.path == Path::OwnEnd ? 1 : 0);
    } else {
      EXPECT_EQ(Job(), nullptr);
    }
  };
  display.Then("ended", [check] { check("at once"); });
  // Nothing more comes from any timer.
  display.Then("later", [this] { plat::AdvanceTime(clock, 20000); });
  display.Then("idle", [] {
    plat::WaitForWork(20);
    plat::PollWatchedFds();
  });
  display.Then("still", [check] { check("20 s later"); });
  // The next job connects and takes its own answer.
  display.Then("close", [this] {
    exchange.SetFaults({});
    if (Job()) app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
  });
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr && g_JobState < JOB_ANL_ITEM0C; }, [this] {
    boxes_ = display.messageBoxes.shown.size();
    job = new CJobWindow(nullptr, JOB_ANL_VERSION);
  });
  AddLong("next job", [this] { return job->Finished(); }, [this] {
    EXPECT_EQ(job->RunTrace, "STARTING -> RUNNING\nRUNNING -> FINISHED\n");
    EXPECT_NE(Status(), MsgItem(43));
    EXPECT_NE(Status(), MsgItem(48));
    EXPECT_EQ(ShownSince(), std::vector<std::string>{});
  }, 30);
  app->Loop();
}

constexpr const char* kDone = "STARTING -> RUNNING\nRUNNING -> FINISHED\n";
constexpr const char* kLost = "STARTING -> RUNNING\nRUNNING -> LINK_LOST\n";
constexpr const char* kNoAnswer = "STARTING -> RUNNING\nRUNNING -> NO_ANSWER\n";

const EndCase kEndCases[] = {
    {JOB_KFG_READ, Path::LinkLost, 48, {}, kLost},
    {JOB_KFG_READ, Path::ServerEnded, 48, {}, kLost},
    {JOB_KFG_READ, Path::AnswerTimeOut, 43, {}, kNoAnswer},
    {JOB_KFG_READ, Path::UserClose, 0, {BOX_READ_INCOMPLETE}, ""},
    {JOB_KFG_WRITE, Path::LinkLost, 48, {BOX_KFG_CUT_SHORT}, kLost},
    {JOB_KFG_WRITE, Path::ServerEnded, 48, {BOX_KFG_CUT_SHORT}, kLost},
    {JOB_KFG_WRITE, Path::AnswerTimeOut, 43, {BOX_KFG_CUT_SHORT}, kNoAnswer},
    {JOB_KFG_WRITE, Path::UserClose, 0, {BOX_KFG_CUT_SHORT, BOX_BROKEN_OFF}, ""},
    {JOB_ORG_RNR_FA_WRITE, Path::LinkLost, 48, {BOX_KWZ_CUT_SHORT}, kLost},
    {JOB_ORG_RNR_FA_WRITE, Path::AnswerTimeOut, 43, {BOX_KWZ_CUT_SHORT}, kNoAnswer},
    // The reset job waiting for the restart has its result: a lost link ends the wait with it.
    {JOB_ANL_ITEM0C, Path::LinkLost, 0, {BOX_RESTART}, ""},
    // The job window was open when the server ended: the program stays and says so.
    {JOB_ANL_ITEM0C, Path::ServerEnded, 0, {BOX_RESTART, BOX_PROGRAM_STAYS}, ""},
    // The jobs' own ends: the last answer ends each, with its one text.
    {JOB_ANL_ITEM0C, Path::OwnEnd, 0, {BOX_RESTART}, ""},
    {JOB_ORG_RNR_FA_READ, Path::OwnEnd, 61, {}, kDone},
    {JOB_AKTOR_MANUELL, Path::OwnEnd, 54, {}, kDone},
    {JOB_MOH_READ, Path::OwnEnd, 166, {}, kDone},
    {JOB_MOH_ERASE, Path::OwnEnd, 164, {}, kDone},
    {JOB_LD_ERASE, Path::OwnEnd, 164, {}, kDone},
};

INSTANTIATE_TEST_SUITE_P(, JobEndTable, ::testing::ValuesIn(kEndCases), [](const auto& info) {
  const EndCase& c = info.param;
  const char* job = c.mode == JOB_KFG_READ ? "ReadOut"
                    : c.mode == JOB_KFG_WRITE ? "WriteBack"
                    : c.mode == JOB_ORG_RNR_FA_WRITE ? "SpeedDialWrite"
                    : c.mode == JOB_ORG_RNR_FA_READ ? "SpeedDialRead"
                    : c.mode == JOB_AKTOR_MANUELL ? "Actors"
                    : c.mode == JOB_MOH_READ ? "MusicOnHoldRead"
                    : c.mode == JOB_MOH_ERASE ? "MusicOnHoldErase"
                    : c.mode == JOB_LD_ERASE ? "FlashErase"
                                             : "Reset";
  return std::string(job) + "_" + PathName(c.path);
});

// ---- the exchange goes away on the serial line: each job says so in the same word ----------

// The exchange hangs up the pty while the job waits for an answer in its middle: the job ends
// with the lost link at once, and no timer gives it the no-answer text later.
struct HungUpLine : WriteBackTest, ::testing::WithParamInterface<int> {
  void SetUp() override {
    WriteBackTest::SetUp();
    RegisterKwzJobs();
  }
};

TEST_P(HungUpLine, EndsTheJobWithTheLostLinkOnly) {
  const int mode = GetParam();
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  StartPty();
  LoadPrepared();
  if (mode == JOB_ORG_RNR_FA_WRITE || mode == JOB_ORG_RNR_FA_READ) CreateTelbBook().Loaded = 1;
  const auto stall = Stall(mode);
  sim::Faults f;
  f.dropItems.insert(stall);
  exchange.SetFaults(f);
  display.Then("open", [this, mode] {
    delete g_KfgRecord;
    g_KfgRecord = mode == JOB_KFG_WRITE ? ReferenceRecord(StatePath()) : NewBareRecord();
    job = new CJobWindow(nullptr, mode);
  });
  AddLong("in the middle", [this, stall] { return Received(stall.first, stall.second) > 0; },
          [this] { face->HangUp(); });
  AddLong("ended", [this] { return job->Finished(); }, [this] {
    EXPECT_EQ(Status(), MsgItem(48));
    plat::AdvanceTime(clock, 20000);  // past every answer, wait and link timer
  }, 20);
  for (int i = 0; i < 20; ++i) display.Then("idle", [] { plat::WaitForWork(2); plat::PollWatchedFds(); });
  display.Then("later", [this] {
    EXPECT_EQ(Status(), MsgItem(48));
    EXPECT_EQ(job->RunTrace, kLost);
    EXPECT_EQ(g_LinkUp, 0);
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(, HungUpLine,
                         ::testing::Values(JOB_KFG_READ, JOB_KFG_WRITE, JOB_ORG_RNR_FA_READ, JOB_ORG_RNR_FA_WRITE),
                         [](const auto& info) {
                           switch (info.param) {
                             case JOB_KFG_READ: return std::string("ReadOut");
                             case JOB_KFG_WRITE: return std::string("WriteBack");
                             case JOB_ORG_RNR_FA_READ: return std::string("SpeedDialRead");
                             default: return std::string("SpeedDialWrite");
                           }
                         });

// ---- the program's end with a job running -------------------------------------------------

// The program ends while a job waits in its middle: the job ends as the user's close ends it,
// before the line goes. Over the CTI server the session is ended (read-out) or cancelled
// (write-back); in dial-out the call is released.
struct ExitCase {
  const char* name;
  unsigned char line;  // CTI_MODE_DDE or CTI_MODE_CAPI_DIAL
  int mode;
  std::pair<std::uint8_t, std::uint8_t> sent;  // what the exchange must get from the end; {0, 0}: none
  std::vector<Box> boxes;
};

struct ProgramEndTable : IsdnWriteTest, ::testing::WithParamInterface<ExitCase> {};

TEST_P(ProgramEndTable, EndsTheRunningJobAsItsCloseDoes) {
  const ExitCase& c = GetParam();
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  if (c.line == CTI_MODE_DDE) StartDde();
  SetMode(c.line);
  LoadPrepared();
  // The job waits for the country code's answer, which the exchange keeps back.
  const KfgWriteElemEntry land = g_KfgWriteElems[W_POR_LAND];
  const std::uint8_t type = c.mode == JOB_KFG_READ ? land.Type & 0xF0 : land.Type & ~CTI_ANSWER;
  sim::Faults f;
  f.dropItems.insert({type, land.Item});
  exchange.SetFaults(f);
  display.Then("open", [this, &c] {
    delete g_KfgRecord;
    g_KfgRecord = c.mode == JOB_KFG_READ ? NewBareRecord() : ReferenceRecord(StatePath());
    job = new CJobWindow(nullptr, c.mode);
  });
  AddLong("half way", [this, type, land] { return Received(type, land.Item) > 0; }, [this, &c] {
    if (c.line == CTI_MODE_CAPI_DIAL) {
      EXPECT_TRUE(capi->Connected());
    }
    boxes_ = display.messageBoxes.shown.size();
    EndJobAndCallAtExit();
    EXPECT_EQ(job->Run(), JOB_RUN_CLOSED);
    EXPECT_EQ(g_MainWindow->JobWindow, nullptr);
    EXPECT_FALSE(job->AnswerTimer || job->WaitTimer);
    std::vector<std::string> expected, shown;
    for (Box b : c.boxes) expected.push_back(BoxText(b));
    for (std::size_t i = boxes_; i < display.messageBoxes.shown.size(); ++i) shown.push_back(display.messageBoxes.shown[i].text);
    EXPECT_EQ(shown, expected);
  });
  if (c.sent.first) {
    AddLong("session closed", [this, &c] { return Received(c.sent.first, c.sent.second) > 0; }, [] {}, 20);
  }
  if (c.line == CTI_MODE_CAPI_DIAL) {
    AddLong("call released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {}, 20);
  }
  app->Loop();
}

const ExitCase kExitCases[] = {
    {"ReadOutOverDde", CTI_MODE_DDE, JOB_KFG_READ, {0x10, ANL_KFG_ENDE}, {BOX_READ_INCOMPLETE}},
    {"WriteBackOverDde", CTI_MODE_DDE, JOB_KFG_WRITE, {0x11, ANL_ITEM_18}, {BOX_KFG_CUT_SHORT, BOX_BROKEN_OFF}},
    {"ReadOutDialOut", CTI_MODE_CAPI_DIAL, JOB_KFG_READ, {0, 0}, {BOX_READ_INCOMPLETE}},
    {"WriteBackDialOut", CTI_MODE_CAPI_DIAL, JOB_KFG_WRITE, {0, 0}, {BOX_KFG_CUT_SHORT, BOX_BROKEN_OFF}},
    // Here: the firmware download in dial-out at the program's end (DEL of ANL item 47 sent,
    // the call released).
};

INSTANTIATE_TEST_SUITE_P(, ProgramEndTable, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shelltest
