// The read-out chain against the simulated exchange, in-process: every request the chain
// sends goes to sim::Exchange, every answer comes back as a DDE-delivered buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_tables.h"
#include "config_model_testing/texts.h"
#include "configurator/kfg_read.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/exchange.h"
#include "kfg_read_internal.h"
#include "kit/services.h"
#include "prepared_config.h"
#include "config_model_testing/record_dump.h"

namespace {

class RecordingJob : public IKfgReadJob {
 public:
  void ElemInfo(const char* text) override { traces.emplace_back(text); }
  void ReadComplete() override { ++completed; }
  std::vector<std::string> traces;
  int completed = 0;
};

// Runs the chain: requests captured from the send tap go to the exchange, its answers are
// handed to KfgReadStep one at a time.
class ReadOut : public ::testing::Test {
 protected:
  void SetUp() override {
    testtexts::Install();
    savedMode_ = g_CtiMode.load();
    CtiResetSession();
    g_CtiMode = CTI_MODE_DDE;
    g_CtiLinkId = 0x0102;
    CtiSetSendTap([this](const unsigned char* frame, int count) {
      sent.emplace_back(frame, frame + count + 1);
    });
    KfgReadReset();
    g_KfgReadComplete = 0;
    record = new CKfgRecord;
    g_KfgRecord = record;
  }
  void TearDown() override {
    CtiSetSendTap(nullptr);
    g_KfgRecord = nullptr;
    delete record;
    KfgReadReset();
    g_KfgReadComplete = 0;
    g_CtiUnit = 0;
    CtiResetSession();
    g_CtiMode = savedMode_;
    testtexts::Remove();
  }

  // Logs the exchange in (its link id goes on every later frame) and starts the job.
  void Start() {
    ex.Receive(sim::MakeFrame(1, 0xFF, 0, 0x10, 0, {0x12, 14}));
    g_CtiLinkId = ex.LinkId();
    g_CtiUnit = 0;
    CtiGetAnlKfgStart();
  }

  // Hands over every answer until the chain sends nothing more; returns the answers handled.
  int Pump(int limit = 20000) {
    int handled = 0;
    while (!sent.empty() && handled < limit) {
      sim::Frame req = sent.front();
      sent.pop_front();
      requests.push_back(req);
      for (const sim::Frame& ans : ex.Receive(req)) Deliver(ans);
      ++handled;
    }
    return handled;
  }

  void Deliver(const sim::Frame& ans) {
    unsigned char buf[CTI_FRAME_SIZE] = {};
    std::memcpy(buf, ans.data(), std::min<std::size_t>(ans.size(), CTI_FRAME_SIZE));
    KfgReadStep(&job, static_cast<plat::WPARAM>(buf[0] + 2), buf);
  }

  // Sends one SET request through the builders into the exchange, with unit byte unit.
  template <class F>
  void Set(int unit, F build) {
    prepared::Into(ex, sent)(unit, build);
  }

  sim::Exchange ex;
  std::deque<sim::Frame> sent;
  std::vector<sim::Frame> requests;
  RecordingJob job;
  CKfgRecord* record = nullptr;

 private:
  unsigned char savedMode_ = 0;
};

// One model code per run.
struct ReadOutModel : ReadOut, ::testing::WithParamInterface<int> {};
std::string ModelName(const ::testing::TestParamInfo<int>& info) { return "M" + std::to_string(info.param); }

struct SingleUnit : ReadOutModel {};
TEST_P(SingleUnit, OfEveryModelCompletes) {
  const int model = GetParam();
  {
    ex.SetModel(1, 0);
    ASSERT_TRUE(ex.SetModel(0, model));
    Start();
    Pump();
    EXPECT_EQ(g_KfgReadComplete, 1);
    EXPECT_EQ(job.completed, 1);
    ASSERT_NE(record->Units[0], nullptr);
    EXPECT_EQ(record->Units[1], nullptr);
    EXPECT_EQ(record->Units[0]->ModelCode, model);
    EXPECT_EQ(record->Units[0]->Role, UNIT_ROLE_SINGLE);
    EXPECT_EQ(record->KfgSystemBlock.TlnCount, 40);
    EXPECT_EQ(std::string(record->KfgSystemBlock.TlnNumbers[0]), "11");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back()[8], ANL_KFG_ENDE);
    for (const auto& r : requests) EXPECT_EQ(r[4], 0);
  }
}
INSTANTIATE_TEST_SUITE_P(, SingleUnit, ::testing::Values(310, 520, 521, 522, 740, 741, 742), ModelName);

// The slave's model per run, under a 742 master.
struct Pair : ReadOutModel {};
TEST_P(Pair, ReadsTheSlaveInsideTheMastersSession) {
  const int slave = GetParam();
  {
    ASSERT_TRUE(ex.SetModel(0, 742));
    ASSERT_TRUE(ex.SetModel(1, slave));
    Start();
    Pump();
    EXPECT_EQ(g_KfgReadComplete, 1);
    EXPECT_EQ(job.completed, 1);
    ASSERT_NE(record->Units[1], nullptr);
    EXPECT_EQ(record->Units[0]->Role, UNIT_ROLE_MASTER);
    EXPECT_EQ(record->Units[1]->Role, UNIT_ROLE_SLAVE);
    EXPECT_EQ(record->Units[1]->ModelCode, slave);
    EXPECT_EQ(record->KfgSystemBlock.TlnCount, 80);
    EXPECT_EQ(std::string(record->KfgSystemBlock.TlnNumbers[40]), "51");
    // Every unit-1 request lies between the master's AUX_TLN_VIRTUELL and AUX_PIN_VIRTUELL.
    int virt = -1, pin = -1, first1 = -1, last1 = -1;
    for (int i = 0; i < static_cast<int>(requests.size()); ++i) {
      const auto& r = requests[static_cast<std::size_t>(i)];
      if (r[4] == 1) {
        if (first1 < 0) first1 = i;
        last1 = i;
      } else if (r[7] == 0x60 && r[8] == AUX_TLN_VIRTUELL) {
        virt = i;
      } else if (r[7] == 0x60 && r[8] == AUX_PIN_VIRTUELL) {
        pin = i;
      }
    }
    ASSERT_GE(first1, 0);
    EXPECT_LT(virt, first1);
    EXPECT_GT(pin, last1);
    EXPECT_EQ(requests[static_cast<std::size_t>(first1)][8], ANL_KFG_START);
    EXPECT_EQ(requests[static_cast<std::size_t>(last1)][8], ANL_KFG_ENDE);
    int ends = 0;
    for (const auto& t : job.traces) ends += t.rfind("ANL_KFG_ENDE", 0) == 0;
    EXPECT_EQ(ends, 2);
  }
}
INSTANTIATE_TEST_SUITE_P(, Pair, ::testing::Values(520, 742, 310), ModelName);

// A pair's record-wide fields that the write-back sends to the master only keep the master's
// values, though the slave's session asks for them too and its exchange holds others.
TEST_F(ReadOut, APairKeepsTheMastersValuesOfTheMasterOnlyFields) {
  ASSERT_TRUE(ex.SetModel(0, 742));
  ASSERT_TRUE(ex.SetModel(1, 742));
  Set(0, [] { CtiSetAnlBetriebsart(8, 2, "P"); });
  for (int unit = 0; unit <= 1; ++unit) {
    const bool slave = unit == 1;
    Set(unit, [slave] { CtiSetAnlX31Kfg(0, 0, 0, slave ? 6 : 5, 2, slave ? 9 : 7); });
    Set(unit, [slave] { CtiSetPorIntRnr(POR_GROUP_RUFGRUPPE, 0, 4, slave ? "95\0\0\0\0\0\0\0\0\0" : "90\0\0\0\0\0\0\0\0\0"); });
    Set(unit, [slave] {
      const unsigned char members[] = {static_cast<unsigned char>(slave ? 0x12 : 0x11), 0xFF};
      CtiSetPorGruppenAvaTln(0, 1, members);
    });
    Set(unit, [slave] { CtiSetAuxTlnVirtuell(slave ? "66" : "77"); });
    Set(unit, [slave] { CtiSetAuxPinVirtuell(slave ? "66" : "77", slave ? "1111" : "4321"); });
    Set(unit, [slave] {
      unsigned char cs[26];
      std::memset(cs, 0xFF, sizeof cs);
      cs[0] = slave ? 0x14 : 0x13;
      cs[2] = 1;
      CtiSetTlnChefSek(cs);
    });
  }
  Start();
  Pump();
  ASSERT_EQ(g_KfgReadComplete, 1);
  const KfgSystemData& s = record->KfgSystemBlock;
  EXPECT_STREQ(s.X31Entry[2].Pairs[0].To, "5");
  EXPECT_STREQ(s.X31Entry[2].Pairs[0].From, "7");
  EXPECT_STREQ(s.Rufgruppe[0].Rnr, "90");
  EXPECT_EQ(s.Rufgruppe[0].Members[0], '1');  // "11"
  EXPECT_EQ(s.Rufgruppe[0].Members[1], '0');  // "12": only the slave's store has it
  EXPECT_STREQ(s.VirtTln.Rnr, "77");
  EXPECT_STREQ(s.VirtTln.Pin, "4321");
  EXPECT_STREQ(s.ChefSekEntry[0].SekRnr, "13");
  // The slave was asked all the same.
  int slaveX31 = 0, slaveChef = 0;
  for (const auto& r : requests) {
    slaveX31 += r[4] == 1 && r[7] == 0x10 && r[8] == ANL_X31_KFG;
    slaveChef += r[4] == 1 && r[7] == 0x50 && r[8] == TLN_CHEF_SEK;
  }
  EXPECT_GT(slaveX31, 0);
  EXPECT_EQ(slaveChef, 1);
}

// An outgoing MSN that names a port without numbers (here the internal S0 port 1) leaves the
// extension's outgoing MSN as it was, "no MSN"; one that names an MSN takes its number.
TEST_F(ReadOut, OutgoingMsnWithoutANumberKeepsTheEntrysValue) {
  ex.SetModel(0, 742);
  Set(0, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 0, 5, 0x40, "654321", 0, 1); });
  Set(0, [] { CtiSetTlnSonstiges("11", 0x07, 0x30, 0x1F, 0x18, 0x00, 0x10, 1, 2, 0, 1, 0, 0); });
  Set(0, [] { CtiSetTlnSonstiges("12", 0x07, 0x30, 0x1F, 0x18, 0x00, 0x10, 1, 3, 0, 0, 5, 0); });
  Start();
  Pump();
  ASSERT_EQ(g_KfgReadComplete, 1);
  const CTlnEntry* e11 = record->TlnEntries[record->FindTlnByNumber("11")];
  const CTlnEntry* e12 = record->TlnEntries[record->FindTlnByNumber("12")];
  ASSERT_TRUE(e11 && e12);
  EXPECT_STREQ(e11->OutMsn, MenText(258));
  EXPECT_EQ(e11->SonstigesMode, 0);
  EXPECT_STREQ(e12->OutMsn, "654321");
  EXPECT_EQ(e12->SonstigesMode, 1);
}

TEST_F(ReadOut, PreparedConfigurationReadsBackFieldByField) {
  ex.SetModel(0, 742);
  Set(0, [] { CtiSetAnlBetriebsart(2, 5, "PTTX"); });
  Set(0, [] { CtiSetAnlFernschalten(1); });
  Set(0, [] { CtiSetPorLand(POR_GROUP_ISDN, 0, 0, "43"); });
  Set(0, [] { CtiSetPorOrt(POR_GROUP_ISDN, 0, 0, "711"); });
  Set(0, [] { CtiSetPorHauptanl(POR_GROUP_ISDN, 0, 0, "4711"); });
  Set(0, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 0, 0, 0x20, "123456", 1, 1); });
  Set(0, [] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 0, 5, 0x40, "654321", 0, 1); });
  Set(0, [] {
    const unsigned char members[] = {0x11, 0xFF, 0x12, 0xFF};
    CtiSetPorMsnAvaTln(POR_GROUP_ISDN, 0, 5, 2, 2, members);
  });
  Set(0, [] { CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, 0, 0, 3, 0x08, 0x30, 0xFF, 0x00); });
  Set(0, [] { CtiSetPorMsnAvaProfil(POR_GROUP_ISDN, 0, 5, 1, 2, 6); });
  Set(0, [] { CtiSetPorMsnAvaRwsZeit(POR_GROUP_ISDN, 0, 0, 1, 30, 120); });
  Set(0, [] { CtiSetPorTfeRufDauer(1, 45); });
  Set(0, [] { CtiSetPorTfeAvaSchaltzeit(0, 2, 0x07, 0x15, 0x19, 0x45); });
  Set(0, [] { CtiSetPorSerDienst(POR_GROUP_SERIAL, 1, 3); });
  Set(0, [] { CtiSetPorSerRate(POR_GROUP_SERIAL, 0, 1); });
  Set(0, [] { CtiSetAuxAlarmRnr(0, 1, "0815"); });
  Set(0, [] { CtiSetAuxAlarmUus(0, "WACH"); });
  Set(0, [] { CtiSetAuxAktorFkt(1, 2); });
  Set(0, [] { CtiSetAuxAktorZustand(0, 1); });
  Set(0, [] { CtiSetAuxAlarmZeit(0, 4, 1, 0x06, 0x45); });
  Set(0, [] { CtiSetAuxTlnVirtuell("77"); });
  Set(0, [] { CtiSetOrgFaAnzahl(2); });
  Set(0, [] { CtiSetOrgLogoFa(1, "ZWEITE"); });
  Set(0, [] { CtiSetOrgFaMoh(0, 0); });
  Set(0, [] { CtiSetOrgFaMoh(1, 2); });  // the last company's answer wins
  Set(0, [] {
    const unsigned char members[] = {0x12, 0xFF};
    CtiSetOrgTlnFa(1, 1, members);
  });
  Set(0, [] { CtiSetTlnHotlineRnr("13", "0301234", "5"); });
  Set(0, [] { CtiSetTlnUmleitung("14", 2, 20, 1, "0177"); });
  Set(0, [] { CtiSetGebPttSatz(130); });
  Set(0, [] { CtiSetGebTlnInfo("11", 3, 250, 0x43, 0); });
  Start();
  Pump();
  ASSERT_EQ(g_KfgReadComplete, 1);
  const KfgSystemData& s = record->KfgSystemBlock;
  EXPECT_EQ(s.Anlagenart, 2);
  EXPECT_EQ(s.AnlLanguage, 5);
  EXPECT_STREQ(s.PttText, "PTTX");
  EXPECT_EQ(s.FernAktor, 1);
  EXPECT_STREQ(s.Lkz, "43");
  EXPECT_STREQ(s.Okz, "711");
  EXPECT_STREQ(s.HauptRnr, "4711");
  EXPECT_EQ(s.FirmenEin, 1);
  EXPECT_STREQ(s.FirmaEntry[1].LogoText, "ZWEITE");
  EXPECT_EQ(s.MohMode, 3);
  EXPECT_STREQ(s.VirtTln.Rnr, "77");
  EXPECT_STREQ(s.PttRate, "130");
  const CAnlUnit& u = *record->Units[0];
  ASSERT_NE(u.MsnTables[0], nullptr);
  const MsnEntry& m0 = u.MsnTables[0]->Entries[0];
  const MsnEntry& m5 = u.MsnTables[0]->Entries[5];
  EXPECT_STREQ(m0.Msn, "123456");
  EXPECT_EQ(m0.Rhythm, 2);
  EXPECT_STREQ(m5.Msn, "654321");
  EXPECT_EQ(m5.Rhythm, 4);
  EXPECT_EQ(m5.OnCw, 1);
  EXPECT_EQ(m5.OnBusy, 0);
  const int s11 = record->FindTlnByNumber("11"), s12 = record->FindTlnByNumber("12");
  ASSERT_GE(s11, 0);
  ASSERT_GE(s12, 0);
  EXPECT_EQ(m5.Ava[2][s11], '1');
  EXPECT_EQ(m5.Ava[2][s12], '1');
  EXPECT_EQ(m5.Ava[1][s11], '0');
  EXPECT_STREQ(m0.Slots[4].TimeA, "08:30");
  EXPECT_STREQ(m0.Slots[4].TimeB, "--:--");
  EXPECT_EQ(m5.Slots[7].ProfileA, 1);
  EXPECT_EQ(m5.Slots[7].ProfileB, 2);
  EXPECT_STREQ(m0.Slots[2].RwsTimeA, "30");
  EXPECT_STREQ(m0.Slots[2].RwsTimeB, "120");
  ASSERT_NE(u.TfeTable, nullptr);
  EXPECT_STREQ(u.TfeTable->Entries[1].RingDuration, "45");
  EXPECT_STREQ(u.TfeTable->Entries[0].Slots[3].TimeA, "07:15");
  EXPECT_STREQ(u.TfeTable->Entries[0].Slots[3].TimeB, "19:45");
  EXPECT_EQ(u.Rs232[1].Service, RS232_SERVICE_PRINTER);
  EXPECT_EQ(u.Rs232[0].BaudCode, 3);
  ASSERT_NE(u.AlarmData, nullptr);
  EXPECT_STREQ(u.AlarmData->AlarmRnr[1], "0815");
  EXPECT_STREQ(u.AlarmData->AlarmUus, "WACH");
  EXPECT_STREQ(u.AlarmData->AlarmZeit[4].From, "06:45");
  EXPECT_STREQ(u.AktorFunction[1], MenText(9));
  EXPECT_STREQ(u.AlarmData->AktorZustand[0], "aus");
  EXPECT_EQ(record->TlnEntries[s12]->Firma, 1);
  EXPECT_EQ(record->TlnEntries[s11]->Firma, 0);
  const CTlnEntry& e13 = *record->TlnEntries[record->FindTlnByNumber("13")];
  EXPECT_STREQ(e13.HotlineRnr, "0301234");
  EXPECT_STREQ(e13.HotlineDelay, "5");
  const CTlnEntry& e14 = *record->TlnEntries[record->FindTlnByNumber("14")];
  EXPECT_EQ(e14.UmlZeitAktiv, 1);
  EXPECT_STREQ(e14.UmlZeitRnr, "0177");
  EXPECT_STREQ(e14.UmlDelay, "20");
  const CTlnEntry& e11 = *record->TlnEntries[s11];
  EXPECT_STREQ(e11.GebFaktor, "3");
  EXPECT_STREQ(e11.MeteringPulse, "16");
  EXPECT_EQ(e11.GebInfo, 0);
  EXPECT_EQ(e11.GebZiel, 0);
}

// The slave's model per run, 0 for a single 742.
struct Prepared : ReadOutModel {};
std::string PreparedName(const ::testing::TestParamInfo<int>& info) {
  return info.param ? "Pair742_" + std::to_string(info.param) : std::string("Single742");
}

// The prepared configuration that touches every item group, for a single unit and for pairs:
// every prepared value lands, and the weekday fold takes the schedules equal on all days.
TEST_P(Prepared, ConfigurationLandsAndFolds) {
  const int slave = GetParam();
  prepared::Prepare(ex, [this](int unit, const std::function<void()>& build) { Set(unit, build); }, slave);
  Start();
  Pump();
  ASSERT_EQ(g_KfgReadComplete, 1);
  prepared::CheckLanded(*record, slave, false);
  const std::vector<std::string> before = recdump::DumpRecord(*record);
  record->FoldMsnWeekdays();
  record->FoldDdiWeekdays();
  record->FoldTfeWeekdays();
  prepared::CheckLanded(*record, slave, true);
  // The fold touches slot 0 and nothing else.
  for (const std::string& d : recdump::DiffDumps(before, recdump::DumpRecord(*record)))
    EXPECT_NE(d.find(".Slots[0]."), std::string::npos) << d;
}
INSTANTIATE_TEST_SUITE_P(, Prepared, ::testing::Values(0, 520, 742), PreparedName);

// Error answers: tolerated items keep their defaults and the chain goes on; any other stops.
struct ErrorCase {
  std::uint8_t type, item;  // of the request the exchange answers with an error
  bool completes;
};
struct ErrorAnswer : ReadOut, ::testing::WithParamInterface<ErrorCase> {};
TEST_P(ErrorAnswer, IsToleratedOrStopsTheChain) {
  const ErrorCase c = GetParam();
  sim::Faults f;
  f.errorItems.insert({c.type, c.item});
  ex.SetFaults(f);
  Set(0, [] { CtiSetPorLand(POR_GROUP_ISDN, 0, 0, "43"); });
  Start();
  Pump();
  EXPECT_EQ(g_KfgReadComplete, c.completes ? 1 : 0);
  EXPECT_TRUE(sent.empty());
  if (c.item == POR_LAND && c.type == 0x20) {
    EXPECT_STREQ(record->KfgSystemBlock.Lkz, "");
  }
}
INSTANTIATE_TEST_SUITE_P(
    , ErrorAnswer,
    ::testing::Values(ErrorCase{0x20, POR_MSN_AVA_TLN, true}, ErrorCase{0x20, POR_TFE_RUF_DAUER, true},
                      ErrorCase{0x50, TLN_RECHTE, true}, ErrorCase{0x50, TLN_UMLEITUNG, true},
                      ErrorCase{0x30, GEB_PTT_SATZ, true}, ErrorCase{0x40, ORG_FA_CODE, true},
                      ErrorCase{0x20, POR_LAND, true}, ErrorCase{0x20, POR_ORT, true},
                      ErrorCase{0x10, ANL_MAX_PARA, false}, ErrorCase{0x60, AUX_ALARM_UUS, false},
                      ErrorCase{0x50, TLN_CHEF_SEK, false}, ErrorCase{0x40, ORG_FA_STATUS, false},
                      ErrorCase{0x20, POR_INT_RNR, false}, ErrorCase{0x20, POR_SER_RATE, false}),
    [](const auto& info) { return "Type" + std::to_string(info.param.type) + "Item" + std::to_string(info.param.item); });

TEST_F(ReadOut, PorLandErrorAsksPorOrtNext) {
  sim::Faults f;
  f.errorItems.insert({0x20, POR_LAND});
  ex.SetFaults(f);
  Start();
  Pump();
  for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
    if (requests[i][7] == 0x20 && requests[i][8] == POR_LAND) {
      EXPECT_EQ(requests[i + 1][8], POR_ORT);
      return;
    }
  }
  FAIL() << "no POR_LAND request";
}

TEST_F(ReadOut, UnknownExchangeTypeStopsWithAMessage) {
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors(&boxes);
  Start();
  Pump(1);  // the session start
  ASSERT_EQ(sent.size(), 1u);  // GET ANL_TYP
  sent.clear();
  unsigned char buf[CTI_FRAME_SIZE] = {};
  const sim::Frame ans = sim::MakeFrame(3, 0, ex.LinkId(), 0x18, ANL_TYP, {'9', '9', '9', 0});
  std::memcpy(buf, ans.data(), ans.size());
  KfgReadStep(&job, static_cast<plat::WPARAM>(buf[0] + 2), buf);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(record->Units[0], nullptr);
}

// Garbled answers count as error answers: short data and indexes outside the record. The
// chain runs up to the first request of the item, which is answered with the garbage.
struct GarbleCase {
  std::uint8_t item;
  std::vector<std::uint8_t> data;
  bool goesOn;  // a tolerated item
};
struct GarbledAnswer : ReadOut, ::testing::WithParamInterface<GarbleCase> {};
TEST_P(GarbledAnswer, IsAnErrorNotACrash) {
  const GarbleCase& c = GetParam();
  Start();
  bool answered = false;
  while (!sent.empty()) {
    sim::Frame req = sent.front();
    sent.pop_front();
    if (req[7] == 0x20 && req[8] == c.item && !answered &&
        (c.item != POR_INT_RNR || c.data[0] != POR_GROUP_ISDN || req[10] == POR_GROUP_ISDN)) {
      answered = true;
      Deliver(sim::MakeFrame(9, 0, ex.LinkId(), 0x28, c.item, c.data));
      continue;
    }
    for (const auto& ans : ex.Receive(req)) Deliver(ans);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(g_KfgReadComplete, c.goesOn ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(, GarbledAnswer,
                         ::testing::Values(GarbleCase{POR_MODE, {POR_GROUP_ISDN, 7, PORT_KIND_MSN}, false},
                                           GarbleCase{POR_MODE, {POR_GROUP_ISDN}, false},
                                           GarbleCase{POR_AMT_RNR, {POR_GROUP_ISDN, 0, 12, 0, 0, 0}, true},
                                           GarbleCase{POR_MSN_AVA_RWS_PROFIL, {POR_GROUP_ISDN, 0, 0, 9, 0, 0}, true},
                                           GarbleCase{POR_SER_DIENST, {POR_GROUP_SERIAL, 5, 3}, false},
                                           GarbleCase{POR_TFE_AVA_TLN, {3, 0}, true},
                                           GarbleCase{POR_INT_RNR, {0x10, 0}, false},  // no port group
                                           GarbleCase{POR_INT_RNR, {POR_GROUP_ISDN, 1, 0x21}, false}));

// Every entry of the step table reaches its class handler: entered to send, the step either
// asks for its own element or names another step at once (nothing to ask). A handler that
// does not know the item would send nothing and name none. Walked from the last step back, as
// entering POR_INT_RNR empties the numbers the extension steps ask by.
TEST_F(ReadOut, EveryStepOfTheTableReachesItsHandler) {
  prepared::Prepare(ex, [this](int unit, const std::function<void()>& build) { Set(unit, build); }, 0);
  Start();
  Pump();
  ASSERT_EQ(g_KfgReadComplete, 1);
  for (int step = KFG_STEP_COUNT - 1; step >= 0; --step) {
    const KfgReadStepEntry& e = g_KfgReadSteps[step];
    SCOPED_TRACE(std::to_string(step) + ": " + std::to_string(e.Type) + "/" + std::to_string(e.Item));
    EXPECT_EQ(e.Type & 0x0F, CTI_ANSWER);
    unsigned char frame[CTI_FRAME_SIZE] = {};
    frame[CTI_OFS_TYPE] = e.Type;
    frame[CTI_OFS_ITEM] = e.Item;
    kfgread::Answer a{frame, frame + CTI_OFS_DATA, 0};
    sent.clear();
    int reentry = 0;
    const int next = kfgread::KfgReadDispatch(&job, a, 1, 0, reentry);
    if (sent.empty()) {
      EXPECT_GE(next, 0);
      EXPECT_LT(next, KFG_STEP_COUNT);
      EXPECT_NE(next, step);
    } else {
      EXPECT_EQ(next, KFG_STEP_WAIT);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0][CTI_OFS_TYPE], e.Type & ~CTI_ANSWER);
      EXPECT_EQ(sent[0][CTI_OFS_ITEM], e.Item);
    }
  }
  sent.clear();
}

// The request bytes of a full read-out of the wide prepared configuration, as the exchange
// logged them, against the trace taken from a known-good build (tests/data/readout_*.trace,
// one request a line in hex). A renaming or a reshuffle of the chain must not move a byte.
// CTI_WRITE_TRACES=1 writes the files afresh instead.
std::string HexLine(const sim::Frame& f) {
  std::string line;
  char b[4];
  for (std::uint8_t c : f) {
    std::snprintf(b, sizeof b, line.empty() ? "%02X" : " %02X", c);
    line += b;
  }
  return line;
}

struct GoldenTrace : ReadOutModel {};
TEST_P(GoldenTrace, RequestBytesAreTheStoredOnes) {
  const int slave = GetParam();
  prepared::Prepare(ex, [this](int unit, const std::function<void()>& build) { Set(unit, build); }, slave);
  ex.ClearTrace();
  Start();
  Pump();
  ASSERT_EQ(g_KfgReadComplete, 1);
  std::vector<std::string> got;
  for (const sim::Frame& f : ex.ReceivedFrames()) got.push_back(HexLine(f));
  const std::string path = std::string(CTI_TEST_DATA_DIR) + (slave ? "/readout_742_742.trace" : "/readout_742.trace");
  const char* write = std::getenv("CTI_WRITE_TRACES");
  if (write && std::string(write) == "1") {
    std::ofstream out(path);
    for (const std::string& l : got) out << l << '\n';
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::vector<std::string> want;
  for (std::string l; std::getline(in, l);) want.push_back(l);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "request " << i;
}
INSTANTIATE_TEST_SUITE_P(, GoldenTrace, ::testing::Values(0, 742), PreparedName);

}  // namespace
