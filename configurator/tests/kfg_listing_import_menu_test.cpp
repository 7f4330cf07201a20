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
