// The shell fixture for read-outs through a job window: a state file of the simulated
// exchange, the in-process reference read-out of it, the exchange behind the DDE stand-in or
// a pty, and script steps that may wait longer than one step's ten seconds.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "config_model/lvfv.h"
#include "config_model/text_tables.h"
#include "configurator/kfg_read.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "config_model_testing/record_dump.h"
#include "shell_fixture.h"

namespace shelltest {

inline constexpr char kPassword[] = "geheim";

struct ReadOutTest : ShellTest {
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    ShellTest::SetUp();
    previousHandler_ = GetJobHandler(JOB_KFG_READ);
    RegisterKfgReadJob();
    LoadShell();
  }
  void TearDown() override {
    SetJobHandler(JOB_KFG_READ, previousHandler_);
    ShellTest::TearDown();
  }

  std::string StatePath() const { return dir + "/prepared.state"; }

  // The in-process read-out of a state file (the chain fed straight from a sim::Exchange of
  // its own) with the weekday fold of the closing job window: the record the job window must
  // leave. Runs before the link is up; the requests it counted are in referenceRequests.
  std::vector<std::string> Reference(const std::string& path, const sim::Faults& faults = {}) {
    std::unique_ptr<CKfgRecord> r(ReferenceRecord(path, faults));
    return recdump::DumpRecord(*r);
  }
  // The same record itself (the caller owns it).
  CKfgRecord* ReferenceRecord(const std::string& path, const sim::Faults& faults = {}) {
    sim::Exchange ex;
    std::string error;
    EXPECT_TRUE(ex.LoadState(path, &error)) << error;
    ex.SetFaults(faults);
    std::deque<sim::Frame> sent;
    CtiSetSendTap([&](const unsigned char* f, int n) { sent.emplace_back(f, f + n + 1); });
    CKfgRecord* saved = g_KfgRecord;
    g_KfgRecord = NewBareRecord();
    KfgReadReset();
    g_KfgReadComplete = 0;
    ex.Receive(sim::MakeFrame(1, 0xFF, 0, 0x10, 0, {0x12, 14}));
    g_CtiLinkId = ex.LinkId();
    g_CtiUnit = 0;
    CtiGetAnlKfgStart();
    struct : IKfgReadJob {
      void ElemInfo(const char*) override {}
      void ReadComplete() override {}
    } quiet;
    referenceRequests = 0;
    std::uint8_t lastType = 0, lastItem = 0;
    while (!sent.empty() && referenceRequests < 50000) {
      const sim::Frame req = sent.front();
      sent.pop_front();
      ++referenceRequests;
      lastType = req[7];
      lastItem = req[8];
      for (const sim::Frame& ans : ex.Receive(req)) {
        unsigned char buf[CTI_FRAME_SIZE] = {};
        std::memcpy(buf, ans.data(), std::min<std::size_t>(ans.size(), CTI_FRAME_SIZE));
        KfgReadStep(&quiet, static_cast<plat::WPARAM>(buf[0] + 2), buf);
      }
    }
    CtiSetSendTap(nullptr);
    EXPECT_EQ(g_KfgReadComplete, 1) << "stopped after " << referenceRequests << " requests, the last "
                                    << std::hex << int(lastType) << "/" << std::dec << int(lastItem);
    g_KfgRecord->FoldMsnWeekdays();
    g_KfgRecord->FoldDdiWeekdays();
    g_KfgRecord->FoldTfeWeekdays();
    CKfgRecord* read = g_KfgRecord;
    g_KfgRecord = saved;
    g_KfgReadComplete = 0;
    g_CtiUnit = 0;
    KfgReadReset();
    CtiResetSession();
    return read;
  }

  // What the menu puts in place before a read-out: a bare record; the password is set so
  // that keeping it shows.
  static CKfgRecord* NewBareRecord() {
    auto* r = new CKfgRecord();
    std::strcpy(r->StartPassword, kPassword);
    return r;
  }
  // The record an incomplete read-out must leave.
  static std::vector<std::string> FreshDefaultDump() {
    CKfgRecord r;
    r.KfgSystemBlock.Anlagenart = ANLAGENART_SINGLE;
    r.NewConfiguration(Lvfv(9), nullptr);
    std::strcpy(r.StartPassword, kPassword);
    return recdump::DumpRecord(r);
  }

  void StartDde() { StartDdeExchange(); }
  void StartPty(sim::SerialFaceOptions options = {}) { StartExchange(options); }
  void LoadPrepared() {
    std::string error;
    ASSERT_TRUE(exchange.LoadState(StatePath(), &error)) << error;
    exchange.ClearTrace();
  }

  void OpenReadOut() {
    display.Then("open read-out", [this] {
      delete g_KfgRecord;
      g_KfgRecord = NewBareRecord();
      job = new CJobWindow(nullptr, JOB_KFG_READ);
    });
  }
  void CloseJob() {
    display.Then("close job", [this] { app->events().Put(UI_EVENT(kit::S_CLOSE, job)); });
  }
  std::string Status() { return job && job->StatusLine ? job->StatusLine->Text() : ""; }
  std::string CloseText() { return job && job->CloseButton ? job->CloseButton->Text() : ""; }
  bool AktorItemSelectable() {
    kit::MenuItem* item = FindMenuItem(g_MainWindow->Menu(10300), 10312);
    EXPECT_NE(item, nullptr);
    return item && item->Selectable();
  }

  // A step that may take up to budget seconds: it comes back every few seconds, so the
  // display's limit per step does not end it.
  void AddLong(const std::string& what, std::function<bool()> ready, std::function<void()> act, int budget = 120) {
    auto w = std::make_shared<Waiter>();
    w->what = what;
    w->ready = std::move(ready);
    w->act = std::move(act);
    w->budget = std::chrono::seconds(budget);
    waiters_.push_back(w);
    display.Then(what, [this, wp = std::weak_ptr<Waiter>(w)] { Arm(wp); });
  }

  // For the paced benchmarks: the run of `what` against the time the bytes on the wire take
  // one after the other, (bytes to the program + bytes from it) x 10 / baud s, and against
  // the time the line carried a byte in at least one direction (busyBeforeUs: its busy time
  // when the run started), printed and recorded; the line's counters are checked for repeats
  // and rejected frames. The second ratio's excess over 1 is the time the line stood idle.
  void ReportPacedRun(const char* what, double seconds, int baud, std::int64_t busyBeforeUs = 0) {
    const sim::SerialFaceStats st = face->Stats();
    const double bound = (st.bytesIn + st.bytesOut) * 10.0 / baud;
    const double busy = static_cast<double>(st.lineBusyUs - busyBeforeUs) / 1e6;
    std::printf("%s at %d baud: %d frames to the exchange, %d bytes from the program, %d bytes to it, %.2f s; "
                "bound %.2f s; ratio %.3f; line busy %.2f s; ratio to busy %.3f\n",
                what, baud, st.framesIn, st.bytesIn, st.bytesOut, seconds, bound, seconds / bound, busy,
                seconds / busy);
    RecordProperty("bytes_in", st.bytesIn);
    RecordProperty("bytes_out", st.bytesOut);
    RecordProperty("milliseconds", static_cast<int>(seconds * 1000));
    RecordProperty("line_busy_milliseconds", static_cast<int>(busy * 1000));
    EXPECT_EQ(st.repeatsOut, 0);
    EXPECT_EQ(st.rejectedIn, 0);
  }

  CJobWindow* job = nullptr;
  int referenceRequests = 0;
  std::vector<std::string> expected_;
  std::size_t boxes_ = 0;

 private:
  struct Waiter {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
    std::chrono::seconds budget{0};
    Clock::time_point until{};
  };
  void Arm(std::weak_ptr<Waiter> wp) {
    auto w = wp.lock();
    if (!w) return;
    if (w->until == Clock::time_point{}) w->until = Clock::now() + w->budget;
    const Clock::time_point slice = Clock::now() + std::chrono::seconds(5);
    display.steps.push_front({w->what, [wp, slice] {
                                auto x = wp.lock();
                                return !x || x->ready() || Clock::now() > slice;
                              },
                              [this, wp] {
                                auto x = wp.lock();
                                if (!x) return;
                                if (x->ready()) {
                                  x->act();
                                } else if (Clock::now() > x->until) {
                                  ADD_FAILURE() << "never happened: " << x->what;
                                  display.steps.clear();
                                } else {
                                  Arm(wp);
                                }
                              }});
  }
  JobHandler previousHandler_ = nullptr;
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace shelltest
