// The firmware download of a full 1 MiB image in raw blocks over a dial-out call whose B
// channel carries 8000 bytes a second each way (64 kbit/s) and confirms each block when it
// has been carried, against the time its wire bytes take one after the other:
// (bytes to the exchange + bytes from it) / 8000 s, and against the time the channel carries
// a byte in at least one direction. Real time is measured from the menu command to the flash
// check's answer; the program's timers stay on the fake clock.
#include <chrono>
#include <cstdio>

#include "configurator/main_menu.h"
#include "configurator/maintenance_jobs.h"
#include "isdn_fixture.h"

namespace shelltest {
namespace {

TEST_F(IsdnTest, FirmwareDownloadOverAPacedBChannel) {
  RegisterMaintenanceJobs();
  std::string image;
  for (std::uint32_t i = 0; i < 0x100000; ++i) image.push_back(static_cast<char>((i * 29) ^ (i >> 10)));
  WriteFile("fw.Ld", std::string(128, 'H') + image);
  capi->SetPace(8000);
  display.fileDialogs.QueuePath(dir + "/fw.Ld");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // MSG 180: stay on this bank, check the flash
  auto start = std::make_shared<Clock::time_point>();
  auto busy = std::make_shared<std::int64_t>();
  display.Then("start", [this, start, busy] {
    *start = Clock::now();
    *busy = capi->Stats().channelBusyUs;
    RunMenuCommand(10182);
  });
  AddLong("flash checked", [] { return g_MainWindow->JobWindow && g_MainWindow->JobWindow->Finished(); },
          [this, start, busy, image] {
            const double seconds = std::chrono::duration<double>(Clock::now() - *start).count();
            const sim::CapiFaceStats st = capi->Stats();
            const double wire = (st.wireBytesIn + st.wireBytesOut) / 8000.0;
            const double carried = static_cast<double>(st.channelBusyUs - *busy) / 1e6;
            std::printf("firmware download of 1 MiB in %zu raw blocks over a 64 kbit/s B channel: %.2f s, wire "
                        "bytes %d in + %d out = %.2f s, ratio %.3f; channel busy %.2f s, ratio to busy %.3f\n",
                        st.rawAddresses.size(), seconds, st.wireBytesIn, st.wireBytesOut, wire, seconds / wire,
                        carried, seconds / carried);
            RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
            RecordProperty("wire_bytes", st.wireBytesIn + st.wireBytesOut);
            EXPECT_EQ(st.rawAddresses.size(), 586u);
            EXPECT_GE(seconds, st.wireBytesIn / 8000.0 * 0.95);  // the pacing held
            std::vector<std::uint8_t> flash;
            exchange.WithMaintenance([&](sim::SimMaintenance& m) { flash = m.Bank(1); });
            EXPECT_TRUE(flash == std::vector<std::uint8_t>(image.begin(), image.end()));
          },
          900);
  display.Then("close", [this] {
    if (g_MainWindow->JobWindow) app->events().Put(UI_EVENT(kit::S_CLOSE, g_MainWindow->JobWindow));
  });
  display.Add("closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
