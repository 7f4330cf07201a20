// The charge read of a pair holding 1000 records each over a pty on which the simulated line
// carries at most 960 bytes a second each way (9600 baud, 10 bits a byte), against the time
// the bytes on the wire take one after the other: (bytes to the program + bytes from it) x 10
// / 9600 s, and against the time the line carries a byte in at least one direction (its
// excess over 1 is the time the line stood idle). The program's own timers stay on the fake
// clock.
#include <chrono>
#include <cstdio>

#include "charge_evaluation/off_requests.h"
#include "charge_fixture.h"

namespace chargetest {
namespace {

TEST_F(ChargeTest, TwoThousandRecordsOverAPacedPty) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  for (std::uint8_t unit : {0, 1})
    for (int i = 0; i < 1000; ++i) exchange.AddCharge(unit, Charge(i));
  sim::SerialFaceOptions o;
  o.baud = 9600;
  o.pace = true;
  StartSerial(o);
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t busyBefore = serial->Stats().lineBusyUs;
  RunMenuCommand(104);
  ASSERT_TRUE(Pump([&] { return !ReadWindowOpen(); }, 600)) << Status();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const sim::SerialFaceStats st = serial->Stats();
  const double bound = (st.bytesIn + st.bytesOut) * 10.0 / 9600.0;
  const double busy = static_cast<double>(st.lineBusyUs - busyBefore) / 1e6;
  std::printf("charge read of 2 x 1000 records at 9600 baud: %d frames to the exchange, %d bytes from the program, "
              "%d bytes to it, %.2f s; bound %.2f s; ratio %.3f; line busy %.2f s; ratio to busy %.3f\n",
              st.framesIn, st.bytesIn, st.bytesOut, seconds, bound, seconds / bound, busy, seconds / busy);
  RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
  RecordProperty("line_busy_milliseconds", static_cast<int>(busy * 1000));
  EXPECT_EQ(g_GebImage.Header.Count, 2000);
  EXPECT_EQ(Count(CTI_GET_OFF, OFF_GEBUEHREN), 250);
}

}  // namespace
}  // namespace chargetest
