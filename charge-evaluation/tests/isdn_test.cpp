// The charge program over ISDN: it loads the fake CAPI library, which reaches the simulated
// exchange's CAPI face. The link time-out of a dial-out call and the connect failures as the
// read window shows them.
#include <cstdio>
#include <cstdlib>

#include "charge_fixture.h"
#include "common/telb_book.h"
#include "exchange_link/cti_capi.h"
#include "exchange_sim/capi_face.h"
#include "exchange_sim/capi_wire.h"
#include "platform/capi20.h"

namespace chargetest {
namespace {

struct ChargeIsdnTest : ChargeTest {
  void SetUp() override {
    ChargeTest::SetUp();
    capi = std::make_unique<sim::CapiFace>(exchange);
    std::string error;
    ASSERT_TRUE(capi->Start(dir + "/capi.sock", &error)) << error;
    setenv(sim::capiwire::kSocketEnv, capi->SocketPath().c_str(), 1);
    UseLibrary(CTI_FAKE_CAPI_LIB);
    g_CtiConn->OwnEntry = new TelbEntry();
    std::snprintf(g_CtiConn->OwnEntry->Rnr, sizeof g_CtiConn->OwnEntry->Rnr, "%s", "4711");
    CtiCapiInstallOps(TelbMakeOwnNumber);
    g_CtiMode = CTI_MODE_CAPI_DIAL;
  }
  void TearDown() override {
    CtiCapiStopThreads();
    CtiCapiClose();
    if (capi) capi->Stop();
    delete g_CtiConn->OwnEntry;
    g_CtiConn->OwnEntry = nullptr;
    unsetenv(sim::capiwire::kSocketEnv);
    unsetenv("CTI_CAPI_LIB");
    plat::CapiForgetBindingForTests();
    ChargeTest::TearDown();
  }
  static void UseLibrary(const char* path) {
    setenv("CTI_CAPI_LIB", path, 1);
    plat::CapiForgetBindingForTests();
  }
  static bool NothingRuns() {
    const CtiCapiState s = CtiCapiGetState();
    return !s.sendThread && !s.receiveThread && !s.linkUpThread && !s.threadsStarted;
  }
  std::unique_ptr<sim::CapiFace> capi;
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
  struct Row {
    const char* name;
    const char* library;  // null: the fake one
    sim::CapiFaults faults;
    int msg;
    unsigned char mode = CTI_MODE_CAPI_DIAL;
  };
  sim::CapiFaults notInstalled, noController, busy, noAnswer, noRegistration;
  notInstalled.notInstalled = true;
  noController.noController = true;
  busy.busy = true;
  noAnswer.noAnswer = true;
  noRegistration.refuseRegistration = true;
  const Row rows[] = {{"library missing", "/nonexistent/libcapi20.so.3", {}, MSG_CANNOT_CONNECT},
                      {"not installed", nullptr, notInstalled, 861},
                      {"no controller", nullptr, noController, 863},
                      {"busy", nullptr, busy, 864},
                      {"no answer", nullptr, noAnswer, 866},
                      {"listen: not installed", nullptr, notInstalled, 861, CTI_MODE_CAPI_WAIT},
                      {"listen: registration refused", nullptr, noRegistration, 862, CTI_MODE_CAPI_WAIT},
                      {"listen: no controller", nullptr, noController, 863, CTI_MODE_CAPI_WAIT}};
  g_CtiConn->CapiAllowed = 1;
  for (const Row& r : rows) {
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

}  // namespace
}  // namespace chargetest
