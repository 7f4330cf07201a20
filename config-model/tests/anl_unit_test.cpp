/*
 * Tests CAnlUnit and the unit-related parts of CKfgRecord under testtexts::Fixture, so the text
 * lookups and LVFV texts the model reads are installed for each test and removed after it. The
 * first group checks conversions between codes and texts: model names, port kinds, serial service
 * and baud rate, including unknown and out-of-range input. The larger group runs SetModelDefaults
 * for each model and role. Through ExpectUnit it checks the unit's counts, port kinds and tables,
 * and the 40 slots and numbers written into the record, against the compact rows of kDefaults. The
 * remaining tests cover edge cases: no current record, a slave in a 40-slot record, an unknown
 * model, existing entries, numbers already in use, and tables replaced while still referenced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config_model/anl_unit.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/texts.h"

namespace {

using UnitTest = testtexts::Fixture;

// ---- Model table -------------------------------------------------------------------------

struct ModelRow {
  int code;
  const char* name;
  // analog is compared with AnalogCountOfModel, ports with PortCountOfModel, aux with
  // AuxCountOfModel, and is52/is74 with IsModel52X/IsModel74X; ExpectUnit also uses analog and aux
  // as the counts SetModelDefaults must set.
  int analog, ports, aux, is52, is74;
};

// Seven known models: three read as 52X, three as 74X, and 310 as neither.
const ModelRow kModels[] = {
    {310, "M310", 4, 2, 1, 0, 0}, {520, "M520", 8, 1, 2, 1, 0}, {521, "M521", 8, 2, 2, 1, 0},
    {522, "M522", 8, 3, 2, 1, 0}, {740, "M740", 6, 2, 2, 0, 1}, {741, "M741", 6, 3, 2, 0, 1},
    {742, "M742", 6, 4, 2, 0, 1},
};

// Each name must round-trip: setting it from text gives the code, and the code reads back as the
// same name.
TEST_F(UnitTest, ModelTable) {
  for (const auto& m : kModels) {
    CAnlUnit u(UNIT_ROLE_SINGLE);
    u.SetModelFromText(m.name);
    EXPECT_EQ(u.ModelCode, m.code) << m.name;
    EXPECT_STREQ(u.GetModelText(), m.name);
    EXPECT_EQ(u.IsModel52X(), m.is52) << m.code;
    EXPECT_EQ(u.IsModel74X(), m.is74) << m.code;
    EXPECT_EQ(CKfgRecord::AnalogCountOfModel(m.code), m.analog) << m.code;
    // Port and aux counts are looked up by name, the analog count by code.
    EXPECT_EQ(CKfgRecord::PortCountOfModel(m.name), m.ports) << m.code;
    EXPECT_EQ(CKfgRecord::AuxCountOfModel(m.name), m.aux) << m.code;
  }
  CAnlUnit u(UNIT_ROLE_SINGLE);
  // ModelCode starts at 310, so the fallback to 520 shows as a change.
  u.ModelCode = 310;
  u.SetModelFromText("M999");
  EXPECT_EQ(u.ModelCode, 520);  // an unknown name falls back to 520
  u.SetModelFromText("m310");   // names compare exactly
  EXPECT_EQ(u.ModelCode, 520);
  u.SetModelFromText(nullptr);
  EXPECT_EQ(u.ModelCode, 520);
  // Codes just beside the known ones, plus 0 and the top of the 16-bit range, must match no model.
  for (int code : {0, 311, 523, 743, 65535}) {
    u.ModelCode = static_cast<std::uint16_t>(code);
    EXPECT_STREQ(u.GetModelText(), "XXX");  // while an unknown code reads as "XXX"
    EXPECT_EQ(u.IsModel52X() + u.IsModel74X(), 0);
    EXPECT_EQ(CKfgRecord::AnalogCountOfModel(code), 0);
  }
  EXPECT_EQ(CKfgRecord::PortCountOfModel("XXX"), 0);
  EXPECT_EQ(CKfgRecord::AuxCountOfModel("XXX"), 0);
  EXPECT_EQ(CKfgRecord::AuxCountOfModel(nullptr), 0);
}

// Apart from Role, the constructor gives the same state for all three roles: no tables, no ports,
// zero counts except Rs232Count and AktorCount of 2, and both actuator functions "keine Funktion".
TEST_F(UnitTest, ConstructorState) {
  for (int role : {UNIT_ROLE_MASTER, UNIT_ROLE_SLAVE, UNIT_ROLE_SINGLE}) {
    CAnlUnit u(role);
    EXPECT_EQ(u.Role, role);
    EXPECT_EQ(u.TfeTable, nullptr);
    EXPECT_EQ(u.AlarmData, nullptr);
    for (int k = 0; k < KFG_PORT_COUNT; ++k) {
      EXPECT_EQ(u.MsnTables[k], nullptr);
      EXPECT_EQ(u.DdiPorts[k], nullptr);
      EXPECT_EQ(u.Ports[k].Present, 0);
      EXPECT_EQ(u.Ports[k].Kind, 0);
    }
    EXPECT_EQ(u.ModelCode, 0);
    EXPECT_EQ(u.AnalogCount, 0);
    EXPECT_EQ(u.IsdnPortCount, 0);
    EXPECT_EQ(u.TfeCount, 0);
    EXPECT_EQ(u.Rs232Count, 2);
    EXPECT_EQ(u.AktorCount, 2);
    EXPECT_STREQ(u.AktorFunction[0], "keine Funktion");
    EXPECT_STREQ(u.AktorFunction[1], "keine Funktion");
    EXPECT_EQ(u.Rs232[0].Service + u.Rs232[0].BaudCode + u.Rs232[1].Service, 0);
    EXPECT_EQ(u.AktorState[0] + u.AktorState[1], 0);
  }
}

// ---- Port kinds, serial interfaces -----------------------------------------------------

TEST_F(UnitTest, PortKindTexts) {
  struct {
    std::uint8_t kind;
    const char* text;
  } rows[] = {{PORT_KIND_NONE, "nicht belegt"}, {PORT_KIND_MSN, "MSN"},
              {PORT_KIND_DDI, "DDI"},           {PORT_KIND_INTERN, "intern S0"},
              {PORT_KIND_LINK_82, "Kopplung"},  {PORT_KIND_LINK_C2, "Kopplung"},
              {PORT_KIND_MSN_S, "nicht belegt"}, {0x99, "nicht belegt"}};
  // Both link kinds read as "Kopplung", while PORT_KIND_MSN_S and the unknown 0x99 read the same
  // as an unused port.
  CAnlUnit u(UNIT_ROLE_SINGLE);
  for (const auto& row : rows) {
    u.Ports[3].Kind = row.kind;
    EXPECT_STREQ(u.GetPortKindText(3), row.text) << int(row.kind);
  }
  u.Ports[0].Kind = PORT_KIND_MSN;
  // Port 0 is set to MSN first, so an out-of-range index reading "nicht belegt" cannot come from
  // port 0.
  EXPECT_STREQ(u.GetPortKindText(4), "nicht belegt");
  EXPECT_STREQ(u.GetPortKindText(-1), "nicht belegt");

  // Setting from text picks the link code by role: "Kopplung" gives 0x82 for master and single
  // units but 0xC2 for a slave; the expected kinds are raw codes.
  struct {
    int role;
    const char* text;
    std::uint8_t kind;
  } sets[] = {
      {UNIT_ROLE_MASTER, "Kopplung", 0x82}, {UNIT_ROLE_SINGLE, "Kopplung", 0x82},
      {UNIT_ROLE_SLAVE, "Kopplung", 0xC2},  {UNIT_ROLE_SLAVE, "intern S0", 0x12},
      {UNIT_ROLE_MASTER, "DDI", 'C'},       {UNIT_ROLE_MASTER, "MSN", 'R'},
      {UNIT_ROLE_MASTER, "nicht belegt", 0}, {UNIT_ROLE_MASTER, "msn", 0},
      {UNIT_ROLE_SLAVE, nullptr, 0},
  };
  // Each unit starts with port 2 as DDI, so the rows for "nicht belegt", lowercase "msn" and null
  // show that an unrecognised or missing text clears the kind to 0 rather than leaving it.
  for (const auto& s : sets) {
    CAnlUnit v(s.role);
    v.Ports[2].Kind = PORT_KIND_DDI;
    v.SetPortKindFromText(s.text, 2);
    EXPECT_EQ(v.Ports[2].Kind, s.kind) << s.role << " " << (s.text ? s.text : "null");
    // Only "Kopplung" is read back here; the other texts are already covered by the first table.
    if (s.text != nullptr && std::strcmp(s.text, "Kopplung") == 0) {
      EXPECT_STREQ(v.GetPortKindText(2), "Kopplung");
    }
  }
  CAnlUnit v(UNIT_ROLE_MASTER);
  v.SetPortKindFromText("MSN", 4);  // outside the four ports: nothing happens
  v.SetPortKindFromText("MSN", -1);
  // All four ports keep the constructor's 0 after the out-of-range calls.
  for (const auto& p : v.Ports) EXPECT_EQ(p.Kind, 0);
}

TEST_F(UnitTest, SerialInterfaceTexts) {
  CAnlUnit u(UNIT_ROLE_SINGLE);
  struct {
    int service;
    const char* text;
  } services[] = {{0, "CTI"}, {1, "Drucker"}, {-1, ""}, {2, ""}};
  // Services -1 and 2 have no text and read as empty strings.
  for (const auto& s : services) {
    u.Rs232[1].Service = s.service;
    EXPECT_STREQ(u.GetRs232ServiceText(1), s.text) << s.service;
  }
  // Service starts at -1, so the first set shows as a change.
  u.Rs232[1].Service = -1;
  u.SetRs232ServiceFromText("Drucker", 1);
  EXPECT_EQ(u.Rs232[1].Service, 1);
  u.SetRs232ServiceFromText("CTI", 1);
  EXPECT_EQ(u.Rs232[1].Service, 0);
  u.SetRs232ServiceFromText("Modem", 1);  // unknown text: unchanged
  EXPECT_EQ(u.Rs232[1].Service, 0);

  struct {
    int code;
    const char* text;
  } bauds[] = {{1, "9600"}, {2, "2400"}, {3, "4800"}, {0, ""}, {4, ""}};
  for (const auto& b : bauds) {
    u.Rs232[0].BaudCode = b.code;
    EXPECT_STREQ(u.GetBaudText(0), b.text) << b.code;
    // Only codes with a text are round-tripped; BaudCode is first set to 9, a code outside the
    // table, so the check can only pass if the setter wrote the code.
    if (b.text[0] != 0) {
      u.Rs232[0].BaudCode = 9;
      u.SetBaudFromText(b.text, 0);
      EXPECT_EQ(u.Rs232[0].BaudCode, b.code);
    }
  }
  // Unlike port kinds, an unknown baud or service text leaves the stored code as it was.
  u.Rs232[0].BaudCode = 3;
  u.SetBaudFromText("19200", 0);  // unknown text: unchanged
  EXPECT_EQ(u.Rs232[0].BaudCode, 3);
  // Interfaces outside 0 and 1 read as empty and change nothing.
  EXPECT_STREQ(u.GetBaudText(2), "");
  EXPECT_STREQ(u.GetRs232ServiceText(-1), "");
  u.SetBaudFromText("2400", 2);
  u.SetRs232ServiceFromText("CTI", 2);
}

// HasMsn is 1 only when the port has a table and that entry's Msn is non-empty; entries run 0-9
// and ports 0-3, and any index outside those gives 0.
TEST_F(UnitTest, HasMsn) {
  CAnlUnit u(UNIT_ROLE_SINGLE);
  EXPECT_EQ(u.HasMsn(0, 0), 0);  // no table
  u.MsnTables[0] = new CMsnTable;
  EXPECT_EQ(u.HasMsn(0, 3), 0);
  SetText(u.MsnTables[0]->Entries[3].Msn, "4711");
  EXPECT_EQ(u.HasMsn(0, 3), 1);
  EXPECT_EQ(u.HasMsn(0, 2), 0);
  EXPECT_EQ(u.HasMsn(0, 10), 0);
  EXPECT_EQ(u.HasMsn(0, -1), 0);
  EXPECT_EQ(u.HasMsn(4, 3), 0);
}

// ---- Factory settings per model and role --------------------------------------------------

struct DefaultsRow {
  int code;
  int role;
  int isdnPorts;       // IsdnPortCount after the defaults, from 0
  const char* kinds;   // port kinds 0-3: R, C (0xC2), S (0x12), - (none)
  int present;         // ports present
  const char* types;   // TlnTyp of the unit's slots 0-9; slots 10-39 are type 1
  const char* numbers; // "slot:first+count ..." relative to the unit's base slot and number
};

// Twenty-one rows, one per model and role. For example, {521, MASTER, 2, "RC--", 2, …, "0:11+8"}
// expects two ISDN ports, port 0 as MSN and port 1 as the 0xC2 link, and numbers 11-18 in slots
// 0-7 only. In every master row, slots 10-19 get no numbers.
const DefaultsRow kDefaults[] = {
    {310, UNIT_ROLE_SINGLE, 2, "RS--", 2, "1117111160", "0:11+4 10:20+5"},
    {310, UNIT_ROLE_SLAVE, 2, "CS--", 2, "1117111160", "0:11+4 10:20+5"},
    {310, UNIT_ROLE_MASTER, 0, "RC--", 2, "1117111160", "0:11+4"},
    {520, UNIT_ROLE_SINGLE, 1, "R---", 1, "1111112766", "0:11+8"},
    {520, UNIT_ROLE_SLAVE, 1, "C---", 1, "1111112766", "0:11+8"},
    {520, UNIT_ROLE_MASTER, 1, "----", 1, "1111112766", "0:11+8"},
    {521, UNIT_ROLE_SINGLE, 2, "RS--", 2, "1111112766", "0:11+8 10:20+5"},
    {521, UNIT_ROLE_SLAVE, 2, "CS--", 2, "1111112766", "0:11+8 10:20+5"},
    {521, UNIT_ROLE_MASTER, 2, "RC--", 2, "1111112766", "0:11+8"},
    {522, UNIT_ROLE_SINGLE, 3, "RSS-", 3, "1111112766", "0:11+8 10:20+5 20:30+5"},
    {522, UNIT_ROLE_SLAVE, 3, "CSS-", 3, "1111112766", "0:11+8 10:20+5 20:30+5"},
    {522, UNIT_ROLE_MASTER, 3, "RCS-", 3, "1111112766", "0:11+8 20:30+5"},
    {740, UNIT_ROLE_SINGLE, 2, "RS--", 2, "1111171166", "0:11+6 10:20+5"},
    {740, UNIT_ROLE_SLAVE, 2, "CS--", 2, "1111171166", "0:11+6 10:20+5"},
    {740, UNIT_ROLE_MASTER, 2, "RC--", 2, "1111171166", "0:11+6"},
    {741, UNIT_ROLE_SINGLE, 3, "RSS-", 3, "1111171166", "0:11+6 10:20+5 20:30+5"},
    {741, UNIT_ROLE_SLAVE, 3, "CSS-", 3, "1111171166", "0:11+6 10:20+5 20:30+5"},
    {741, UNIT_ROLE_MASTER, 3, "RCS-", 3, "1111171166", "0:11+6 20:30+5"},
    {742, UNIT_ROLE_SINGLE, 4, "RSSS", 4, "1111171166", "0:11+6 10:20+5 20:30+5 30:40+5"},
    {742, UNIT_ROLE_SLAVE, 4, "CSSS", 4, "1111171166", "0:11+6 10:20+5 20:30+5 30:40+5"},
    {742, UNIT_ROLE_MASTER, 4, "RCSS", 4, "1111171166", "0:11+6 20:30+5 30:40+5"},
};

// Decodes the letters of the kinds column; any other character, '-' included, means no port kind.
std::uint8_t KindOf(char c) {
  switch (c) {
    case 'R': return PORT_KIND_MSN;
    case 'C': return PORT_KIND_LINK_C2;
    case 'S': return PORT_KIND_INTERN;
    default: return PORT_KIND_NONE;
  }
}

// Expected number per slot of the unit, from the row's "slot:first+count" list.
std::map<int, std::string> ExpectedNumbers(const char* spec, int base) {
  std::map<int, std::string> out;
  std::istringstream in(spec);
  std::string item;
  while (in >> item) {
    int slot = 0, first = 0, count = 0;
    // A malformed item leaves count at 0 and adds nothing.
    std::sscanf(item.c_str(), "%d:%d+%d", &slot, &first, &count);
    // For "10:20+5" with base 0, slots 10-14 get "20" to "24"; with base 40, "0:11+4" gives slots
    // 40-43 the numbers "51" to "54".
    for (int i = 0; i < count; ++i) out[base + slot + i] = std::to_string(base + first + i);
  }
  return out;
}

const ModelRow& Model(int code) {
  for (const auto& m : kModels)
    if (m.code == code) return m;
  // An unknown code gets a zero-filled row with a null name; it is static so the returned
  // reference stays valid.
  static ModelRow none{};
  return none;
}

// Checks one unit after its defaults against the row.
void ExpectUnit(const CKfgRecord& r, const CAnlUnit& u, const DefaultsRow& row) {
  SCOPED_TRACE("model " + std::to_string(row.code) + " role " + std::to_string(row.role));
  const ModelRow& m = Model(row.code);
  // A slave's slots start at 40, so row offsets and numbers are both shifted by 40 for it.
  const int base = row.role == UNIT_ROLE_SLAVE ? 40 : 0;

  EXPECT_EQ(u.Role, row.role);
  EXPECT_EQ(u.AnalogCount, m.analog);
  // TfeCount, AktorCount and Rs232Count all follow the model's aux count: 1 for M310, 2 for the
  // others.
  EXPECT_EQ(u.TfeCount, m.aux);
  EXPECT_EQ(u.AktorCount, m.aux);
  EXPECT_EQ(u.Rs232Count, m.aux);
  EXPECT_EQ(u.IsdnPortCount, row.isdnPorts);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(u.Ports[k].Kind, KindOf(row.kinds[k])) << "port " << k;
    EXPECT_EQ(u.Ports[k].Present, k < row.present ? 1 : 0) << "port " << k;
    EXPECT_EQ(u.MsnTables[k], nullptr);
    EXPECT_EQ(u.DdiPorts[k], nullptr);
  }
  EXPECT_EQ(u.Rs232[0].Service, RS232_SERVICE_CTI);
  EXPECT_EQ(u.Rs232[0].BaudCode, 1);
  // Only M310, whose aux count is 1, has its second interface absent; the other models get CTI
  // with baud code 1 on both interfaces.
  if (row.code == 310) {
    EXPECT_EQ(u.Rs232[1].Service, RS232_ABSENT);
    EXPECT_EQ(u.Rs232[1].BaudCode, 0);
  } else {
    EXPECT_EQ(u.Rs232[1].Service, RS232_SERVICE_CTI);
    EXPECT_EQ(u.Rs232[1].BaudCode, 1);
  }
  EXPECT_EQ(u.AktorState[0], 0);
  EXPECT_EQ(u.AktorState[1], 0);
  // ASSERT rather than EXPECT, because the next lines dereference these tables.
  ASSERT_NE(u.TfeTable, nullptr);
  ASSERT_NE(u.AlarmData, nullptr);
  EXPECT_STREQ(u.TfeTable->Entries[1].RingDuration, "30");
  EXPECT_STREQ(u.AlarmData->AlarmUus, "ALARM");

  const auto numbers = ExpectedNumbers(row.numbers, base);
  for (int s = base; s < base + 40; ++s) {
    ASSERT_NE(r.TlnEntries[s], nullptr) << "slot " << s;
    const CTlnEntry& e = *r.TlnEntries[s];
    // For M520's "1111112766", offset 6 is type 2, offset 7 type 7, and offsets 8 and 9 type 6;
    // offsets 10-39 are always type 1, and a '0' digit means type 0.
    const int type = s - base < 10 ? row.types[s - base] - '0' : 1;
    EXPECT_EQ(e.TlnTyp, type) << "slot " << s;
    // Only types 2 and 7 get "Klasse B" with feature flags 0 and 3 set; every other type gets
    // "Klasse A" with those flags clear, and flag 1 is clear for all.
    const bool own = type == 2 || type == 7;
    EXPECT_STREQ(e.KlasseText, own ? "Klasse B" : "Klasse A") << "slot " << s;
    EXPECT_EQ(e.FeatureFlags[0], own ? 1 : 0) << "slot " << s;
    EXPECT_EQ(e.FeatureFlags[3], own ? 1 : 0) << "slot " << s;
    EXPECT_EQ(e.FeatureFlags[1], 0);
    auto it = numbers.find(s);
    // A slot missing from the number list must have an empty number.
    EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[s], it != numbers.end() ? it->second.c_str() : "")
        << "slot " << s;
  }
}

// Each row runs on a fresh record that holds only its unit: Units[1] for a slave, Units[0]
// otherwise.
TEST_F(UnitTest, DefaultsOfEveryModelAndRole) {
  for (const auto& row : kDefaults) {
    CKfgRecord r;
    const bool slave = row.role == UNIT_ROLE_SLAVE;
    // The count is raised to 80 for a slave so that its slots 40-79 lie within it;
    // SlaveDefaultsStopAtTlnCount covers the other case.
    r.KfgSystemBlock.TlnCount = slave ? 80 : 40;
    auto* u = new CAnlUnit(row.role);
    r.Units[slave ? 1 : 0] = u;
    u->SetModelFromText(Model(row.code).name);
    ASSERT_EQ(u->SetModelDefaults(r), 0);
    ExpectUnit(r, *u, row);
    // The other unit's slots are left alone.
    for (int s = slave ? 0 : 40; s < (slave ? 40 : 81); ++s) {
      // This covers slots 40-80 for a master or single unit, and slots 0-39 for a slave.
      EXPECT_EQ(r.TlnEntries[s], nullptr) << s;
      EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[s], "") << s;
    }
  }
}

const DefaultsRow& RowOf(int code, int role) {
  for (const auto& row : kDefaults)
    if (row.code == code && row.role == role) return row;
  // Only reached for a pair missing from kDefaults; every kModels code appears there as both
  // master and slave.
  return kDefaults[0];
}

// All 49 master/slave combinations: defaulting the master and then the slave must leave each unit
// as its own row describes, so neither unit's defaults touch the other's slots.
TEST_F(UnitTest, DefaultsOfEveryMasterSlavePair) {
  for (const auto& master : kModels) {
    for (const auto& slave : kModels) {
      SCOPED_TRACE(std::string(master.name) + " + " + slave.name);
      CKfgRecord r;
      r.KfgSystemBlock.TlnCount = 80;
      r.KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
      r.Units[0] = new CAnlUnit(UNIT_ROLE_MASTER);
      r.Units[1] = new CAnlUnit(UNIT_ROLE_SLAVE);
      r.Units[0]->SetModelFromText(master.name);
      r.Units[1]->SetModelFromText(slave.name);
      r.Units[0]->SetModelDefaults(r);
      r.Units[1]->SetModelDefaults(r);
      ExpectUnit(r, *r.Units[0], RowOf(master.code, UNIT_ROLE_MASTER));
      ExpectUnit(r, *r.Units[1], RowOf(slave.code, UNIT_ROLE_SLAVE));
      EXPECT_EQ(r.GetMasterAnalogCount(), master.analog);
      EXPECT_EQ(r.GetSlaveAnalogCount(), slave.analog);
      EXPECT_EQ(r.GetMasterTfeCount(), master.aux);
      EXPECT_EQ(r.GetSlaveAktorCount(), slave.aux);
      EXPECT_EQ(r.GetSlaveRs232Count(), slave.aux);
      // IsUnitModel52X(1) reads Units[0], the master; any other argument reads Units[1].
      EXPECT_EQ(r.IsUnitModel52X(1), master.is52);
      EXPECT_EQ(r.IsUnitModel52X(0), slave.is52);
      // Slot 80 lies past both units' 40-slot ranges and stays empty.
      EXPECT_EQ(r.TlnEntries[80], nullptr);
    }
  }
}

TEST_F(UnitTest, CountsOfAMissingUnitAreZero) {
  CKfgRecord r;
  // With no units, every per-unit count and the 52X test read as 0.
  EXPECT_EQ(r.GetMasterAnalogCount() + r.GetSlaveAnalogCount(), 0);
  EXPECT_EQ(r.GetMasterTfeCount() + r.GetSlaveTfeCount(), 0);
  EXPECT_EQ(r.GetMasterAktorCount() + r.GetSlaveAktorCount(), 0);
  EXPECT_EQ(r.GetMasterRs232Count() + r.GetSlaveRs232Count(), 0);
  EXPECT_EQ(r.IsUnitModel52X(1) + r.IsUnitModel52X(0), 0);
  r.Units[0] = new CAnlUnit(UNIT_ROLE_SINGLE);
  r.Units[0]->ModelCode = 521;
  EXPECT_EQ(r.IsUnitModel52X(1), 1);
  EXPECT_EQ(r.IsUnitModel52X(2), 0);  // any value but 1 selects unit 1
}

TEST_F(UnitTest, DefaultsGoIntoTheCurrentRecord) {
  CAnlUnit loose(UNIT_ROLE_SINGLE);
  loose.ModelCode = 520;
  // Without a record argument, SetModelDefaults uses g_KfgRecord; while that is null it returns 0
  // and leaves the unit untouched.
  EXPECT_EQ(loose.SetModelDefaults(), 0);  // no current record: nothing to set
  EXPECT_EQ(loose.TfeTable, nullptr);

  CKfgRecord r;
  r.Units[0] = new CAnlUnit(UNIT_ROLE_SINGLE);
  r.Units[0]->ModelCode = 520;
  g_KfgRecord = &r;
  EXPECT_EQ(r.Units[0]->SetModelDefaults(), 0);
  // The global is cleared straight after the call, so nothing later sees a pointer to this local
  // record.
  g_KfgRecord = nullptr;
  // Slot 7 gets "18", the last of M520's numbers 11-18.
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[7], "18");
  EXPECT_EQ(r.Units[0]->AnalogCount, 8);
}

TEST_F(UnitTest, SlaveDefaultsStopAtTlnCount) {
  // A slave in a record still counting 40 slots has no slots of its own to reset.
  CKfgRecord r;
  r.Units[1] = new CAnlUnit(UNIT_ROLE_SLAVE);
  r.Units[1]->SetModelFromText("M520");
  r.Units[1]->SetModelDefaults(r);
  // The first slave slot still gets its number, 40 + 11.
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[40], "51");
  for (int s = 40; s < 48; ++s) ASSERT_NE(r.TlnEntries[s], nullptr);
  EXPECT_EQ(r.TlnEntries[47]->TlnTyp, 7);
  // Offsets 7 and 8 carry M520's types 7 and 6; slot 50 is left without an entry.
  EXPECT_EQ(r.TlnEntries[48]->TlnTyp, 6);
  EXPECT_EQ(r.TlnEntries[50], nullptr);
}

TEST_F(UnitTest, MasterOf310KeepsItsPortCount) {
  CKfgRecord r;
  auto* u = new CAnlUnit(UNIT_ROLE_MASTER);
  r.Units[0] = u;
  u->ModelCode = 310;
  u->IsdnPortCount = 3;
  u->SetModelDefaults(r);
  // The M310 master row's 0 ISDN ports in kDefaults means the count is left as it was, so a
  // starting value of 3 survives.
  EXPECT_EQ(u->IsdnPortCount, 3);
}

TEST_F(UnitTest, UnknownModelKeepsPortCountAndGetsNoCounts) {
  CKfgRecord r;
  auto* u = new CAnlUnit(UNIT_ROLE_SINGLE);
  r.Units[0] = u;
  u->ModelCode = 999;
  u->IsdnPortCount = 3;
  u->Ports[2].Kind = PORT_KIND_DDI;
  u->SetModelDefaults(r);
  EXPECT_EQ(u->IsdnPortCount, 3);
  EXPECT_EQ(u->AnalogCount, 0);
  EXPECT_EQ(u->TfeCount, 0);
  // An unknown model still sets port 0 to MSN and clears the other kinds, but marks no port
  // present and sets no counts.
  EXPECT_EQ(u->Ports[0].Kind, PORT_KIND_MSN);
  EXPECT_EQ(u->Ports[2].Kind, PORT_KIND_NONE);
  for (const auto& p : u->Ports) EXPECT_EQ(p.Present, 0);
  // No door intercoms: slots 8 and 9 are no extensions.
  EXPECT_EQ(r.TlnEntries[8]->TlnTyp, 0);
  EXPECT_EQ(r.TlnEntries[9]->TlnTyp, 0);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[0], "");
}

TEST_F(UnitTest, DefaultsResetExistingEntriesAndNumbers) {
  CKfgRecord r;
  auto* u = new CAnlUnit(UNIT_ROLE_SINGLE);
  r.Units[0] = u;
  u->SetModelFromText("M740");
  // Slot 6 is one of M740's own slots but outside its numbered slots 0-5; slot 25 lies past the
  // single unit's numbered block 10-14; both are given a number and non-default values before the
  // call.
  for (int s : {6, 25}) {
    r.TlnEntries[s] = new CTlnEntry;
    r.TlnEntries[s]->TlnTyp = 4;
    r.TlnEntries[s]->GebCounter = 500;
    SetText(r.KfgSystemBlock.TlnNumbers[s], "66");
  }
  CTlnEntry* kept = r.TlnEntries[6];
  u->AktorState[0] = u->AktorState[1] = 1;
  u->SetModelDefaults(r);
  EXPECT_EQ(r.TlnEntries[6], kept);  // reset in place
  EXPECT_EQ(kept->TlnTyp, 1);
  // The charge counter is reset to -1.
  EXPECT_EQ(kept->GebCounter, -1);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[6], "");
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[25], "");
  // The actuator states are cleared as well.
  EXPECT_EQ(u->AktorState[0] + u->AktorState[1], 0);
}

TEST_F(UnitTest, DefaultNumbersSkipNumbersInUse) {
  CKfgRecord r;
  auto* u = new CAnlUnit(UNIT_ROLE_SINGLE);
  r.Units[0] = u;
  u->SetModelFromText("M520");
  // The call group holds 13 and the virtual extension 15: those slots stay empty.
  SetText(r.KfgSystemBlock.Rufgruppe[1].Rnr, "13");
  SetText(r.KfgSystemBlock.VirtTln.Rnr, "15");
  u->SetModelDefaults(r);
  // M520 hands out 11-18 over slots 0-7; a number held elsewhere leaves its slot empty instead of
  // moving later numbers down, so slot 3 still gets 14.
  const char* expected[] = {"11", "12", "", "14", "", "16", "17", "18", "", ""};
  for (int s = 0; s < 10; ++s) EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[s], expected[s]) << s;
}

TEST_F(UnitTest, ReplacedTablesStayValidUntilReleased) {
  CKfgRecord r;
  auto* u = new CAnlUnit(UNIT_ROLE_SINGLE);
  r.Units[0] = u;
  u->SetModelFromText("M522");
  u->SetModelDefaults(r);
  u->MsnTables[0] = new CMsnTable;
  u->DdiPorts[1] = new CDdiPort;
  // These pointers are kept before the second call so the test can write through them afterwards.
  CTfeTable* oldTfe = u->TfeTable;
  CAlarmData* oldAlarm = u->AlarmData;
  CMsnTable* oldMsn = u->MsnTables[0];
  // The second call replaces the tables; the old TFE table, alarm data and MSN table must stay
  // writable until ReleaseRetired, which the writes below depend on.
  u->SetModelDefaults(r);
  EXPECT_NE(u->TfeTable, nullptr);
  EXPECT_EQ(u->MsnTables[0], nullptr);
  EXPECT_EQ(u->DdiPorts[1], nullptr);
  // A control still bound to the old tables may write its value back.
  SetText(oldTfe->Entries[0].RingDuration, "45");
  SetText(oldAlarm->AlarmDelay, "10");
  SetText(oldMsn->Entries[0].Msn, "123");
  // Releases the retired tables; the second call must do no harm when nothing is left to release.
  u->ReleaseRetired();
  u->ReleaseRetired();
}

}  // namespace
