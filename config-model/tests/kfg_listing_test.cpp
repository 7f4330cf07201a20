// std::regex of GCC 12 trips a false -Wmaybe-uninitialized inside <functional>; clang has no
// such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config_model/kfg_listing.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/record_dump.h"
#include "config_model_testing/texts.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {

// A PRN table whose lines name themselves: "P<n>" and the conversions of the shipped English
// text, each as " <conv>", so the listing shows which line came with which arguments.
std::map<int, std::string>& SelfNaming() {
  // The table is filled once and reused. A cleared table is rebuilt on the next call, which the
  // long-line test relies on after it clears its override.
  static std::map<int, std::string> t;
  if (!t.empty()) return t;
  // The repository root is everything in the test data path before "/config-model/". The English
  // resource source is read from there.
  std::string root = CTI_TEST_DATA_DIR;
  root = root.substr(0, root.rfind("/config-model/"));
  std::ifstream in(root + "/resources/src/tables.GB.src");
  std::stringstream all;
  all << in.rdbuf();
  const std::string src = all.str();
  // Only entries from the PRN block's heading onward are scanned.
  const std::string block = src.substr(src.find("strings PRN_TABELLE"));
  // Each item is a newline, two spaces, a number and a quoted text without inner quotes.
  static const std::regex item(R"re(\n  (\d+) "([^"]*)")re");
  // Matches printf conversions with optional flags, width, precision and length modifier, for
  // example "%-5s" or "%ld".
  static const std::regex conv(R"(%[-+ #0]*\d*(?:\.\d+)?[hlL]?[diuxXcs])");
  for (auto it = std::sregex_iterator(block.begin(), block.end(), item); it != std::sregex_iterator(); ++it) {
    int n = std::stoi((*it)[1]);
    std::string text = (*it)[2], line = "P" + std::to_string(n);
    for (auto c = std::sregex_iterator(text.begin(), text.end(), conv); c != std::sregex_iterator(); ++c)
      line += " <" + c->str() + ">";
    // Checks whether the text ends in a backslash followed by n, written as two characters in the
    // source.
    const bool ends = text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0;
    // For example, a text "%d ... %s\n" numbered 13 becomes "\nP13 <%d> <%s>\n", which the listing
    // prints as "P13 <1> <>" in the first test.
    t[n] = "\\n" + line + (ends ? "\\n" : "");
  }
  // These entries are overridden with fixed texts. The listing uses 0 and 1 as the Y and N values
  // seen in lines such as "P12 <Y>".
  t[0] = "Y";
  t[1] = "N";
  t[2] = "P2\\n";
  t[25] = "A";
  t[26] = "B";
  return t;
}

const char* Lookup(TextTableId table, int n) {
  // Only PRN is self-naming. Every other table uses the shared test texts.
  if (table != TEXT_PRN) return testtexts::Lookup(table, n);
  auto it = SelfNaming().find(n);
  return it != SelfNaming().end() ? it->second.c_str() : nullptr;
}

struct KfgListingTest : testtexts::Fixture {
  void SetUp() override {
    testtexts::Fixture::SetUp();
    SetTextLookup(&Lookup);
    g_KfgRecord = &record;
  }
  void TearDown() override {
    g_KfgRecord = nullptr;
    testtexts::Fixture::TearDown();
  }
  // The listing's lines without the blank ones and without the date line.
  std::vector<std::string> Lines() {
    // Writes the record with WriteListing and reads the file back. A failed write reports the
    // error text.
    std::string error;
    EXPECT_TRUE(record.WriteListing(path.c_str(), &error)) << error;
    std::string bytes;
    EXPECT_TRUE(plat::ReadWholeFile(path, bytes));
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && !std::regex_match(l, std::regex(R"(\d+\.\d+\.\d{4} - \d+:\d+  )"))) lines.push_back(l);
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  CKfgRecord record;
  std::string dir = plat::MakeScratchDir("listing");
  std::string path = dir + "/druck.txt";
};

TEST_F(KfgListingTest, ARecordWithoutUnitsListsHeadSettingsListsAndX31ThenTheEnd) {
  // With no units, only the non-empty free number 0301234 appears between P19 and P21. The number
  // given to slot 5 is not listed.
  SetText(record.KfgSystemBlock.FreiNrList[1][3], "0301234");
  SetText(record.KfgSystemBlock.X31Entry[2].Pairs[1].To, "12");
  SetText(record.KfgSystemBlock.TlnNumbers[5], "25");
  // FirmenEin makes the listing add the second company's P13, P14 and P16 lines.
  record.KfgSystemBlock.FirmenEin = 1;
  const KfgSystemData& d = record.KfgSystemBlock;
  // Builds one listing line as "P<n> <argument>".
  auto v = [](int n, const std::string& a) { return "P" + std::to_string(n) + " <" + a + ">"; };
  const std::vector<std::string> want = {
      "P2", v(3, record.GetAnlagenartText()), v(4, d.Lkz), v(5, d.Okz), v(136, d.PttText),
      v(138, Lvfv(30 + d.AnlLanguage)), v(6, record.GetMohText()), v(7, d.AnlCode), "P8 <N>",
      v(9, d.FwzCode), "P10 <N> <" + std::string(d.PttRate) + ">", "P11 <1>", "P12 <Y>",
      "P13 <1> <>", "P14 <1> <" + std::string(d.FirmaCode) + ">", "P121 <1> <" + std::string(d.HauptRnr) + ">",
      "P16 <1> <N>", "P13 <2> <>", "P14 <2> <" + std::string(d.Firma2Code) + ">", "P16 <2> <N>",
      "P19", "0301234", "P21", "P22 <12>", "P23"};
  const auto lines = Lines();
  EXPECT_EQ(lines, want);
}

TEST_F(KfgListingTest, MemberListsProfilesSlotsAndExtensionLines) {
  record.NewConfiguration("M520", nullptr);
  KfgSystemData& d = record.KfgSystemBlock;
  // A call group of 23 members on lines of 11, 11 and 1.
  SetText(d.Rufgruppe[0].Rnr, "70");
  for (int s = 0; s < 23; ++s) {
    SetText(d.TlnNumbers[s], std::to_string(10 + s).c_str());
    // Slots that NewConfiguration left empty get a new entry, so all 23 members are extensions of
    // type 1.
    if (!record.TlnEntries[s]) record.TlnEntries[s] = new CTlnEntry();
    record.TlnEntries[s]->TlnTyp = 1;
    d.Rufgruppe[0].Members[s] = '1';
  }
  // NextTln(-1, 1) gives the first used slot. Its entry sets flag 4 and clears flag 5.
  CTlnEntry& e = *record.TlnEntries[record.NextTln(-1, 1)];
  e.FeatureFlags[4] = 1;
  e.FeatureFlags[5] = 0;
  const auto lines = Lines();
  auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("P127 <70> ", 0) == 0; });
  ASSERT_NE(at, lines.end());
  std::vector<std::string> rows(at, at + 3);
  // Only the "P127 <70>" prefix is removed, so the first member row keeps its leading space.
  rows[0] = rows[0].substr(std::string("P127 <70>").size());
  EXPECT_EQ(rows[0], " 10 11 12 13 14 15 16 17 18 19 20");
  // Continuation rows start with 22 blanks, so their members sit under those of the first row.
  EXPECT_EQ(rows[1].substr(0, 22), std::string(22, ' '));
  EXPECT_EQ(rows[2].substr(0, 22), std::string(22, ' '));
  // 11 + 11 + 1 members.
  auto count = [](const std::string& r) {
    std::istringstream in(r);
    int n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
  };
  EXPECT_EQ(count(rows[0]), 11);
  EXPECT_EQ(count(rows[1]), 11);
  EXPECT_EQ(count(rows[2]), 1);
  // The listing holds "P85 <1>" and has no "P86 <0>" line.
  EXPECT_TRUE(Has(lines, "P85 <1>"));
  EXPECT_FALSE(Has(lines, "P86 <0>"));
}

TEST_F(KfgListingTest, AnMsnWithoutMembersWritesNoSlotsAndAFailedWriteIsReported) {
  record.NewConfiguration("M520", nullptr);
  CAnlUnit& u = *record.Units[0];
  const int port = 0;
  u.Ports[port] = {1, PORT_KIND_MSN};
  record.CreateMsnTable(1, port);
  ASSERT_NE(u.MsnTables[port], nullptr);
  // All MSNs are cleared so that entry 3 is the only one listed.
  for (auto& e : u.MsnTables[port]->Entries) e.Msn[0] = '\0';
  MsnEntry& m = u.MsnTables[port]->Entries[3];
  SetText(m.Msn, "4711");
  // With no member in any profile, the entry lists only its number and rhythm and none of its time
  // slot lines.
  for (auto& p : m.Ava) std::fill(std::begin(p), std::end(p), '0');
  SetText(m.Slots[2].TimeA, "07:30");
  auto lines = Lines();
  // The entry index is followed by two spaces and then the MSN.
  auto at = std::find(lines.begin(), lines.end(), "P31 <3>  4711");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "P33 <" + std::to_string(m.Rhythm) + ">");
  EXPECT_TRUE((at + 2)->rfind("P34", 0) != 0 && (at + 2)->rfind("P36", 0) != 0) << *(at + 2);

  // With a member the slots follow the profile.
  m.Ava[1][record.NextTln(-1, 1)] = '1';
  lines = Lines();
  at = std::find(lines.begin(), lines.end(), "P31 <3>  4711");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ((at + 2)->rfind("P34 <2> ", 0), 0u) << *(at + 2);
  EXPECT_EQ(*(at + 3), "P36 <2>");
  EXPECT_EQ(*(at + 4), "P37 <" + std::to_string(m.Slots[2].ProfileA + 1) + ">");
  EXPECT_EQ(*(at + 5), "P38 <07:30>");

  std::string error;
  // A directory that does not exist makes the write fail, and an error text is filled in.
  EXPECT_FALSE(record.WriteListing((dir + "/missing/druck.txt").c_str(), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(KfgListingTest, SpecialTypesListOnlyTheirFieldsAndLongLinesAreCut) {
  record.NewConfiguration("M520", nullptr);
  int s = record.NextTln(-1, 1);
  CTlnEntry& e = *record.TlnEntries[s];
  // Type 5 lists only the number, the type, the charge factor P113 and the call count P117. The
  // busy diversion "22" set here does not appear.
  e.TlnTyp = 5;
  e.GebAnrufe = 3;
  e.GebGespraeche = e.GebVerbindung = e.GebZiel = 0;
  SetText(e.GebFaktor, "2");
  SetText(e.UmlBesetztRnr, "22");
  SetText(record.KfgSystemBlock.FirmaEntry[0].LogoText, std::string(32, 'x').c_str());
  // Appending 120 dots to text 13 makes the company line far longer than the listing keeps.
  SelfNaming()[13] = "\\nP13 <%d> <%s>" + std::string(120, '.');
  const auto lines = Lines();
  // Clearing the table makes the next lookup rebuild it from the resource file, which drops the
  // override.
  SelfNaming().clear();
  auto at = std::find(lines.begin(), lines.end(), std::string("P76 <") + record.GetTlnNumber(s) + ">");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> block;
  // The extension's block runs from its P76 line up to the next P76 line.
  for (auto it = at; it != lines.end() && (it == at || it->rfind("P76 ", 0) != 0); ++it) block.push_back(*it);
  EXPECT_EQ(block, (std::vector<std::string>{std::string("P76 <") + record.GetTlnNumber(s) + ">",
                                             std::string("P77 <") + e.GetTypeText() + ">", "P113 <2>",
                                             "P117 <3>"}));
  auto logo = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("P13 ", 0) == 0; });
  ASSERT_NE(logo, lines.end());
  EXPECT_EQ(logo->size(), 126u) << *logo;  // 127 with its leading newline
  // Exactly one P13 line is listed.
  EXPECT_EQ(std::find_if(logo + 1, lines.end(), [](const std::string& l) { return l.rfind("P13 ", 0) == 0; }), lines.end());
}

TEST(ListingFile, ReadLineSkipsBlankLinesAndCutsLongOnes) {
  std::string dir = plat::MakeScratchDir("listing-read");
  std::string path = dir + "/druck.txt";
  // The input has an empty line, a line of blanks, a 200-character line and a last line with no
  // newline.
  ASSERT_TRUE(plat::AtomicSave(path, "\n   \nfirst\n  \n" + std::string(200, 'z') + "\nlast"));
  CListingFile* f = OpenListingForRead(path.c_str());
  ASSERT_NE(f, nullptr);
  // 129 bytes hold 128 characters plus the terminator, so the 200-character line comes out as 128
  // characters and then the remaining 72 with its newline.
  char buf[129];
  std::vector<std::string> got;
  while (f->ReadLine(buf, sizeof buf)) got.push_back(buf);
  CloseListing(f);
  // Blanks followed by a newline are a line; an empty line is not.
  EXPECT_EQ(got, (std::vector<std::string>{"   \n", "first\n", "  \n", std::string(128, 'z'),
                                           std::string(72, 'z') + "\n", "last"}));
  // A file that is not there gives nullptr.
  EXPECT_EQ(OpenListingForRead((dir + "/none").c_str()), nullptr);
}

}  // namespace

namespace {

// A pair prepared so that every part of the listing shows: the expected lines in
// data/listing_pair.txt were written from the listing's order, not from this program's output.
void PreparePair(CKfgRecord& r) {
  KfgSystemData& d = r.KfgSystemBlock;
  d.Anlagenart = ANLAGENART_PAIR;
  // Both units are created from the same model.
  r.NewConfiguration("M742", "M742");
  // Every slot time and extension time below that is meant to be unset gets this text.
  const char* unset = MenText(100);
  // All extension numbers are cleared so that only the numbers set below are listed.
  for (auto& n : d.TlnNumbers) SetText(n, "");
  SetText(d.Okz, "89");
  d.FernAktor = 1;
  SetText(d.FwzCode, "4321");
  d.GebuehrErf = 1;
  d.FirmenEin = 1;
  SetText(d.FirmaEntry[0].LogoText, "Haus A");
  SetText(d.FirmaEntry[1].LogoText, "Haus B");
  d.FirmaEntry[0].Reserves9899 = 0;
  d.FirmaEntry[1].Reserves9899 = 1;
  SetText(d.HauptRnr, "0");
  SetText(d.Firma2Code, "1111");
  SetText(d.FreiNrList[0][0], "0301234");
  SetText(d.FreiNrList[0][5], "110");
  SetText(d.FreiNrList[2][1], "0800");
  SetText(d.X31Entry[1].Pairs[2].From, "5");
  SetText(d.X31Entry[1].Pairs[2].To, "6");
  SetText(d.VirtTln.Rnr, "79");
  SetText(d.VirtTln.Pin, "12345");
  // virt is one past the used slots. It joins call group 70 and MSN profile 2.
  const int virt = r.UsedSlots() + 1;
  SetText(d.Rufgruppe[0].Rnr, "70");
  d.Rufgruppe[0].Members[0] = d.Rufgruppe[0].Members[1] = d.Rufgruppe[0].Members[virt] = '1';
  SetText(d.Rufgruppe[2].Rnr, "72");
  // Slot 40 is the slot whose number 51 is set with the slave unit below.
  d.Rufgruppe[2].Members[40] = '1';
  KfgChefSek& c0 = d.ChefSekEntry[0];
  SetText(c0.SekRnr, "21");
  c0.SekNrA = 1, c0.SekNrB = 0;
  SetText(c0.Chef1Rnr, "22");
  c0.Chef1Nr = 2;
  SetText(c0.Chef2Rnr, "");
  c0.Chef2Nr = 0;
  KfgChefSek& c1 = d.ChefSekEntry[1];
  SetText(c1.SekRnr, "");
  c1.SekNrA = 0, c1.SekNrB = 1;
  SetText(c1.Chef1Rnr, "");
  SetText(c1.Chef2Rnr, "");
  c1.Chef1Nr = c1.Chef2Nr = 0;

  // Master: an MSN port, a link port, an internal S0 port, a DDI port.
  CAnlUnit& m = *r.Units[0];
  m.Ports[0] = {1, PORT_KIND_MSN};
  r.CreateMsnTable(1, 0);
  // All MSN entries are reset so that entry 2 is the only one listed, with exactly the slots set
  // below.
  for (MsnEntry& e : m.MsnTables[0]->Entries) {
    SetText(e.Msn, "");
    for (auto& a : e.Ava) std::fill(std::begin(a), std::end(a), '0');
    for (SchaltzeitSlot& sl : e.Slots) {
      SetText(sl.TimeA, unset), SetText(sl.TimeB, unset), SetText(sl.RwsTimeA, unset), SetText(sl.RwsTimeB, unset);
      sl.ProfileA = sl.ProfileB = sl.RwsProfileA = sl.RwsProfileB = 0;
    }
  }
  MsnEntry& msn = m.MsnTables[0]->Entries[2];
  SetText(msn.Msn, "4711");
  msn.Rhythm = 1;
  msn.Ava[0][0] = '1';
  msn.Ava[2][virt] = '1';
  SetText(msn.Slots[1].TimeA, "08:00");
  SetText(msn.Slots[1].TimeB, "17:00");
  msn.Slots[1].ProfileB = 1;
  SetText(msn.Slots[3].RwsTimeB, "20");
  msn.Slots[3].RwsProfileB = 2;
  m.Ports[1] = {1, PORT_KIND_LINK_C2};
  m.Ports[2] = {1, PORT_KIND_INTERN};
  SetText(d.TlnNumbers[20], "30");
  m.Ports[3] = {1, PORT_KIND_DDI};
  r.CreateDdiPort(1, 3);
  CDdiPort& ddi = *m.DdiPorts[3];
  SetText(ddi.Number, "5550");
  ddi.Rhythm = 2;
  ddi.DigitMode = 2;
  for (auto& t : ddi.Targets) SetText(t, "");
  SetText(ddi.Targets[0], "21");
  SetText(ddi.Targets[4], "22");
  for (auto& a : ddi.Ava) std::fill(std::begin(a), std::end(a), '0');
  d.ZenRnr = '0';
  m.AnalogCount = 6;
  SetText(d.TlnNumbers[0], "21");
  SetText(d.TlnNumbers[1], "22");
  m.TfeCount = 1;
  TfeEntry& door = m.TfeTable->Entries[0];
  for (auto& a : door.Ava) std::fill(std::begin(a), std::end(a), '0');
  door.Ava[1][1] = '1';
  SetText(door.RingDuration, "30");  // so every slot is listed
  // All door slots start unset, so only slot 2 carries a time and profile.
  for (TfeSlot& sl : door.Slots) SetText(sl.TimeA, unset), SetText(sl.TimeB, unset), sl.ExtraA = sl.ExtraB = 0;
  SetText(door.Slots[2].TimeA, "07:00");
  door.Slots[2].ProfileA = 3;
  door.Slots[2].ExtraA = 1, door.Slots[2].ExtraB = 2;
  m.AktorCount = 2;
  m.AktorState[0] = 1, m.AktorState[1] = 0;
  for (Rs232Port& p : m.Rs232) p.Service = 0, p.BaudCode = 1;
  SetText(m.AktorFunction[0], MenText(8));
  SetText(m.AktorFunction[1], MenText(5));
  CAlarmData& a = *m.AlarmData;
  a.AlarmWahl = 1;
  a.AlarmAktiv = 1;
  SetText(a.AlarmDelay, "60");
  SetText(a.AlarmUus, "ALARM");
  for (auto& n : a.AlarmRnr) SetText(n, "");
  SetText(a.AlarmRnr[1], "0301");
  SetText(a.AktorZustand[0], MenText(301));
  SetText(a.AktorZustand[1], MenText(300));
  SetText(a.AlarmDauer[0], "5");
  SetText(a.AlarmDauer[1], "0");
  for (auto& w : a.AlarmZeit) SetText(w.From, "00:00"), SetText(w.To, "23:59");
  SetText(a.AlarmZeit[3].From, "06:00");
  SetText(a.AlarmZeit[3].To, "22:00");

  // Slave: its link port, two internal S0 ports, a port not present; no door intercom, one
  // actor, no alarm data.
  CAnlUnit& sl = *r.Units[1];
  sl.Ports[3].Present = 0;
  sl.AnalogCount = 6;
  SetText(d.TlnNumbers[40], "51");
  sl.TfeCount = 0;
  sl.AktorCount = 1;
  sl.AktorState[0] = 0;
  for (Rs232Port& p : sl.Rs232) p.Service = 0, p.BaudCode = 1;
  // The slave has no alarm block. The pointer is cleared so nothing reads or frees the deleted
  // object.
  delete sl.AlarmData;
  sl.AlarmData = nullptr;

  // The extensions: a full one, a bare one, one off the first slots, one of a special type.
  auto plain = [&](int slot, int type, int firma) -> CTlnEntry& {
    CTlnEntry& e = *r.TlnEntries[slot];
    e.TlnTyp = type;
    e.Firma = firma;
    e.RechteKlasse = 2;
    SetText(e.KlasseText, MenText(181));
    for (int& f : e.FeatureFlags) f = 0;
    SetText(e.OutMsn, MenText(258));
    e.SonstigesMode = 0;
    e.UmlSofortAktiv = e.UmlBesetztAktiv = e.UmlZeitAktiv = 0;
    SetText(e.UmlSofortRnr, ""), SetText(e.UmlBesetztRnr, ""), SetText(e.UmlZeitRnr, ""), SetText(e.UmlDelay, "");
    for (int& g : e.OrgGroupFlags) g = 0;
    SetText(e.HotlineRnr, "");
    SetText(e.Zeit1, unset), SetText(e.Zeit2, unset);
    for (int& w : e.WeekdayFlags) w = 0;
    SetText(e.GebFaktor, ""), SetText(e.GebLimit, ""), SetText(e.MeteringPulse, "12");
    e.GebInfo = e.GebAnrufe = e.GebGespraeche = e.GebVerbindung = e.GebZiel = 0;
    return e;
  };
  // The full extension sets a spread of flags, each diversion, groups, weekdays and charges, so
  // all of its lines are listed.
  CTlnEntry& full = plain(0, 1, 0);
  for (int i : {0, 3, 6, 9, 11, 14}) full.FeatureFlags[i] = 1;
  SetText(full.OutMsn, "4711");
  full.SonstigesMode = 1;
  full.UmlSofortAktiv = 1;
  SetText(full.UmlSofortRnr, "22");
  SetText(full.UmlBesetztRnr, "30");
  full.UmlZeitAktiv = 1;
  SetText(full.UmlDelay, "20");
  SetText(full.UmlZeitRnr, "51");
  full.OrgGroupFlags[0] = full.OrgGroupFlags[2] = 1;
  SetText(full.HotlineRnr, "110");
  SetText(full.Zeit1, "07:30");
  full.WeekdayFlags[0] = full.WeekdayFlags[4] = 1;
  SetText(full.GebFaktor, "2");
  SetText(full.MeteringPulse, "16");
  full.GebInfo = 1;
  full.GebAnrufe = 1, full.GebVerbindung = 1, full.GebZiel = 2;
  plain(1, 2, 1);
  CTlnEntry& late = plain(20, 3, 1);
  late.FeatureFlags[5] = 1;
  late.FeatureFlags[14] = 1;  // listed on slots 0-7 and 40-47 only
  // Slot 40 gets type 5, so only that type's fields should be listed for it.
  CTlnEntry& special = plain(40, 5, 0);
  special.FeatureFlags[0] = 1;
  special.UmlSofortAktiv = 1;
  SetText(special.UmlSofortRnr, "21");
  SetText(special.UmlBesetztRnr, "22");
  SetText(special.GebFaktor, "3");
  SetText(special.GebLimit, "100");
  special.GebGespraeche = 1, special.GebZiel = 1;
}

TEST_F(KfgListingTest, APreparedPairListsEveryLineInItsOrder) {
  PreparePair(record);
  std::string golden;
  ASSERT_TRUE(plat::ReadWholeFile(std::string(CTI_TEST_DATA_DIR) + "/listing_pair.txt", golden));
  std::vector<std::string> want;
  std::istringstream in(golden);
  // Blank lines in the golden file are skipped, as Lines() skips them in the listing.
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) want.push_back(l);
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines, want);
  // The vector comparison prints both lists in full, so the first line that differs is reported on
  // its own.
  for (std::size_t i = 0; i < std::min(lines.size(), want.size()); ++i)
    if (lines[i] != want[i]) {
      ADD_FAILURE() << "first difference at line " << i + 1 << ": \"" << lines[i] << "\", expected \"" << want[i] << "\"";
      break;
    }
}

}  // namespace
