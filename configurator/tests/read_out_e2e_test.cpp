// The configuration read-out end to end: a prepared configuration is saved as the simulated
// exchange's state file and loaded into the exchange behind the shell; a job window of mode
// JOB_KFG_READ reads it over the DDE stand-in or a pty under the scripted headless display.
//
// The reference is the in-process read-out of the same state file (the chain fed straight
// from sim::Exchange, as kfg_read_test does) with the closing step's weekday fold applied:
// the record the closed job window leaves must equal it field by field, and the prepared
// values must be in it.
#include <cstring>
#include <memory>

#include "configurator/kfg_read.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "prepared_config.h"
#include "read_out_fixture.h"
#include "config_model_testing/record_dump.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

enum class Line { Dde, Pty };

struct Case {
  const char* name;
  Line line;
  int slave;  // 0: a single 742
};

struct CompleteReadOut : ReadOutTest, ::testing::WithParamInterface<Case> {};

TEST_P(CompleteReadOut, EqualsTheInProcessReadOutAndFoldsOnClosing) {
  const Case c = GetParam();
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), c.slave));
  const std::vector<std::string> reference = Reference(StatePath());
  if (c.line == Line::Dde) StartDde();
  else StartPty();
  LoadPrepared();

  OpenReadOut();
  AddLong("read-out complete", [] { return g_KfgReadComplete == 1; }, [this, c] {
    EXPECT_EQ(Status(), MsgItem(36));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(job->Done, 1);
    EXPECT_EQ(job->SessionOpen, 0);
    EXPECT_FALSE(exchange.SessionOpen(0));
    EXPECT_FALSE(exchange.SessionOpen(1));
    // Not folded yet, and the actor item still as the start-up left it.
    prepared::CheckLanded(*g_KfgRecord, c.slave, false);
    EXPECT_FALSE(AktorItemSelectable());
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this, c, reference] {
    EXPECT_EQ(g_JobState, JOB_IDLE);
    prepared::CheckLanded(*g_KfgRecord, c.slave, true);
    EXPECT_TRUE(recdump::SameRecord(reference, recdump::DumpRecord(*g_KfgRecord)));
    EXPECT_TRUE(AktorItemSelectable());
    EXPECT_EQ(g_LinkUp, 0);  // a finished read-out drops a serial or DDE link
    for (const auto& t : Shown()) EXPECT_EQ(t.find(ErrItem(26)), std::string::npos) << t;
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(, CompleteReadOut,
                         ::testing::Values(Case{"SingleOverDde", Line::Dde, 0}, Case{"SingleOverPty", Line::Pty, 0},
                                           Case{"Pair520OverDde", Line::Dde, 520},
                                           Case{"Pair520OverPty", Line::Pty, 520},
                                           Case{"Pair742OverDde", Line::Dde, 742}),
                         [](const auto& info) { return std::string(info.param.name); });

// Error answers over the wire: a tolerated item keeps its defaults and the chain goes on (the
// reference is read with the same fault); a garbled answer to a tolerated item counts as its
// error answer.
TEST_F(ReadOutTest, ToleratedErrorAnswersKeepTheDefaultsAndGoOn) {
  struct Row {
    sim::Faults faults;
    std::function<void(const CKfgRecord&)> check;
  };
  std::vector<Row> rows;
  {
    sim::Faults f;
    f.errorItems.insert({0x20, POR_MSN_AVA_TLN});
    rows.push_back({f, [](const CKfgRecord& r) {
                      EXPECT_EQ(r.Units[0]->MsnTables[0]->Entries[5].Ava[2][prepared::Slot(r, "11")], '0');
                    }});
  }
  {
    sim::Faults f;
    f.errorItems.insert({0x50, TLN_RECHTE});
    rows.push_back({f, [](const CKfgRecord& r) {
                      const CTlnEntry fresh;
                      EXPECT_EQ(r.TlnEntries[prepared::Slot(r, "11")]->RechteKlasse, fresh.RechteKlasse);
                    }});
  }
  {
    sim::Faults f;
    f.garbleItems[{0x20, POR_AMT_RNR}] = {POR_GROUP_ISDN, 0, 12, 0, 0, 0};  // MSN 12 does not exist
    rows.push_back({f, [](const CKfgRecord& r) {
                      EXPECT_STREQ(r.Units[0]->MsnTables[0]->Entries[0].Msn, "");
                    }});
  }
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  StartDde();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    display.Then("row", [this, i, &rows] {
      SCOPED_TRACE(i);
      expected_ = Reference(StatePath(), rows[i].faults);
      LoadPrepared();
      exchange.SetFaults(rows[i].faults);
    });
    OpenReadOut();
    AddLong("complete", [] { return g_KfgReadComplete == 1; }, [] {});
    CloseJob();
    display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this, i, &rows] {
      SCOPED_TRACE(i);
      EXPECT_TRUE(recdump::SameRecord(expected_, recdump::DumpRecord(*g_KfgRecord)));
      rows[i].check(*g_KfgRecord);
    });
  }
  app->Loop();
}

// Any other error answer, and a garbled answer to an item that is not tolerated, stop the
// read-out; closing the window then leaves a fresh default record that keeps the password,
// also when the link is an ISDN one (the job state is already JOB_NONE after a dial-out
// hang-up).
struct StoppedReadOut : ReadOutTest, ::testing::WithParamInterface<int> {};

TEST_P(StoppedReadOut, LeavesAFreshDefaultRecordKeepingThePassword) {
  const unsigned char isdnMode = static_cast<unsigned char>(GetParam());
  struct Row {
    std::uint8_t type, item;
    std::vector<std::uint8_t> garbled;  // empty: an error answer
  };
  const Row rows[] = {
      {0x60, AUX_ALARM_UUS, {}},  // first asked in the slave's session
      {0x50, TLN_CHEF_SEK, {}},   // likewise
      {0x20, POR_MODE, {POR_GROUP_ISDN, 7, PORT_KIND_MSN}},  // port 7
      {0x20, POR_INT_RNR, {POR_GROUP_ISDN}},                // short
  };
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
  StartDde();
  for (const Row& row : rows) {
    display.Then("row", [this, row] {
      LoadPrepared();
      sim::Faults f;
      if (row.garbled.empty()) f.errorItems.insert({row.type, row.item});
      else f.garbleItems[{row.type, row.item}] = row.garbled;
      exchange.SetFaults(f);
      boxes_ = display.messageBoxes.shown.size();
    });
    OpenReadOut();
    auto sent = std::make_shared<std::uint64_t>(0);
    display.Add("the faulty answer", [this, row] { return Received(row.type, row.item) > 0; }, [this, sent] {
      *sent = exchange.ReceivedCount();
    });
    // Nothing more goes out: give the loop a few rounds to show it.
    for (int i = 0; i < 20; ++i) display.Then("idle", [] { plat::WaitForWork(2); plat::PollWatchedFds(); });
    display.Then("stopped", [this, sent, isdnMode] {
      EXPECT_EQ(exchange.ReceivedCount(), *sent);
      EXPECT_EQ(g_KfgReadComplete, 0);
      EXPECT_EQ(CloseText(), MsgItem(52));  // still running
      if (isdnMode) {
        // As the closing code sees a dial-out or listening ISDN link.
        g_CtiMode = isdnMode;
        if (isdnMode == CTI_MODE_CAPI_DIAL) g_JobState = JOB_NONE;
      }
    });
    CloseJob();
    display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this, isdnMode] {
      ASSERT_GT(display.messageBoxes.shown.size(), boxes_);
      EXPECT_EQ(display.messageBoxes.shown.back().text, std::string(ErrItem(26)) + "\n" + ErrItem(27));
      EXPECT_STREQ(g_KfgRecord->StartPassword, kPassword);
      EXPECT_TRUE(recdump::SameRecord(FreshDefaultDump(), recdump::DumpRecord(*g_KfgRecord)));
      EXPECT_EQ(g_JobState, JOB_IDLE);
      if (isdnMode) g_CtiMode = CTI_MODE_DDE;
    });
    // The open sessions are ended with GET ANL_KFG_ENDE: the slave's first when the read-out
    // stopped inside it (the first two rows), then the master's.
    display.Add("sessions ended", [this, isdnMode] {
      return isdnMode || (!exchange.SessionOpen(0) && !exchange.SessionOpen(1));
    }, [this] {
      exchange.SetFaults({});
      CtiClose();
      g_LinkUp = 0;
      g_JobState = JOB_IDLE;
    });
  }
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(, StoppedReadOut,
                         ::testing::Values(0, CTI_MODE_CAPI_DIAL, CTI_MODE_CAPI_WAIT, CTI_MODE_CAPI_WAIT_2K),
                         [](const auto& info) {
                           switch (info.param) {
                             case 0: return std::string("Dde");
                             case CTI_MODE_CAPI_DIAL: return std::string("IsdnDialOut");
                             case CTI_MODE_CAPI_WAIT: return std::string("IsdnListen");
                             default: return std::string("IsdnListen2K");
                           }
                         });

// A complete read-out closed in ISDN dial-out mode (job state already JOB_NONE) still folds
// and refreshes the actor item.
TEST_F(ReadOutTest, CompleteReadOutClosedInDialOutModeIsKept) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  const std::vector<std::string> reference = Reference(StatePath());
  StartDde();
  LoadPrepared();
  OpenReadOut();
  AddLong("complete", [] { return g_KfgReadComplete == 1; }, [] {
    g_CtiMode = CTI_MODE_CAPI_DIAL;
    g_JobState = JOB_NONE;
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this, reference] {
    g_CtiMode = CTI_MODE_DDE;
    EXPECT_TRUE(recdump::SameRecord(reference, recdump::DumpRecord(*g_KfgRecord)));
    EXPECT_TRUE(AktorItemSelectable());
  });
  app->Loop();
}

// Acknowledgements of the program that the exchange misses make it send the same answer
// again; the program acknowledges the repeat without handing it on, so no element shifts.
TEST_F(ReadOutTest, LostAcknowledgementsOverThePtyShiftNothing) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
  const std::vector<std::string> reference = Reference(StatePath());
  sim::SerialFaceOptions o;
  o.ackWaitMs = 300;
  StartPty(o);
  LoadPrepared();
  OpenReadOut();
  // At five points spread over the read-out, two of them one frame apart.
  const std::size_t n = static_cast<std::size_t>(referenceRequests);
  ASSERT_GT(n, 100u);
  for (std::size_t at : {n / 20, n / 3, n / 3 + 1, n / 2, 3 * n / 4}) {
    AddLong("lose an acknowledgement", [this, at] { return exchange.ReceivedCount() >= at; }, [this] {
      sim::LineFaults f = face->Faults();
      ++f.loseAcks;
      face->SetFaults(f);
    });
  }
  AddLong("complete", [] { return g_KfgReadComplete == 1; }, [this] {
    const sim::SerialFaceStats st = face->Stats();
    EXPECT_EQ(face->Faults().loseAcks, 0);
    EXPECT_GE(st.repeatsOut, 5);
    EXPECT_EQ(st.droppedOut, 0);
  });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [reference] {
    prepared::CheckLanded(*g_KfgRecord, 520, true);
    EXPECT_TRUE(recdump::SameRecord(reference, recdump::DumpRecord(*g_KfgRecord)));
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
