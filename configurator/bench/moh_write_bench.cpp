// The music-on-hold write job (menu 10181) of a full .moh file over a pty on which the
// simulated line carries at most 960 bytes a second each way (9600 baud, 10 bits a byte),
// timed from the menu command to the job's end, against the time the bytes on the wire take
// one after the other: (bytes to the program + bytes from it) x 10 / 9600 s, and against the
// time the line carries a byte in at least one direction. Real time is
// measured; the program's own timers stay on the fake clock.
#include <chrono>
#include <memory>

#include "configurator/main_menu.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/wave_moh.h"
#include "moh_oracle.h"
#include "read_out_fixture.h"

namespace shelltest {
namespace {

struct MohWriteBench : ReadOutTest {
  void SetUp() override {
    ReadOutTest::SetUp();
    RegisterMaintenanceJobs();
  }
};

TEST_F(MohWriteBench, FullFileOverAPacedPty) {
  // A converted tune, so the bytes the line escapes come as often as in music.
  WriteFile("tune.wav", mohoracle::SignalWav(22050, 1, 2, 22050 * 9));
  ASSERT_EQ(ConvertWavToMoh((dir + "/tune.wav").c_str()), 1);
  const std::string moh = ReadFile(dir + "/tune.moh");
  ASSERT_EQ(moh.size(), 44u + 65536u);
  sim::SerialFaceOptions o;
  o.baud = 9600;
  o.pace = true;
  StartPty(o);
  display.fileDialogs.QueuePath(dir + "/tune.moh");
  auto start = std::make_shared<Clock::time_point>();
  auto busy = std::make_shared<std::int64_t>();
  display.Then("menu 10181", [this, start, busy] {
    *start = Clock::now();
    *busy = face->Stats().lineBusyUs;
    RunMenuCommand(10181);
  });
  auto finished = [] { return g_MainWindow->JobWindow && g_MainWindow->JobWindow->Finished(); };
  AddLong("written", finished, [this, start, busy, moh] {
    const double seconds = std::chrono::duration<double>(Clock::now() - *start).count();
    ReportPacedRun("music-on-hold write of 65,536 bytes", seconds, 9600, *busy);
    const sim::SerialFaceStats st = face->Stats();
    EXPECT_GE(seconds, st.bytesIn * 10.0 / 9600.0 * 0.95);  // the pacing held
    std::vector<std::uint8_t> held;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { held = m.Read(0x190000, 0x10000); });
    EXPECT_TRUE(std::string(held.begin(), held.end()) == moh.substr(44));
  }, 900);
  display.Then("close", [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, g_MainWindow->JobWindow)); });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
