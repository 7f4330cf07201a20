/*
 * Tests how CKfgRecord handles extension numbers. CheckTlnNumber returns result codes and empties
 * the slot when it rejects a number, NextTln walks the slots, and SetDefaultNumbers fills a block
 * while skipping numbers already in use.
 */
#include <gtest/gtest.h>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/texts.h"

namespace {

using NumberingTest = testtexts::Fixture;

// CheckTlnNumber returns 0 for an accepted number. It returns -1 for a number held elsewhere,
// whether by another slot, the virtual extension "88" or call group "77". It returns -2 for 98/99
// when the slot's company reserves them, and -3 for the one-digit texts shown.
TEST_F(NumberingTest, CheckTlnNumber) {
  CKfgRecord r;
  r.TlnEntries[5] = new CTlnEntry;
  r.TlnEntries[6] = new CTlnEntry;
  r.TlnEntries[6]->Firma = 1;
  r.KfgSystemBlock.FirmaEntry[1].Reserves9899 = 1;
  SetText(r.KfgSystemBlock.TlnNumbers[2], "21");
  SetText(r.KfgSystemBlock.Rufgruppe[3].Rnr, "77");
  SetText(r.KfgSystemBlock.TlnNumbers[50], "33");  // beyond TlnCount 40: not counted

  struct {
    const char* text;
    int slot;
    int result;
  } rows[] = {
      {"7", 3, -3},  {"21", 2, 0},  // the slot's own number is no duplicate
      {"21", 3, -1}, {"88", 3, -1}, {"77", 3, -1}, {"98", 6, -2},
      {"99", 6, -2}, {"98", 5, 0},  // company 1 does not reserve 98/99
      {"98", 4, 0},  // no entry: company 1
      {"33", 3, 0},  {"", 3, 0},    {"7", -1, 0},  {"123", 3, 0},
  };
  for (const auto& row : rows) {
    // The slot is filled first so that the check below can show that every rejection empties it. A
    // negative slot fills and clears slot 9. Slot 2 keeps "21" because later rows count it as a
    // duplicate.
    SetText(r.KfgSystemBlock.TlnNumbers[row.slot < 0 ? 9 : row.slot],
            row.slot == 2 ? "21" : "xx");
    EXPECT_EQ(r.CheckTlnNumber(row.text, row.slot), row.result) << row.text << " " << row.slot;
    if (row.slot >= 0) {
      EXPECT_EQ(FieldEmpty(r.KfgSystemBlock.TlnNumbers[row.slot]), row.result != 0)
          << row.text << " " << row.slot;
    }
    if (row.slot != 2) SetText(r.KfgSystemBlock.TlnNumbers[row.slot < 0 ? 9 : row.slot], "");
  }
  // The text may be the slot's own buffer.
  SetText(r.KfgSystemBlock.TlnNumbers[4], "5");
  EXPECT_EQ(r.CheckTlnNumber(r.KfgSystemBlock.TlnNumbers[4], 4), -3);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[4], "");
}

TEST_F(NumberingTest, NextTlnSkipsSpecialTypesUnlessAsked) {
  CKfgRecord r;
  for (int s : {0, 8, 39, 40}) SetText(r.KfgSystemBlock.TlnNumbers[s], "1");
  r.TlnEntries[8] = new CTlnEntry;
  r.TlnEntries[8]->TlnTyp = 6;
  EXPECT_EQ(r.NextTln(-1, 0), 0);
  // Type 6 in slot 8 is skipped unless the second argument is 1, so the walk from 0 reaches 39.
  EXPECT_EQ(r.NextTln(0, 0), 39);
  EXPECT_EQ(r.NextTln(0, 1), 8);
  EXPECT_EQ(r.NextTln(39, 1), -1);  // slot 40 lies beyond TlnCount
  r.KfgSystemBlock.TlnCount = 500;  // a bad count still stops at the table's end
  EXPECT_EQ(r.NextTln(39, 1), 40);
  EXPECT_EQ(r.NextTln(40, 1), -1);
  r.KfgSystemBlock.TlnCount = -3;
  EXPECT_EQ(r.NextTln(-1, 1), -1);
}

TEST_F(NumberingTest, BlockNumbersAvoidNumbersInUse) {
  CKfgRecord r;
  SetText(r.KfgSystemBlock.TlnNumbers[3], "30");
  // Slot 3 already holds 30, so block 2 leaves slot 20 empty and gives 31-34 to slots 21-24.
  EXPECT_EQ(r.SetDefaultNumbers(2), 1);
  const char* expected[] = {"", "31", "32", "33", "34", "", "", "", "", ""};
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[20 + i], expected[i]) << i;

  r.KfgSystemBlock.TlnCount = 80;
  // Block 7 lies in the second unit's slots, so TlnCount is raised to 80 first.
  EXPECT_EQ(r.SetDefaultNumbers(7), 1);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[70], "80");
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[74], "84");
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[75], "");
  for (int block : {0, 4, 8, -3, 100}) EXPECT_EQ(r.SetDefaultNumbers(block), 0) << block;
  // Without the unit the analogue block keeps every number.
  SetText(r.KfgSystemBlock.TlnNumbers[41], "52");
  EXPECT_EQ(r.SetDefaultNumbers(-2), 1);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[41], "52");
}

}  // namespace
