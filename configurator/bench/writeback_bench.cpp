// The write-back of a full pair (742 master, 520 slave, the simulated exchange's prepared
// state) over a pty on which the simulated line carries at most 960 bytes a second each way
// (9600 baud, 10 bits a byte), timed from opening the job window to the master's final
// ANL_KFG_ENDE answer (not the 10-second wait after it), against the time the bytes on the
// wire take one after the other: (bytes to the program + bytes from it) x 10 / 9600 s, and
// against the time the line carries a byte in at least one direction. The
// record is read beforehand over the CTI server conversation, so only the write-back uses the
// line. Real time is measured; the program's own timers stay on the fake clock.
#include <chrono>
#include <memory>

#include "exchange_sim/prepared.h"
#include "write_back_fixture.h"

namespace shelltest {
namespace {

TEST_F(WriteBackTest, FullPairOverAPacedPty) {
  ASSERT_TRUE(sim::Prepare(exchange, 742, 520));
  StartDde();
  auto first = std::make_shared<std::vector<std::string>>();
  ReadInto(first, "A");
  auto start = std::make_shared<Clock::time_point>();
  auto busy = std::make_shared<std::int64_t>();
  display.Then("the paced line", [this, start, busy] {
    ASSERT_TRUE(exchange.Reset(742, 520));
    exchange.SetStrictSessions(true);
    dde->Stop();
    sim::SerialFaceOptions o;
    o.baud = 9600;
    o.pace = true;
    StartPty(o);
    *start = Clock::now();
    *busy = face->Stats().lineBusyUs;
  });
  OpenWriteBack("write-back");
  AddLong("final answer", [this] { return job != nullptr && job->Done == 1; }, [this, start, busy] {
    const double seconds = std::chrono::duration<double>(Clock::now() - *start).count();
    ReportPacedRun("write-back of a 742/520 pair", seconds, 9600, *busy);
    const sim::SerialFaceStats st = face->Stats();
    EXPECT_EQ(KfgWriteRefusedCount(), 0);
    EXPECT_GE(seconds, st.bytesIn * 10.0 / 9600.0 * 0.95);  // the pacing held
  }, 900);
  FinishWriteBack("write-back");
  app->Loop();
}

}  // namespace
}  // namespace shelltest
