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
 public:
  struct Req {
    int Unit, Type, Item;
    std::vector<std::uint8_t> Data;
  };

 protected:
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
    prepared::Prepare(a, prepared::Into(a, sent), slave);
  } else {
    a.SetModel(1, 0);
    ASSERT_TRUE(a.SetModel(0, master));
    if (slave) { ASSERT_TRUE(a.SetModel(1, slave)); }
  }
  ASSERT_TRUE(ReadOut(a));
  const std::vector<std::string> first = recdump::DumpRecord(*g_KfgRecord);

  sim::Exchange b;
  b.SetModel(1, 0);
  ASSERT_TRUE(b.SetModel(0, master));
  if (slave) { ASSERT_TRUE(b.SetModel(1, slave)); }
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
    if (!NotTransferred(first[i])) { EXPECT_EQ(first[i], second[i]); }
}

std::string PairName(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
  return "M" + std::to_string(info.param.first) + (info.param.second ? "_S" + std::to_string(info.param.second) : "");
}
std::string ModelName(const ::testing::TestParamInfo<int>& info) { return "M" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(, RoundTrip,
                         ::testing::Values(std::pair{742, 0}, std::pair{742, 520}, std::pair{742, 742},
                                           std::pair{310, 0}, std::pair{522, 0}, std::pair{740, 0},
                                           std::pair{520, 310}),
                         PairName);

// ---- the requests as the exchange receives them ------------------------------------------

// Data bytes of one SET built by the builders (the reference a request is compared with).
template <class F>
std::vector<std::uint8_t> Built(std::deque<Frame>& sent, F build) {
  sent.clear();
  build();
  EXPECT_EQ(sent.size(), 1u);
  const Frame f = sent.empty() ? Frame(10, 0) : sent.front();
  sent.clear();
  return std::vector<std::uint8_t>(f.begin() + 10, f.begin() + 10 + f[9]);
}

std::vector<std::pair<int, int>> Keys2(const std::vector<WriteBack::Req>& rs) {
  std::vector<std::pair<int, int>> out;
  for (const auto& r : rs) out.emplace_back(r.Data.at(0), r.Data.at(1));
  return out;
}

struct PorModeCase {
  int model;
  std::vector<int> ports;
};
struct PorModePorts : WriteBack, ::testing::WithParamInterface<PorModeCase> {};
TEST_P(PorModePorts, FollowTheModel) {
  NewRecord(GetParam().model, 0);
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ASSERT_TRUE(ex.SetModel(0, GetParam().model));
  Write(ex);
  EXPECT_EQ(job.completed, 1);
  std::vector<int> ports;
  for (const auto& r : Requests(0x21, POR_MODE)) ports.push_back(r.Data.at(1));
  EXPECT_EQ(ports, GetParam().ports);
}
INSTANTIATE_TEST_SUITE_P(, PorModePorts,
                         ::testing::Values(PorModeCase{310, {0, 1}}, PorModeCase{522, {0, 1, 2}},
                                           PorModeCase{520, {0, 1, 2, 3}}, PorModeCase{742, {0, 1, 2, 3}}),
                         [](const auto& info) { return "M" + std::to_string(info.param.model); });

TEST_F(WriteBack, SingleUnitSendsEachElementAsTheRecordHoldsIt) {
  NewRecord(522, 0);
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  CAnlUnit& u = *g_KfgRecord->Units[0];
  SetText(s.Okz, "089");
  SetText(s.Lkz, "0049");
  ASSERT_EQ(u.AnalogCount, 8);
  ASSERT_EQ(u.Ports[1].Kind, PORT_KIND_INTERN);
  ASSERT_EQ(u.Ports[2].Kind, PORT_KIND_INTERN);
  ASSERT_EQ(u.Ports[3].Kind, PORT_KIND_NONE);
  ASSERT_EQ(u.TfeCount, 2);
  SetText(u.AktorFunction[0], MenText(11));
  ASSERT_EQ(u.Ports[0].Kind, PORT_KIND_MSN);
  g_KfgRecord->CreateMsnTable(1, 0);
  ASSERT_NE(u.MsnTables[0], nullptr);
  SetText(u.MsnTables[0]->Entries[2].Msn, "4711");
  SetText(u.MsnTables[0]->Entries[3].Msn, "");
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ex.SetModel(0, 522);
  ex.SetStrictSessions(true);
  Write(ex);
  ASSERT_EQ(job.completed, 1);

  // Area and country codes without their leading zeros.
  ASSERT_EQ(Requests(0x21, POR_ORT).size(), 1u);
  EXPECT_EQ(Requests(0x21, POR_ORT)[0].Data, Built(sent, [] { CtiSetPorOrt(POR_GROUP_ISDN, 0, 0, "89"); }));
  EXPECT_EQ(Requests(0x21, POR_LAND)[0].Data, Built(sent, [] { CtiSetPorLand(POR_GROUP_ISDN, 0, 0, "49"); }));

  // The internal numbers: analogue 0-7, the door intercoms, S0 ports 1 and 2, the call groups.
  const std::vector<std::pair<int, int>> intRnr = {{0x20, 0}, {0x20, 1}, {0x20, 2}, {0x20, 3}, {0x20, 4}, {0x20, 5},
                                                   {0x20, 6}, {0x20, 7}, {0x20, 8}, {0x20, 9}, {0x40, 1}, {0x40, 2},
                                                   {0x80, 0}};
  EXPECT_EQ(Keys2(Requests(0x21, POR_INT_RNR)), intRnr);

  // MSN 3 has no number, and is still asked: 5 profiles with count 0, 7 days of each day item.
  int profiles = 0, days = 0;
  for (const auto& r : Requests(0x21)) {
    if (r.Data.size() < 3 || r.Data[1] != 0 || r.Data[2] != 3) continue;
    if (r.Item == POR_MSN_AVA_TLN) {
      ++profiles;
      EXPECT_EQ(r.Data.size(), 4u);  // count 0
    }
    if (r.Item >= POR_MSN_AVA_PROFIL && r.Item <= POR_MSN_AVA_RWS_ZEIT) ++days;
  }
  EXPECT_EQ(profiles, 5);
  EXPECT_EQ(days, 4 * 7);
  int amt3 = 0;
  for (const auto& r : Requests(0x21, POR_AMT_RNR))
    if (r.Data[1] == 0 && r.Data[2] == 3) {
      ++amt3;
      EXPECT_EQ(r.Data, Built(sent, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 0, 3, 0, "", 0, 0); }));
    }
  EXPECT_EQ(amt3, 1);

  // An actor with MEN 11 (bell) goes out as code 9.
  ASSERT_GE(Requests(0x61, AUX_AKTOR_FKT).size(), 1u);
  EXPECT_EQ(Requests(0x61, AUX_AKTOR_FKT)[0].Data, (std::vector<std::uint8_t>{0, 9}));

  // One request per answer, all on unit 0, and the session closed at the end.
  for (const auto& r : Requests()) EXPECT_EQ(r.Unit, 0);
  EXPECT_EQ(requests.back()[8], ANL_KFG_ENDE);
  EXPECT_EQ(job.sessionClosed, 1);
  EXPECT_FALSE(ex.SessionOpen(0));
}

struct PairWrite : WriteBack, ::testing::WithParamInterface<int> {};
TEST_P(PairWrite, NestsTheSlavesSessionAfterTheMastersNumbers) {
  NewRecord(742, GetParam());
  sim::Exchange ex;
  ex.SetModel(0, 742);
  ASSERT_TRUE(ex.SetModel(1, GetParam()));
  ex.SetStrictSessions(true);
  Write(ex);
  EXPECT_EQ(job.completed, 1);
  auto isUnit = [](int unit) { return [unit](const Frame& r) { return r[4] == unit; }; };
  const int first1 = IndexOf(isUnit(1)), last1 = IndexOf(isUnit(1), true);
  const int lastAmt0 = IndexOf([](const Frame& r) { return r[4] == 0 && r[7] == 0x21 && r[8] == POR_AMT_RNR; }, true);
  const int firstAva0 = IndexOf([](const Frame& r) { return r[4] == 0 && r[7] == 0x21 && r[8] == POR_MSN_AVA_TLN; });
  ASSERT_GE(first1, 0);
  EXPECT_GT(first1, lastAmt0);
  EXPECT_LT(last1, firstAva0);
  // The slave's session: start, its type, data phase ... data end, end.
  EXPECT_EQ(requests[static_cast<std::size_t>(first1)][8], ANL_KFG_START);
  EXPECT_EQ(requests[static_cast<std::size_t>(first1) + 1][8], ANL_TYP);
  EXPECT_EQ(requests[static_cast<std::size_t>(last1)][8], ANL_KFG_ENDE);
  for (int i = first1; i <= last1; ++i) EXPECT_EQ(requests[static_cast<std::size_t>(i)][4], 1) << i;
  // The slave gets no X.31, no call groups, no virtual extension, no boss/secretary pairs.
  for (const auto& r : Requests()) {
    if (r.Unit != 1) continue;
    EXPECT_FALSE(r.Type == 0x11 && r.Item == ANL_X31_KFG);
    EXPECT_FALSE(r.Type == 0x21 && r.Item == POR_INT_RNR && r.Data[0] == POR_GROUP_RUFGRUPPE);
    EXPECT_FALSE(r.Type == 0x61 && (r.Item == AUX_TLN_VIRTUELL || r.Item == AUX_PIN_VIRTUELL));
    EXPECT_FALSE(r.Type == 0x21 && r.Item == K_CTI_POR_GRUPPEN_AVA_TLN);
    EXPECT_FALSE(r.Type == 0x51 && r.Item == TLN_CHEF_SEK);
    if (r.Type == 0x11 && r.Item == ANL_MASTER_SLAVE) { EXPECT_EQ(r.Data.at(0), 1); }
    if (r.Type == 0x51 && r.Data.size() >= 2) { EXPECT_NE(r.Data[0], 0x11); }  // a slave number, not the master's 11
  }
  // Both sessions ended; the slave's end did not complete the job.
  EXPECT_EQ(Requests(0x10, ANL_KFG_ENDE).size(), 2u);
  EXPECT_EQ(job.sessionClosed, 1);
  EXPECT_FALSE(ex.SessionOpen(0));
  EXPECT_FALSE(ex.SessionOpen(1));
}
INSTANTIATE_TEST_SUITE_P(, PairWrite, ::testing::Values(520, 742), ModelName);

// ---- the model check ---------------------------------------------------------------------

struct ModelCase {
  int recordModel, exchangeModel;
  bool passes;
};
struct ModelCheck : WriteBack, ::testing::WithParamInterface<ModelCase> {};
TEST_P(ModelCheck, RefusesAnExchangeOfAnotherFamilyBeforeSendingAnything) {
  const ModelCase& c = GetParam();
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors(&boxes);
  NewRecord(c.recordModel, 0);
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ex.SetModel(0, c.exchangeModel);
  Write(ex);
  if (c.passes) {
    EXPECT_EQ(job.completed, 1);
    EXPECT_TRUE(boxes.shown.empty());
    return;
  }
  EXPECT_EQ(job.refused, 1);
  EXPECT_EQ(job.completed, 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find(sim::ModelTypeText(c.exchangeModel)), std::string::npos);
  // GET ANL_KFG_START and GET ANL_TYP, nothing after.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1][8], ANL_TYP);
}
INSTANTIATE_TEST_SUITE_P(, ModelCheck,
                         ::testing::Values(ModelCase{520, 520, true}, ModelCase{522, 521, true},
                                           ModelCase{740, 520, false}, ModelCase{742, 740, true},
                                           ModelCase{520, 742, false}, ModelCase{310, 310, true},
                                           ModelCase{742, 310, false}),
                         [](const auto& info) {
                           return "R" + std::to_string(info.param.recordModel) + "_X" + std::to_string(info.param.exchangeModel);
                         });

// ---- refused SETs --------------------------------------------------------------------------

TEST_F(WriteBack, ARefusedSetIsAnsweredLikeItsSetAndNamedInTheFinalText) {
  NewRecord(742, 0);
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ex.SetModel(0, 742);
  sim::Faults f;
  f.errorItems = {{0x11, ANL_FERNSCHALTEN}, {0x21, POR_MODE}};
  ex.SetFaults(f);
  Write(ex);
  EXPECT_EQ(job.completed, 1);
  const int fern = IndexOf([](const Frame& r) { return r[7] == 0x11 && r[8] == ANL_FERNSCHALTEN; });
  ASSERT_GE(fern, 0);
  EXPECT_EQ(requests[static_cast<std::size_t>(fern) + 1][8], POR_LAND);
  EXPECT_EQ(Requests(0x21, POR_MODE).size(), 4u);  // each refused port still moves on
  EXPECT_EQ(KfgWriteRefusedCount(), 5);
  EXPECT_STREQ(KfgWriteRefusedTrace(0), "ANL_FERNSCHALTEN");
  EXPECT_STREQ(KfgWriteRefusedTrace(1), "POR_MODE (0)");
  EXPECT_STREQ(KfgWriteRefusedTrace(2), "POR_MODE (1)");
  EXPECT_STREQ(KfgWriteRefusedTrace(3), "");
  const std::string text = KfgWriteFinalText();
  EXPECT_NE(text.find("POR_MODE (1)"), std::string::npos);
  EXPECT_EQ(text.find("POR_MODE (2)"), std::string::npos);
}

// Only the answer to the request outstanding moves the write-back on: every answer arriving
// twice, and a SET answer of an element not asked for before each, change nothing.
TEST_F(WriteBack, AStrayOrRepeatedAnswerSendsNothing) {
  auto run = [&](bool noisy) {
    NewRecord(742, 0);
    sim::Exchange ex;
    ex.SetModel(1, 0);
    ex.SetModel(0, 742);
    filter_ = [&](unsigned char* buf) {
      if (!noisy) return true;
      const Frame stray = sim::MakeFrame(9, 0, ex.LinkId(), 0x49, ORG_FA_CODE, {});
      KfgWriteStep(&job, stray.data(), 0);
      KfgWriteStep(&job, buf, CtiFrameDataLen(static_cast<plat::WPARAM>(buf[0] + 2), buf));
      return true;
    };
    Write(ex);
    filter_ = nullptr;
    return requests;
  };
  const std::vector<Frame> clean = run(false);
  job = RecordingWriteJob();
  const std::vector<Frame> noisy = run(true);
  EXPECT_EQ(job.completed, 1);
  ASSERT_EQ(noisy.size(), clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i)
    EXPECT_TRUE(std::equal(clean[i].begin() + 4, clean[i].end(), noisy[i].begin() + 4)) << i;  // past the sequence number
}

// ---- encoders ----------------------------------------------------------------------------

struct Encoders : WriteBack {
  void SetUp() override {
    WriteBack::SetUp();
    NewRecord(742, 0);
  }
  std::vector<std::uint8_t> SentData(const std::function<void()>& f) { return Built(sent, f); }
  CTlnEntry& Entry(int slot) { return *g_KfgRecord->TlnEntries[slot]; }
  // Hands a SET request back to the read-out as the answer of the matching GET.
  void ReadBack(std::vector<std::uint8_t> data, unsigned char type, unsigned char item) {
    Frame f = sim::MakeFrame(5, 0, 0, static_cast<std::uint8_t>((type & 0xF0) | CTI_ANSWER), item, data);
    unsigned char buf[CTI_FRAME_SIZE] = {};
    std::memcpy(buf, f.data(), f.size());
    QuietReadJob quiet;
    KfgReadStep(&quiet, buf, static_cast<int>(data.size()));
    sent.clear();
  }
};

TEST_F(Encoders, TimeTextsAsPackedBcd) {
  const struct { const char* text; int hour, minute; } cases[] = {
      {"08:30", 0x08, 0x30}, {"8:30", 0x80, 0x30}, {"08:3", 0x08, 0x30}, {"23:59", 0x23, 0x59},
      {"0830", 0x08, 0x00}, {"", 0x00, 0x00},    {"ab:cd", 0x00, 0x00}, {"12:x5", 0x12, 0x05},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeTextHourBcd(c.text), c.hour) << c.text;
    EXPECT_EQ(TimeTextMinuteBcd(c.text), c.minute) << c.text;
  }
  EXPECT_EQ(TimeTextHourBcd(MenText(100)), 0xFF);
  EXPECT_EQ(TimeTextMinuteBcd(MenText(100)), 0xFF);
}

TEST_F(Encoders, RightsOfAnAllZeroEntry) {
  CTlnEntry& e = Entry(0);
  for (int& f : e.FeatureFlags) f = 0;
  e.RechteKlasse = 5;
  SetText(e.KlasseText, MenText(181));
  EXPECT_EQ(SentData([] { SendTlnRechte(0); }),
            SentData([] { CtiSetTlnRechte("11", 0, 0xFF00, 0xFF01, 0x20, 0xF0, 24); }));
  // Greyed flags: index 11 at -1 leaves bit 0 of the third word clear, index 2 at -1 sets 0x10.
  e.FeatureFlags[11] = -1;
  e.FeatureFlags[2] = -1;
  e.RechteKlasse = 9;  // no code: a new extension's class (5) goes out
  EXPECT_EQ(SentData([] { SendTlnRechte(0); }),
            SentData([] { CtiSetTlnRechte("11", 0, 0xFF00, 0xFF00, 0x30, 0xF0, 24); }));
}

TEST_F(Encoders, OtherSettingsQuirks) {
  CTlnEntry& e = Entry(1);
  e.TlnTyp = 5;
  SetText(e.Zeit1, MenText(100));
  SetText(e.OutMsn, MenText(258));
  std::vector<std::uint8_t> d = SentData([] { SendTlnSonstiges(1); });
  ASSERT_EQ(d.size(), 17u);
  EXPECT_EQ(d[2], 0xFF);
  EXPECT_EQ(d[3], 0xFF);
  EXPECT_EQ(d[10], 0x10);  // B
  EXPECT_EQ(d[11], 8);     // A
  EXPECT_EQ(d[12], 1);     // no outgoing MSN
  e.TlnTyp = 0;            // no code: a new extension's type (1)
  d = SentData([] { SendTlnSonstiges(1); });
  EXPECT_EQ(d[10], 0x10);
  EXPECT_EQ(d[11], 1);
  EXPECT_EQ(g_CtiUnit.load(), 0);
}

TEST_F(Encoders, ChargeResetClearsTheCounterAndSlotMinusOneEndsTheData) {
  CTlnEntry& e = Entry(2);
  e.GebReset = 1;
  e.GebCounter = 777;
  const std::vector<std::uint8_t> d = SentData([] { SendGebTlnInfo(2); });
  EXPECT_EQ(d.at(7), 1);
  EXPECT_EQ(e.GebCounter, 0);
  EXPECT_EQ(e.GebReset, 1);
  sent.clear();
  SendGebTlnInfo(-1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front()[7], 0x10);
  EXPECT_EQ(sent.front()[8], ANL_KFG_DATA_ENDE);
}

// Entries as the read-out can hold them: encoded, then decoded by the read-out, they come
// back unchanged.
TEST_F(Encoders, TheReadOutDecodesWhatTheyEncode) {
  g_KfgRecord->CreateMsnTable(1, 0);
  SetText(g_KfgRecord->Units[0]->MsnTables[0]->Entries[4].Msn, "5551234");
  struct Setup {
    const char* name;
    std::function<void(CTlnEntry&)> set;
  };
  const Setup setups[] = {
      {"defaults", [](CTlnEntry&) {}},
      {"features", [](CTlnEntry& e) {
         for (int i = 0; i < 15; ++i) e.FeatureFlags[i] = i % 3 == 0 ? 1 : 0;
         e.RechteKlasse = 1;
         SetText(e.KlasseText, MenText(145));
       }},
      {"all on", [](CTlnEntry& e) {
         for (int& f : e.FeatureFlags) f = 1;
         e.RechteKlasse = 6;
         SetText(e.KlasseText, MenText(230));
         e.TlnTyp = 7;
         SetText(e.Zeit1, "07:45");
         SetText(e.Zeit2, "19:05");
         for (int k = 0; k < 7; ++k) e.WeekdayFlags[k] = k % 2;
         SetText(e.OutMsn, "5551234");
         e.SonstigesMode = 1;
         SetText(e.GebFaktor, "150");
         SetText(e.GebLimit, "999");
         SetText(e.MeteringPulse, "16");
         e.GebInfo = e.GebAnrufe = e.GebGespraeche = e.GebVerbindung = 1;
         e.GebZiel = 2;
       }},
      {"types", [](CTlnEntry& e) {
         e.TlnTyp = 4;
         e.RechteKlasse = 3;
         SetText(e.MeteringPulse, "12");
         e.GebZiel = 1;
         SetText(e.OutMsn, MenText(258));
       }},
      {"special", [](CTlnEntry& e) {
         e.TlnTyp = 5;
         e.RechteKlasse = 2;
         e.GebZiel = 0;
         e.GebAnrufe = 1;
       }},
  };
  for (const Setup& c : setups) {
    CTlnEntry& e = Entry(3);
    e.SetDefaults();
    c.set(e);
    const CTlnEntry want = e;
    const auto rechte = SentData([] { SendTlnRechte(3); });
    const auto sonst = SentData([] { SendTlnSonstiges(3); });
    const auto geb = SentData([] { SendGebTlnInfo(3); });
    e.SetDefaults();
    e.TlnTyp = 2;
    e.RechteKlasse = 4;
    ReadBack(rechte, 0x51, TLN_RECHTE);
    ReadBack(sonst, 0x51, TLN_SONSTIGES);
    ReadBack(geb, 0x31, GEB_TLN_INFO);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(e.FeatureFlags[i], want.FeatureFlags[i]) << c.name << " flag " << i;
    EXPECT_EQ(e.RechteKlasse, want.RechteKlasse) << c.name;
    EXPECT_STREQ(e.KlasseText, want.KlasseText) << c.name;
    EXPECT_EQ(e.TlnTyp, want.TlnTyp) << c.name;
    EXPECT_STREQ(e.Zeit1, want.Zeit1) << c.name;
    EXPECT_STREQ(e.Zeit2, want.Zeit2) << c.name;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(e.WeekdayFlags[k] != 0, want.WeekdayFlags[k] != 0) << c.name << " day " << k;
    EXPECT_STREQ(e.OutMsn, want.OutMsn) << c.name;
    EXPECT_EQ(e.SonstigesMode, want.SonstigesMode) << c.name;
    EXPECT_STREQ(e.GebFaktor, want.GebFaktor) << c.name;
    EXPECT_EQ(CtiTextValue(e.GebLimit), CtiTextValue(want.GebLimit)) << c.name;  // "" goes out as 0
    EXPECT_STREQ(e.MeteringPulse, want.MeteringPulse) << c.name;
    EXPECT_EQ(e.GebInfo, want.GebInfo) << c.name;
    EXPECT_EQ(e.GebAnrufe, want.GebAnrufe) << c.name;
    EXPECT_EQ(e.GebGespraeche, want.GebGespraeche) << c.name;
    EXPECT_EQ(e.GebVerbindung, want.GebVerbindung) << c.name;
    EXPECT_EQ(e.GebZiel, want.GebZiel) << c.name;
  }
}

TEST_F(Encoders, NumberListPositions) {
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  ASSERT_EQ(s.TlnCount, 40);
  SetText(s.VirtTln.Rnr, "77");
  SetText(s.Rufgruppe[0].Rnr, "90");
  SetText(s.Rufgruppe[1].Rnr, "");
  SetText(s.TlnNumbers[5], "");
  unsigned char out[2 * KFG_RUF_LIST_MAX];
  AvaFlags flags;
  auto with = [&](std::initializer_list<int> ones) {
    std::memset(flags, '0', sizeof flags);
    for (int p : ones) flags[p] = '1';
    return BuildRufNumberList(flags, out);
  };
  // An extension without number, TlnCount itself and a group without number: nothing.
  EXPECT_EQ(with({5, 40, 43}), 0);
  // Position 41 is the virtual extension, 42 call group 0.
  ASSERT_EQ(with({0, 41, 42}), 3);
  EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{0x11, 0xFF, 0x77, 0xFF, 0x90, 0xFF}));
  // Without a virtual extension its position adds nothing.
  SetText(s.VirtTln.Rnr, "");
  EXPECT_EQ(with({41}), 0);
  // A count the record should never hold: the group positions past the 86 flags are not read.
  s.TlnCount = 84;
  EXPECT_EQ(with({}), 0);
  std::memset(flags, '1', sizeof flags);
  EXPECT_LE(BuildRufNumberList(flags, out), KFG_RUF_LIST_MAX);
}

TEST_F(Encoders, BossAndSecretaryBytes) {
  KfgChefSek& c = g_KfgRecord->KfgSystemBlock.ChefSekEntry[0];
  SetText(c.SekRnr, "12");
  c.SekAktiv = 0x101;  // an int field: its low byte
  c.SekNrA = 3;
  c.SekNrB = 4;
  SetText(c.Chef1Rnr, "5");
  c.Chef1Aktiv = 1;
  c.Chef1Nr = 6;
  SetText(c.Chef2Rnr, "");
  KfgChefSek& d = g_KfgRecord->KfgSystemBlock.ChefSekEntry[1];
  std::memset(&d, 0, sizeof d);
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ex.SetModel(0, 742);
  Write(ex);
  const auto reqs = Requests(0x51, TLN_CHEF_SEK);
  ASSERT_EQ(reqs.size(), 1u);
  const std::vector<std::uint8_t> want = {0x12, 0xFF, 1, 3, 4, 0x5F, 0xFF, 1, 6, 0xFF, 0xFF, 0, 0,
                                          0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(reqs[0].Data, want);
  int shown = 0;
  for (const auto& t : job.traces) shown += t == "TLN_CHEF_SEK";
  EXPECT_EQ(shown, 1);
}

// Values without a code: nothing is sent for them, and the write-back goes on.
TEST_F(WriteBack, OpenCasesSendNothingForWhatHasNoCode) {
  NewRecord(742, 0);
  CAnlUnit& u = *g_KfgRecord->Units[0];
  g_KfgRecord->KfgSystemBlock.MohMode = 4;
  u.Ports[3].Kind = PORT_KIND_DDI;  // a DDI port without its table
  delete u.DdiPorts[3];
  u.DdiPorts[3] = nullptr;
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ex.SetModel(0, 742);
  Write(ex);
  EXPECT_EQ(job.completed, 1);
  EXPECT_TRUE(Requests(0x41, ORG_FA_MOH).empty());
  for (const auto& r : Requests(0x21)) {
    if (r.Data.size() < 2 || r.Data[0] != POR_GROUP_ISDN || r.Data[1] != 3) continue;
    if (r.Item == POR_AMT_RNR) { EXPECT_EQ(r.Data, Built(sent, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 3, 0, 0, "", 0, 0); })); }
    if (r.Item == POR_MSN_AVA_TLN) { EXPECT_EQ(r.Data.size(), 4u); }
    if (r.Item == POR_MSN_AVA_SCHALTZEIT) { EXPECT_EQ(r.Data[4], 0xFF); }
    EXPECT_NE(r.Item, POR_DDI_RNR);
  }
}

// A port of the alternative kind 'S' sends its MSN numbers as an MSN port does (all ten,
// an MSN without number as an empty one), but no ring assignments or day slots: those go out
// for 'R' ports only.
TEST_F(WriteBack, PortOfKindSSendsItsMsnNumbersOnly) {
  NewRecord(742, 0);
  CAnlUnit& u = *g_KfgRecord->Units[0];
  u.Ports[3] = {1, PORT_KIND_MSN};
  g_KfgRecord->CreateMsnTable(1, 3);
  ASSERT_NE(u.MsnTables[3], nullptr);
  SetText(u.MsnTables[3]->Entries[0].Msn, "4711");
  u.MsnTables[3]->Entries[0].Rhythm = 2;
  u.MsnTables[3]->Entries[0].OnBusy = 1;
  u.Ports[3].Kind = PORT_KIND_MSN_S;
  sim::Exchange ex;
  ex.SetModel(1, 0);
  ex.SetModel(0, 742);
  Write(ex);
  EXPECT_EQ(job.completed, 1);
  std::vector<std::vector<std::uint8_t>> amt;
  int assignments = 0, port0 = 0;
  for (const auto& r : Requests(0x21)) {
    if (r.Data.size() < 2 || r.Data[0] != POR_GROUP_ISDN) continue;
    if (r.Item == POR_AMT_RNR && r.Data[1] == 3) amt.push_back(r.Data);
    if (r.Item >= POR_MSN_AVA_TLN && r.Item <= POR_MSN_AVA_RWS_PROFIL && r.Data[1] == 3) ++assignments;
    if (r.Item >= POR_MSN_AVA_TLN && r.Item <= POR_MSN_AVA_RWS_PROFIL && r.Data[1] == 0) ++port0;
  }
  ASSERT_EQ(amt.size(), 10u);
  EXPECT_EQ(amt[0], Built(sent, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 3, 0, 0x20, "4711", 1, 0); }));
  EXPECT_EQ(amt[9], Built(sent, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 3, 9, 0, "", 0, 0); }));
  EXPECT_EQ(assignments, 0);
  EXPECT_GT(port0, 0);  // the 'R' port 0 still gets its ring assignments
}

}  // namespace
