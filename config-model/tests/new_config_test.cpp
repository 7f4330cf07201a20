/*
 * Checks that NewConfiguration on a CKfgRecord builds the system block, the units, the extension
 * slots and the default numbers for every single model and for every master/slave pairing. The
 * expected values for each unit come from hand-written UnitRow tables. NumbersOf, KindOf and
 * Members turn those rows into slot-number maps, port kinds and flag sets, which ExpectSystemBlock
 * and ExpectUnit compare with the record. Other tests rerun NewConfiguration on a record that was
 * already used or has no units and no names, and cover ClearBlockNumbers, the table creators and
 * the music-on-hold and day texts. ExpectUnit creates the MSN table of port 0, so it can be called
 * only once per unit after each NewConfiguration; a second call would fail its own null-table
 * checks.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/texts.h"

namespace {

using NewConfigTest = testtexts::Fixture;

// One unit of a fresh configuration, worked out by hand from the factory rules.
struct UnitRow {
  const char* model;
  int isdnPorts;
  const char* kinds;    // ports 0-3: R MSN, L link 0xC2, S internal S0, - none
  // ExpectUnit expects Present to be 1 for ports below this count and 0 for the rest, so "3" means
  // ports 0-2 are present.
  int present;          // ports present
  const char* types;    // TlnTyp of the unit's slots 0-9 (slots 10-39 are type 1)
  const char* numbers;  // number ranges "a-b"; the slot of n is n - 11 for an analogue
                        // number (x1-x8 below 20 or 51-58), else n - 10
  std::set<int> msn0, msn1, msn2;  // default call assignment of MSN 0-2 (not on a slave)
};

// Flag positions 11-19, the MSN 2 assignment shared by every model except M520, which gets {4, 5,
// 6}.
const std::set<int> kS0Slots = {11, 12, 13, 14, 15, 16, 17, 18, 19};

// Each row is one model alone. Port 0 is MSN and the other present ports are internal S0, and each
// S0 port adds a block of five numbers. For example, M522 has "RSS-" and "11-18 20-24 30-34",
// which fills slots 0-7, 10-14 and 20-24.
const UnitRow kSingle[] = {
    {"M310", 2, "RS--", 2, "1117111160", "11-14 20-24", {0, 1, 2}, {3}, kS0Slots},
    {"M520", 1, "R---", 1, "1111112766", "11-18", {0, 1, 2, 3, 4, 5}, {7}, {4, 5, 6}},
    {"M521", 2, "RS--", 2, "1111112766", "11-18 20-24", {0, 1, 2, 3}, {7}, kS0Slots},
    {"M522", 3, "RSS-", 3, "1111112766", "11-18 20-24 30-34", {0, 1, 2, 3}, {7}, kS0Slots},
    {"M740", 2, "RS--", 2, "1111171166", "11-16 20-24", {0, 1, 2, 3, 4}, {5}, kS0Slots},
    {"M741", 3, "RSS-", 3, "1111171166", "11-16 20-24 30-34", {0, 1, 2, 3, 4}, {5}, kS0Slots},
    {"M742", 4, "RSSS", 4, "1111171166", "11-16 20-24 30-34 40-44", {0, 1, 2, 3, 4}, {5},
     kS0Slots},
};

// Unlike the single rows, port 1 of the master is a link port and the range that port had as a
// single unit is gone. For example, M522 keeps "11-18 30-34", so slots 10-14 stay empty.
const UnitRow kMaster[] = {
    {"M310", 0, "RL--", 2, "1117111160", "11-14", {0, 1, 2}, {3}, kS0Slots},
    {"M520", 1, "----", 1, "1111112766", "11-18", {0, 1, 2, 3, 4, 5}, {7}, {4, 5, 6}},
    {"M521", 2, "RL--", 2, "1111112766", "11-18", {0, 1, 2, 3}, {7}, kS0Slots},
    {"M522", 3, "RLS-", 3, "1111112766", "11-18 30-34", {0, 1, 2, 3}, {7}, kS0Slots},
    {"M740", 2, "RL--", 2, "1111171166", "11-16", {0, 1, 2, 3, 4}, {5}, kS0Slots},
    {"M741", 3, "RLS-", 3, "1111171166", "11-16 30-34", {0, 1, 2, 3, 4}, {5}, kS0Slots},
    {"M742", 4, "RLSS", 4, "1111171166", "11-16 30-34 40-44", {0, 1, 2, 3, 4}, {5}, kS0Slots},
};

// The slave's port 0 is the link. Its numbers run 40 higher than a single unit's and land in slots
// 40-79, for example 51 in slot 40 and 60 in slot 50. Its MSN sets are empty because a slave gets
// no default call assignment.
const UnitRow kSlave[] = {
    {"M310", 2, "LS--", 2, "1117111160", "51-54 60-64", {}, {}, {}},
    {"M520", 1, "L---", 1, "1111112766", "51-58", {}, {}, {}},
    {"M521", 2, "LS--", 2, "1111112766", "51-58 60-64", {}, {}, {}},
    {"M522", 3, "LSS-", 3, "1111112766", "51-58 60-64 70-74", {}, {}, {}},
    {"M740", 2, "LS--", 2, "1111171166", "51-56 60-64", {}, {}, {}},
    {"M741", 3, "LSS-", 3, "1111171166", "51-56 60-64 70-74", {}, {}, {}},
    {"M742", 4, "LSSS", 4, "1111171166", "51-56 60-64 70-74 80-84", {}, {}, {}},
};

// Parses the space-separated ranges into a slot-to-number map. For "11-14 20-24", the numbers
// 11-14 go to slots 0-3 (n - 11) and 20-24 go to slots 10-14 (n - 10).
std::map<int, std::string> NumbersOf(const char* ranges) {
  std::map<int, std::string> out;
  std::istringstream in(ranges);
  std::string item;
  while (in >> item) {
    int a = 0, b = 0;
    std::sscanf(item.c_str(), "%d-%d", &a, &b);
    for (int n = a; n <= b; ++n) {
      const bool analogue = (n >= 11 && n <= 18) || (n >= 51 && n <= 58);
      out[analogue ? n - 11 : n - 10] = std::to_string(n);
    }
  }
  return out;
}

// Any letter other than R, L or S, including '-', maps to PORT_KIND_NONE.
std::uint8_t KindOf(char c) {
  switch (c) {
    case 'R': return PORT_KIND_MSN;
    case 'L': return PORT_KIND_LINK_C2;
    case 'S': return PORT_KIND_INTERN;
    default: return PORT_KIND_NONE;
  }
}

// Only '1' counts as set; '0' or any other character is left out of the set.
std::set<int> Members(const AvaFlags& flags) {
  std::set<int> out;
  for (int i = 0; i < AVA_FLAG_COUNT; ++i)
    if (flags[i] == '1') out.insert(i);
  return out;
}

// These are the system-wide values NewConfiguration must produce whatever the models are. They
// include the fields it clears, such as Okz and the call groups, which AgainOnAUsedRecord filled
// in beforehand.
void ExpectSystemBlock(const CKfgRecord& r) {
  const KfgSystemData& s = r.KfgSystemBlock;
  EXPECT_STREQ(s.Lkz, "0049");
  EXPECT_STREQ(s.PttRate, "121");
  EXPECT_STREQ(s.PttText, "DBP");
  EXPECT_STREQ(s.Okz, "");
  for (const auto& f : s.FirmaEntry) {
    EXPECT_EQ(f.Reserves9899, 0);
    EXPECT_STREQ(f.LogoText, "");
  }
  EXPECT_EQ(s.MohMode, 2);
  EXPECT_STREQ(r.GetMohText(), "intern");
  EXPECT_EQ(s.FernAktor, 0);
  EXPECT_EQ(s.FirmenEin, 0);
  EXPECT_STREQ(s.AnlCode, "524163");
  EXPECT_STREQ(s.FirmaCode, "524163");
  EXPECT_STREQ(s.HauptRnr, "");
  EXPECT_STREQ(s.Firma2Code, "");
  for (const auto& x : s.X31Entry) {
    EXPECT_STREQ(x.Mode, "X.31 aus");
    for (const auto& p : x.Pairs) {
      EXPECT_STREQ(p.From, "");
      EXPECT_STREQ(p.To, "");
    }
  }
  for (const auto& g : s.Rufgruppe) {
    EXPECT_STREQ(g.Rnr, "");
    EXPECT_EQ(std::string(g.Members, AVA_FLAG_COUNT), std::string(AVA_FLAG_COUNT, '0'));
  }
  // Slot 80 lies past both units' 40-slot blocks, so a fresh configuration leaves it without an
  // entry and without a number.
  EXPECT_EQ(s.Anlagenart, 0);  // left to the caller
  EXPECT_EQ(r.TlnEntries[80], nullptr);
  EXPECT_STREQ(s.TlnNumbers[80], "");
}

void ExpectUnit(CKfgRecord& r, int index, int role, const UnitRow& row) {
  SCOPED_TRACE(std::string(row.model) + " as unit " + std::to_string(index));
  const CAnlUnit* u = r.Units[index];
  ASSERT_NE(u, nullptr);
  // Unit 0 owns slots 0-39 and unit 1 owns slots 40-79.
  const int base = 40 * index;
  EXPECT_EQ(u->Role, role);
  EXPECT_STREQ(u->GetModelText(), row.model);
  EXPECT_EQ(u->IsdnPortCount, row.isdnPorts);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(u->Ports[k].Kind, KindOf(row.kinds[k])) << "port " << k;
    EXPECT_EQ(u->Ports[k].Present, k < row.present ? 1 : 0) << "port " << k;
    // NewConfiguration leaves no MSN or DDI table on any port, even on a reused record that had
    // one.
    EXPECT_EQ(u->MsnTables[k], nullptr);
    EXPECT_EQ(u->DdiPorts[k], nullptr);
  }
  ASSERT_NE(u->TfeTable, nullptr);
  EXPECT_EQ(Members(u->TfeTable->Entries[0].Ava[0]), (std::set<int>{0, 1, 2}));
  EXPECT_STREQ(u->TfeTable->Entries[1].Slots[3].TimeB, "18:00");
  ASSERT_NE(u->AlarmData, nullptr);
  EXPECT_STREQ(u->AlarmData->AlarmDelay, "60");
  EXPECT_STREQ(u->AlarmData->AlarmZeit[7].To, "23:59");

  const auto numbers = NumbersOf(row.numbers);
  for (int s = base; s < base + 40; ++s) {
    ASSERT_NE(r.TlnEntries[s], nullptr) << "slot " << s;
    const CTlnEntry& e = *r.TlnEntries[s];
    // Slots 0-9 of the unit take their type from the row's digit string, for example '7' gives
    // type 7. The remaining 30 slots must be type 1.
    EXPECT_EQ(e.TlnTyp, s - base < 10 ? row.types[s - base] - '0' : 1) << "slot " << s;
    EXPECT_EQ(e.Firma, 0);
    EXPECT_EQ(e.RechteKlasse, 5);
    auto it = numbers.find(s);
    EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[s], it != numbers.end() ? it->second.c_str() : "")
        << "slot " << s;
  }

  // The MSN table of port 0 comes with its default call assignment when it is created.
  r.CreateMsnTable(index == 0 ? 1 : 0, 0);
  ASSERT_NE(u->MsnTables[0], nullptr);
  EXPECT_EQ(Members(u->MsnTables[0]->Entries[0].Ava[0]), row.msn0);
  EXPECT_EQ(Members(u->MsnTables[0]->Entries[1].Ava[0]), row.msn1);
  EXPECT_EQ(Members(u->MsnTables[0]->Entries[2].Ava[0]), row.msn2);
  // MSN 3 and later get no default members.
  EXPECT_EQ(Members(u->MsnTables[0]->Entries[3].Ava[0]), std::set<int>{});
}

// A single unit uses 40 slots and leaves Units[1] empty, but entries are still created for slots
// 40-79.
TEST_F(NewConfigTest, EverySingleUnit) {
  for (const auto& row : kSingle) {
    CKfgRecord r;
    r.NewConfiguration(row.model, nullptr);
    EXPECT_EQ(r.KfgSystemBlock.TlnCount, 40);
    EXPECT_EQ(r.Units[1], nullptr);
    ExpectSystemBlock(r);
    ExpectUnit(r, 0, UNIT_ROLE_SINGLE, row);
    // The other unit's slots: entries of type 0, door-intercom slots of type 6, no numbers.
    for (int s = 40; s < 80; ++s) {
      ASSERT_NE(r.TlnEntries[s], nullptr);
      // Only slots 48 and 49 of the unused block get type 6.
      EXPECT_EQ(r.TlnEntries[s]->TlnTyp, s == 48 || s == 49 ? 6 : 0) << s;
      EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[s], "") << s;
    }
  }
}

// All 7 × 7 model pairings are checked, each on a new record using 80 slots.
TEST_F(NewConfigTest, EveryMasterSlavePair) {
  for (const auto& master : kMaster) {
    for (const auto& slave : kSlave) {
      SCOPED_TRACE(std::string(master.model) + " + " + slave.model);
      CKfgRecord r;
      r.NewConfiguration(master.model, slave.model);
      EXPECT_EQ(r.KfgSystemBlock.TlnCount, 80);
      ExpectSystemBlock(r);
      ExpectUnit(r, 0, UNIT_ROLE_MASTER, master);
      ExpectUnit(r, 1, UNIT_ROLE_SLAVE, slave);
    }
  }
}

// Dirties the system block, an extension entry and the port tables, then checks that a second
// NewConfiguration resets them while reusing the same objects.
TEST_F(NewConfigTest, AgainOnAUsedRecord) {
  CKfgRecord r;
  r.NewConfiguration("M522", "M742");
  KfgSystemData& s = r.KfgSystemBlock;
  s.MohMode = 3;
  s.FirmenEin = 1;
  s.FirmaEntry[1].Reserves9899 = 1;
  SetText(s.Okz, "030");
  SetText(s.Rufgruppe[2].Rnr, "12");  // would block number 12
  SetText(s.X31Entry[1].Pairs[3].To, "77");
  SetText(s.X31Entry[1].Mode, "X.31 B");
  r.TlnEntries[5]->Firma = 1;
  r.TlnEntries[5]->GebCounter = 900;
  // The entry pointer is kept to show that the rerun resets this object in place instead of
  // allocating a new one.
  CTlnEntry* kept = r.TlnEntries[5];
  CAnlUnit* slave = r.Units[1];
  // ExpectUnit later requires every DDI port to be null, so the rerun must drop this table.
  r.Units[0]->DdiPorts[2] = new CDdiPort;

  // Without names the units keep their models and the pair stays a pair.
  r.NewConfiguration(nullptr, nullptr);
  EXPECT_EQ(r.Units[1], slave);
  EXPECT_EQ(r.TlnEntries[5], kept);
  EXPECT_STREQ(s.X31Entry[1].Mode, "X.31 B");  // the modes stay
  // Puts the mode back by hand so that ExpectSystemBlock's X.31 check passes.
  SetText(s.X31Entry[1].Mode, "X.31 aus");
  ExpectSystemBlock(r);
  EXPECT_EQ(kept->Firma, 0);
  // The rerun sets Firma back to 0 and GebCounter to -1.
  EXPECT_EQ(kept->GebCounter, -1);
  // kMaster[3] is the M522 row and kSlave[6] is the M742 row, the models from the first call.
  ExpectUnit(r, 0, UNIT_ROLE_MASTER, kMaster[3]);
  ExpectUnit(r, 1, UNIT_ROLE_SLAVE, kSlave[6]);

  // A pair becomes a single unit: unit 0 changes role; 40 slots in use.
  r.NewConfiguration("M741", nullptr);
  EXPECT_EQ(s.TlnCount, 40);
  EXPECT_EQ(r.Units[0]->Role, UNIT_ROLE_SINGLE);
  // As a single M741, the second port is S0 again, so slot 20 gets 30 from the range 30-34.
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[20], "30");
}

TEST_F(NewConfigTest, WithoutUnitsOrNames) {
  // A missing unit 0 without a name gets the model of a new configuration (LVFV 9).
  CKfgRecord r;
  r.NewConfiguration(nullptr, nullptr);
  ASSERT_NE(r.Units[0], nullptr);
  EXPECT_EQ(r.Units[0]->Role, UNIT_ROLE_SINGLE);
  // Without a name, unit 0 becomes an M520 single unit, so slot 7 holds 18, the last of its
  // analogue numbers 11-18.
  EXPECT_EQ(r.Units[0]->ModelCode, 520);
  EXPECT_EQ(r.KfgSystemBlock.TlnCount, 40);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[7], "18");

  // An unknown name is a 520.
  CKfgRecord q;
  // Two names make a pair even when neither name is known, so unit 0 is the master.
  q.NewConfiguration("M999", "M000");
  EXPECT_EQ(q.Units[0]->ModelCode, 520);
  EXPECT_EQ(q.Units[1]->ModelCode, 520);
  EXPECT_EQ(q.Units[0]->Role, UNIT_ROLE_MASTER);
}

TEST_F(NewConfigTest, BlockNumbersAndPortTables) {
  CKfgRecord r;
  r.NewConfiguration("M742", "M742");
  // Block b covers slots 10b to 10b+9, so block 3 empties slots 30-39 while slot 24 keeps 34.
  r.ClearBlockNumbers(3);
  for (int s = 30; s < 40; ++s) EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[s], "") << s;
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[24], "34");
  r.ClearBlockNumbers(7);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[70], "");
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[64], "74");
  // Only blocks 0-7 exist. Other values change nothing, which the checks on slots 0 and 40
  // confirm.
  for (int block : {-1, 8, 100}) r.ClearBlockNumbers(block);  // nothing
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[0], "11");
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[40], "51");

  // Tables are created once; an existing one is kept as it is.
  r.CreateMsnTable(1, 2);
  CMsnTable* msn = r.Units[0]->MsnTables[2];
  ASSERT_NE(msn, nullptr);
  EXPECT_EQ(Members(msn->Entries[0].Ava[0]), std::set<int>{});  // assignment only on port 0
  SetText(msn->Entries[0].Msn, "4711");
  // A second call on an existing table keeps the same object and the MSN written into it.
  r.CreateMsnTable(1, 2);
  EXPECT_EQ(r.Units[0]->MsnTables[2], msn);
  EXPECT_STREQ(msn->Entries[0].Msn, "4711");
  r.CreateDdiPort(0, 3);
  r.CreateDdiPort(2, 1);  // any selector but 1 is unit 1
  EXPECT_NE(r.Units[1]->DdiPorts[3], nullptr);
  EXPECT_NE(r.Units[1]->DdiPorts[1], nullptr);
  EXPECT_EQ(r.Units[0]->DdiPorts[3], nullptr);
  // Port numbers outside 0-3 are passed here only to show the calls return; no check follows.
  for (int port : {-1, 4}) {
    r.CreateMsnTable(1, port);
    r.CreateDdiPort(1, port);
  }
  CKfgRecord single;
  single.NewConfiguration("M520", nullptr);
  // With only unit 0 present, the selector 0 reaches no unit.
  single.CreateMsnTable(0, 0);  // no unit 1: nothing
  single.CreateDdiPort(0, 0);
  EXPECT_EQ(single.Units[1], nullptr);
}

// Modes 1-3 map to their texts both ways; other modes read as an empty text, and an unmatched text
// sets mode 0.
TEST_F(NewConfigTest, MusicOnHoldAndDayTexts) {
  CKfgRecord r;
  struct {
    int mode;
    const char* text;
  } rows[] = {{1, "keine Funktion"}, {2, "intern"}, {3, "extern"}};
  for (const auto& row : rows) {
    r.KfgSystemBlock.MohMode = row.mode;
    EXPECT_STREQ(r.GetMohText(), row.text);
    r.KfgSystemBlock.MohMode = 9;
    r.SetMohFromText(row.text);
    EXPECT_EQ(r.KfgSystemBlock.MohMode, row.mode);
  }
  for (int mode : {0, 4, -1}) {
    r.KfgSystemBlock.MohMode = mode;
    EXPECT_STREQ(r.GetMohText(), "");
  }
  r.KfgSystemBlock.MohMode = 2;
  r.SetMohFromText("Intern");  // an unknown text sets 0
  EXPECT_EQ(r.KfgSystemBlock.MohMode, 0);

  const char* days[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag",
                        "Freitag", "Samstag", "Sonntag"};
  // DayFromText accepts only the exact German day names and maps Montag to 1 and Sonntag to 7.
  for (int d = 0; d < 7; ++d) EXPECT_EQ(CKfgRecord::DayFromText(days[d]), d + 1);
  for (const char* other : {"montag", "", "Montag ", "Klasse A"})
    EXPECT_EQ(CKfgRecord::DayFromText(other), 0);
  EXPECT_EQ(CKfgRecord::DayFromText(nullptr), 0);
}

}  // namespace
