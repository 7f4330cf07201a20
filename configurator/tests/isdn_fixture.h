// The read-out fixture with the ISDN transport: the simulated exchange's CAPI face on a
// socket of the test's folder, the fake CAPI library loaded through CTI_CAPI_LIB, the
// connection record and the shell's CAPI calls installed as the start-up installs them.
#pragma once
#include <cstdlib>
#include <memory>

#include "common/telb_book.h"
#include "common_testing/isdn_face.h"
#include "configurator/capi_seam.h"
#include "configurator/job_window.h"
#include "configurator/kfg_write.h"
#include "exchange_link/cti_capi.h"
#include "exchange_sim/capi_face.h"
#include "exchange_sim/capi_wire.h"
#include "platform/capi20.h"
#include "read_out_fixture.h"

namespace shelltest {

struct IsdnTest : ReadOutTest, ctitest::IsdnFace {
  void SetUp() override {
    ReadOutTest::SetUp();
    ddeEinBefore = g_DdeEin;
    g_CtiConn = new CtiConnRecord();
    std::string error;
    ASSERT_TRUE(StartCapi(exchange, dir, CTI_FAKE_CAPI_LIB, &error)) << error;
    SetMode(CTI_MODE_CAPI_DIAL);
  }
  void TearDown() override {
    StopCapi();
    delete g_CtiConn;
    g_CtiConn = nullptr;
    g_CapiOps = CapiOps{};
    g_LinkUp = 0;
    g_DdeEin = ddeEinBefore;  // the configured transport is the next test's again
    ReadOutTest::TearDown();
  }
  unsigned char ddeEinBefore = 0;
  static void SetMode(unsigned char mode) {
    g_CtiMode = mode;
    g_DdeEin = mode;
  }
};

// The ISDN fixture with the write-back's handler registered, as the program registers it.
struct IsdnWriteTest : IsdnTest {
  void SetUp() override {
    IsdnTest::SetUp();
    previousWrite_ = GetJobHandler(JOB_KFG_WRITE);
    RegisterKfgWriteJob();
  }
  void TearDown() override {
    SetJobHandler(JOB_KFG_WRITE, previousWrite_);
    IsdnTest::TearDown();
  }
  JobHandler previousWrite_ = nullptr;
};

}  // namespace shelltest
