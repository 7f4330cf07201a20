// The read-out of a full pair (742 master, 520 slave) over a pty on which the simulated line
// carries at most 960 bytes a second each way (9600 baud, 10 bits a byte), against the time
// the bytes on the wire take one after the other: (bytes to the program + bytes from it) x 10
// / 9600 s, and against the time the line carries a byte in at least one direction. The two
// directions overlap a little on the line, so a read-out that keeps the line busy comes out
// slightly below 1 against the first; against the second, the excess over 1 is the time the
// line stood idle, waiting for the program. Real time is measured; the program's own timers
// stay on the fake clock, so its 5000 ms answer timer cannot fire.
#include <chrono>
#include <cstdio>

#include "prepared_config.h"
#include "read_out_fixture.h"

namespace shelltest {
namespace {

TEST_F(ReadOutTest, FullPairOverAPacedPty) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
  const std::vector<std::string> reference = Reference(StatePath());
  sim::SerialFaceOptions o;
  o.baud = 9600;
  o.pace = true;
  StartPty(o);
  LoadPrepared();
  auto start = std::make_shared<Clock::time_point>();
  auto busy = std::make_shared<std::int64_t>();
  display.Then("start", [this, start, busy] {
    *start = Clock::now();
    *busy = face->Stats().lineBusyUs;
  });
  OpenReadOut();
  AddLong("complete", [] { return g_KfgReadComplete == 1; }, [this, start, busy] {
    const double seconds = std::chrono::duration<double>(Clock::now() - *start).count();
    ReportPacedRun("read-out of a 742/520 pair", seconds, 9600, *busy);
    const sim::SerialFaceStats st = face->Stats();
    EXPECT_GE(seconds, st.bytesOut * 10.0 / 9600.0 * 0.95);  // the pacing held
  }, 900);
  CloseJob();
  display.Add("closed", [this] { return g_MainWindow->JobWindow == nullptr; }, [this, reference] {
    EXPECT_TRUE(recdump::SameRecord(reference, recdump::DumpRecord(*g_KfgRecord)));
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
