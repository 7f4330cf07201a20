// The read-out fixture with the ISDN transport: the simulated exchange's CAPI face on a
// socket of the test's folder, the fake CAPI library loaded through CTI_CAPI_LIB, the
// connection record and the shell's CAPI calls installed as the start-up installs them.
#pragma once
#include <cstdlib>
#include <memory>

#include "common/telb_book.h"
#include "configurator/capi_seam.h"
#include "exchange_link/cti_capi.h"
#include "exchange_sim/capi_face.h"
#include "exchange_sim/capi_wire.h"
#include "platform/capi20.h"
#include "read_out_fixture.h"

namespace shelltest {

struct IsdnTest : ReadOutTest {
  void SetUp() override {
    ReadOutTest::SetUp();
    capi = std::make_unique<sim::CapiFace>(exchange);
    std::string error;
    ASSERT_TRUE(capi->Start(dir + "/capi.sock", &error)) << error;
    setenv(sim::capiwire::kSocketEnv, capi->SocketPath().c_str(), 1);
    UseLibrary(CTI_FAKE_CAPI_LIB);
    g_CtiConn = new CtiConnRecord();
    g_CtiConn->OwnEntry = new TelbEntry();
    std::snprintf(g_CtiConn->OwnEntry->Rnr, sizeof g_CtiConn->OwnEntry->Rnr, "%s", "4711");
    CtiCapiInstallOps(TelbMakeOwnNumber);
    SetMode(CTI_MODE_CAPI_DIAL);
  }
  void TearDown() override {
    CtiCapiStopThreads();
    CtiCapiClose();
    capi->Stop();
    delete g_CtiConn->OwnEntry;
    delete g_CtiConn;
    g_CtiConn = nullptr;
    g_CapiOps = CapiOps{};
    g_LinkUp = 0;
    unsetenv(sim::capiwire::kSocketEnv);
    unsetenv("CTI_CAPI_LIB");
    plat::CapiForgetBindingForTests();
    ReadOutTest::TearDown();
  }
  static void UseLibrary(const char* path) {
    setenv("CTI_CAPI_LIB", path, 1);
    plat::CapiForgetBindingForTests();
  }
  static void SetMode(unsigned char mode) {
    g_CtiMode = mode;
    g_DdeEin = mode;
  }
  static bool NothingRuns() {
    const CtiCapiState s = CtiCapiGetState();
    return !s.sendThread && !s.receiveThread && !s.linkUpThread && !s.threadsStarted;
  }
  std::unique_ptr<sim::CapiFace> capi;
};

}  // namespace shelltest
