// Line faults during a read-out over a pty, on the real clock: each fault strikes when a third
// of the read-out's requests are through. Every run either completes with the record of the
// in-process read-out, or ends with a message within 6 s of the fault's end (a lost request or
// answer is caught by the answer timer); closing the job window then says the configuration
// was not read completely and leaves a fresh default record.
//
// The program runs each case twice (a fault that strikes only now and then shows in either).
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "configurator/kfg_read.h"
#include "platform/clock.h"
#include "prepared_config.h"
#include "read_out_fixture.h"
#include "config_model_testing/record_dump.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct FaultCase {
  const char* name;
  sim::LineFaults faults;
  bool mustEnd;  // the read-out cannot get past it
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

sim::LineFaults Make(void (*set)(sim::LineFaults&)) {
  sim::LineFaults f;
  set(f);
  return f;
}

bool Pending(const sim::LineFaults& f) {
  return f.silent || f.dropOut || f.dropIn || f.garbleOut || f.garbleIn || f.withholdAcks || f.loseAcks;
}

struct LineFaultReadOut : ReadOutTest, ::testing::WithParamInterface<FaultCase> {
  void SetUp() override {
    ReadOutTest::SetUp();
    plat::SetClock(nullptr);  // the link's and the job's timers run for real here
  }
};

TEST_P(LineFaultReadOut, CompletesOrEndsWithAMessage) {
  using namespace std::chrono;
  const FaultCase c = GetParam();
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  const std::vector<std::string> reference = Reference(StatePath());
  const int third = referenceRequests / 3;
  ASSERT_GT(third, 30);
  StartPty();
  LoadPrepared();
  OpenReadOut();

  auto faultStart = std::make_shared<Clock::time_point>();
  AddLong("a third of the read-out", [this, third] { return face->Stats().framesIn >= third; },
          [this, c, faultStart] {
            *faultStart = Clock::now();
            face->SetFaults(c.faults);
          });
  // The fault's end and the job's are taken as they happen, whichever comes first; a job that
  // ends while the fault still lasts (a long silence) ended in time. A line silent for ever
  // never comes back: its time counts from the start.
  const bool forEver = c.faults.silent && c.faults.silentMs == 0;
  auto faultEnd = std::make_shared<std::optional<Clock::time_point>>();
  auto ended = std::make_shared<bool>(false);
  AddLong("completed or ended",
          [this, forEver, faultStart, faultEnd] {
            if (!*faultEnd && (forEver || !Pending(face->Faults()))) *faultEnd = forEver ? *faultStart : Clock::now();
            return g_KfgReadComplete == 1 || CloseText() == MsgItem(30);
          },
          [this, c, faultStart, faultEnd, ended] {
            *ended = g_KfgReadComplete != 1;
            RecordProperty("outcome", *ended ? "ended" : "completed");
            if (*ended) {
              if (*faultEnd) {
                const auto after = duration_cast<milliseconds>(Clock::now() - **faultEnd).count();
                RecordProperty("ended_ms_after_fault", std::to_string(after));
                EXPECT_LE(after, 6000) << "the job ended " << after << " ms after the fault";
              }
              EXPECT_TRUE(Status() == MsgItem(43) || Status() == MsgItem(48)) << Status();
            } else {
              EXPECT_FALSE(c.mustEnd);
              EXPECT_EQ(Status(), MsgItem(36));
            }
          },
          30);
  CloseJob();
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this, reference, ended] {
    const std::vector<std::string> shown = Shown();
    const bool incomplete = !shown.empty() && shown.back() == std::string(ErrItem(26)) + "\n" + ErrItem(27);
    EXPECT_EQ(incomplete, *ended);
    EXPECT_TRUE(recdump::SameRecord(*ended ? FreshDefaultDump() : reference, recdump::DumpRecord(*g_KfgRecord)));
    EXPECT_EQ(g_JobState, JOB_IDLE);
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(
    , LineFaultReadOut,
    ::testing::Values(
        FaultCase{"Garble3BytesIn", Make([](sim::LineFaults& f) { f.garbleIn = 3; }), false},
        FaultCase{"Garble3BytesOut", Make([](sim::LineFaults& f) { f.garbleOut = 3; }), false},
        FaultCase{"Garble40BytesOut", Make([](sim::LineFaults& f) { f.garbleOut = 40; }), false},
        FaultCase{"Silent3s", Make([](sim::LineFaults& f) { f.silent = true, f.silentMs = 3000; }), false},
        FaultCase{"Silent15s", Make([](sim::LineFaults& f) { f.silent = true, f.silentMs = 15000; }), true},
        FaultCase{"SilentForEver", Make([](sim::LineFaults& f) { f.silent = true; }), true},
        FaultCase{"Drop1ByteOut", Make([](sim::LineFaults& f) { f.dropOut = 1; }), false},
        FaultCase{"Drop5BytesOut", Make([](sim::LineFaults& f) { f.dropOut = 5; }), false},
        FaultCase{"Drop7BytesOut", Make([](sim::LineFaults& f) { f.dropOut = 7; }), false},
        FaultCase{"Drop1ByteIn", Make([](sim::LineFaults& f) { f.dropIn = 1; }), false},
        FaultCase{"Drop5BytesIn", Make([](sim::LineFaults& f) { f.dropIn = 5; }), false},
        FaultCase{"Drop7BytesIn", Make([](sim::LineFaults& f) { f.dropIn = 7; }), false},
        FaultCase{"Withhold1Ack", Make([](sim::LineFaults& f) { f.withholdAcks = 1; }), false},
        FaultCase{"Withhold3Acks", Make([](sim::LineFaults& f) { f.withholdAcks = 3; }), false},
        FaultCase{"Lose1Ack", Make([](sim::LineFaults& f) { f.loseAcks = 1; }), false},
        FaultCase{"Lose3Acks", Make([](sim::LineFaults& f) { f.loseAcks = 3; }), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shelltest
