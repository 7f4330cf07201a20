/*
 * Tests the port tables and their use by CAnlUnit. It checks the factory defaults of the MSN, DDI,
 * door-intercom and alarm tables, the readers that pack "hh:mm" texts as BCD, and how a number is
 * turned into a flag position in a port or door-intercom profile. It also covers the DDI
 * digit-mode texts and the default MSN assignment per model. MemberFixture builds one master unit
 * with a table on each port kind and fixed numbers, so that each profile test can predict the flag
 * position a number resolves to.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config_model/kfg_record.h"
#include "config_model/port_tables.h"
#include "config_model/text_field.h"
#include "config_model_testing/texts.h"

namespace {

using TablesTest = testtexts::Fixture;

// Positions of the '1' flags.
std::set<int> Members(const AvaFlags& flags) {
  std::set<int> out;
  for (int i = 0; i < AVA_FLAG_COUNT; ++i)
    if (flags[i] == '1') out.insert(i);
  return out;
}

// Returns true only when every flag is '0', so a NUL or any other character fails.
bool AllZero(const AvaFlags& flags) {
  for (char c : flags)
    if (c != '0') return false;
  return true;
}

TEST_F(TablesTest, FactorySettings) {
  CMsnTable msn;
  for (const MsnEntry& e : msn.Entries) {
    EXPECT_STREQ(e.Msn, "");
    EXPECT_EQ(e.Rhythm + e.OnBusy + e.OnCw, 0);
    for (const auto& p : e.Ava) EXPECT_TRUE(AllZero(p));
    for (const auto& s : e.Slots) {
      EXPECT_EQ(s.ProfileA + s.ProfileB + s.RwsProfileA + s.RwsProfileB, 0);
      for (const char* t : {s.TimeA, s.TimeB, s.RwsTimeA, s.RwsTimeB}) EXPECT_STREQ(t, "--:--");
    }
  }
  CDdiPort ddi;
  EXPECT_STREQ(ddi.Number, "");
  EXPECT_EQ(ddi.DigitMode, 2);
  EXPECT_EQ(ddi.Rhythm + ddi.OnBusy + ddi.OnCw, 0);
  for (const auto& t : ddi.Targets) EXPECT_STREQ(t, "");
  for (const auto& p : ddi.Ava) EXPECT_TRUE(AllZero(p));
  EXPECT_STREQ(ddi.Slots[7].RwsTimeB, "--:--");

  CTfeTable tfe;
  for (const TfeEntry& e : tfe.Entries) {
    EXPECT_EQ(e.Reserved1, 0);
    EXPECT_STREQ(e.TfeNumber, "");
    // Every door-intercom entry starts with profile 0 ringing slots 0-2 from 08:00 to 18:00.
    EXPECT_EQ(Members(e.Ava[0]), (std::set<int>{0, 1, 2}));  // slots 0-2 ring
    for (int p = 1; p < 5; ++p) EXPECT_TRUE(AllZero(e.Ava[p]));
    EXPECT_STREQ(e.RingDuration, "30");
    for (const auto& s : e.Slots) {
      EXPECT_EQ(s.ProfileA + s.ProfileB + s.ExtraA + s.ExtraB, 0);
      EXPECT_STREQ(s.TimeA, "08:00");
      EXPECT_STREQ(s.TimeB, "18:00");
      EXPECT_STREQ(s.SlotText, "--:--");
    }
  }

  CAlarmData a;
  EXPECT_EQ(a.AlarmWahl + a.AlarmAktiv, 0);
  for (const auto& r : a.AlarmRnr) EXPECT_STREQ(r, "");
  EXPECT_STREQ(a.AlarmDelay, "60");
  EXPECT_STREQ(a.AlarmUus, "ALARM");
  for (const auto& z : a.AktorZustand) EXPECT_STREQ(z, "unver\xE4ndert");
  for (const auto& d : a.AlarmDauer) EXPECT_STREQ(d, "0");
  for (const auto& w : a.AlarmZeit) {
    EXPECT_STREQ(w.From, "00:00");
    EXPECT_STREQ(w.To, "23:59");
  }
}

// The hour packs the first two characters as BCD nibbles and the minute packs the two characters
// after the first colon; a non-digit counts as 0. For example, "12:3" gives 0x12 and 0x30. On the
// MSN table, selector 1 reads TimeA and selector 0 reads TimeB.
TEST_F(TablesTest, TimeReadersPackBcd) {
  struct {
    const char* text;
    int hour, minute;
  } rows[] = {
      {"8:05", 0x80, 0x05},  // the colon in second place is no digit
      {"08:05", 0x08, 0x05}, {"0815", 0x08, 0x00},  // no colon: minute 0
      {"23:59", 0x23, 0x59}, {"12:3", 0x12, 0x30}, {"12:", 0x12, 0x00},
      {"", 0x00, 0x00},      {"a1:b2", 0x01, 0x02}, {"--:--", 0xFF, 0xFF},  // MEN 100: not set
  };
  CMsnTable msn;
  CTfeTable tfe;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    SetText(msn.Entries[9].Slots[7].TimeA, row.text);
    SetText(msn.Entries[9].Slots[7].TimeB, "10:20");
    EXPECT_EQ(msn.GetSlotHourBcd(1, 9, 7), row.hour);
    EXPECT_EQ(msn.GetSlotMinuteBcd(1, 9, 7), row.minute);
    EXPECT_EQ(msn.GetSlotHourBcd(0, 9, 7), 0x10);
    EXPECT_EQ(msn.GetSlotMinuteBcd(0, 9, 7), 0x20);
    SetText(tfe.Entries[1].Slots[0].TimeB, row.text);
    EXPECT_EQ(tfe.GetSlotHourBcd(0, 1, 0), row.hour);
    EXPECT_EQ(tfe.GetSlotMinuteBcd(0, 1, 0), row.minute);
    // On the door-intercom table, selector 1 reads TimeA, which keeps its factory value 08:00.
    EXPECT_EQ(tfe.GetSlotHourBcd(1, 1, 0), 0x08);
  }
  // Indexes outside the tables read as "not set".
  for (int msnIndex : {-1, 10}) EXPECT_EQ(msn.GetSlotHourBcd(1, msnIndex, 0), 0xFF);
  for (int slot : {-1, 8}) EXPECT_EQ(msn.GetSlotMinuteBcd(1, 0, slot), 0xFF);
  EXPECT_EQ(tfe.GetSlotHourBcd(1, 2, 0), 0xFF);
  EXPECT_EQ(tfe.GetSlotMinuteBcd(1, 0, 8), 0xFF);
}

// A pair with call groups and the virtual extension, to place profile members.
struct MemberFixture : testtexts::Fixture {
  // With TlnCount 80, a number resolves to its slot 0-79, the virtual extension "88" to 81, and
  // call group g to 82 + g.
  void SetUp() override {
    testtexts::Fixture::SetUp();
    r.KfgSystemBlock.TlnCount = 80;
    u = new CAnlUnit(UNIT_ROLE_MASTER);
    r.Units[0] = u;
    u->TfeCount = 1;
    u->TfeTable = new CTfeTable;
    u->Ports[0].Kind = PORT_KIND_MSN;
    u->MsnTables[0] = new CMsnTable;
    u->Ports[1].Kind = PORT_KIND_DDI;
    u->DdiPorts[1] = new CDdiPort;
    u->Ports[2].Kind = PORT_KIND_MSN_S;
    u->MsnTables[2] = new CMsnTable;
    u->Ports[3].Kind = PORT_KIND_INTERN;
    // The intern port has both kinds of table, but neither is used, which the checks after the row
    // loop confirm.
    u->MsnTables[3] = new CMsnTable;  // a table on a port of another kind is not used
    u->DdiPorts[3] = new CDdiPort;
    SetText(r.KfgSystemBlock.TlnNumbers[0], "11");
    SetText(r.KfgSystemBlock.TlnNumbers[79], "84");
    SetText(r.KfgSystemBlock.TlnNumbers[12], "88");  // also the virtual extension's number
    SetText(r.KfgSystemBlock.Rufgruppe[3].Rnr, "60");
    SetText(r.KfgSystemBlock.Rufgruppe[1].Rnr, "");
    SetText(r.KfgSystemBlock.TlnNumbers[80], "61");  // slot 80 is never a member
  }
  CKfgRecord r;
  CAnlUnit* u = nullptr;
};

// Ports 0 and 2 store the flags in MsnTables[port]->Entries[msn].Ava[profile], and the DDI port 1
// stores them in DdiPorts[1]->Ava[profile]. Each row clears the profile first, so only one
// position is expected.
TEST_F(MemberFixture, PortProfileMembers) {
  struct {
    const char* number;
    int position;  // -1: nothing set
  } rows[] = {
      {"11", 0},  {"84", 79}, {"88", 81},  // the virtual extension beats slot 12
      {"60", 85},                           // call group 3: TlnCount + 2 + 3
      {"99", -1}, {"", -1},  {"61", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    for (int port : {0, 1, 2}) {
      u->ClearPortProfile(port, 4, 2);
      u->AddPortProfileMember(r, row.number, port, 4, 2);
      const AvaFlags& flags = port == 1 ? u->DdiPorts[1]->Ava[2] : u->MsnTables[port]->Entries[4].Ava[2];
      EXPECT_EQ(Members(flags), row.position < 0 ? std::set<int>{} : std::set<int>{row.position})
          << "port " << port;
    }
  }
  // Adding does not clear the profile, so two numbers leave two flags until ClearPortProfile
  // resets all of them.
  u->AddPortProfileMember(r, "11", 0, 4, 2);
  u->AddPortProfileMember(r, "84", 0, 4, 2);
  EXPECT_EQ(Members(u->MsnTables[0]->Entries[4].Ava[2]), (std::set<int>{0, 79}));
  u->ClearPortProfile(0, 4, 2);
  EXPECT_TRUE(AllZero(u->MsnTables[0]->Entries[4].Ava[2]));

  // Nothing outside the tables or on other kinds.
  u->AddPortProfileMember(r, "11", 3, 0, 0);
  EXPECT_TRUE(AllZero(u->MsnTables[3]->Entries[0].Ava[0]));
  EXPECT_TRUE(AllZero(u->DdiPorts[3]->Ava[0]));
  // Profiles outside 0-4, MSN entries outside 0-9 and port 4 are all ignored, and so are the clear
  // calls below.
  for (int profile : {-1, 5}) u->AddPortProfileMember(r, "11", 0, 0, profile);
  for (int msn : {-1, 10}) u->AddPortProfileMember(r, "11", 0, msn, 0);
  u->AddPortProfileMember(r, "11", 4, 0, 0);
  u->ClearPortProfile(-1, 0, 0);
  u->ClearPortProfile(0, 0, 5);
  for (const auto& e : u->MsnTables[0]->Entries)
    for (const auto& p : e.Ava) EXPECT_TRUE(AllZero(p));

  delete u->DdiPorts[1];
  u->DdiPorts[1] = nullptr;
  u->AddPortProfileMember(r, "11", 1, 0, 0);  // missing table: nothing to do
  u->ClearPortProfile(1, 0, 0);
}

// For door intercoms, a number is matched against the slots before the virtual extension, so "88"
// lands at slot 12 until slot 12 is emptied, then at 81.
TEST_F(MemberFixture, DoorIntercomProfileMembers) {
  // The door-intercom search tries the extensions before the virtual extension.
  struct {
    const char* number;
    int position;
  } rows[] = {{"88", 12}, {"11", 0}, {"60", 85}, {"99", -1}, {"", -1}};
  for (const auto& row : rows) {
    u->ClearTfeProfile(0, 4);
    u->AddTfeProfileMember(r, row.number, 0, 4);
    EXPECT_EQ(Members(u->TfeTable->Entries[0].Ava[4]),
              row.position < 0 ? std::set<int>{} : std::set<int>{row.position})
        << row.number;
  }
  SetText(r.KfgSystemBlock.TlnNumbers[12], "");
  u->ClearTfeProfile(0, 4);
  u->AddTfeProfileMember(r, "88", 0, 4);
  EXPECT_EQ(Members(u->TfeTable->Entries[0].Ava[4]), std::set<int>{81});

  // Door intercom 1 is beyond TfeCount 1: neither cleared nor changed.
  u->ClearTfeProfile(1, 0);
  EXPECT_EQ(Members(u->TfeTable->Entries[1].Ava[0]), (std::set<int>{0, 1, 2}));
  u->AddTfeProfileMember(r, "84", 1, 0);
  EXPECT_EQ(Members(u->TfeTable->Entries[1].Ava[0]), (std::set<int>{0, 1, 2}));
  // Profile 5 is out of range, and entry 2 lies past the table's two entries even with TfeCount at
  // 5; these calls are made without checks.
  u->AddTfeProfileMember(r, "84", 0, 5);
  u->TfeCount = 5;  // a bad count still stops at the table's two entries
  u->ClearTfeProfile(2, 0);
  u->AddTfeProfileMember(r, "84", 2, 0);
}

// These overloads use the global g_KfgRecord to resolve numbers and do nothing while it is null.
TEST_F(MemberFixture, MembersGoIntoTheCurrentRecord) {
  u->AddPortProfileMember("11", 0, 0, 0);  // no current record: nothing
  EXPECT_TRUE(AllZero(u->MsnTables[0]->Entries[0].Ava[0]));
  g_KfgRecord = &r;
  u->AddPortProfileMember("11", 0, 0, 0);
  u->AddTfeProfileMember("84", 0, 1);
  g_KfgRecord = nullptr;
  EXPECT_EQ(Members(u->MsnTables[0]->Entries[0].Ava[0]), std::set<int>{0});
  EXPECT_EQ(Members(u->TfeTable->Entries[0].Ava[1]), std::set<int>{79});
}

// DigitMode 1 reads "variabel" and 2 reads "fest". A missing table, an unknown mode or a port out
// of range also reads "variabel", and an unmatched text leaves the mode as it was.
TEST_F(TablesTest, DdiDigitModeTexts) {
  CAnlUnit u(UNIT_ROLE_SINGLE);
  EXPECT_STREQ(u.GetDdiDigitModeText(1), "variabel");  // no port table
  u.SetDdiDigitModeFromText("fest", 1);                 // nothing to set
  u.DdiPorts[1] = new CDdiPort;
  EXPECT_STREQ(u.GetDdiDigitModeText(1), "fest");
  u.SetDdiDigitModeFromText("variabel", 1);
  EXPECT_EQ(u.DdiPorts[1]->DigitMode, 1);
  EXPECT_STREQ(u.GetDdiDigitModeText(1), "variabel");
  u.SetDdiDigitModeFromText("Fest", 1);  // unknown text: unchanged
  EXPECT_EQ(u.DdiPorts[1]->DigitMode, 1);
  u.SetDdiDigitModeFromText("fest", 1);
  EXPECT_EQ(u.DdiPorts[1]->DigitMode, 2);
  u.DdiPorts[1]->DigitMode = 7;
  EXPECT_STREQ(u.GetDdiDigitModeText(1), "variabel");
  EXPECT_STREQ(u.GetDdiDigitModeText(4), "variabel");
  u.SetDdiDigitModeFromText("fest", -1);
}

// The expected sets match the MSN columns of the UnitRow tables in the new-configuration tests.
// Only profile 0 of MSN entries 0-2 gets members, a slave gets none, and nothing changes while
// port 0 has no table.
TEST_F(TablesTest, DefaultMsnAssignmentPerModel) {
  struct {
    int code;
    std::set<int> msn0, msn1, msn2;
  } rows[] = {
      {310, {0, 1, 2}, {3}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {520, {0, 1, 2, 3, 4, 5}, {7}, {4, 5, 6}},
      {521, {0, 1, 2, 3}, {7}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {522, {0, 1, 2, 3}, {7}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {740, {0, 1, 2, 3, 4}, {5}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {741, {0, 1, 2, 3, 4}, {5}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {742, {0, 1, 2, 3, 4}, {5}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  for (const auto& row : rows) {
    for (int role : {UNIT_ROLE_SINGLE, UNIT_ROLE_MASTER, UNIT_ROLE_SLAVE}) {
      SCOPED_TRACE(std::to_string(row.code) + " role " + std::to_string(role));
      CAnlUnit u(role);
      u.ModelCode = static_cast<std::uint16_t>(row.code);
      u.SetDefaultMsnAssignment();  // no table yet: nothing happens
      u.MsnTables[0] = new CMsnTable;
      u.SetDefaultMsnAssignment();
      const MsnEntry* e = u.MsnTables[0]->Entries;
      const bool slave = role == UNIT_ROLE_SLAVE;
      EXPECT_EQ(Members(e[0].Ava[0]), slave ? std::set<int>{} : row.msn0);
      EXPECT_EQ(Members(e[1].Ava[0]), slave ? std::set<int>{} : row.msn1);
      EXPECT_EQ(Members(e[2].Ava[0]), slave ? std::set<int>{} : row.msn2);
      for (int m = 3; m < 10; ++m) EXPECT_TRUE(AllZero(e[m].Ava[0]));
      for (int m = 0; m < 10; ++m)
        for (int p = 1; p < 5; ++p) EXPECT_TRUE(AllZero(e[m].Ava[p]));
    }
  }
}

}  // namespace
