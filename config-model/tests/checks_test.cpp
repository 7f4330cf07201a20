/*
 * Drives the checks of CKfgRecord against small hand-built records and compares every message they
 * raise, in order, with an expected list. The fixture installs Record as the message sink, so each
 * KfgMessage is copied into the shared Log vector as a Shown value; cases clear Log themselves
 * because that vector lives for the whole program. NumberTable and ForeignGroupFlags cover the
 * number table and the group-flag clean-up. The PortSetup tests feed a FakeView's combo texts to
 * CheckPortSetup and then inspect the units and number table it leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/texts.h"

namespace {

// One message as the tests compare it; equality covers all four fields, so a change in kind, in
// either error code or in the argument fails a case.
struct Shown {
  int kind, err, err2;
  std::string arg;
  bool operator==(const Shown& o) const {
    return kind == o.kind && err == o.err && err2 == o.err2 && arg == o.arg;
  }
};

// Lets gtest print a Shown when an EXPECT_EQ on message lists fails, so each mismatched entry
// shows its kind, both codes and its argument.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{kind " << s.kind << ", ERR " << s.err << ", ERR " << s.err2 << ", \"" << s.arg
            << "\"}";
}

// A function-local static gives one log for the whole test binary, filled only through Record;
// every case must empty it before checking what was raised.
std::vector<Shown>& Log() {
  static std::vector<Shown> log;
  return log;
}

void Record(const KfgMessage& m) {
  // A null Arg is stored as an empty string, so expectations built with Error's default argument
  // match messages that carry no argument.
  Log().push_back({m.Kind, m.Err, m.Err2, m.Arg != nullptr ? m.Arg : ""});
}

struct ChecksTest : testtexts::Fixture {
  void SetUp() override {
    // The base fixture is set up first; only then is the log emptied and the sink installed, so
    // nothing raised before this test shows up in it.
    testtexts::Fixture::SetUp();
    Log().clear();
    SetKfgMessageSink(&Record);
  }
  void TearDown() override {
    // The sink goes before the base teardown, so nothing raised afterwards lands in this log.
    SetKfgMessageSink(nullptr);
    testtexts::Fixture::TearDown();
  }
};

// Builds an expected error with second code 0; the empty default arg matches a message whose Arg
// is null.
Shown Error(int err, const char* arg = "") { return {KFG_MSG_ERROR, err, 0, arg}; }

// ---- Numbers read from the exchange --------------------------------------------------------

TEST_F(ChecksTest, NumberTable) {
  // One row: the company set-up, the numbers written into slots, the number of call group 2, the
  // messages expected in order and the slots the check must clear.
  struct Case {
    const char* name;
    int firmenEin, reserve0, reserve1;
    std::vector<std::pair<int, const char*>> numbers;  // slot, number
    const char* group;                                 // number of call group 2
    std::vector<Shown> messages;
    std::vector<int> emptied;  // slots whose number is gone afterwards
  };
  // In "duplicates" 22 sits in slots 3, 10, 20 and 50: slot 3 keeps it, slots 10 and 20 lose it
  // with one message each, and slot 50 is not looked at. In "98 reserved by company 1" 98 and 99
  // are cleared while 97 stays.
  const Case cases[] = {
      {"clean", 0, 0, 0, {{0, "11"}, {1, "12"}, {39, "98"}}, "", {}, {}},
      {"98 reserved by company 1", 0, 1, 0, {{0, "98"}, {1, "99"}, {2, "97"}}, "",
       {Error(2), Error(2)}, {0, 1}},
      {"company 2 reserves, one company", 0, 0, 1, {{0, "98"}}, "", {}, {}},
      {"company 2 reserves, two companies", 1, 0, 1, {{3, "99"}}, "", {Error(2)}, {3}},
      {"duplicates", 0, 0, 0, {{3, "22"}, {10, "22"}, {20, "22"}, {50, "22"}}, "",
       {Error(0, "22"), Error(0, "22")}, {10, 20}},  // slot 50 is beyond TlnCount
      {"call group", 0, 0, 0, {{5, "44"}, {6, "45"}}, "44", {Error(0, "44")}, {5}},
      {"duplicate of a call group", 0, 0, 0, {{6, "55"}, {7, "55"}}, "55",
       {Error(0, "55"), Error(0, "55")}, {6, 7}},
      {"last slot", 0, 0, 0, {{0, "33"}, {39, "33"}}, "", {Error(0, "33")}, {39}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture empties the log once per test, so each row empties it again.
    Log().clear();
    CKfgRecord r;
    KfgSystemData& s = r.KfgSystemBlock;
    s.FirmenEin = c.firmenEin;
    s.FirmaEntry[0].Reserves9899 = c.reserve0;
    s.FirmaEntry[1].Reserves9899 = c.reserve1;
    SetText(s.Rufgruppe[2].Rnr, c.group);
    for (const auto& [slot, n] : c.numbers) SetText(s.TlnNumbers[slot], n);
    // The check returns 1 in every row; what it refuses shows only as messages and cleared slots.
    EXPECT_EQ(r.CheckNumberTable(), 1);
    EXPECT_EQ(Log(), c.messages);
    // Every slot the row wrote is checked: slots listed in emptied must be empty and all others
    // keep their number.
    for (const auto& [slot, n] : c.numbers) {
      bool gone = false;
      for (int e : c.emptied) gone = gone || e == slot;
      EXPECT_STREQ(s.TlnNumbers[slot], gone ? "" : n) << "slot " << slot;
    }
  }
}

// Entry 0 belongs to company 0, entry 1 to company 1, and every entry starts with all four group
// flags set.
TEST_F(ChecksTest, ForeignGroupFlags) {
  CKfgRecord r;
  r.TlnEntries[0] = new CTlnEntry;
  r.TlnEntries[1] = new CTlnEntry;
  r.TlnEntries[1]->Firma = 1;
  r.TlnEntries[45] = new CTlnEntry;  // beyond TlnCount
  for (int s : {0, 1, 45})
    for (int& f : r.TlnEntries[s]->OrgGroupFlags) f = 1;

  EXPECT_EQ(r.ClearForeignGroupFlags(), 0);  // one company: nothing happens
  for (int s : {0, 1})
    for (int f : r.TlnEntries[s]->OrgGroupFlags) EXPECT_EQ(f, 1);

  // With FirmenEin set, the company 0 entry keeps flags 0 and 1 and loses 2 and 3, the company 1
  // entry the reverse, and the entry past TlnCount keeps all four; the return value stays 0.
  r.KfgSystemBlock.FirmenEin = 1;
  EXPECT_EQ(r.ClearForeignGroupFlags(), 0);
  const int* a = r.TlnEntries[0]->OrgGroupFlags;
  const int* b = r.TlnEntries[1]->OrgGroupFlags;
  const int* c = r.TlnEntries[45]->OrgGroupFlags;
  EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{1, 1, 1, 1}));
}

// ---- Port set-up of the system view --------------------------------------------------------

struct FakeView : IPortSetupView {
  // Unit 0 always reports a group; unit 1 does so only when group1 is set, as for a pair.
  bool group1 = false;
  const char* model[2] = {nullptr, nullptr};
  // Combo texts per unit and port, all null at first; null means the port has no combo.
  const char* kinds[2][4] = {};
  bool HasUnitGroup(int unit) const override { return unit == 0 || group1; }
  const char* GroupModelName(int unit) const override { return model[unit]; }
  const char* PortKindText(int unit, int port) const override { return kinds[unit][port]; }
};

// The exact combo texts the view hands to CheckPortSetup.
constexpr const char* MSN = "MSN";
constexpr const char* DDI = "DDI";
constexpr const char* S0 = "intern S0";
constexpr const char* LINK = "Kopplung";
constexpr const char* NONE = "nicht belegt";

TEST_F(ChecksTest, PortSetup) {
  struct Case {
    const char* name;
    bool pair;  // Anlagenart 8 with a slave group, else a single unit
    std::vector<const char*> master, slave;  // combo texts of ports 0-3; null = no combo
    int result;
    std::vector<Shown> messages;
  };
  // In "single with two links" the master has two LINK ports and is refused with Error(4). In
  // "slave link on port 3" the slave's only link is on port 3 and is accepted.
  const Case cases[] = {
      {"single", false, {MSN, S0, nullptr, nullptr}, {}, 1, {}},
      {"single with a DDI port", false, {DDI, NONE, S0, S0}, {}, 1, {}},
      {"single with a link", false, {MSN, LINK}, {}, 1, {}},
      {"single with two links", false, {MSN, LINK, LINK}, {}, 0, {Error(4)}},
      {"pair", true, {DDI, LINK, S0}, {LINK, S0}, 1, {}},
      {"pair, link on port 0 only", true, {LINK, MSN, S0}, {LINK}, 0, {Error(5)}},
      {"pair without a link", true, {MSN, S0, S0}, {LINK}, 0, {Error(5)}},
      {"pair, two master links", true, {MSN, LINK, S0, LINK}, {LINK}, 0, {Error(4)}},
      {"slave with two links", true, {DDI, LINK}, {LINK, S0, LINK}, 0, {Error(6)}},
      {"slave without a link", true, {DDI, LINK}, {NONE, S0}, 0, {Error(7)}},
      {"slave link on port 3", true, {DDI, LINK}, {NONE, S0, S0, LINK}, 1, {}},
      {"slave MSN port, master without DDI", true, {MSN, LINK}, {LINK, MSN}, 0, {Error(8)}},
      {"slave DDI port, master without DDI", true, {MSN, LINK, S0}, {LINK, DDI}, 0, {Error(8)}},
      {"slave DDI port, master with DDI", true, {MSN, LINK, DDI}, {LINK, DDI}, 1, {}},
      {"slave combos missing", true, {DDI, LINK}, {}, 0, {Error(7)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    CKfgRecord r;
    FakeView view;
    // A pair needs both a second unit and Anlagenart ANLAGENART_PAIR, and its view must report a
    // group for unit 1; a single unit gets Anlagenart 1.
    if (c.pair) {
      r.NewConfiguration("M742", "M742");
      r.KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
      view.group1 = true;
    } else {
      r.NewConfiguration("M742", nullptr);
      r.KfgSystemBlock.Anlagenart = 1;
    }
    // Only the ports the row lists get a combo; the others keep the view's null.
    for (std::size_t k = 0; k < c.master.size(); ++k) view.kinds[0][k] = c.master[k];
    for (std::size_t k = 0; k < c.slave.size(); ++k) view.kinds[1][k] = c.slave[k];
    r.AnlageWindow = &view;
    EXPECT_EQ(r.CheckPortSetup(), c.result);
    EXPECT_EQ(Log(), c.messages);
    // The combos are taken into the master's ports, also when the check refuses.
    for (int k = 0; k < 4; ++k) {
      const char* text = k < static_cast<int>(c.master.size()) ? c.master[k] : nullptr;
      // Present follows whether the port had a combo, and a port without one must be left with
      // Kind 0.
      EXPECT_EQ(r.Units[0]->Ports[k].Present, text != nullptr ? 1 : 0) << k;
      if (text == nullptr) {
        EXPECT_EQ(r.Units[0]->Ports[k].Kind, 0) << k;
      }
    }
  }
}

// One accepted pair checked field by field: models, counts, port kinds and the number blocks
// freed.
TEST_F(ChecksTest, PortSetupTakesKindsModelsAndFreesMsnBlocks) {
  CKfgRecord r;
  r.NewConfiguration("M742", "M742");
  r.KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
  FakeView view;
  view.group1 = true;
  view.model[0] = "M522";
  view.model[1] = "M310";
  const char* master[] = {MSN, LINK, MSN, DDI};
  const char* slave[] = {LINK, MSN, nullptr, nullptr};
  for (int k = 0; k < 4; ++k) {
    view.kinds[0][k] = master[k];
    view.kinds[1][k] = slave[k];
  }
  r.AnlageWindow = &view;
  EXPECT_EQ(r.CheckPortSetup(), 1);
  EXPECT_EQ(Log(), std::vector<Shown>{});

  const CAnlUnit& u0 = *r.Units[0];
  const CAnlUnit& u1 = *r.Units[1];
  // The model names given by the view decide the unit data: "M522" gives ModelCode 522 with the
  // counts below, "M310" gives 310.
  EXPECT_EQ(u0.ModelCode, 522);
  EXPECT_EQ(u0.AnalogCount, 8);
  EXPECT_EQ(u0.TfeCount, 2);
  EXPECT_EQ(u0.AktorCount, 2);
  EXPECT_EQ(u1.ModelCode, 310);
  EXPECT_EQ(u1.AnalogCount, 4);
  EXPECT_EQ(u1.TfeCount, 1);
  EXPECT_EQ(u1.AktorCount, 1);
  // Expected kinds per port; the slave's ports 2 and 3 have no combo, hence Kind 0 and Present 0.
  const std::uint8_t kinds0[] = {'R', 0x82, 'R', 'C'};
  const std::uint8_t kinds1[] = {0xC2, 'R', 0, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(u0.Ports[k].Kind, kinds0[k]) << k;
    EXPECT_EQ(u0.Ports[k].Present, 1) << k;
    EXPECT_EQ(u1.Ports[k].Kind, kinds1[k]) << k;
    EXPECT_EQ(u1.Ports[k].Present, k < 2 ? 1 : 0) << k;
  }
  // MSN ports free their number blocks (not port 0, which has no block of its own); the
  // slave's port 1 is block 5.
  const KfgSystemData& s = r.KfgSystemBlock;
  EXPECT_STREQ(s.TlnNumbers[0], "11");
  EXPECT_STREQ(s.TlnNumbers[20], "");
  EXPECT_STREQ(s.TlnNumbers[24], "");
  EXPECT_STREQ(s.TlnNumbers[30], "40");  // a DDI port keeps its block
  EXPECT_STREQ(s.TlnNumbers[40], "51");
  EXPECT_STREQ(s.TlnNumbers[50], "");
  EXPECT_STREQ(s.TlnNumbers[60], "70");
}

TEST_F(ChecksTest, PortSetupPrinterWarningGoesOn) {
  // Both RS-232 services set to printer add an info message ahead of the refusal; with one printer
  // only the error is raised, and the two links refuse the set-up either way.
  for (bool bothPrinters : {true, false}) {
    Log().clear();
    CKfgRecord r;
    r.NewConfiguration("M742", nullptr);
    r.Units[0]->Rs232[0].Service = RS232_SERVICE_PRINTER;
    r.Units[0]->Rs232[1].Service = bothPrinters ? RS232_SERVICE_PRINTER : RS232_SERVICE_CTI;
    FakeView view;
    view.kinds[0][0] = MSN;
    view.kinds[0][1] = LINK;
    view.kinds[0][2] = LINK;
    r.AnlageWindow = &view;
    EXPECT_EQ(r.CheckPortSetup(), 0);
    std::vector<Shown> expected;
    // Info messages carry both codes, unlike Error, which always leaves the second code 0.
    if (bothPrinters) expected.push_back({KFG_MSG_INFO, 39, 400, ""});
    expected.push_back(Error(4));
    EXPECT_EQ(Log(), expected) << bothPrinters;
  }
}

// CheckPortSetup accepts whenever it has nothing to check: no view, then a view but no unit, then
// a pair whose second unit does not exist.
TEST_F(ChecksTest, PortSetupWithoutViewOrUnits) {
  CKfgRecord r;
  EXPECT_EQ(r.CheckPortSetup(), 1);  // no view
  FakeView view;
  view.group1 = true;
  view.kinds[0][0] = LINK;
  r.AnlageWindow = &view;
  EXPECT_EQ(r.CheckPortSetup(), 1);  // no unit to take the set-up
  r.NewConfiguration("M520", nullptr);
  r.KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
  view.kinds[0][1] = LINK;
  // Two links on the master are accepted here because unit 1 is missing and no pair rules apply.
  EXPECT_EQ(r.CheckPortSetup(), 1);  // a group of unit 1 without the unit: nothing more
  EXPECT_EQ(Log(), std::vector<Shown>{});
  // Without a sink the check still refuses.
  SetKfgMessageSink(nullptr);
  view.kinds[0][2] = LINK;
  // The third link refuses the set-up, and the return value alone reports it.
  EXPECT_EQ(r.CheckPortSetup(), 0);
}

}  // namespace
