// The listing import (10176) with the shipped texts: records read out of the simulated
// exchange, listed and imported back, and the menu command that swaps the imported record in
// only when the listing is taken.
#include <memory>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/kfg_listing.h"
#include "config_model/text_field.h"
#include "config_model/kfg_messages.h"
#include "configurator/app.h"
#include "configurator/kfg_listing_commands.h"
#include "exchange_sim/prepared.h"
#include "listing_fields.h"
#include "prepared_config.h"
#include "read_out_fixture.h"

namespace shelltest {
namespace {

struct RoundTrip {
  const char* name;
  int slave;     // 0 a single unit
  int language;  // the menu value of the language
  bool touched;  // every printed field given a value the read-out leaves at its default
};

// Values for the fields the prepared exchange leaves alone, so that each printed line shows.
void TouchPrintedFields(CKfgRecord& r) {
  KfgSystemData& d = r.KfgSystemBlock;
  d.FirmenEin = 1;
  SetText(d.FirmaEntry[1].LogoText, "Zweite <GmbH");
  SetText(d.Firma2Code, "777");
  d.FirmaEntry[1].Reserves9899 = 1;
  SetText(d.FreiNrList[0][0], "0301111");
  SetText(d.FreiNrList[0][1], "0302222");
  SetText(d.FreiNrList[2][0], "0049*");
  SetText(d.X31Entry[0].Pairs[0].From, "11");
  SetText(d.X31Entry[0].Pairs[0].To, "19");
  SetText(d.ChefSekEntry[0].SekRnr, "11");
  d.ChefSekEntry[0].SekNrA = 2;
  d.ChefSekEntry[0].SekNrB = 3;
  SetText(d.ChefSekEntry[0].Chef1Rnr, "12");
  d.ChefSekEntry[0].Chef1Nr = 4;
  SetText(d.ChefSekEntry[0].Chef2Rnr, "13");
  d.ChefSekEntry[0].Chef2Nr = 5;
  const int s = r.NextTln(-1, 1);
  CTlnEntry& e = *r.TlnEntries[s];
  for (int i = 0; i < 15; ++i)
    if (i != 8) e.FeatureFlags[i] = i + 1;
  e.SonstigesMode = 2;
  e.UmlSofortAktiv = e.UmlBesetztAktiv = e.UmlZeitAktiv = 1;
  SetText(e.UmlSofortRnr, "0301");
  SetText(e.UmlBesetztRnr, "0302");
  SetText(e.UmlZeitRnr, "0303");
  SetText(e.UmlDelay, "20");
  e.OrgGroupFlags[1] = e.OrgGroupFlags[3] = 1;
  SetText(e.HotlineRnr, "0304");
  SetText(e.Zeit1, "07:30");
  SetText(e.Zeit2, "18:45");
  e.WeekdayFlags[0] = e.WeekdayFlags[4] = e.WeekdayFlags[6] = 1;
  SetText(e.GebFaktor, "12");
  SetText(e.GebLimit, "500");
  e.GebInfo = 1;
  e.GebAnrufe = e.GebGespraeche = e.GebVerbindung = e.GebZiel = 1;
}

struct ListingRoundTrip : ReadOutTest, ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ListingRoundTrip, APrintedListingImportsBackToTheSameRecord) {
  const RoundTrip& c = GetParam();
  if (c.language != 10540) {
    CopyData("Tarvel97.GB");
    CopyData("Tarvel98.FRA");
    LoadShell();
    RunMenuCommand(c.language);
  }
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), c.slave));
  std::unique_ptr<CKfgRecord> read(ReferenceRecord(StatePath()));
  if (c.touched) TouchPrintedFields(*read);
  CKfgRecord* shell = g_KfgRecord;
  g_KfgRecord = read.get();
  const std::string path = dir + "/druck.txt";
  std::string error;
  ASSERT_TRUE(read->WriteListing(path.c_str(), &error)) << error;
  CKfgRecord back;
  g_KfgRecord = &back;
  const int result = back.ImportListing(path.c_str());
  g_KfgRecord = shell;
  ASSERT_EQ(result, 0) << (Shown().empty() ? "" : Shown().back()) << "\n" << ReadFile(path);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(recdump::SameRecord(ListedFields(*read), ListedFields(back)));
}

INSTANTIATE_TEST_SUITE_P(, ListingRoundTrip,
                         ::testing::Values(RoundTrip{"Single742German", 0, 10540, false},
                                           RoundTrip{"Pair742With520German", 520, 10540, false},
                                           RoundTrip{"Pair742With742English", 742, 10570, false},
                                           RoundTrip{"TouchedPairGerman", 520, 10540, true},
                                           RoundTrip{"TouchedSingleFrench", 0, 10550, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every digit mode of a DDI port comes back from the printed listing: one and two digits as
// their texts, any other mode (0 from the exchange, say) as its number, never as one digit.
TEST_F(ReadOutTest, EveryDdiDigitModeImportsBackAsItWas) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  std::unique_ptr<CKfgRecord> read(ReferenceRecord(StatePath()));
  int port = -1;
  for (int k = 0; k < KFG_PORT_COUNT && port < 0; ++k)
    if (read->Units[0]->DdiPorts[k]) port = k;
  ASSERT_GE(port, 0) << "the prepared exchange has a DDI port";
  CKfgRecord* shell = g_KfgRecord;
  const std::string path = dir + "/druck.txt";
  const struct {
    int mode;
    const char* printed;
  } modes[] = {{0, "<0>"}, {1, "<1-stellig>"}, {2, "<2-stellig>"}, {3, "<3>"}, {255, "<255>"}, {-1, "<-1>"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    read->Units[0]->DdiPorts[port]->DigitMode = m.mode;
    g_KfgRecord = read.get();
    std::string error;
    ASSERT_TRUE(read->WriteListing(path.c_str(), &error)) << error;
    EXPECT_NE(ReadFile(path).find(std::string("Ziffernmodus: ") + m.printed + "\n"), std::string::npos);
    CKfgRecord back;
    g_KfgRecord = &back;
    const int result = back.ImportListing(path.c_str());
    g_KfgRecord = shell;
    ASSERT_EQ(result, 0) << (Shown().empty() ? "" : Shown().back());
    ASSERT_NE(back.Units[0]->DdiPorts[port], nullptr);
    EXPECT_EQ(back.Units[0]->DdiPorts[port]->DigitMode, m.mode);
    EXPECT_TRUE(recdump::SameRecord(ListedFields(*read), ListedFields(back)));
  }
}

// The listing leaves out a pair's empty numbers and keys 0 and prints an unused pair's keys:
// each layout imports back with every key in its own pair, and the active ticks, which the
// listing does not carry, come back unticked.
TEST_F(ReadOutTest, BossSecretaryPairsImportBackInTheirOwnPairs) {
  struct Pair {
    const char* sek;
    int a, b;
    const char* chef1;
    int chef1Nr;
    const char* chef2;
    int chef2Nr;
  };
  constexpr Pair UNUSED = {"", 0, 1, "", 0, "", 0};
  const struct {
    const char* name;
    Pair pairs[2];
    const char* printed;  // the boss/secretary part of the listing, where the row pins it
  } layouts[] = {
      {"the second pair unused, the first without key B",
       {{"21", 1, 0, "", 0, "", 0}, UNUSED},
       "Sekretariat: <21>\n  Sekretariatstaste A: <1>\n  Sekretariatstaste B: <1>\n"},
      {"the second pair unused, the first without key A", {{"21", 0, 2, "", 0, "", 0}, UNUSED}, nullptr},
      {"the first pair unused", {UNUSED, {"24", 5, 0, "", 0, "25", 6}}, nullptr},
      {"both used, the second without a secretary",
       {{"21", 9, 0, "", 0, "", 0}, {"", 0, 8, "", 0, "", 0}}, nullptr},
      {"both used with bosses", {{"21", 1, 2, "22", 3, "23", 4}, {"26", 3, 0, "27", 0, "", 7}}, nullptr},
      {"a boss but no key in the first, only key A in the second",
       {{"21", 0, 1, "24", 0, "", 0}, {"", 2, 0, "", 0, "", 0}}, nullptr},
      {"the first with bosses and key A, the second with key B only",
       {{"21", 4, 0, "22", 1, "23", 0}, {"", 0, 3, "", 0, "", 0}}, nullptr},
  };
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 0));
  std::unique_ptr<CKfgRecord> read(ReferenceRecord(StatePath()));
  CKfgRecord* shell = g_KfgRecord;
  const std::string path = dir + "/druck.txt";
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.name);
    for (int k = 0; k < 2; ++k) {
      KfgChefSek& c = read->KfgSystemBlock.ChefSekEntry[k];
      const Pair& p = l.pairs[k];
      SetText(c.SekRnr, p.sek);
      c.SekNrA = static_cast<std::uint8_t>(p.a);
      c.SekNrB = static_cast<std::uint8_t>(p.b);
      SetText(c.Chef1Rnr, p.chef1);
      c.Chef1Nr = static_cast<std::uint8_t>(p.chef1Nr);
      SetText(c.Chef2Rnr, p.chef2);
      c.Chef2Nr = static_cast<std::uint8_t>(p.chef2Nr);
      c.SekAktiv = c.Chef1Aktiv = c.Chef2Aktiv = 1;
    }
    g_KfgRecord = read.get();
    std::string error;
    ASSERT_TRUE(read->WriteListing(path.c_str(), &error)) << error;
    if (l.printed) {
      EXPECT_NE(ReadFile(path).find(l.printed), std::string::npos) << ReadFile(path);
    }
    CKfgRecord back;
    g_KfgRecord = &back;
    const int result = back.ImportListing(path.c_str());
    g_KfgRecord = shell;
    ASSERT_EQ(result, 0) << (Shown().empty() ? "" : Shown().back());
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k + 1);
      const KfgChefSek& c = back.KfgSystemBlock.ChefSekEntry[k];
      const Pair& p = l.pairs[k];
      EXPECT_STREQ(c.SekRnr, p.sek);
      EXPECT_EQ(c.SekNrA, p.a);
      EXPECT_EQ(c.SekNrB, p.b);
      EXPECT_STREQ(c.Chef1Rnr, p.chef1);
      EXPECT_EQ(c.Chef1Nr, p.chef1Nr);
      EXPECT_STREQ(c.Chef2Rnr, p.chef2);
      EXPECT_EQ(c.Chef2Nr, p.chef2Nr);
      EXPECT_EQ(c.SekAktiv + c.Chef1Aktiv + c.Chef2Aktiv, 0);
    }
    EXPECT_TRUE(recdump::SameRecord(ListedFields(*read), ListedFields(back)));
  }
}

struct ListingImportMenuTest : ReadOutTest {
  void SetUp() override {
    ReadOutTest::SetUp();
    g_DruckTxtPath = dir + "/druck.txt";
    previousSink = SetKfgMessageSink(ShowKfgMessage);
  }
  void TearDown() override {
    SetKfgMessageSink(previousSink);
    ReadOutTest::TearDown();
  }
  KfgMessageFn previousSink = nullptr;
};

TEST_F(ListingImportMenuTest, AnImportedListingReplacesTheRecordOnlyWhenItIsTaken) {
  CKfgRecord* before = g_KfgRecord;
  SetText(before->KfgFileName, "/tmp/alt.cfg");
  SetText(before->KfgSystemBlock.Okz, "0711");
  ASSERT_TRUE(before->WriteListing(g_DruckTxtPath.c_str()));
  SetText(before->KfgSystemBlock.Okz, "089");
  const auto kept = recdump::DumpRecord(*before);

  // Refused: the message, and the record as it was.
  WriteFile("kaputt.txt", "keine Liste\n");
  display.fileDialogs.QueuePath(dir + "/kaputt.txt");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // not saved first
  RunMenuCommand(10176);
  EXPECT_EQ(g_KfgRecord, before);
  EXPECT_TRUE(recdump::SameRecord(kept, recdump::DumpRecord(*g_KfgRecord)));
  ASSERT_FALSE(Shown().empty());
  EXPECT_NE(Shown().back().find("294"), std::string::npos) << Shown().back();

  // Not there: the program's own file message, as the other file commands give it.
  display.fileDialogs.QueuePath(dir + "/fehlt.txt");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // not saved first
  RunMenuCommand(10176);
  EXPECT_EQ(g_KfgRecord, before);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), FormatChecked(MsgItem(104), {FmtArg(dir + "/fehlt.txt")}));
  EXPECT_NE(Shown().back().find("kann nicht ge\xF6""ffnet werden"), std::string::npos) << Shown().back();

  // Taken: a new record without a file name.
  display.fileDialogs.QueuePath(g_DruckTxtPath);
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // not saved first
  RunMenuCommand(10176);
  ASSERT_NE(g_KfgRecord, nullptr);
  EXPECT_STREQ(g_KfgRecord->KfgSystemBlock.Okz, "0711");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");

  // Cancelled: nothing read, the file name emptied.
  SetText(g_KfgRecord->KfgFileName, "/tmp/neu.cfg");
  SetText(g_KfgRecord->KfgSystemBlock.Okz, "040");
  display.fileDialogs.QueuePath("");
  display.messageBoxes.QueueAnswer(kit::Answer::NO);  // not saved first
  RunMenuCommand(10176);
  EXPECT_STREQ(g_KfgRecord->KfgSystemBlock.Okz, "040");
  EXPECT_STREQ(g_KfgRecord->KfgFileName, "");
}

}  // namespace
}  // namespace shelltest
