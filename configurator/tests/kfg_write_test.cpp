// The write-back against the simulated exchange, in-process: every request goes to a
// sim::Exchange, every answer comes back to KfgWriteStep; the record written is read back
// with the read-out and compared field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "config_model_testing/record_dump.h"
#include "config_model_testing/texts.h"
#include "configurator/kfg_read.h"
#include "configurator/kfg_write.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/exchange.h"
#include "kit/services.h"
#include "prepared_config.h"

namespace {

class RecordingWriteJob : public IKfgWriteJob {
 public:
  void ElemInfo(const char* text) override { traces.emplace_back(text); }
  void SessionClosed() override { ++sessionClosed; }
  void ModelRefused() override { ++refused; }
  void WriteComplete() override { ++completed; }
  std::vector<std::string> traces;
  int sessionClosed = 0, refused = 0, completed = 0;
};

class QuietReadJob : public IKfgReadJob {
 public:
  void ElemInfo(const char*) override {}
  void ReadComplete() override {}
};

using sim::Frame;

class WriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    testtexts::Install();
    savedMode_ = g_CtiMode.load();
    CtiResetSession();
    g_CtiMode = CTI_MODE_DDE;
    CtiSetSendTap([this](const unsigned char* frame, int count) { sent.emplace_back(frame, frame + count + 1); });
    KfgReadReset();
    KfgWriteReset();
  }
  void TearDown() override {
    CtiSetSendTap(nullptr);
    delete g_KfgRecord;
    g_KfgRecord = nullptr;
    KfgReadReset();
    KfgWriteReset();
    g_KfgReadComplete = 0;
    g_CtiUnit = 0;
    CtiResetSession();
    g_CtiMode = savedMode_;
    testtexts::Remove();
  }

  static void Login(sim::Exchange& ex) {
    ex.Receive(sim::MakeFrame(1, 0xFF, 0, 0x10, 0, {0x12, 14}));
    g_CtiLinkId = ex.LinkId();
  }

  // Hands each request to ex and each answer to step until nothing more is sent. Requests
  // are kept in requests (the exchange keeps only a window of them).
  void Pump(sim::Exchange& ex, const std::function<void(const unsigned char*, int)>& step, int limit = 50000) {
    int handled = 0;
    while (!sent.empty() && handled++ < limit) {
      Frame req = sent.front();
      sent.pop_front();
      requests.push_back(req);
      for (const Frame& ans : ex.Receive(req)) {
        unsigned char buf[CTI_FRAME_SIZE] = {};
        std::memcpy(buf, ans.data(), std::min<std::size_t>(ans.size(), CTI_FRAME_SIZE));
        if (filter_ && !filter_(buf)) continue;
        step(buf, CtiFrameDataLen(static_cast<plat::WPARAM>(buf[0] + 2), buf));
      }
    }
  }

  // Reads ex into a new current record; true when the read-out completed.
  bool ReadOut(sim::Exchange& ex) {
    delete g_KfgRecord;
    g_KfgRecord = new CKfgRecord;
    KfgReadReset();
    g_KfgReadComplete = 0;
    Login(ex);
    g_CtiUnit = 0;
    CtiGetAnlKfgStart();
    QuietReadJob quiet;
    Pump(ex, [&](const unsigned char* f, int n) { KfgReadStep(&quiet, f, n); });
    g_KfgRecord->FoldMsnWeekdays();
    g_KfgRecord->FoldDdiWeekdays();
    g_KfgRecord->FoldTfeWeekdays();
    return g_KfgReadComplete == 1;
  }

  // Writes the current record into ex as the job does: reset, GET ANL_KFG_START, answers.
  void Write(sim::Exchange& ex) {
    requests.clear();
    Login(ex);
    KfgWriteReset();
    g_CtiUnit = 0;
    CtiGetAnlKfgStart();
    Pump(ex, [&](const unsigned char* f, int n) { KfgWriteStep(&job, f, n); });
  }

  // The SET requests written, as (unit, type, item, data).
  struct Req {
    int Unit, Type, Item;
    std::vector<std::uint8_t> Data;
  };
  std::vector<Req> Requests(int type = -1, int item = -1) const {
    std::vector<Req> out;
    for (const Frame& r : requests) {
      if ((type >= 0 && r[7] != type) || (item >= 0 && r[8] != item)) continue;
      out.push_back({r[4], r[7], r[8], std::vector<std::uint8_t>(r.begin() + 10, r.begin() + 10 + r[9])});
    }
    return out;
  }
  int IndexOf(std::function<bool(const Frame&)> pred, bool last = false) const {
    int found = -1;
    for (int i = 0; i < static_cast<int>(requests.size()); ++i)
      if (pred(requests[static_cast<std::size_t>(i)])) {
        found = i;
        if (!last) break;
      }
    return found;
  }

  // A fresh record of the given models (slave 0: a single unit).
  static void NewRecord(int master, int slave) {
    delete g_KfgRecord;
    g_KfgRecord = new CKfgRecord;
    auto name = [](int code) {
      switch (code) {
        case 310: return Lvfv(13);
        case 520: return Lvfv(14);
        case 521: return Lvfv(15);
        case 522: return Lvfv(16);
        case 740: return Lvfv(12);
        case 741: return Lvfv(11);
        default: return Lvfv(10);
      }
    };
    g_KfgRecord->KfgSystemBlock.Anlagenart = slave ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
    g_KfgRecord->NewConfiguration(name(master), slave ? name(slave) : nullptr);
  }

  std::deque<Frame> sent;
  std::vector<Frame> requests;
  RecordingWriteJob job;
  std::function<bool(unsigned char*)> filter_;

 private:
  unsigned char savedMode_ = 0;
};

// ---- round trips: read A out, write the record into B, read B out ----------------------------

// Fields the write-back does not carry: the X.31 mode always goes out as 1 (it reads back as
// MEN 306), and the charge counter is the exchange's own (B keeps its own count).
bool NotTransferred(const std::string& line) {
  if (line.rfind("sys.X31Entry[", 0) == 0 && line.find("].Mode=") != std::string::npos) return true;
  return line.rfind("tln[", 0) == 0 && line.find("].GebCounter=") != std::string::npos;
}

struct RoundTrip : WriteBack, ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(RoundTrip, TheRecordReadsBackFieldByField) {
  const auto [master, slave] = GetParam();
  sim::Exchange a;
  if (master == 742) {
    // A prepared exchange that touches every item group.
    prepared::Prepare(
        a,
        [&](int unit, const std::function<void()>& build) {
          g_CtiUnit = static_cast<unsigned char>(unit);
          build();
          while (!sent.empty()) {
            a.Receive(sent.front());
            sent.pop_front();
          }
          g_CtiUnit = 0;
        },
        slave);
  } else {
    a.SetModel(1, 0);
    ASSERT_TRUE(a.SetModel(0, master));
    if (slave) ASSERT_TRUE(a.SetModel(1, slave));
  }
  ASSERT_TRUE(ReadOut(a));
  const std::vector<std::string> first = recdump::DumpRecord(*g_KfgRecord);

  sim::Exchange b;
  b.SetModel(1, 0);
  ASSERT_TRUE(b.SetModel(0, master));
  if (slave) ASSERT_TRUE(b.SetModel(1, slave));
  b.SetStrictSessions(true);
  Write(b);
  EXPECT_EQ(job.completed, 1);
  EXPECT_EQ(job.refused, 0);
  EXPECT_EQ(KfgWriteRefusedCount(), 0) << KfgWriteRefusedTrace(0);
  EXPECT_FALSE(b.SessionOpen(0));
  EXPECT_FALSE(b.SessionOpen(1));

  ASSERT_TRUE(ReadOut(b));
  const std::vector<std::string> second = recdump::DumpRecord(*g_KfgRecord);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    if (!NotTransferred(first[i])) EXPECT_EQ(first[i], second[i]);
}

std::string PairName(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
  return "M" + std::to_string(info.param.first) + (info.param.second ? "_S" + std::to_string(info.param.second) : "");
}
INSTANTIATE_TEST_SUITE_P(, RoundTrip,
                         ::testing::Values(std::pair{742, 0}, std::pair{742, 520}, std::pair{742, 742},
                                           std::pair{310, 0}, std::pair{522, 0}, std::pair{740, 0},
                                           std::pair{520, 310}),
                         PairName);

}  // namespace
