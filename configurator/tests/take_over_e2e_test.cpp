// Menu 10110 against the simulated exchange on a pty: the exchange takes the configuration
// over and starts again, and the job window waits ten seconds (on the fake clock) for it.
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_serial.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct TakeOverTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    StartExchange();
    LoadShell();
    RegisterMaintenanceJobs();
  }
  std::string Status() { return Job() && Job()->StatusLine ? Job()->StatusLine->Text() : ""; }
  int Restarts() {
    int n = 0;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { n = m.Restarts(); });
    return n;
  }
};

const char* kQuestion =
    "Die Anlage wird zur\xFC" "ckgesetzt und startet neu.\nDie aktuelle Konfiguration geht verloren. Weiter?";
const char* kTakingOver = "Die Anlage \xFC" "bernimmt die Konfiguration, bitte warten ...";

TEST_F(TakeOverTest, TheExchangeTakesOverAndTheJobEndsTenSecondsLater) {
  display.messageBoxes.QueueAnswer(kit::Answer::YES);
  display.Then("menu 10110", [] { RunMenuCommand(10110); });
  // The session end is answered too (both sides' last frames acknowledged): then only the
  // wait timer runs.
  display.Add("taken over",
              [this] {
                return Status() == kTakingOver && Received(0x10, 21) > 0 && face->Idle() &&
                       CtiSerialLinkGetState().sender == CtiSendState::Idle && Job() && Job()->TimerArmed == 0;
              },
              [this] {
                ASSERT_FALSE(Shown().empty());
                EXPECT_EQ(Shown().front(), kQuestion);
                EXPECT_EQ(Received(0x10, 12), 1);
                EXPECT_EQ(Restarts(), 1);
                plat::AdvanceTime(clock, 9999);
              });
  display.Then("not yet", [this] {
    EXPECT_NE(Job(), nullptr);
    EXPECT_EQ(Status(), kTakingOver);
    display.messageBoxes.shown.clear();
    plat::AdvanceTime(clock, 1);
  });
  display.Add("closed", [this] { return Job() == nullptr; }, [this] {
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().front(),
              "Der Auftrag ist beendet.\nDie Anlage startet neu.\nBitte warten Sie, bis die Anlage\nwieder bereit ist.");
    EXPECT_EQ(g_JobState, JOB_IDLE);
  });
  app->Loop();
}

TEST_F(TakeOverTest, NoMeansNothingIsSent) {
  display.messageBoxes.QueueAnswer(kit::Answer::NO);
  display.Then("menu 10110", [this] {
    RunMenuCommand(10110);
    EXPECT_EQ(Job(), nullptr);
    EXPECT_EQ(Shown().size(), 1u);
  });
  app->Loop();
  EXPECT_EQ(exchange.ReceivedCount(), 0u);
  EXPECT_EQ(Restarts(), 0);
}

}  // namespace
}  // namespace shelltest
