// The shell over ISDN: the program loads the fake CAPI library, which reaches the simulated
// exchange's CAPI face. A read-out of a prepared pair in dial-out mode, the connect failures
// as the job window shows them, the exchange hanging up in the middle of a read-out, and the
// exchange calling the program in the listen mode.
#include <algorithm>

#include "configurator/kfg_read.h"
#include "configurator/kfg_write.h"
#include "exchange_link/cti_requests.h"
#include "isdn_fixture.h"
#include "prepared_config.h"

namespace shelltest {
namespace {

// The read-out over a dial-out call equals the in-process read-out field by field (with the
// weekday fold that the closing window leaves out in this mode); the call is released after
// the final answer and nothing keeps running.
TEST_F(IsdnTest, ReadOutOfAPairOverADialOutCall) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
  const std::vector<std::string> reference = Reference(StatePath());
  LoadPrepared();
  OpenReadOut();
  AddLong("read-out complete", [] { return g_KfgReadComplete == 1; }, [this, reference] {
    EXPECT_EQ(Status(), MsgItem(36));
    prepared::CheckLanded(*g_KfgRecord, 520, false);
    g_KfgRecord->FoldMsnWeekdays();
    g_KfgRecord->FoldDdiWeekdays();
    g_KfgRecord->FoldTfeWeekdays();
    EXPECT_TRUE(recdump::SameRecord(reference, recdump::DumpRecord(*g_KfgRecord)));
  });
  display.Add("call released", [] { return g_LinkUp == 0 && NothingRuns(); }, [] {
    EXPECT_EQ(g_CtiConn->ApplId, 0u);
    EXPECT_EQ(g_JobState, JOB_NONE);
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    const sim::CapiFaceStats st = capi->Stats();
    EXPECT_EQ(st.violations, 0) << st.lastViolation;
    EXPECT_EQ(st.dials, 1);
    EXPECT_EQ(st.connections, 1);
    EXPECT_EQ(st.badFramesIn, 0);
    EXPECT_GT(st.framesIn, 100);
  });
  app->Loop();
}

// A connection that cannot be made, dialling or listening: the job window says why and can
// be closed; nothing of the transport keeps running.
TEST_F(IsdnTest, ConnectFailuresShowWhyInTheJobWindow) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  LoadPrepared();
  for (const ctitest::CapiRefusal& r : ctitest::CapiRefusals(51)) {
    display.Then(std::string("set up: ") + r.name, [this, r] {
      UseLibrary(r.library ? r.library : CTI_FAKE_CAPI_LIB);
      capi->SetFaults(r.faults);
      SetMode(r.mode);
      g_CtiConn->CapiAllowed = 1;
    });
    // Listening, the remote-maintenance job is the one that waits for the exchange's call.
    if (r.mode == CTI_MODE_CAPI_DIAL) OpenReadOut();
    else display.Then("open remote maintenance", [this] { job = new CJobWindow(nullptr, JOB_FWZ_START); });
    AddLong(std::string("refused: ") + r.name, [this, r] { return Status() == MsgItem(r.msg); }, [this, r] {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(CloseText(), MsgItem(30));
      EXPECT_EQ(g_LinkUp, 0);
      EXPECT_TRUE(NothingRuns());
      EXPECT_EQ(g_CtiConn->ApplId, 0u);
    }, 20);
    CloseJob();
    display.Add(std::string("closed: ") + r.name, [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  }
  display.Then("no violations", [this] { EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation; });
  app->Loop();
}

// The exchange hangs up in the middle of a read-out: the link is reported lost (MSG 48), the
// call released; the next read-out dials again and completes.
TEST_F(IsdnTest, ExchangeHangsUpMidReadOutAndTheNextDialWorks) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  LoadPrepared();
  sim::CapiFaults f;
  f.disconnectAfterFrames = 20;
  capi->SetFaults(f);
  OpenReadOut();
  // The program notices at the disconnect itself: the clock stands still, so no link timer
  // (retries, keep-alive) can have run out first.
  const std::int64_t before = clock.NowMs();
  AddLong("link lost", [this] { return Status() == MsgItem(48); }, [this, before] {
    EXPECT_EQ(g_KfgReadComplete, 0);
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_FALSE(CtiCapiGetState().bChannelUp);
    EXPECT_EQ(clock.NowMs(), before);
  });
  display.Add("released", [] { return g_LinkUp == 0 && NothingRuns(); }, [] {});
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  OpenReadOut();
  AddLong("second read-out complete", [] { return g_KfgReadComplete == 1; }, [this] {
    EXPECT_EQ(Status(), MsgItem(36));
    EXPECT_EQ(capi->Stats().dials, 2);
  });
  display.Add("released again", [] { return g_LinkUp == 0 && NothingRuns(); }, [] {});
  CloseJob();
  display.Add("closed again", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
  });
  app->Loop();
}

// A dial-out read-out or write-back whose exchange is silent with the call up (before the login
// or after it) ends with the no-answer text and releases its call there: the same job started
// again dials anew and completes with no text but its own, and the program never stops taking
// events for 5 s on the way (the GUI's longest pause between two steps of the script).
TEST_F(IsdnWriteTest, ADialOutJobThatMeetsNoAnswerReleasesItsCall) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  LoadPrepared();
  struct Row {
    const char* name;
    int mode;
    bool loggedIn;  // the exchange falls silent after the login, else before it
  };
  const Row rows[] = {{"read-out, silent", JOB_KFG_READ, false},
                      {"read-out, silent after the login", JOB_KFG_READ, true},
                      {"write-back, silent", JOB_KFG_WRITE, false},
                      {"write-back, silent after the login", JOB_KFG_WRITE, true}};
  auto lastPoll = std::make_shared<std::chrono::steady_clock::time_point>();
  auto longest = std::make_shared<std::chrono::steady_clock::duration>();
  // A waiting step that also measures the pause since the step before it.
  auto timed = [lastPoll, longest](std::function<bool()> ready) {
    return [lastPoll, longest, ready] {
      const auto now = std::chrono::steady_clock::now();
      if (*lastPoll != std::chrono::steady_clock::time_point{}) *longest = std::max(*longest, now - *lastPoll);
      *lastPoll = now;
      return ready();
    };
  };
  auto open = [this](int mode) {
    if (mode == JOB_KFG_READ) {
      delete g_KfgRecord;
      g_KfgRecord = NewBareRecord();
    }
    job = new CJobWindow(nullptr, mode);
  };
  for (const Row& r : rows) {
    const std::string n = r.name;
    display.Then("silent: " + n, [this, r, open, lastPoll, longest] {
      sim::Faults f;
      if (r.loggedIn) f.dropItems.insert({0x10, ANL_KFG_START});
      else f.silent = true;
      exchange.SetFaults(f);
      exchange.ClearTrace();
      *lastPoll = {};
      *longest = {};
      open(r.mode);
    });
    AddLong("asked: " + n, timed([this, r] { return Received(0x10, r.loggedIn ? ANL_KFG_START : ANL_LINK_ID) == 1 && capi->Idle(); }), [this] {
      EXPECT_TRUE(capi->Connected());
      plat::AdvanceTime(clock, 5000);
    });
    AddLong("no answer: " + n, timed([this] { return Status() == MsgItem(43); }), [this] { EXPECT_EQ(CloseText(), MsgItem(30)); });
    AddLong("released at the end: " + n, timed([this] { return !capi->Connected() && g_CtiConn->ApplId == 0 && NothingRuns(); }), [] {});
    CloseJob();
    display.Add("closed: " + n, timed([] { return g_MainWindow->JobWindow == nullptr; }), [this] {
      exchange.SetFaults({});
      boxes_ = display.messageBoxes.shown.size();
    });
    display.Then("again: " + n, [r, open] { open(r.mode); });
    if (r.mode == JOB_KFG_READ) {
      AddLong("complete: " + n, timed([] { return g_KfgReadComplete == 1; }), [this] { EXPECT_EQ(Status(), MsgItem(36)); });
    } else {
      AddLong("written: " + n, timed([this] { return job->Done == 1; }), [this] {
        EXPECT_EQ(Status(), MsgItem(151));
        plat::AdvanceTime(clock, 10000);
      });
    }
    AddLong("released again: " + n, timed([this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }), [] {});
    if (r.mode == JOB_KFG_READ) CloseJob();
    display.Add("done: " + n, timed([] { return g_MainWindow->JobWindow == nullptr; }), [this, r, longest] {
      SCOPED_TRACE(r.name);
      std::vector<std::string> boxes;
      for (std::size_t k = boxes_; k < display.messageBoxes.shown.size(); ++k) boxes.push_back(display.messageBoxes.shown[k].text);
      const std::vector<std::string> own = r.mode == JOB_KFG_READ ? std::vector<std::string>{} : std::vector<std::string>{KfgWriteFinalText()};
      EXPECT_EQ(boxes, own);
      EXPECT_LT(*longest, std::chrono::seconds(5));
      EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    });
  }
  display.Then("two calls a job", [this] { EXPECT_EQ(capi->Stats().dials, 8); });
  app->Loop();
}

// Waiting for calls: the remote-maintenance job listens, the exchange calls, the program's
// link-up thread logs in and the main window asks for the remote-maintenance code.
TEST_F(IsdnTest, ListeningTheExchangeCallsAndTheProgramAsksForTheCode) {
  SetMode(CTI_MODE_CAPI_WAIT);
  display.Then("open remote maintenance", [this] { job = new CJobWindow(nullptr, JOB_FWZ_START); });
  AddLong("listening", [this] { return capi->Listening() && g_LinkUp == 1; }, [this] {
    EXPECT_TRUE(CtiCapiGetState().linkUpThread);
    capi->Call();
  });
  AddLong("code asked for", [this] { return Received(0x10, ANL_ITEM_1D) == 1; }, [this] {
    EXPECT_EQ(Received(0x10, 0), 1);  // the login came first
    EXPECT_EQ(capi->Stats().dials, 0);
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  display.Then("transport closed", [] {
    CtiClose();
    EXPECT_TRUE(NothingRuns());
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
