/*
 * Tests the record's lookups and walks: extension slots found by text number and by packed BCD
 * digits, length-prefixed BCD lists unpacked into rows of text, ports found and read back by MSN
 * or DDI number, the internal-S0 and external port walks, and the folding of seven equal weekday
 * schedule slots into slot 0. Most cases are table rows run through one loop, each expectation
 * tagged with its input so a failure names the row. PortFixture builds one two-unit pair that the
 * port, number and folding tests share.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "exchange_link/cti_session.h"
#include "config_model_testing/texts.h"

namespace {

using SearchTest = testtexts::Fixture;

// TlnCount limits the search: with 40 only slots 0 to 39 take part, with 80 slots 0 to 79, and
// slot 80 is never searched. The match is on the whole text, so "1" and "110" miss the slot
// holding "11".
TEST_F(SearchTest, FindTlnByNumberOnSlotBoundaries) {
  CKfgRecord r;
  KfgSystemData& s = r.KfgSystemBlock;
  SetText(s.TlnNumbers[0], "11");
  SetText(s.TlnNumbers[8], "19");
  r.TlnEntries[8] = new CTlnEntry;
  r.TlnEntries[8]->TlnTyp = 6;  // special types are found too
  SetText(s.TlnNumbers[39], "49");
  SetText(s.TlnNumbers[40], "51");
  SetText(s.TlnNumbers[79], "84");
  SetText(s.TlnNumbers[80], "85");
  SetText(s.TlnNumbers[30], "49");  // a duplicate: the first slot wins
  struct {
    const char* text;
    int slot40, slot80;  // with TlnCount 40 and 80
  } rows[] = {
      {"11", 0, 0},   {"19", 8, 8},   {"49", 30, 30}, {"51", -1, 40}, {"84", -1, 79},
      {"85", -1, -1},  // slot 80 is never used
      {"12", -1, -1}, {"", -1, -1},   {"1", -1, -1},  {"110", -1, -1},
  };
  // The count is switched inside each row so both limits are checked against the same table; -1
  // means no slot.
  for (const auto& row : rows) {
    s.TlnCount = 40;
    EXPECT_EQ(r.FindTlnByNumber(row.text), row.slot40) << row.text;
    s.TlnCount = 80;
    EXPECT_EQ(r.FindTlnByNumber(row.text), row.slot80) << row.text;
  }
  // A null text gives -1 rather than a match.
  EXPECT_EQ(r.FindTlnByNumber(nullptr), -1);
  s.TlnCount = 1000;  // a bad count stops at the table's end
  EXPECT_EQ(r.FindTlnByNumber("85"), -1);
}

// Digits are packed two per byte, high nibble first, and an F nibble ends the number: {0x7F, 0xFF}
// reads "7" and finds slot 5. The digits must equal the slot's whole text, so "123" and "1234"
// miss slot 0's "12", and a number whose first nibble is F reads as empty and finds nothing.
TEST_F(SearchTest, FindTlnByBcd) {
  CKfgRecord r;
  KfgSystemData& s = r.KfgSystemBlock;
  s.TlnCount = 80;
  SetText(s.TlnNumbers[0], "12");
  SetText(s.TlnNumbers[79], "84");
  SetText(s.TlnNumbers[5], "7");
  SetText(s.TlnNumbers[6], "123");  // cut to "12" by the field: never a three-digit match
  struct {
    std::vector<unsigned char> bcd;
    int slot;
  } rows[] = {
      {{0x12, 0xFF}, 0},  {{0x84, 0xFF}, 79}, {{0x7F, 0xFF}, 5},
      {{0x12, 0x3F}, -1},  // "123"
      {{0xFF, 0xFF}, -1}, {{0xF1, 0x23}, -1},  // empty
      {{0x13, 0xFF}, -1}, {{0x12, 0x34}, -1},
  };
  for (const auto& row : rows)
    EXPECT_EQ(r.FindTlnByBcd(row.bcd.data(), 2), row.slot) << int(row.bcd[0]) << " " << int(row.bcd[1]);
  const unsigned char one[] = {0x12};
  EXPECT_EQ(r.FindTlnByBcd(one, 1), 0);  // only the byte that is there is read
  // A length of zero reads no digits, so nothing is found; a null pointer also gives -1.
  EXPECT_EQ(r.FindTlnByBcd(one, 0), -1);
  EXPECT_EQ(r.FindTlnByBcd(nullptr), -1);
  // With TlnCount 40, the "84" in slot 79 lies beyond the limit and the default-length call misses
  // it, as the text search does.
  s.TlnCount = 40;
  const unsigned char last[] = {0x84, 0xFF};
  EXPECT_EQ(r.FindTlnByBcd(last), -1);
}

// Each entry in the data is a length byte followed by that many BCD bytes; entries go to rows
// first to first+count-1, each row taking at most 24 digits and a terminator, and rows outside
// that range keep "old".
TEST_F(SearchTest, UnpackBcdNumbers) {
  char list[20][25];
  for (auto& e : list) SetText(e, "old");
  const unsigned char data[] = {
      3, 0x03, 0x01, 0x23,  // "030123"
      0,                     // empty entry
      2, 0x11, 0x0F,         // "110": the filler ends it
      14, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x99, 0x99,
      1, 0x55,
  };
  // Start at row 2 with five entries: rows 2 to 6 change, rows 1 and 7 must not.
  UnpackBcdNumbers(list, 2, 5, data, sizeof data);
  EXPECT_STREQ(list[1], "old");
  EXPECT_STREQ(list[2], "030123");
  EXPECT_STREQ(list[3], "");
  EXPECT_STREQ(list[4], "110");
  EXPECT_STREQ(list[5], "012345678901234567890123");  // 12 of the 14 bytes used
  EXPECT_STREQ(list[6], "55");                         // the next length byte after all 14
  EXPECT_STREQ(list[7], "old");

  // The list ends at entry 19, the data where it was received.
  for (auto& e : list) SetText(e, "old");
  // From row 18 only rows 18 and 19 exist, so the second entry, which is empty, lands in row 19
  // and the rest are not written.
  UnpackBcdNumbers(list, 18, 5, data, sizeof data);
  EXPECT_STREQ(list[18], "030123");
  EXPECT_STREQ(list[19], "");
  // Start rows 20 and -1 lie outside the list; these calls carry no expectation beyond returning.
  UnpackBcdNumbers(list, 20, 1, data, sizeof data);
  UnpackBcdNumbers(list, -1, 1, data, sizeof data);
  const unsigned char cut[] = {6, 0x12, 0x34};  // announces six bytes, holds two
  // Only the digits that are present are used, and unpacking stops at the end of the data, so row
  // 1 keeps "old".
  UnpackBcdNumbers(list, 0, 3, cut, sizeof cut);
  EXPECT_STREQ(list[0], "1234");
  EXPECT_STREQ(list[1], "old");
  // A size of zero reads nothing, so row 0 keeps the value from the call before.
  UnpackBcdNumbers(list, 0, 3, cut, 0);
  EXPECT_STREQ(list[0], "1234");

  CKfgRecord r;  // the number lists of the record take the same form
  // FreiNrList[2] is passed where the local list was, and its row 19 gets the first entry.
  UnpackBcdNumbers(r.KfgSystemBlock.FreiNrList[2], 19, 2, data, sizeof data);
  EXPECT_STREQ(r.KfgSystemBlock.FreiNrList[2][19], "030123");
}

// A pair with MSN and DDI numbers on both units.
struct PortFixture : testtexts::Fixture {
  // CreateMsnTable and CreateDdiPort take the unit inversely: 1 makes the table on unit 0 and 0 on
  // unit 1, as the lines after each call read it back. Numbers sit at entries 0, 9, 4 and 2 so the
  // tests can check that the MSN index is reported, not only the port.
  void SetUp() override {
    testtexts::Fixture::SetUp();
    r.NewConfiguration("M742", "M742");
    CAnlUnit& u0 = *r.Units[0];
    CAnlUnit& u1 = *r.Units[1];
    r.CreateMsnTable(1, 0);
    SetText(u0.MsnTables[0]->Entries[0].Msn, "4711");
    SetText(u0.MsnTables[0]->Entries[9].Msn, "4719");
    u0.Ports[2].Kind = PORT_KIND_DDI;
    r.CreateDdiPort(1, 2);
    SetText(u0.DdiPorts[2]->Number, "030555");
    u0.Ports[3].Kind = PORT_KIND_MSN_S;
    r.CreateMsnTable(1, 3);
    SetText(u0.MsnTables[3]->Entries[4].Msn, "5004");
    u1.Ports[1].Kind = PORT_KIND_MSN;
    r.CreateMsnTable(0, 1);
    SetText(u1.MsnTables[1]->Entries[9].Msn, "6009");
    SetText(u1.MsnTables[1]->Entries[2].Msn, "4711");  // unit 0 comes first
    u1.Ports[3].Kind = PORT_KIND_DDI;
    r.CreateDdiPort(0, 3);
    SetText(u1.DdiPorts[3]->Number, "040777");
    // Tables on ports of another kind are not searched.
    u1.Ports[2].Kind = PORT_KIND_INTERN;
    r.CreateMsnTable(0, 2);
    SetText(u1.MsnTables[2]->Entries[0].Msn, "7000");
    // This DDI table sits on port 0 of unit 0, whose kind is MSN, so its number is never searched.
    r.CreateDdiPort(1, 0);
    SetText(u0.DdiPorts[0]->Number, "7001");
  }
  CKfgRecord r;
};

// Outputs start at 7 so each row also proves they are written on every call, misses included. Unit
// 0 is searched before unit 1, so "4711" is reported on unit 0 though unit 1 holds it too; a DDI
// hit reports MSN index 0. A miss gives zeros except the unit, which is 1 while a slave exists;
// "keine MSN" and the empty text leave unit 0.
TEST_F(PortFixture, FindPortOfNumber) {
  struct {
    const char* text;
    int found, port, msn, unit;
  } rows[] = {
      {"4711", 1, 0, 0, 0}, {"4719", 1, 0, 9, 0}, {"030555", 1, 2, 0, 0},
      {"5004", 1, 3, 4, 0}, {"6009", 1, 1, 9, 1}, {"040777", 1, 3, 0, 1},
      {"7000", 0, 0, 0, 1}, {"7001", 0, 0, 0, 1},
      {"9999", 0, 0, 0, 1},  // nothing matched: unit 1 because a slave exists
      {"keine MSN", 0, 0, 0, 0}, {"", 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    int port = 7, msn = 7, unit = 7;
    EXPECT_EQ(r.FindPortOfNumber(row.text, port, msn, unit), row.found) << row.text;
    EXPECT_EQ(port, row.port) << row.text;
    EXPECT_EQ(msn, row.msn) << row.text;
    EXPECT_EQ(unit, row.unit) << row.text;
  }
  int port = 7, msn = 7, unit = 7;
  // A null number is a miss with all three outputs zero.
  EXPECT_EQ(r.FindPortOfNumber(nullptr, port, msn, unit), 0);
  EXPECT_EQ(port + msn + unit, 0);

  // A port that is not present is not searched; without a slave the miss stays on unit 0.
  r.Units[0]->Ports[2].Present = 0;
  EXPECT_EQ(r.FindPortOfNumber("030555", port, msn, unit), 0);
  delete r.Units[1];
  r.Units[1] = nullptr;
  EXPECT_EQ(r.FindPortOfNumber("9999", port, msn, unit), 0);
  EXPECT_EQ(unit, 0);
}

// Here the last argument is the unit index itself (1 reads unit 1), unlike the first argument of
// CreateMsnTable. Out-of-range ports and MSN indices and ports of other kinds leave the
// destination as it was.
TEST_F(PortFixture, GetPortNumber) {
  char dst[25];
  struct {
    int port, msn, unitFlag;
    const char* number;
  } rows[] = {
      {0, 9, 0, "4719"}, {2, 0, 0, "030555"}, {3, 4, 0, "5004"}, {1, 9, 1, "6009"},
      {3, 5, 1, "040777"},  // a DDI port ignores the MSN
      {1, 0, 0, "left"},    // internal S0 port
      {2, 0, 1, "left"},    {0, 10, 0, "left"}, {0, -1, 0, "left"}, {4, 0, 0, "left"},
      {-1, 0, 0, "left"},
  };
  for (const auto& row : rows) {
    SetText(dst, "left");
    r.GetPortNumber(dst, row.port, row.msn, row.unitFlag);
    EXPECT_STREQ(dst, row.number) << row.port << " " << row.msn << " " << row.unitFlag;
  }
  char small[4] = "abc";
  // A four-char destination gets only the first three digits of "030555" and its terminator.
  r.GetPortNumber(small, 2, 0, 0);
  EXPECT_STREQ(small, "030");
  // The five-argument form is called with a null destination; the test only requires it to return.
  r.GetPortNumber(nullptr, 0, 2, 0, 0);
}

// Each walk starts from -1, and each call returns the next matching port after the one given, or
// -1 at the end. NextInternalS0Port reads the unit that g_CtiUnit selects; the free
// NextExternalPort also reads g_KfgRecord, so that is set only around its loop.
TEST_F(PortFixture, PortWalks) {
  // Unit 0: 0 MSN, 1 link, 2 DDI, 3 'S'; unit 1: 0 link, 1 MSN, 2 S0, 3 DDI.
  struct {
    int unit;
    std::vector<int> s0, external;
  } rows[] = {{0, {}, {0, 2, 3}}, {1, {2}, {1, 3}}};
  for (const auto& row : rows) {
    g_CtiUnit = static_cast<unsigned char>(row.unit);
    std::vector<int> s0, external;
    for (int p = r.NextInternalS0Port(-1); p >= 0; p = r.NextInternalS0Port(p)) s0.push_back(p);
    g_KfgRecord = &r;
    for (int p = NextExternalPort(-1); p >= 0; p = NextExternalPort(p)) external.push_back(p);
    g_KfgRecord = nullptr;
    EXPECT_EQ(s0, row.s0) << row.unit;
    EXPECT_EQ(external, row.external) << row.unit;
    // Port 3 is the last of the four, so the next after it ends the walk.
    EXPECT_EQ(r.NextInternalS0Port(3), -1);
    EXPECT_EQ(r.NextExternalPortOfUnit(3, row.unit), -1);
  }
  g_CtiUnit = 1;
  EXPECT_EQ(NextExternalPort(-1), -1);  // no current record
  // With unit 1 gone, a walk on CTI unit 1 finds nothing.
  delete r.Units[1];
  r.Units[1] = nullptr;
  EXPECT_EQ(r.NextInternalS0Port(-1), -1);
  g_CtiUnit = 0;
  // A fresh 742 without a slave keeps its default kinds, where ports 1 and 2 of unit 0 are
  // internal S0, unlike the fixture's unit 0.
  CKfgRecord fresh;
  fresh.NewConfiguration("M742", nullptr);
  EXPECT_EQ(fresh.NextInternalS0Port(-1), 1);
  EXPECT_EQ(fresh.NextInternalS0Port(1), 2);
  EXPECT_EQ(fresh.NextInternalS0Port(3), -1);
}

// ---- Weekday folding -------------------------------------------------------------------------

void FillWeek(SchaltzeitSlot (&slots)[KFG_SLOT_DAYS]) {
  // Slots 1 to 7 are the weekdays and slot 0 the folded slot; the initializer order matches the
  // fields the folding test checks.
  for (int d = 1; d < 8; ++d) {
    slots[d] = {3, 4, 1, 2, "07:30", "18:00", "30", "60"};
  }
}

// A fold copies the weekday values into slot 0 only when all seven weekday slots are equal and the
// entry or DDI port has a number on a port of a matching kind; otherwise slot 0 keeps profile 0
// and "--:--" times.
TEST_F(PortFixture, MsnAndDdiWeekdaysFold) {
  CAnlUnit& u0 = *r.Units[0];
  CAnlUnit& u1 = *r.Units[1];
  FillWeek(u0.MsnTables[0]->Entries[0].Slots);  // folded
  FillWeek(u0.MsnTables[0]->Entries[1].Slots);  // no MSN number: not folded
  FillWeek(u0.MsnTables[3]->Entries[4].Slots);  // kind 'S': folded
  FillWeek(u1.MsnTables[1]->Entries[9].Slots);
  SetText(u1.MsnTables[1]->Entries[9].Slots[7].RwsTimeB, "61");  // Sunday differs
  FillWeek(u0.DdiPorts[2]->Slots);   // folded
  FillWeek(u1.DdiPorts[3]->Slots);
  u1.DdiPorts[3]->Slots[4].RwsProfileA = 9;  // Thursday differs
  FillWeek(u0.DdiPorts[0]->Slots);  // an MSN port: its DDI table is not folded

  EXPECT_EQ(WeekdaySlotsEqual(u0.MsnTables[0]->Entries[0].Slots), 1);
  EXPECT_EQ(WeekdaySlotsEqual(u1.MsnTables[1]->Entries[9].Slots), 0);
  r.FoldMsnWeekdays();
  r.FoldDdiWeekdays();

  auto folded = [](const SchaltzeitSlot& s) {
    return s.ProfileA == 3 && s.ProfileB == 4 && s.RwsProfileA == 1 && s.RwsProfileB == 2 &&
           std::strcmp(s.TimeA, "07:30") == 0 && std::strcmp(s.TimeB, "18:00") == 0 &&
           std::strcmp(s.RwsTimeA, "30") == 0 && std::strcmp(s.RwsTimeB, "60") == 0;
  };
  auto untouched = [](const SchaltzeitSlot& s) {
    return s.ProfileA == 0 && std::strcmp(s.TimeA, "--:--") == 0 &&
           std::strcmp(s.RwsTimeB, "--:--") == 0;
  };
  EXPECT_TRUE(folded(u0.MsnTables[0]->Entries[0].Slots[0]));
  EXPECT_TRUE(untouched(u0.MsnTables[0]->Entries[1].Slots[0]));
  EXPECT_TRUE(folded(u0.MsnTables[3]->Entries[4].Slots[0]));
  EXPECT_TRUE(untouched(u1.MsnTables[1]->Entries[9].Slots[0]));
  EXPECT_TRUE(folded(u0.DdiPorts[2]->Slots[0]));
  EXPECT_TRUE(untouched(u1.DdiPorts[3]->Slots[0]));
  EXPECT_TRUE(untouched(u0.DdiPorts[0]->Slots[0]));
  // The weekday slots stay as they were.
  EXPECT_TRUE(folded(u0.MsnTables[0]->Entries[0].Slots[7]));

  // The number is cleared and slot 0 zeroed, so a fold would show as ProfileA 3.
  SetText(u0.DdiPorts[2]->Number, "");
  FillWeek(u0.DdiPorts[2]->Slots);
  u0.DdiPorts[2]->Slots[0] = {};
  r.FoldDdiWeekdays();  // no number: not folded
  EXPECT_EQ(u0.DdiPorts[2]->Slots[0].ProfileA, 0);
}

// Unit 0 is a 310 whose door-intercom count stops folding after entry 0, so its entry 1 keeps the
// default TimeA "08:00". The slot text is compared too: one differing Tuesday text in unit 1's
// entry 1 stops that fold while entry 0 still folds.
TEST_F(SearchTest, DoorIntercomWeekdaysFold) {
  CKfgRecord r;
  r.NewConfiguration("M310", "M742");
  CTfeTable& t0 = *r.Units[0]->TfeTable;  // one door intercom
  CTfeTable& t1 = *r.Units[1]->TfeTable;
  for (CTfeTable* t : {&t0, &t1}) {
    for (auto& e : t->Entries) {
      for (int d = 1; d < 8; ++d) e.Slots[d] = {1, 2, 3, 4, "06:00", "20:00", "x"};
    }
  }
  SetText(t1.Entries[1].Slots[2].SlotText, "y");  // Tuesday differs in its text
  r.FoldTfeWeekdays();
  auto folded = [](const TfeSlot& s) {
    return s.ProfileA == 1 && s.ExtraB == 4 && std::strcmp(s.TimeA, "06:00") == 0 &&
           std::strcmp(s.SlotText, "x") == 0;
  };
  EXPECT_TRUE(folded(t0.Entries[0].Slots[0]));
  EXPECT_FALSE(folded(t0.Entries[1].Slots[0]));  // beyond the 310's TfeCount
  EXPECT_STREQ(t0.Entries[1].Slots[0].TimeA, "08:00");
  EXPECT_TRUE(folded(t1.Entries[0].Slots[0]));
  EXPECT_FALSE(folded(t1.Entries[1].Slots[0]));
  EXPECT_EQ(WeekdaySlotsEqual(t1.Entries[1].Slots), 0);
  EXPECT_EQ(WeekdaySlotsEqual(t1.Entries[0].Slots), 1);
}

}  // namespace
