// The write-back in its job window against the simulated exchange behind the DDE stand-in:
// the end and its 10-second wait, refused SETs in the final box, the link lost on the way,
// and the window closed inside and after the slave's nested session.
#include <cstring>
#include <memory>

#include "common/format.h"
#include "configurator/kfg_write.h"
#include "configurator/main_menu.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "read_out_fixture.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct WriteJobTest : ReadOutTest {
  void SetUp() override {
    ReadOutTest::SetUp();
    previous_ = GetJobHandler(JOB_KFG_WRITE);
    RegisterKfgWriteJob();
    StartDde();
  }
  void TearDown() override {
    SetJobHandler(JOB_KFG_WRITE, previous_);
    ReadOutTest::TearDown();
  }
  // A fresh record of a single 742, or a 742 master with a slave, and the same exchange.
  void Prepare(int slave) {
    delete g_KfgRecord;
    g_KfgRecord = new CKfgRecord;
    g_KfgRecord->KfgSystemBlock.Anlagenart = slave ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
    g_KfgRecord->NewConfiguration(Lvfv(10), slave == 520 ? Lvfv(14) : slave ? Lvfv(10) : nullptr);
    exchange.SetModel(1, 0);
    exchange.SetModel(0, 742);
    if (slave) exchange.SetModel(1, slave);
    exchange.SetStrictSessions(true);
  }
  void OpenWrite() {
    display.Then("open write-back", [this] { job = new CJobWindow(nullptr, JOB_KFG_WRITE); });
  }
  // Closes the window right after the job has handled the first frame that closeAfter
  // accepts, before the next answer can arrive.
  void CloseAfter(std::function<bool(const unsigned char*)> closeAfter) {
    writeHandler_ = GetJobHandler(JOB_KFG_WRITE);
    closeAfter_ = std::move(closeAfter);
    SetJobHandler(JOB_KFG_WRITE, [](CJobWindow* j, plat::WPARAM w, const unsigned char* buf) {
      writeHandler_(j, w, buf);
      if (closeAfter_ && buf && closeAfter_(buf)) {
        closeAfter_ = nullptr;
        kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, j));
      }
    });
  }
  static inline JobHandler writeHandler_ = nullptr;
  static inline std::function<bool(const unsigned char*)> closeAfter_;

  // The SET ANL item 24 requests received, by unit.
  std::vector<int> CancelUnits() {
    std::vector<int> units;
    for (const auto& f : exchange.ReceivedFrames())
      if (f.size() > 8 && f[7] == 0x11 && f[8] == ANL_ITEM_18) units.push_back(f[4]);
    return units;
  }

 private:
  JobHandler previous_ = nullptr;
};

// Menu command 10161 runs the write-back. The master's end: MSG 151 and the wait; after
// 10 s the Info box, and the window closes.
TEST_F(WriteJobTest, EndsWithTheWaitThenTheFinalBox) {
  Prepare(520);
  display.Then("menu 10161", [] { EXPECT_EQ(RunMenuCommand(10161), 0); });
  display.Add("connected", [] { return g_MainWindow->JobWindow != nullptr; }, [this] {
    job = g_MainWindow->JobWindow;
    EXPECT_EQ(job->Mode(), JOB_KFG_WRITE);
  });
  AddLong("written", [this] { return job && job->Done == 1; }, [this] {
    EXPECT_EQ(Status(), MsgItem(151));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(job->SessionOpen, 0);
    EXPECT_FALSE(exchange.SessionOpen(0));
    EXPECT_FALSE(exchange.SessionOpen(1));
    EXPECT_EQ(Received(0x10, ANL_KFG_ENDE), 2);
    boxes_ = display.messageBoxes.shown.size();
    plat::AdvanceTime(clock, 9999);
  });
  display.Then("not yet", [this] {
    EXPECT_EQ(display.messageBoxes.shown.size(), boxes_);
    plat::AdvanceTime(clock, 1);
  });
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    ASSERT_EQ(display.messageBoxes.shown.size(), boxes_ + 1);
    EXPECT_EQ(display.messageBoxes.shown.back().text, std::string(MsgItem(23)) + "\n" + MsgItem(24) + "\n" +
                                                          MsgItem(25) + "\n" + MsgItem(26));
    EXPECT_EQ(g_JobState, JOB_IDLE);
  });
  app->Loop();
}

// Refused SETs: the write-back goes on to its end, and the box says how many and which.
TEST_F(WriteJobTest, RefusedSetsAreNamedInTheFinalBox) {
  Prepare(0);
  sim::Faults f;
  f.errorItems = {{0x21, POR_LAND}, {0x51, TLN_RECHTE}};
  exchange.SetFaults(f);
  OpenWrite();
  AddLong("written", [this] { return job && job->Done == 1; }, [this] { plat::AdvanceTime(clock, 10000); });
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    const std::string text = display.messageBoxes.shown.back().text;
    const int refused = 1 + Received(0x51, TLN_RECHTE);
    EXPECT_EQ(text.find(MsgItem(23)), std::string::npos);
    EXPECT_EQ(text.rfind(FormatChecked(MsgItem(820), {FmtArg(refused)}, 200), 0), 0u) << text;
    EXPECT_NE(text.find("\nPOR_LAND\nTLN_RECHTE (0)\nTLN_RECHTE (1)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(MsgItem(821)), std::string::npos);
    EXPECT_NE(text.find(MsgItem(26)), std::string::npos);
  });
  app->Loop();
}

// The link lost on the way: MSG 48, no job; a new job then runs to its end.
TEST_F(WriteJobTest, LinkLostMidWayEndsTheJobAndANewOneRuns) {
  Prepare(0);
  // The exchange keeps the country code's answer back, so the link is lost while the job
  // waits in the middle of its data phase, however fast the line is.
  const KfgWriteElemEntry land = g_KfgWriteElems[W_POR_LAND];
  const std::uint8_t type = land.Type & ~CTI_ANSWER;
  sim::Faults f;
  f.dropItems.insert({type, land.Item});
  exchange.SetFaults(f);
  OpenWrite();
  AddLong("half way", [this, type, land] { return Received(type, land.Item) > 0; }, [this] {
    g_MainWindow->HandleFrame(CTI_WP_LINK_LOST, 0);
    EXPECT_EQ(Status(), MsgItem(48));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(g_JobState, JOB_NONE);
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    EXPECT_LT(g_JobState, JOB_ANL_ITEM0C);  // the menu takes commands again
    exchange.SetFaults(sim::Faults{});
    exchange.ClearTrace();
  });
  OpenWrite();
  AddLong("written again", [this] { return job && job->Done == 1; }, [this] {
    EXPECT_EQ(KfgWriteRefusedCount(), 0);
    EXPECT_EQ(Received(0x10, ANL_KFG_START), 1);
    EXPECT_FALSE(exchange.SessionOpen(0));
  });
  app->Loop();
}

// Closed while the slave's nested session is open: the slave's session is cancelled, then
// the master's; the user is told the job was broken off.
TEST_F(WriteJobTest, ClosedInTheSlavesSessionCancelsBothSessions) {
  Prepare(742);
  // Closed in the slave's data phase, after its first element's answer.
  CloseAfter([](const unsigned char* f) { return f[CTI_OFS_UNIT] == 1 && f[CTI_OFS_TYPE] == 0x19; });
  OpenWrite();
  AddLong("both cancelled", [this] { return CancelUnits().size() == 2 && !exchange.SessionOpen(0); }, [this] {
    EXPECT_EQ(CancelUnits(), (std::vector<int>{1, 0}));
    EXPECT_FALSE(exchange.SessionOpen(1));
    // The slave's first answer was followed by its second element, and then nothing more.
    EXPECT_EQ(Received(0x11, ANL_MASTER_SLAVE), 2);
    EXPECT_EQ(Received(0x11, ANL_FERNSCHALTEN), 1);
    const std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string(MsgItem(148)) + "\n" + MsgItem(149));
    EXPECT_EQ(g_CtiUnit.load(), 0);
  });
  for (int i = 0; i < 10; ++i) display.Then("idle", [] { plat::WaitForWork(2); plat::PollWatchedFds(); });
  display.Then("nothing more", [this] { EXPECT_EQ(CancelUnits().size(), 2u); });
  app->Loop();
}

// Closed after the slave's session ended, while the master's goes on: the master's session
// is still open and is cancelled.
TEST_F(WriteJobTest, ClosedAfterTheSlavesSessionCancelsTheMasters) {
  Prepare(520);
  CloseAfter([](const unsigned char* f) {
    return f[CTI_OFS_UNIT] == 1 && f[CTI_OFS_TYPE] == CTI_ANSWER_ANL && f[CTI_OFS_ITEM] == ANL_KFG_ENDE;
  });
  OpenWrite();
  AddLong("cancelled", [this] { return CancelUnits().size() == 1 && !exchange.SessionOpen(0); }, [this] {
    EXPECT_EQ(CancelUnits(), (std::vector<int>{0}));
    EXPECT_FALSE(exchange.SessionOpen(1));
  });
  app->Loop();
}

// An exchange of another family: ERR 32/33 with its type, the window closes, and the session
// opened for the write-back is cancelled; nothing was written.
TEST_F(WriteJobTest, AnExchangeOfAnotherModelClosesTheWindowWithoutWriting) {
  Prepare(0);
  exchange.SetModel(0, 520);
  OpenWrite();
  display.Add("closed", [this] { return job && g_MainWindow->JobWindow == nullptr && !exchange.SessionOpen(0); },
              [this] {
                const std::vector<std::string> shown = Shown();
                bool named = false;
                for (const auto& t : shown)
                  named |= t == std::string(ErrItem(32)) + "\n" + ErrItem(33) + " 52X";
                EXPECT_TRUE(named);
                EXPECT_EQ(CancelUnits(), (std::vector<int>{0}));
                for (const auto& f : exchange.ReceivedFrames()) EXPECT_NE(f[7], 0x21);  // no SET sent
              });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
