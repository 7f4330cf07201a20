// Every job mode's wait on the exchange is bounded. Over the CTI server each mode asks its
// first question and the simulated exchange leaves it unanswered: on the program's clock the
// job still runs a millisecond before its bound and has ended with "no answer" at it, both
// timers stopped, and nothing more happens afterwards.
#include <cstring>
#include <string>

#include "common/telb_book.h"
#include "config_model/text_field.h"
#include "configurator/actor_job.h"
#include "configurator/error_log.h"
#include "configurator/fwz_session.h"
#include "configurator/kwz_jobs.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "isdn_fixture.h"
#include "prepared_config.h"
#include "write_back_fixture.h"

namespace shelltest {
namespace {

constexpr std::uint8_t kGetAnl = 0x10, kSetAnl = 0x11, kDelAnl = 0x13, kSetAux = 0x61;
constexpr std::uint8_t kGetOrg = CtiType(K_CTI_ORG, K_CTI_GET);

struct WaitCase {
  const char* name;
  int mode;
  std::uint8_t type, item;  // the request left unanswered
  unsigned long boundMs;    // the wait the job ends after
};

struct JobWaitTable : WriteBackTest, ::testing::WithParamInterface<WaitCase> {
  void SetUp() override {
    WriteBackTest::SetUp();
    RegisterKwzJobs();
    RegisterMaintenanceJobs();
    RegisterErrorLog();
    RegisterActorJob();
  }
  // What the mode needs before it can ask: a file to read into, remotely switched actors,
  // a phone book, a record that fits the exchange.
  void Prepare(int mode) {
    std::snprintf(g_PathBuffer, sizeof g_PathBuffer, "%s/dump.bin", dir.c_str());
    switch (mode) {
      case JOB_MOH_WRITE:
        WriteFile("dump.bin", std::string(reinterpret_cast<const char*>(g_MohWaveHeader), MOH_HEADER_SIZE) +
                                  std::string(0x10000, '\x11'));
        break;
      case JOB_LD_WRITE:
        WriteFile("dump.bin", std::string(LD_HEADER_SIZE, '\0') + std::string(MEM_FLASH_END - MEM_FLASH_START, '\x22'));
        break;
      case JOB_KFG_WRITE:
        delete g_KfgRecord;
        g_KfgRecord = ReferenceRecord(StatePath());
        break;
      case JOB_ORG_RNR_FA_READ: case JOB_ORG_RNR_FA_WRITE:
        CreateTelbBook().Loaded = 1;
        break;
      case JOB_AKTOR_MANUELL: {
        CAnlUnit& u = *g_KfgRecord->Units[0];
        if (u.AktorCount < 1) u.AktorCount = 1;
        ::SetText(u.AktorFunction[0], MenItem(11));
        break;
      }
      default:
        break;
    }
  }
};

TEST_P(JobWaitTable, ALostAnswerEndsTheJobAtItsBound) {
  const WaitCase& c = GetParam();
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  StartDde();
  LoadPrepared();
  sim::Faults f;
  f.dropItems.insert({c.type, c.item});
  // The bank switch is the flash window's second job: its answer goes once the window shows
  // the information and its button is pressed.
  const bool flash = c.mode == JOB_FLASH_INFO || c.mode == JOB_FLASH_SWITCH;
  if (c.mode != JOB_FLASH_SWITCH) exchange.SetFaults(f);
  int before = 0;
  display.Then("open", [this, &c, flash] {
    Prepare(c.mode);
    job = flash ? new CJobWindow(JOB_FLASH_INFO) : new CJobWindow(nullptr, c.mode);
  });
  if (c.mode == JOB_FLASH_SWITCH) {
    AddLong("information shown", [this] { return job->Finished() && job->FlashButton; }, [&, this] {
      exchange.SetFaults(f);
      before = Received(c.type, c.item);
      FlashButtonCallback(job->FlashButton, UI_EVENT(), kit::L_SELECT);
      EXPECT_EQ(g_JobState, JOB_FLASH_SWITCH);
    });
  }
  AddLong("asked", [this, &c, &before] { return Received(c.type, c.item) > before; }, [this, &c] {
    EXPECT_EQ(job->Run(), JOB_RUN_RUNNING);
    EXPECT_EQ(job->TimerArmed, 1);
    plat::AdvanceTime(clock, static_cast<std::int64_t>(c.boundMs) - 1);
  });
  display.Then("just before", [this] {
    EXPECT_EQ(job->Run(), JOB_RUN_RUNNING);
    EXPECT_EQ(CloseText(), MsgItem(52));
    plat::AdvanceTime(clock, 1);
  });
  auto ended = [this](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(job->Run(), JOB_RUN_NO_ANSWER) << job->RunTrace;
    EXPECT_EQ(Status(), MsgItem(43));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(job->Done, 1);
    EXPECT_FALSE(job->AnswerTimer && job->AnswerTimer->Running());
    EXPECT_FALSE(job->WaitTimer && job->WaitTimer->Running());
  };
  display.Then("at the bound", [ended] { ended("at the bound"); });
  display.Then("later", [this] { plat::AdvanceTime(clock, 70000); });
  display.Then("still", [ended] { ended("70 s later"); });
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] { EXPECT_EQ(g_JobState, JOB_IDLE); });
  app->Loop();
}

const WaitCase kWaitCases[] = {
    {"ReadOut", JOB_KFG_READ, kGetAnl, ANL_KFG_START, 5000},
    {"WriteBack", JOB_KFG_WRITE, kGetAnl, ANL_KFG_START, 5000},
    {"SpeedDialRead", JOB_ORG_RNR_FA_READ, kGetOrg, ORG_RNR_FA, 5000},
    {"SpeedDialWrite", JOB_ORG_RNR_FA_WRITE, kGetAnl, ANL_KFG_START, 5000},
    {"Reset", JOB_ANL_ITEM0C, kGetAnl, 12, 5000},
    {"Version", JOB_ANL_VERSION, kGetAnl, 3, 5000},
    {"Checksum", JOB_ANL_CRC, kGetAnl, 25, 5000},
    {"Check", JOB_ANL_CHECK, kGetAnl, 26, 5000},
    {"ErrorLog", JOB_FEHLERPROTOKOLL_READ, kGetAnl, ANL_FEHLERPROTOKOLL, 5000},
    {"Actors", JOB_AKTOR_MANUELL, kSetAux, AUX_AKTOR_MANUELL, 5000},
    {"MusicOnHoldRead", JOB_MOH_READ, kGetAnl, 44, 5000},
    {"FirmwareRead", JOB_LD_READ, kGetAnl, 44, 5000},
    {"MemoryRead", JOB_MEM_READ, kGetAnl, 44, 5000},
    {"MusicOnHoldErase", JOB_MOH_ERASE, kDelAnl, 44, 5000},
    {"FlashErase", JOB_LD_ERASE, kDelAnl, 44, 60000},
    {"FlashInformation", JOB_FLASH_INFO, kGetAnl, 45, 5000},
    {"BankSwitch", JOB_FLASH_SWITCH, kGetAnl, 45, 5000},
    {"MusicOnHoldWrite", JOB_MOH_WRITE, kSetAnl, 44, 5000},
    {"FirmwareWrite", JOB_LD_WRITE, kGetAnl, 3, 5000},
};

INSTANTIATE_TEST_SUITE_P(, JobWaitTable, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });


// The session's start listens for the exchange's call for as long as its window is open; once
// the call is there the session waits for the code it asks for, within its bound. A code that
// does not match is ignored: at the bound the start ends, saying that another code came, and
// the call is released.
TEST_F(IsdnTest, ASessionStartWithoutItsCodeEndsAtTheAnswerTime) {
  SetMode(CTI_MODE_CAPI_WAIT);
  std::snprintf(g_KfgRecord->KfgSystemBlock.FwzCode, sizeof g_KfgRecord->KfgSystemBlock.FwzCode, "4711");
  exchange.SetRemoteMaintenanceCode({'4', '7', '1', '2'});
  display.Then("listen", [this] { job = new CJobWindow(nullptr, JOB_FWZ_START); });
  AddLong("listening", [this] { return capi->Listening() && g_LinkUp == 1; }, [this] {
    EXPECT_EQ(job->TimerArmed, 0);  // no call yet: nothing is asked
    capi->Call();
  });
  AddLong("code asked for", [this] { return Received(kGetAnl, ANL_ITEM_1D) == 1 && capi->Idle(); }, [this] {
    EXPECT_EQ(g_Fwz.State(), FwzState::Code);
    EXPECT_EQ(g_Fwz.BoundMs(), 5000u);
    plat::AdvanceTime(clock, 4999);
  });
  display.Then("just before", [this] {
    EXPECT_EQ(job->Run(), JOB_RUN_RUNNING);
    EXPECT_TRUE(capi->Connected());
    plat::AdvanceTime(clock, 1);
  });
  display.Then("at the answer time", [this] {
    EXPECT_EQ(job->Run(), JOB_RUN_NO_ANSWER);
    EXPECT_EQ(Status(), MsgItem(MSG_FWZ_WRONG_CODE));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(g_FwzSessionActive, 0);
  });
  AddLong("released", [this] { return !capi->Connected() && g_LinkUp == 0; }, [] {}, 20);
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
  });
  app->Loop();
}


// Listening, the exchange calls only for a remote-maintenance session: a job started outside
// one does not wait for a call that cannot come, it ends at once and says why.
TEST_F(IsdnTest, AListeningJobOutsideASessionEndsAtOnce) {
  RegisterMaintenanceJobs();
  for (unsigned char mode : {CTI_MODE_CAPI_WAIT, CTI_MODE_CAPI_WAIT_2K}) {
    display.Then("open", [this, mode] {
      SetMode(mode);
      g_CtiConn->CapiAllowed = 0;
      job = new CJobWindow(nullptr, JOB_ANL_VERSION);
    });
    AddLong("ended", [this] { return job->Finished(); }, [this] {
      EXPECT_EQ(job->Run(), JOB_RUN_REFUSED);
      EXPECT_EQ(Status(), MsgItem(MSG_JOB_NEEDS_SESSION));
      EXPECT_EQ(CloseText(), MsgItem(30));
      EXPECT_EQ(g_LinkUp, 0);
      EXPECT_EQ(capi->Stats().listens, 0);
    }, 20);
    CloseJob();
    display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  }
  app->Loop();
}

}  // namespace
}  // namespace shelltest
