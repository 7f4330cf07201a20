// The listing import on a test MSG table: the minimal listing that imports, its refusals as
// one table of edits, and crafted counts and slots that must stay inside the record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "config_model/kfg_listing.h"
#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model_testing/texts.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {

// The MSG texts that the import matches lines against in these tests, built once on first call and
// kept as one static table. In the pattern syntax, '*' stands for any run of characters, '?' for
// one character, and a pattern must cover the whole line, newline included.
const std::map<int, std::string>& Msg() {
  static const std::map<int, std::string> t = {
      {65, "Anlagenart"}, {116, "ja"}, {117, "*Rufnummernliste 1*"}, {118, "*Rufnummernliste 2*"},
      {119, "*Rufnummernliste 3*"}, {37, "Einheit"}, {120, "*ohne Tabelle*"}, {121, "*Profil <*"},
      {122, "*Zeitfenster <*"}, {123, "+"}, {124, "Firma"}, {150, "*Analog <*"}, {125, "*Rufdauer <*"},
      {126, "*Aktoren*"}, {127, "*Alarm*"}, {128, "*Virtueller Teilnehmer*"}, {129, "*Teilnehmerliste*"},
      {130, "Teilnehmer <*"}, {152, "*Merkmal 14 <*"}, {131, "*Umleitung sofort <*"},
      {132, "*Umleitung besetzt <*"}, {133, "*Umleitung Zeit <*"}, {134, "Ziel"}, {135, "*Wochentage*"},
      {136, "*Montag*"}, {137, "*Dienstag*"}, {138, "*Mittwoch*"}, {139, "*Donnerstag*"},
      {140, "*Freitag*"}, {141, "*Samstag*"}, {88, "*Sonntag*"}, {142, "*Gebuehren <*"}};
  return t;
}

// MSG numbers come from the table above, and an unknown number gives nullptr. PRN knows only 122,
// whose text ends in a backslash followed by n (two characters). Every other table goes to the
// shared test lookup.
const char* Lookup(TextTableId table, int n) {
  if (table == TEXT_MSG) {
    auto it = Msg().find(n);
    return it != Msg().end() ? it->second.c_str() : nullptr;
  }
  if (table == TEXT_PRN) return n == 122 ? "Ende der Liste\\n" : nullptr;
  return testtexts::Lookup(table, n);
}

// Repeats one line n times; n of zero or less gives an empty string. Each number list in F10 is
// padded to 20 lines this way, for example one number plus 19 empty entries for list 1.
std::string Lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

// The minimal listing in the import's own layout.
std::string F10() {
  // Values sit between '<' and '>'. The line after "Ende der Liste" sets the door intercom ring
  // time to 50, and that value must override the 45 given earlier in the unit block.
  return "Konfigurationsliste (Testfixture)\n"
         "Anlagenart <Einzelanlage>\nLandeskennzahl <0049>\nOrtskennzahl <030>\nWartemusik <intern>\n"
         "Anlagencode <524163>\nFernschalten <nein>\nFernwartungscode <1234>\nGebuehrenerfassung <ja>\n"
         "PTT-Satz <121>\nTeilnehmerzahl <40>\nZwei Firmen <nein>\nFirma 1 Text <Muster GmbH>\n"
         "Firma 1 Code <524163>\nHauptrufnummer <>\nFirma 1 reserviert 98/99 <nein>\n"
         "Rufnummernliste 1\n<0301111>\n" + Lines(19, "<>\n") +
         "Rufnummernliste 2\n" + Lines(20, "<>\n") + "Rufnummernliste 3\n" + Lines(20, "<>\n") +
         "----\nEinheit 1\nModell <M520>\nVersion <>\nPort 1 <MSN>\nPort 1 ohne Tabelle\n"
         "Analoge Teilnehmer <2>\nAnalog <11> Firma <1>\nAnalog <12> Firma <2>\n"
         "Tuersprechstellen <1>\nTFE <18> Firma <1>\nTFE Rufdauer <45>\n"
         "Aktoren\nAnzahl <2>\nZustand <0>\nZustand <1>\n"
         "Rs232\nDienst <CTI>\nBaud <9600>\nDienst <Drucker>\nBaud <2400>\n"
         "Virtueller Teilnehmer\nNummer <88>\nPIN <31475>\n"
         "Teilnehmerliste\nTeilnehmer <0>\nNummer <11>\nTyp <Standard>\nFirma <1>\nRechte <R5>\nKlasse <K1>\n"
         "<0>\n<1>\n<0>\n<0>\n<0>\n<0>\nAbgehende MSN <>\nSonstiges <0>\n" + Lines(7, "<0>\n") +
         "Merkmal 14 <1>\nUmleitung sofort <1>\nZiel sofort <0301111>\nGruppen <1> <3>\nHotline <>\n"
         "Zeit 1 <07:30>\nZeit 2 <>\nWochentage\nMontag <>\nFreitag <>\n"
         "Gebuehren <0121>\nLimit <>\nImpuls <16>\nInfo <0>\nAnrufe <0>\nGespraeche <0>\nVerbindung <0>\nZiel <1>\n"
         "Ende der Liste\nTuer 1 TFE Rufdauer <50>\n";
}

// Only the first occurrence of from is replaced. If from is absent, a nonfatal failure names it
// and s comes back unchanged, so a stale edit fails loudly instead of quietly testing the unedited
// listing.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The message sink is a plain function pointer with no context, so Record reaches the current
// fixture's vectors through these globals, which SetUp points at.
std::vector<KfgMessage>* g_Shown = nullptr;
std::vector<std::string>* g_ShownArgs = nullptr;
// args holds the message text, or the argument if there is no text, or "" if neither is set. That
// makes each args entry a valid string that the tests can compare directly.
void Record(const KfgMessage& m) {
  g_Shown->push_back(m);
  g_ShownArgs->push_back(m.Text ? m.Text : m.Arg ? m.Arg : "");
}

struct ListingImportTest : testtexts::Fixture {
  // The test lookup is installed after the base fixture's setup. The previous sink is kept so
  // TearDown can put it back, and this fixture's record becomes the global g_KfgRecord that the
  // import writes into.
  void SetUp() override {
    testtexts::Fixture::SetUp();
    SetTextLookup(&Lookup);
    g_Shown = &shown;
    g_ShownArgs = &args;
    previousSink = SetKfgMessageSink(&Record);
    g_KfgRecord = &record;
  }
  // Undoes SetUp in reverse order: the global record is cleared first, then the previous sink is
  // restored, then the base fixture tears down.
  void TearDown() override {
    g_KfgRecord = nullptr;
    SetKfgMessageSink(previousSink);
    testtexts::Fixture::TearDown();
  }
  // Saves text to the fixture's path and imports it, returning ImportListing's result. The tests
  // expect 0 on success and -1 on a refusal. A failed save is only a nonfatal expectation, so the
  // import still runs.
  int Import(const std::string& text) {
    EXPECT_TRUE(plat::AtomicSave(path, text));
    return record.ImportListing(path.c_str());
  }

  CKfgRecord record;
  std::vector<KfgMessage> shown;
  std::vector<std::string> args;
  KfgMessageFn previousSink = nullptr;
  // Each fixture instance gets its own scratch directory. path always has the same name, so every
  // save replaces the previous listing.
  std::string dir = plat::MakeScratchDir("listing-import");
  std::string path = dir + "/liste.txt";
};

TEST_F(ListingImportTest, TheMinimalListingGivesItsRecord) {
  // The import only reads: a file that may not be changed imports as well.
  ASSERT_TRUE(plat::AtomicSave(path, F10()));
  // With mode 0444 the owner can no longer write the file, so this import succeeds only if it
  // never opens the file for writing.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // If the import fails, the failure output shows the first message text that was recorded.
  ASSERT_EQ(record.ImportListing(path.c_str()), 0) << (args.empty() ? "" : args[0]);
  EXPECT_TRUE(shown.empty());
  const KfgSystemData& d = record.KfgSystemBlock;
  EXPECT_EQ(d.Anlagenart, ANLAGENART_SINGLE);
  EXPECT_STREQ(d.Lkz, "0049");
  EXPECT_STREQ(d.Okz, "030");
  EXPECT_EQ(d.MohMode, 2);
  EXPECT_STREQ(d.FwzCode, "1234");
  EXPECT_EQ(d.GebuehrErf, 1);
  EXPECT_EQ(d.FernAktor, 0);
  EXPECT_STREQ(d.PttRate, "121");
  EXPECT_EQ(d.TlnCount, 40);
  EXPECT_STREQ(d.FreiNrList[0][0], "0301111");
  EXPECT_STREQ(d.FirmaEntry[0].LogoText, "Muster GmbH");

  // The single "Einheit 1" block creates unit 0 only, so the second unit slot stays null.
  ASSERT_NE(record.Units[0], nullptr);
  EXPECT_EQ(record.Units[1], nullptr);
  const CAnlUnit& u = *record.Units[0];
  EXPECT_EQ(u.Role, UNIT_ROLE_SINGLE);
  EXPECT_EQ(u.ModelCode, 520);
  EXPECT_EQ(u.Ports[0].Present, 1);
  EXPECT_EQ(u.Ports[0].Kind, PORT_KIND_MSN);
  EXPECT_NE(u.MsnTables[0], nullptr);
  EXPECT_EQ(u.AnalogCount, 2);  // from the file, not the model's
  EXPECT_STREQ(d.TlnNumbers[0], "11");
  EXPECT_STREQ(d.TlnNumbers[1], "12");
  // The door intercom number "TFE <18>" lands in number slot 8.
  EXPECT_STREQ(d.TlnNumbers[8], "18");
  // Company numbers in the file count from 1 and are stored from 0. "Analog <12> Firma <2>" gives
  // Firma 1 here, and "Firma <1>" on the extension gives Firma 0 below.
  EXPECT_EQ(record.TlnEntries[1]->Firma, 1);
  EXPECT_EQ(u.TfeCount, 1);
  ASSERT_NE(u.TfeTable, nullptr);
  EXPECT_STREQ(u.TfeTable->Entries[0].RingDuration, "50");  // the closing block wins over 45
  EXPECT_EQ(u.AktorState[0], 0);
  EXPECT_EQ(u.AktorState[1], 1);
  EXPECT_EQ(u.Rs232[0].Service, RS232_SERVICE_CTI);
  // The file's baud rates become codes: 9600 gives 1 and 2400 gives 2.
  EXPECT_EQ(u.Rs232[0].BaudCode, 1);
  EXPECT_EQ(u.Rs232[1].Service, RS232_SERVICE_PRINTER);
  EXPECT_EQ(u.Rs232[1].BaudCode, 2);
  EXPECT_STREQ(d.VirtTln.Rnr, "88");
  EXPECT_STREQ(d.VirtTln.Pin, "31475");

  const CTlnEntry& e = *record.TlnEntries[0];
  // "Typ <Standard>" gives TlnTyp 1, and "Rechte <R5>" gives class 5 with its text kept as "K1".
  EXPECT_EQ(e.TlnTyp, 1);
  EXPECT_EQ(e.RechteKlasse, 5);
  EXPECT_STREQ(e.KlasseText, "K1");
  EXPECT_EQ(e.Firma, 0);
  // The six value lines after Klasse are <0>,<1>,<0>,<0>,<0>,<0>, which sets flag 1 only. "Merkmal
  // 14 <1>" then sets flag 14.
  EXPECT_EQ(e.FeatureFlags[1], 1);
  EXPECT_EQ(e.FeatureFlags[14], 1);
  EXPECT_EQ(e.UmlSofortAktiv, 1);
  EXPECT_STREQ(e.UmlSofortRnr, "0301111");
  // "Gruppen <1> <3>" lists groups from 1, so it sets flags 0 and 2. In the same way, Montag and
  // Freitag set weekday flags 0 and 4.
  EXPECT_EQ(e.OrgGroupFlags[0], 1);
  EXPECT_EQ(e.OrgGroupFlags[1], 0);
  EXPECT_EQ(e.OrgGroupFlags[2], 1);
  EXPECT_STREQ(e.Zeit1, "07:30");
  EXPECT_EQ(e.WeekdayFlags[0], 1);
  EXPECT_EQ(e.WeekdayFlags[1], 0);
  EXPECT_EQ(e.WeekdayFlags[4], 1);
  EXPECT_STREQ(e.GebFaktor, "0121");
  EXPECT_STREQ(e.MeteringPulse, "16");
  EXPECT_EQ(e.GebZiel, 1);
  // The listing describes one extension, but all 40 slots given by "Teilnehmerzahl <40>" must hold
  // an entry.
  for (int s = 0; s < 40; ++s) EXPECT_NE(record.TlnEntries[s], nullptr) << s;
}

struct Refusal {
  const char* what;
  std::string text;
  // In err, 0 marks a file that is never read, and the expected message is then MSG 104 carrying
  // the path.
  int err;          // 0: not read, the file message MSG 104 with the path
  // The special value "path" stands for the listing's own path, which is only known at run time.
  const char* arg;  // the place or the path ("" none)
};

TEST_F(ListingImportTest, EachRefusalShowsItsMessage) {
  const std::string f = F10();
  // An MSN port block that replaces the "ohne Tabelle" port. The profile and time slot cases
  // append to it.
  const std::string msnBlock = "Port 1 <MSN>\nMSN <0>\n<0301>\nRhythmus <1>\n";
  const std::vector<Refusal> cases = {
      {"blank lines only", "\n\n\n", 28, "path"},
      {"blank lines with blanks are lines", "  \n  \n", 9, "294"},
      {"no head line", Replace(f, "Anlagenart <Einzelanlage>\n", ""), 9, "294"},
      {"no list 1", Replace(f, "Rufnummernliste 1\n", ""), 9, "369"},
      {"no list 2", Replace(f, "Rufnummernliste 2\n", ""), 9, "382"},
      {"no list 3", Replace(f, "Rufnummernliste 3\n", ""), 9, "394"},
      {"no unit line", Replace(f, "Einheit 1\n", ""), 10, ""},
      {"unknown port kind", Replace(f, "Port 1 <MSN>", "Port 1 <ISDN-X>"), 9, "481"},
      {"MSN 12", Replace(f, "Port 1 <MSN>\nPort 1 ohne Tabelle\n", Replace(msnBlock, "MSN <0>", "MSN <12>")), 11, ""},
      {"profile 6", Replace(f, "Port 1 <MSN>\nPort 1 ohne Tabelle\n", msnBlock + "Profil <6>\n<1>\n<>\n"), 12, ""},
      {"time slot 8", Replace(f, "Port 1 <MSN>\nPort 1 ohne Tabelle\n", msnBlock + "Zeitfenster <8>\n"), 13, ""},
      {"analogue line without company", Replace(f, "Analog <12> Firma <2>", "Analog <12>"), 9, "681"},
      {"door intercom without company", Replace(f, "TFE <18> Firma <1>", "TFE <18>"), 9, "703"},
      {"no extension head", Replace(f, "Teilnehmerliste\n", ""), 9, "833"},
      {"no-answer line without its target", Replace(f, "Gruppen <1> <3>", "Umleitung Zeit <1>\nVerzoegerung <5>\nGruppen <1> <3>"), 9, "909"},
      // Not read at all, and none of them blocks the import.
      {"missing file", "none.txt", 0, ""},
      {"named pipe", "pipe.txt", 0, ""},
      {"folder", ".", 0, ""},
      {"device", "/dev/zero", 0, ""},
      {"larger than any listing", "huge.txt", 0, ""},
  };
  // A FIFO with no writer blocks a plain open for reading, so this case shows the import refuses
  // it before reading.
  ASSERT_EQ(mkfifo((dir + "/pipe.txt").c_str(), 0600), 0);
  // The file holds a valid listing and is then extended past KFG_LISTING_MAX_SIZE with zero bytes.
  // Only its size can then cause the refusal.
  ASSERT_TRUE(plat::AtomicSave(dir + "/huge.txt", f));  // a valid listing, then far too long
  ASSERT_EQ(truncate((dir + "/huge.txt").c_str(), KFG_LISTING_MAX_SIZE + 1), 0);
  // Each case imports into a fresh record, so nothing left over from an earlier case can affect
  // the next. The global is pointed at that record for the import.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    CKfgRecord fresh;
    g_KfgRecord = &fresh;
    shown.clear();
    args.clear();
    std::string p = path;
    if (c.err == 0) {
      // For unread cases the text is a file name. Absolute names are used as given, and "." names
      // the scratch directory itself.
      p = c.text[0] == '/' ? c.text : dir + "/" + c.text;
    } else {
      ASSERT_TRUE(plat::AtomicSave(p, c.text));
    }
    // Every case must fail with -1 and exactly one recorded message.
    EXPECT_EQ(fresh.ImportListing(p.c_str()), -1);
    ASSERT_EQ(shown.size(), 1u);
    if (c.err == 0) {
      // A file that is not read gives MSG 104 with no text and the path as its argument.
      EXPECT_EQ(shown[0].Msg, 104);
      EXPECT_EQ(shown[0].Text, nullptr);
      EXPECT_EQ(args[0], p);
    } else {
      EXPECT_EQ(shown[0].Err, c.err);
      EXPECT_EQ(args[0], std::string(c.arg) == "path" ? p : c.arg);
    }
  }
  // fresh lives only inside the loop body, so the global would otherwise point at a destroyed
  // record.
  g_KfgRecord = &record;
}

TEST_F(ListingImportTest, ProfileFlagsTakeAColonAsTheVirtualExtension) {
  // In "<110:>", the digits set profile positions 0 to 2, and the colon sets position 41 instead
  // of position 3, as the checks below show. The two "<+>" lines fill the next profiles.
  const std::string msn = "Port 1 <MSN>\nMSN <0>\n<0301>\nRhythmus <1>\nProfil <1>\n<110:>\n<+>\n<+>\n";
  ASSERT_EQ(Import(Replace(F10(), "Port 1 <MSN>\nPort 1 ohne Tabelle\n", msn)), 0) << (args.empty() ? "" : args[0]);
  const AvaFlags& f = record.Units[0]->MsnTables[0]->Entries[0].Ava[0];
  // AvaFlags is a character array, so its first five characters are compared as a string.
  EXPECT_EQ(std::string(f, 5), "11000");
  EXPECT_EQ(f[41], '1');
  EXPECT_STREQ(record.Units[0]->MsnTables[0]->Entries[0].Msn, "0301");
  // A port of kind "-" is not there and keeps kind 0.
  CKfgRecord fresh;
  // A second record is needed because the first one already holds the MSN import.
  g_KfgRecord = &fresh;
  ASSERT_TRUE(plat::AtomicSave(path, Replace(F10(), "Port 1 <MSN>\nPort 1 ohne Tabelle\n", "Port 1 <->\n")));
  ASSERT_EQ(fresh.ImportListing(path.c_str()), 0);
  EXPECT_EQ(fresh.Units[0]->Ports[0].Present, 0);
  EXPECT_EQ(fresh.Units[0]->Ports[0].Kind, PORT_KIND_NONE);
  g_KfgRecord = &record;
}

// Counts and slots from the file never reach outside the record (the sanitizers watch the
// writes; the checks show where the values went).
TEST_F(ListingImportTest, CraftedCountsAndSlotsStayInsideTheRecord) {
  struct Case {
    const char* what;
    std::string from, to;
    int tlnCount;
  };
  // A 150-character number that the import must not copy whole into a number slot.
  const std::string longText(150, '7');
  // tlnCount is the extension count expected after import. The edits to 12 and -3 leave it at 40,
  // while the value too large for an int ends at 80.
  const std::vector<Case> cases = {
      {"slot 300", "Teilnehmer <0>", "Teilnehmer <300>", 40},
      {"slot -5", "Teilnehmer <0>", "Teilnehmer <-5>", 40},
      {"slot 80", "Teilnehmer <0>", "Teilnehmer <80>", 40},
      {"TlnCount 12", "Teilnehmerzahl <40>", "Teilnehmerzahl <12>", 40},
      {"TlnCount 99999999999", "Teilnehmerzahl <40>", "Teilnehmerzahl <99999999999>", 80},
      {"TlnCount -3", "Teilnehmerzahl <40>", "Teilnehmerzahl <-3>", 40},
      {"analogue count 99", "Analoge Teilnehmer <2>", "Analoge Teilnehmer <99>", 40},
      {"door intercoms 7", "Tuersprechstellen <1>", "Tuersprechstellen <7>", 40},
      {"actors 9", "Anzahl <2>", "Anzahl <9>", 40},
      {"long number", "Nummer <11>", "Nummer <" + longText + ">", 40},
      {"long profile", "Port 1 <MSN>\nPort 1 ohne Tabelle\n",
       "Port 1 <MSN>\nMSN <0>\n<0301>\n<1>\nProfil <1>\n<" + std::string(120, ':') + ">\n", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKfgRecord fresh;
    g_KfgRecord = &fresh;
    ASSERT_TRUE(plat::AtomicSave(path, Replace(F10(), c.from, c.to)));
    // The result is ignored because some edits may be refused. The checks only look at where the
    // values landed.
    fresh.ImportListing(path.c_str());
    EXPECT_EQ(fresh.KfgSystemBlock.TlnCount, c.tlnCount);
    // Number slot 80 never receives a number, not even when the file names slot 80.
    EXPECT_EQ(fresh.KfgSystemBlock.TlnNumbers[80][0], '\0');
    for (const CAnlUnit* u : fresh.Units) {
      if (!u) continue;
      EXPECT_GE(u->AnalogCount, 0);
      // Whatever the file claims, a unit keeps between 0 and 10 analogue lines, at most 2 door
      // intercoms and at most 2 actors.
      EXPECT_LE(u->AnalogCount, 10);
      EXPECT_LE(u->TfeCount, 2);
      EXPECT_LE(u->AktorCount, 2);
    }
    // Every stored number stays shorter than 3 characters, so the 150-character number ends up in
    // no slot.
    for (const auto& n : fresh.KfgSystemBlock.TlnNumbers) EXPECT_LT(std::char_traits<char>::length(n), 3u);
    // Every slot below UsedSlots() still holds an entry after the crafted counts.
    for (int s = 0; s < fresh.UsedSlots(); ++s) EXPECT_NE(fresh.TlnEntries[s], nullptr) << s;
  }
  g_KfgRecord = &record;
}

TEST(ListingReader, ValuesPatternsAndBlankLines) {
  std::string v;
  // The value is the text between the first '<' and the next '>'. Without a '>', it runs to the
  // end of the line without the newline, and a line with no '<' gives an empty value.
  CListingReader::ExtractValue(v, "Name <abc> rest <x>\n");
  EXPECT_EQ(v, "abc");
  CListingReader::ExtractValue(v, "Name <abc\n");
  EXPECT_EQ(v, "abc");
  CListingReader::ExtractValue(v, "no value\n");
  EXPECT_EQ(v, "");
  struct P {
    const char* pattern;
    const char* text;
    bool match;
  };
  // No pattern gets an implied wildcard at either end. A leading blank fails "Teilnehmer <*", and
  // "Ende" fails against "Ende\n".
  for (const P& p : {P{"*MSN <*", "  MSN <3>\n", true}, P{"*MSN <*", "MSN 3\n", false},
                     P{"Teilnehmer <*", "Teilnehmer <0>\n", true}, P{"Teilnehmer <*", " Teilnehmer <0>\n", false},
                     P{"Ende\n", "Ende\n", true}, P{"Ende", "Ende\n", false}, P{"?nde*", "Ende\n", true},
                     P{"*a*b*c*", "xaxbxc\n", true}, P{"*a*b*c", "xaxbxc\n", false}, P{"", "", true}})
    EXPECT_EQ(ListingPatternMatches(p.pattern, p.text), p.match) << p.pattern << " / " << p.text;
  // "\r\n" is read as "\n", and empty lines are skipped. The literal is split after "\x1A" because
  // a hex escape would otherwise swallow the C. That byte ends the text, so "C" is never read.
  CListingReader r = CListingReader::FromText("\r\n  \r\nA <1>\r\n\nB\x1A" "C\n");
  char line[200];
  ASSERT_TRUE(r.ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "  \n");
  // ReadValue reads the next line, "A <1>", and extracts "1". The empty line after it is skipped,
  // so the next ReadLine gives "B" with no newline.
  r.ReadValue(v, line, sizeof line);
  EXPECT_EQ(v, "1");
  ASSERT_TRUE(r.ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "B");
  // Past the end, ReadValue leaves both the line and the value empty.
  r.ReadValue(v, line, sizeof line);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(v, "");
}

}  // namespace
