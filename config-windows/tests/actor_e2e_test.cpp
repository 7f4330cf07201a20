// End to end: the actor window's send button switches the simulated exchange's actors over
// the pty.
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"
#include "config_windows/win_aktor.h"
#include "configurator/actor_job.h"
#include "window_fixture.h"

namespace wintest {
namespace {

struct ActorEndToEnd : WindowTest {
  void SetUp() override {
    WindowTest::SetUp();
    StartExchange();
    RegisterActorJob();
    ReplaceRecordByDefault();
    g_KfgRecord->NewConfiguration(Lvfv(10), nullptr);  // the exchange's 742
    for (int a = 0; a < 2; ++a) ::SetText(g_KfgRecord->Units[0]->AktorFunction[a], MenItem(11));
  }
  // The user puts actor 1 to the second position and presses the send button.
  void SendFromTheWindow() {
    display.Then("send", [this] {
      user.autoRun = false;  // the program's own loop runs the queue between the steps
      ASSERT_EQ(RunMenuCommand(10312), 0);
      user.RunUntilIdle();
      ASSERT_NE(g_WinAktor, nullptr);
      const std::vector<CRadioGroup*> rows = AllOf<CRadioGroup>(g_WinAktor);
      ASSERT_EQ(rows.size(), 2u);
      ASSERT_TRUE(user.Press(rows[0]->Child(1)));
      ASSERT_TRUE(user.Press(ByValue(g_WinAktor, 11001)));
    });
  }
  std::vector<std::uint8_t> Stored(int actor) {
    std::vector<std::uint8_t> d;
    exchange.Lookup({0, 6, 10, {static_cast<std::uint8_t>(actor)}}, d);
    return d;
  }
  std::string Status() { return Job() && Job()->StatusLine ? Job()->StatusLine->Text() : ""; }
};

TEST_F(ActorEndToEnd, TheSendButtonSwitchesEachRemoteActor) {
  SendFromTheWindow();
  display.Add("switched", [this] { return Job() && Job()->Finished() && Received(0x10, 21) > 0; }, [this] {
    EXPECT_EQ(Status(), "Alle fernschaltbaren Aktoren wurden geschaltet.");
    EXPECT_EQ(Received(0x61, 10), 2);
    EXPECT_EQ(Stored(0), (std::vector<std::uint8_t>{0, 1}));  // state 1: sent as 1
    EXPECT_EQ(Stored(1), (std::vector<std::uint8_t>{1, 2}));  // state 0: sent as 2
    const sim::Frame last = exchange.ReceivedFrames().back();
    EXPECT_EQ(last[7], 0x10);
    EXPECT_EQ(last[8], 21);  // the end of the configuration session
    app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
  });
  display.Add("closed", [this] { return Job() == nullptr; }, [] { EXPECT_EQ(g_JobState, JOB_IDLE); });
  app->Loop();
}

TEST_F(ActorEndToEnd, ARefusedSwitchStopsTheJob) {
  sim::Faults f;
  f.errorRequests.insert({0, 0x61, 10, {0}});  // the exchange refuses actor 0
  exchange.SetFaults(f);
  SendFromTheWindow();
  display.Add("refused", [this] { return Status() == "ElemInfo:AUX_AKTOR_MANUELL ERROR"; }, [this] {
    EXPECT_EQ(Received(0x61, 10), 1);
    EXPECT_TRUE(Stored(0).empty());
    EXPECT_TRUE(Stored(1).empty());
    EXPECT_FALSE(Job()->Finished());
    app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
  });
  display.Add("closed", [this] { return Job() == nullptr; }, [] {});
  app->Loop();
}

}  // namespace
}  // namespace wintest
