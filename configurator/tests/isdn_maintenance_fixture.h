// The ISDN fixture with the maintenance jobs registered, and the steps of a remote-maintenance
// session against the simulated exchange's CAPI face: the program waits for the call, the
// exchange calls with its code.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "configurator/maintenance_jobs.h"
#include "configurator/main_menu.h"
#include "isdn_fixture.h"

namespace shelltest {

constexpr int kGetAnl = 0x10, kSetAnl = 0x11, kDelAnl = 0x13;
constexpr std::uint32_t kFlash = 0x200000, kBlock = 1792;

struct IsdnMaintenanceTest : IsdnTest {
  void SetUp() override {
    IsdnTest::SetUp();
    RegisterMaintenanceJobs();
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

  // Remote maintenance: what the exchange counted.
  int Counted(int sim::SimMaintenance::*counter) {
    int n = 0;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { n = m.*counter; });
    return n;
  }
  int CodeAcks() { return Counted(&sim::SimMaintenance::remoteCodeAcks); }
  int SessionEnds() { return Counted(&sim::SimMaintenance::remoteSessionEnds); }
  std::string Title() { return g_MainWindow->Text(); }
  // The program waits for the exchange's call with this code in its record (from the code
  // dialog's button; a code emptied as menu 10460 empties it, with its job window opened by
  // itself), and the exchange calls with its own code; the step after it runs once the
  // program has read the code.
  // The listen mode with large blocks is the one whose firmware download goes in raw blocks.
  void WaitAndCall(const std::string& recordCode, const std::vector<std::uint8_t>& exchangeCode, bool emptied = false,
                   unsigned char mode = CTI_MODE_CAPI_WAIT) {
    display.Then("wait for the call", [this, recordCode, exchangeCode, emptied, mode] {
      SetMode(mode);
      g_ServiceMode = 1;
      if (!g_KfgRecord) g_KfgRecord = NewBareRecord();
      char* code = g_KfgRecord->KfgSystemBlock.FwzCode;
      std::snprintf(code, sizeof g_KfgRecord->KfgSystemBlock.FwzCode, "%s", recordCode.c_str());
      exchange.SetRemoteMaintenanceCode(exchangeCode);
      exchange.ClearTrace();
      acksBefore = CodeAcks();
      if (!emptied) {
        RunMenuCommand(11002);
      } else {
        code[0] = '\0';  // as menu 10460 empties it: the other bytes stay
        new CJobWindow(nullptr, JOB_FWZ_START);
      }
    });
    AddLong("listening", [this] { return capi->Listening() && g_LinkUp == 1; }, [this] {
      EXPECT_EQ(JobStatus(), MsgItem(114));
      capi->Call();
    });
    AddLong("code read", [this] { return Received(kGetAnl, 29) == 1 && capi->Idle(); }, [this] {
      *settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    });
    // The program's answer, if any, follows its reading of the code at once.
    display.Add("settled", [this] { return std::chrono::steady_clock::now() > *settled && capi->Idle(); }, [] {});
  }
  int acksBefore = 0;
  std::size_t boxesBefore = 0;
  std::shared_ptr<std::chrono::steady_clock::time_point> settled = std::make_shared<std::chrono::steady_clock::time_point>();
};

inline std::string MakeImage() {
  std::string image;
  for (std::uint32_t i = 0; i < 0x100000; ++i) image.push_back(static_cast<char>((i * 29) ^ (i >> 10)));
  return image;
}

}  // namespace shelltest
