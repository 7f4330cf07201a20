// Maintenance over ISDN against the simulated exchange's CAPI face: the firmware download in
// raw blocks over a dial-out call, with the exchange refusing blocks or giving up.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "configurator/maintenance_jobs.h"
#include "configurator/main_menu.h"
#include "isdn_fixture.h"

namespace shelltest {
namespace {

constexpr int kGetAnl = 0x10, kSetAnl = 0x11, kDelAnl = 0x13;
constexpr std::uint32_t kFlash = 0x200000, kBlock = 1792;

struct IsdnMaintenanceTest : IsdnTest {
  void SetUp() override {
    IsdnTest::SetUp();
    RegisterMaintenanceJobs();
  }
  CJobWindow* Job() {
    for (kit::Object* w : app->windows().Children())
      if (auto* j = dynamic_cast<CJobWindow*>(w)) return j;
    return nullptr;
  }
  std::string JobStatus() {
    CJobWindow* j = Job();
    return j && j->StatusLine ? j->StatusLine->Text() : "";
  }
  std::string CloseText() {
    CJobWindow* j = Job();
    return j && j->CloseButton ? j->CloseButton->Text() : "";
  }
  bool JobDone() {
    CJobWindow* j = Job();
    return j && j->Finished();
  }
  void Menu(int value) {
    display.Then("menu " + std::to_string(value), [value] { RunMenuCommand(value); });
  }
  void CloseAnyJob() {
    display.Then("close", [this] {
      if (CJobWindow* j = Job()) app->events().Put(UI_EVENT(kit::S_CLOSE, j));
    });
    display.Add("closed", [this] { return Job() == nullptr; }, [] {});
  }
  std::vector<std::uint8_t> Flash() {
    std::vector<std::uint8_t> out;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { out = m.Bank(1); });
    return out;
  }
  bool ExchangeInDownloadMode() { return exchange.DownloadMode(); }
};

std::string MakeImage() {
  std::string image;
  for (std::uint32_t i = 0; i < 0x100000; ++i) image.push_back(static_cast<char>((i * 29) ^ (i >> 10)));
  return image;
}

// The download from menu 10182 over a dial-out call: the 128-byte header stays behind, the
// blocks go in address order, 1792 bytes each and the last one 256 (the exchange refuses a
// block whose length, address or checksum does not fit, so a clean run with no refusal and
// the flash equal to the image pins the layout). A refused block is sent again, and nothing
// new goes out until it has been taken; the third resend may still be taken, the fourth
// refusal or the exchange giving up ends the download with MSG 179 and leaves download mode.
TEST_F(IsdnMaintenanceTest, FirmwareDownloadInRawBlocks) {
  struct Row {
    const char* name;
    std::map<std::uint32_t, int> refuse;  // address -> refusals
    std::uint32_t giveUpAt;
    bool completes;
  };
  const std::uint32_t middle = kFlash + 5 * kBlock, last = kFlash + 585 * kBlock;
  const Row rows[] = {{"clean", {}, 0, true},
                      {"first block refused once", {{kFlash, 1}}, 0, true},
                      {"third resend taken", {{middle, 3}}, 0, true},
                      {"last block refused twice", {{last, 2}}, 0, true},
                      {"fourth refusal", {{middle, 4}}, 0, false},
                      {"the exchange gives up", {}, middle, false}};
  const std::string image = MakeImage();
  WriteFile("fw.Ld", std::string(128, 'H') + image);
  std::uint16_t sum = 0;
  for (char c : image) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
  char flashOk[40];
  std::snprintf(flashOk, sizeof flashOk, "FLASH OK Crc = %04X", sum);
  auto before = std::make_shared<sim::CapiFaceStats>();

  for (const Row& r : rows) {
    display.Then(std::string("set up: ") + r.name, [this, r, before] {
      sim::CapiFaults f;
      f.refuseRawAt = r.refuse;
      f.giveUpRawAt = r.giveUpAt;
      capi->SetFaults(f);
      exchange.WithMaintenance([](sim::SimMaintenance& m) { m.Write(kFlash, std::vector<std::uint8_t>(0x100000, 0xFF)); });
      exchange.ClearTrace();
      *before = capi->Stats();
      display.fileDialogs.QueuePath(dir + "/fw.Ld");
      if (r.completes) display.messageBoxes.QueueAnswer(kit::Answer::NO);  // MSG 180: stay on this bank
    });
    Menu(10182);
    AddLong(std::string("ended: ") + r.name, [this] { return JobDone(); }, [=, this] {
      SCOPED_TRACE(r.name);
      const sim::CapiFaceStats st = capi->Stats();
      const std::vector<std::uint32_t> got(st.rawAddresses.begin() + static_cast<long>(before->rawAddresses.size()), st.rawAddresses.end());
      EXPECT_EQ(Received(kSetAnl, 47), 1);
      EXPECT_EQ(Received(kDelAnl, 47), 1) << "download mode left";
      EXPECT_FALSE(ExchangeInDownloadMode());
      // Each block once, in address order, except a refused one: sent again right away, and
      // nothing new meanwhile (only the block already in flight behind it).
      std::vector<std::uint32_t> distinct;
      for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::find(distinct.begin(), distinct.end(), got[k]) == distinct.end()) distinct.push_back(got[k]);
      }
      for (std::size_t k = 0; k < distinct.size(); ++k) EXPECT_EQ(distinct[k], kFlash + k * kBlock) << k;
      for (const auto& [address, times] : r.refuse) {
        const auto first = std::find(got.begin(), got.end(), address);
        const auto lastSent = std::find(got.rbegin(), got.rend(), address).base() - 1;
        ASSERT_NE(first, got.end());
        EXPECT_EQ(std::count(got.begin(), got.end(), address), std::min(times, 3) + 1);
        for (auto it = first; it <= lastSent; ++it)
          EXPECT_TRUE(*it == address || *it == address + kBlock) << "a new block while one was refused";
      }
      if (r.completes) {
        EXPECT_EQ(distinct.size(), 586u);
        EXPECT_EQ(st.rawRefused - before->rawRefused, static_cast<int>(r.refuse.empty() ? 0 : r.refuse.begin()->second));
        EXPECT_TRUE(Flash() == std::vector<std::uint8_t>(image.begin(), image.end()));
        EXPECT_EQ(JobStatus(), flashOk);
        EXPECT_EQ(Received(kGetAnl, 46), 1);
      } else {
        EXPECT_EQ(JobStatus(), MsgItem(179));
        EXPECT_LT(distinct.size(), 586u);
      }
    });
    AddLong(std::string("released: ") + r.name, [] { return g_LinkUp == 0 && NothingRuns(); }, [] {});
    CloseAnyJob();
  }
  display.Then("no violations", [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    EXPECT_EQ(capi->Stats().dials, 6);
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
