// The configuration write-back end to end, under the scripted headless display: a prepared
// exchange A is read out through a job window over the CTI server conversation or a pty, the
// record is written back through a job window into an exchange B of the same models in its
// factory state (strict sessions: a SET outside the data phase is refused), and B is read out
// again. The second record must equal the first field by field, less the fields no write-back
// carries (write_back_fixture.h names them); every entry of A differs from B's factory
// state, so an element the write-back leaves out shows as a difference.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config_model/text_field.h"
#include "config_model_testing/record_dump.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_sim/prepared.h"
#include "write_back_fixture.h"

namespace shelltest {
namespace {

using Line = WriteBackTest::Line;

struct Case {
  const char* name;
  Line line;
  int master, slave;  // slave 0: a single unit
};

struct WriteBackRoundTrip : WriteBackTest, ::testing::WithParamInterface<Case> {};

TEST_P(WriteBackRoundTrip, TheRecordReadsBackFromAFactoryExchangeFieldByField) {
  const Case c = GetParam();
  ASSERT_TRUE(sim::Prepare(exchange, c.master, c.slave));
  StartLine(c.line);
  auto first = std::make_shared<std::vector<std::string>>();
  auto second = std::make_shared<std::vector<std::string>>();
  ReadInto(first, "A");
  display.Then("B in its factory state", [this, c] {
    ASSERT_TRUE(exchange.Reset(c.master, c.slave));
    exchange.SetStrictSessions(true);
  });
  WriteBack();
  display.Then("final box", [this] {
    EXPECT_EQ(KfgWriteRefusedCount(), 0) << KfgWriteRefusedTrace(0);
    EXPECT_EQ(finalBox, KfgWriteFinalText());
    EXPECT_NE(finalBox.find(MsgItem(23)), std::string::npos) << finalBox;
  });
  ReadInto(second, "B");
  display.Then("compare", [first, second] {
    ASSERT_FALSE(first->empty());
    EXPECT_TRUE(recdump::SameRecord(TransferredFields(*first), TransferredFields(*second)));
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(
    , WriteBackRoundTrip,
    ::testing::Values(Case{"M310OverDde", Line::Dde, 310, 0}, Case{"M520OverDde", Line::Dde, 520, 0},
                      Case{"M521OverDde", Line::Dde, 521, 0}, Case{"M522OverDde", Line::Dde, 522, 0},
                      Case{"M740OverDde", Line::Dde, 740, 0}, Case{"M741OverDde", Line::Dde, 741, 0},
                      Case{"M742OverDde", Line::Dde, 742, 0}, Case{"M742S520OverDde", Line::Dde, 742, 520},
                      Case{"M742S742OverDde", Line::Dde, 742, 742}, Case{"M310OverPty", Line::Pty, 310, 0},
                      Case{"M520OverPty", Line::Pty, 520, 0}, Case{"M522OverPty", Line::Pty, 522, 0},
                      Case{"M740OverPty", Line::Pty, 740, 0}, Case{"M742OverPty", Line::Pty, 742, 0},
                      Case{"M742S520OverPty", Line::Pty, 742, 520}, Case{"M742S742OverPty", Line::Pty, 742, 742}),
    [](const auto& info) { return std::string(info.param.name); });

// A SET the exchange refuses: the write-back goes on to the end, the final box names the
// refused element instead of the success texts, and B differs from A in that element's
// fields only.
TEST_F(WriteBackTest, ARefusedElementIsNamedAndTheRestIsWritten) {
  ASSERT_TRUE(sim::Prepare(exchange, 742, 520));
  StartDde();
  auto first = std::make_shared<std::vector<std::string>>();
  auto second = std::make_shared<std::vector<std::string>>();
  ReadInto(first, "A");
  display.Then("B refuses one hotline", [this] {
    ASSERT_TRUE(exchange.Reset(742, 520));
    exchange.SetStrictSessions(true);
    sim::Faults f;
    f.errorRequests.insert({0, 0x51, 26, sim::PackNumber("21")});  // SET TLN_HOTLINE_RNR of 21
    exchange.SetFaults(f);
  });
  WriteBack();
  display.Then("final box", [this] {
    EXPECT_EQ(KfgWriteRefusedCount(), 1);
    EXPECT_EQ(finalBox, KfgWriteFinalText());
    EXPECT_EQ(finalBox.find(MsgItem(23)), std::string::npos) << finalBox;
    EXPECT_NE(finalBox.find("TLN_HOTLINE_RNR"), std::string::npos) << finalBox;
    EXPECT_GT(Received(0x31, 11), 0) << "the last element was sent";
    exchange.SetFaults({});
  });
  ReadInto(second, "B");
  display.Then("compare", [first, second] {
    const int slot = g_KfgRecord->FindTlnByNumber("21");
    ASSERT_GE(slot, 0);
    const std::string p = "tln[" + std::to_string(slot) + "].Hotline";
    std::vector<std::string> diff = recdump::DiffDumps(TransferredFields(*first), TransferredFields(*second));
    ASSERT_EQ(diff.size(), 2u) << (diff.empty() ? "" : diff[0]);
    EXPECT_EQ(diff[0].rfind(p + "Rnr:", 0), 0u) << diff[0];
    EXPECT_EQ(diff[1].rfind(p + "Delay:", 0), 0u) << diff[1];
  });
  app->Loop();
}

// A port of the alternative kind 'S' is written as an MSN port in POR_AMT_RNR: after the
// write-back the exchange holds its ten MSN entries (the numbered one with its number, ring
// rhythm and busy and call-waiting bytes, the others empty), and no ring assignment of it.
TEST_F(WriteBackTest, APortOfKindSLeavesItsMsnNumbersInTheExchange) {
  ASSERT_TRUE(sim::Prepare(exchange, 742, 0));
  StartDde();
  auto first = std::make_shared<std::vector<std::string>>();
  ReadInto(first, "A");
  display.Then("port 3 of kind S, B in its factory state", [this] {
    CAnlUnit& u = *g_KfgRecord->Units[0];
    u.Ports[3] = {1, PORT_KIND_MSN};
    g_KfgRecord->ClearBlockNumbers(3);
    g_KfgRecord->CreateMsnTable(1, 3);  // unit selector 1: unit 0
    ASSERT_NE(u.MsnTables[3], nullptr);
    MsnEntry& m = u.MsnTables[3]->Entries[0];
    SetText(m.Msn, "4711");
    m.Rhythm = 2;
    m.OnBusy = 1;
    m.OnCw = 0;
    for (int k = 1; k < KFG_MSN_COUNT; ++k) SetText(u.MsnTables[3]->Entries[k].Msn, "");
    u.Ports[3].Kind = PORT_KIND_MSN_S;
    ASSERT_TRUE(exchange.Reset(742, 0));
    exchange.SetStrictSessions(true);
  });
  WriteBack();
  display.Then("the exchange's items of port 3", [this] {
    EXPECT_EQ(KfgWriteRefusedCount(), 0) << KfgWriteRefusedTrace(0);
    const auto items = exchange.Items();
    const std::uint8_t por = K_CTI_POR;
    const std::uint8_t isdn = POR_GROUP_ISDN;
    auto at = [&](std::uint8_t item, std::vector<std::uint8_t> key) {
      auto it = items.find(sim::Exchange::Key{0, por, item, key});
      return it == items.end() ? std::vector<std::uint8_t>{} : it->second;
    };
    // Port, MSN, rhythm code 0x20, call waiting 0, busy 1, then the number two digits a byte.
    const std::vector<std::uint8_t> numbered = at(POR_AMT_RNR, {isdn, 3, 0});
    ASSERT_GE(numbered.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(numbered.begin(), numbered.begin() + 8),
              (std::vector<std::uint8_t>{isdn, 3, 0, 0x20, 0, 1, 0x47, 0x11}));
    for (std::uint8_t m = 1; m < KFG_MSN_COUNT; ++m) {
      const std::vector<std::uint8_t> empty = at(POR_AMT_RNR, {isdn, 3, m});
      ASSERT_GE(empty.size(), 6u) << int(m);
      EXPECT_EQ(std::vector<std::uint8_t>(empty.begin(), empty.begin() + 6),
                (std::vector<std::uint8_t>{isdn, 3, m, 0, 0, 0}))
          << int(m);
    }
    for (const auto& [key, data] : items) {
      const auto& [unit, cls, item, bytes] = key;
      const bool assignment = item >= POR_MSN_AVA_TLN && item <= POR_MSN_AVA_RWS_PROFIL;
      EXPECT_FALSE(cls == por && assignment && bytes.size() >= 2 && bytes[0] == isdn && bytes[1] == 3)
          << "item " << int(item) << " of port 3";
    }
  });
  app->Loop();
}

// Lost acknowledgements over the pty, both ways: the exchange withholds its E4 for two of
// the program's requests (the program sends them again) and misses the program's E4 for two
// of its answers (it sends them again). Each repeat is taken once, so the exchange receives
// the same requests as in a clean write-back and ends with the same store.
TEST_F(WriteBackTest, LostAcknowledgementsOverThePtySkipAndRepeatNothing) {
  ASSERT_TRUE(sim::Prepare(exchange, 742, 520));
  sim::SerialFaceOptions o;
  o.ackWaitMs = 300;
  StartPty(o);
  auto first = std::make_shared<std::vector<std::string>>();
  ReadInto(first, "A");
  auto clean = std::make_shared<std::vector<sim::Frame>>();
  auto cleanStore = std::make_shared<std::map<sim::Exchange::Key, std::vector<std::uint8_t>>>();
  display.Then("B", [this] {
    ASSERT_TRUE(exchange.Reset(742, 520));
    exchange.SetStrictSessions(true);
  });
  WriteBack("clean");
  auto before = std::make_shared<sim::SerialFaceStats>();
  display.Then("B again, with faults", [this, clean, cleanStore, before] {
    *clean = Requests();
    *cleanStore = exchange.Items();
    ASSERT_GT(clean->size(), 500u);
    ASSERT_TRUE(exchange.Reset(742, 520));
    exchange.SetStrictSessions(true);
    *before = face->Stats();
    sim::LineFaults f;
    const int n = static_cast<int>(clean->size());
    f.withholdAckOf = {before->framesIn + n / 5, before->framesIn + n / 2};
    face->SetFaults(f);
  });
  OpenWriteBack("faulty");
  // The program repeats a request once its acknowledgement wait on the fake clock is over.
  auto repeatSeen = [this, before](int k) {
    return [this, before, k] {
      if (face->Stats().duplicatesIn >= before->duplicatesIn + k) return true;
      if (face->Faults().withholdAckOf.size() <= static_cast<std::size_t>(2 - k)) plat::AdvanceTime(clock, 100);
      return false;
    };
  };
  auto loseAckAt = [this, clean](int part) {
    AddLong("lose an acknowledgement", [this, clean, part] {
      return exchange.ReceivedCount() >= clean->size() * static_cast<std::size_t>(part) / 6;
    }, [this] {
      sim::LineFaults f = face->Faults();
      ++f.loseAcks;
      face->SetFaults(f);
    });
  };
  AddLong("first request repeated", repeatSeen(1), [] {});
  loseAckAt(2);
  AddLong("second request repeated", repeatSeen(2), [] {});
  loseAckAt(4);
  FinishWriteBack("faulty");
  display.Then("compare", [this, clean, cleanStore, before] {
    const sim::SerialFaceStats st = face->Stats();
    EXPECT_EQ(st.duplicatesIn - before->duplicatesIn, 2);
    EXPECT_GE(st.repeatsOut - before->repeatsOut, 2);
    EXPECT_EQ(st.droppedOut, 0);
    EXPECT_EQ(face->Faults().loseAcks, 0);
    EXPECT_EQ(KfgWriteRefusedCount(), 0);
    const std::vector<sim::Frame> faulty = Requests();
    ASSERT_EQ(faulty.size(), clean->size());
    for (std::size_t i = 0; i < faulty.size(); ++i) ASSERT_EQ(faulty[i], (*clean)[i]) << "request " << i;
    EXPECT_TRUE(exchange.Items() == *cleanStore);
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
