// The shell fixture for write-backs through a job window: a read-out of the exchange into a
// bare record (the record dump kept), the write-back of the current record with its 10-second
// wait run on the fake clock and its final box kept, and the fields that the write-back cannot
// carry, masked in comparisons.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "configurator/kfg_write.h"
#include "exchange_sim/prepared.h"
#include "read_out_fixture.h"

namespace shelltest {

// A record dump without the fields that no write-back carries, each with the reason.
inline std::vector<std::string> TransferredFields(const std::vector<std::string>& dump) {
  std::vector<std::string> kept;
  for (const std::string& line : dump) {
    // The charge counter is the exchange's own count: a write-back can only clear it, so the
    // second exchange reports its own.
    if (line.rfind("tln[", 0) == 0 && line.find("].GebCounter=") != std::string::npos) continue;
    kept.push_back(line);
  }
  return kept;
}

struct WriteBackTest : ReadOutTest {
  // The CTI server conversation or a pty.
  enum class Line { Dde, Pty };
  void StartLine(Line line) {
    if (line == Line::Dde) StartDde();
    else StartPty();
  }

  void SetUp() override {
    ReadOutTest::SetUp();
    previousWrite_ = GetJobHandler(JOB_KFG_WRITE);
    RegisterKfgWriteJob();
  }
  void TearDown() override {
    SetJobHandler(JOB_KFG_WRITE, previousWrite_);
    ReadOutTest::TearDown();
  }

  // Steps: the exchange read into a bare record, the job window closed, the record's dump
  // kept in *out.
  void ReadInto(std::shared_ptr<std::vector<std::string>> out, const std::string& what) {
    display.Then(what + ": read", [] { g_KfgReadComplete = 0; });
    OpenReadOut();
    AddLong(what + ": read complete", [] { return g_KfgReadComplete == 1; }, [] {});
    CloseJob();
    display.Add(what + ": read closed", [] { return g_MainWindow->JobWindow == nullptr; }, [out] {
      EXPECT_EQ(g_JobState, JOB_IDLE);
      *out = recdump::DumpRecord(*g_KfgRecord);
    });
  }

  // Steps: the current record written back, the end of the master's session awaited, the
  // 10-second wait run off on the fake clock; the final box's text is kept in finalBox.
  // Steps of the test's own may go between OpenWriteBack and FinishWriteBack.
  void WriteBack(const std::string& what = "write-back") {
    OpenWriteBack(what);
    FinishWriteBack(what);
  }
  void OpenWriteBack(const std::string& what) {
    display.Then(what + ": open", [this] {
      finalBox.clear();
      job = new CJobWindow(nullptr, JOB_KFG_WRITE);
    });
  }
  void FinishWriteBack(const std::string& what) {
    AddLong(what + ": written", [this] { return job != nullptr && job->Done == 1; }, [this] {
      EXPECT_EQ(Status(), MsgItem(151));
      EXPECT_EQ(CloseText(), MsgItem(30));
      EXPECT_EQ(job->SessionOpen, 0);
      EXPECT_FALSE(exchange.SessionOpen(0));
      EXPECT_FALSE(exchange.SessionOpen(1));
      boxes_ = display.messageBoxes.shown.size();
      plat::AdvanceTime(clock, 10000);
    });
    display.Add(what + ": closed", [] { return g_MainWindow->JobWindow == nullptr; }, [this] {
      ASSERT_GT(display.messageBoxes.shown.size(), boxes_) << "no final box";
      finalBox = display.messageBoxes.shown.back().text;
      EXPECT_EQ(g_JobState, JOB_IDLE);
    });
  }

  // The requests since the exchange's last reset as it received them, without the bytes
  // that differ from one run to the next (sequence number, link id) and without logins and
  // logoffs (whether a job finds the link up depends on the one before it).
  std::vector<sim::Frame> Requests() {
    std::vector<sim::Frame> out;
    for (sim::Frame f : exchange.ReceivedFrames()) {
      if ((f[7] == 0x10 || f[7] == 0x13) && f[8] == 0) continue;
      f[3] = f[5] = f[6] = 0;
      out.push_back(f);
    }
    return out;
  }

  std::string finalBox;

 private:
  JobHandler previousWrite_ = nullptr;
};

}  // namespace shelltest
