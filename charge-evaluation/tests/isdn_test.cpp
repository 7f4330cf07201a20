// The charge program over ISDN: it loads the fake CAPI library, which reaches the simulated
// exchange's CAPI face. The link time-out of a dial-out call and the connect failures as the
// read window shows them.
#include "charge_evaluation/off_requests.h"
#include "charge_fixture.h"
#include "common_testing/isdn_face.h"

namespace chargetest {
namespace {

struct ChargeIsdnTest : ChargeTest, ctitest::IsdnFace {
  void SetUp() override {
    ChargeTest::SetUp();
    std::string error;
    ASSERT_TRUE(StartCapi(exchange, dir, CTI_FAKE_CAPI_LIB, &error)) << error;
    g_CtiMode = CTI_MODE_CAPI_DIAL;
  }
  void TearDown() override {
    StopCapi();
    ChargeTest::TearDown();
  }
};

// The exchange never answers the login of a dial-out call: the time-out releases the call
// (closing alone would leave it up), once, and nothing of the transport keeps running.
TEST_F(ChargeIsdnTest, DialOutLoginNeverAnsweredTheTimeOutReleasesTheCall) {
  sim::Faults f;
  f.silent = true;
  exchange.SetFaults(f);
  RunMenuCommand(104);
  ASSERT_TRUE(Pump([&] { return capi->Connected() && g_LinkUp == 1; }));
  ASSERT_TRUE(Pump([&] { return capi->Stats().framesIn >= 1; }));  // the login went out
  clock.AdvanceMs(LINK_TIMEOUT_MS);
  ASSERT_TRUE(Pump([&] { return g_LinkUp == 0; }));
  EXPECT_EQ(Status(), MsgItem(MSG_LINK_TIMEOUT));
  ASSERT_TRUE(Pump([&] { return !capi->Connected(); }, 5));
  EXPECT_EQ(capi->Stats().releases, 1);
  EXPECT_EQ(g_CtiConn->ApplId, 0u);
  EXPECT_TRUE(NothingRuns());
  EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
}

// A connection that cannot be made, dialling or listening: the read window says why and can
// be closed; nothing of the transport keeps running and no login goes out.
TEST_F(ChargeIsdnTest, ConnectFailuresShowWhyInTheReadWindow) {
  g_CtiConn->CapiAllowed = 1;
  for (const ctitest::CapiRefusal& r : ctitest::CapiRefusals(MSG_CANNOT_CONNECT)) {
    SCOPED_TRACE(r.name);
    UseLibrary(r.library ? r.library : CTI_FAKE_CAPI_LIB);
    capi->SetFaults(r.faults);
    g_CtiMode = r.mode;
    RunMenuCommand(104);
    ASSERT_TRUE(Pump([&] { return Status() == MsgItem(r.msg); })) << Status();
    EXPECT_EQ(std::string(ReadWindowOpen()->AbortButton->Text()), MsgItem(MSG_DONE_BUTTON));
    EXPECT_EQ(g_LinkUp, 0);
    EXPECT_EQ(g_ReadMode, READ_MODE_NONE);
    EXPECT_TRUE(NothingRuns());
    EXPECT_EQ(g_CtiConn->ApplId, 0u);
    app->windows().Close(ReadWindowOpen());
    Settle(50);
  }
  EXPECT_EQ(capi->Stats().framesIn, 0);
  EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
}

// A pair's delete over a dial-out call, cut short after exchange A's store was deleted: the
// window says that A is deleted and B is not, and why (B silent, or the exchange hung up).
TEST_F(ChargeIsdnTest, APairDeleteCutShortAfterASaysWhatIsDeletedAndWhy) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "hung up" : "silent");
    for (std::uint8_t unit = 0; unit < 2; ++unit)
      for (int i = static_cast<int>(exchange.ChargeCount(unit)); i < 3; ++i) exchange.AddCharge(unit, Charge(i));
    exchange.ClearTrace();
    sim::OffFaults o;
    o.silentUnit = 1;
    exchange.SetOffFaults(o);
    display.messageBoxes.QueueAnswer(kit::Answer::YES);  // the delete's own question
    RunMenuCommand(105);
    ASSERT_TRUE(Pump([&] { return Count(CTI_DEL_OFF, OFF_GEBUEHREN) == 2; }));
    Settle(50);
    if (hangUp) capi->HangUp();
    else clock.AdvanceMs(ANSWER_TIMEOUT_MS);
    ASSERT_TRUE(Pump([&] {
      CReadWindow* r = ReadWindowOpen();
      return r && r->AbortButton && std::string(r->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON);
    }));
    EXPECT_EQ(Status(), MsgItem(hangUp ? MSG_DELETE_B_LINK_LOST : MSG_DELETE_B_NO_ANSWER));
    clock.AdvanceMs(4 * ANSWER_TIMEOUT_MS);
    Settle(100);
    EXPECT_EQ(Status(), MsgItem(hangUp ? MSG_DELETE_B_LINK_LOST : MSG_DELETE_B_NO_ANSWER));
    EXPECT_EQ(exchange.ChargeCount(0), 0u);
    EXPECT_EQ(exchange.ChargeCount(1), 3u);
    app->windows().Close(ReadWindowOpen());
    ASSERT_TRUE(Pump([&] { return !capi->Connected(); }, 5));
  }
  EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
}

}  // namespace
}  // namespace chargetest
