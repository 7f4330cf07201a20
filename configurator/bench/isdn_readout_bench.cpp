// The read-out of a full pair (742 master, 520 slave) over a dial-out call whose B channel
// carries 8000 bytes a second each way (64 kbit/s) and confirms each block when it has been
// carried, against the time its wire bytes (blocks with their framing and filler) take one
// after the other: (bytes to the program + bytes from it) / 8000 s, and against the time the
// channel carries a byte in at least one direction (its excess over 1 is the time the channel
// stood idle). Real time is measured; the program's timers stay on the fake clock.
#include <chrono>
#include <cstdio>

#include "isdn_fixture.h"
#include "prepared_config.h"

namespace shelltest {
namespace {

TEST_F(IsdnTest, FullPairOverAPacedBChannel) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
  const std::vector<std::string> reference = Reference(StatePath());
  LoadPrepared();
  capi->SetPace(8000);
  auto start = std::make_shared<Clock::time_point>();
  auto busy = std::make_shared<std::int64_t>();
  display.Then("start", [this, start, busy] {
    *start = Clock::now();
    *busy = capi->Stats().channelBusyUs;
  });
  OpenReadOut();
  AddLong("complete", [] { return g_KfgReadComplete == 1; }, [this, start, busy] {
    const double seconds = std::chrono::duration<double>(Clock::now() - *start).count();
    const sim::CapiFaceStats st = capi->Stats();
    const double wire = (st.wireBytesIn + st.wireBytesOut) / 8000.0;
    const double carried = static_cast<double>(st.channelBusyUs - *busy) / 1e6;
    std::printf("read-out of a 742/520 pair over a 64 kbit/s B channel: %.2f s, wire bytes %d in + %d out "
                "= %.2f s, ratio %.3f; channel busy %.2f s, ratio to busy %.3f; %d frames to the exchange\n",
                seconds, st.wireBytesIn, st.wireBytesOut, wire, seconds / wire, carried, seconds / carried,
                st.framesIn);
    RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
    RecordProperty("channel_busy_milliseconds", static_cast<int>(carried * 1000));
    EXPECT_GE(seconds, st.wireBytesOut / 8000.0 * 0.95);  // the pacing held
  }, 900);
  CloseJob();
  display.Add("closed", [this] { return g_MainWindow->JobWindow == nullptr; }, [this, reference] {
    (void)reference;
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
