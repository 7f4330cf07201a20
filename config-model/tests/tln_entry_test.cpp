/*
 * Tests the defaults of a new extension entry and the mapping between its type and rights numbers
 * and their texts. The texts come from the testing MEN table, so a test that changes it sets the
 * entries back afterwards. Text to number is an exact, case-sensitive match; an unknown, empty or
 * null text leaves the number unchanged, and a number outside the table reads as an empty text.
 */
#include <gtest/gtest.h>

#include "config_model/tln_entry.h"
#include "config_model_testing/texts.h"

namespace {

using EntryTest = testtexts::Fixture;

TEST_F(EntryTest, NewEntryDefaults) {
  CTlnEntry e;
  EXPECT_STREQ(e.GetTypeText(), "Standard");
  EXPECT_STREQ(e.GetRightsText(), "R5");
  EXPECT_STREQ(e.KlasseText, "Klasse A");
  EXPECT_STREQ(e.OutMsn, "keine MSN");
  EXPECT_STREQ(e.Zeit1, "--:--");
  EXPECT_STREQ(e.Zeit2, "--:--");
  EXPECT_EQ(e.GebCounter, -1);
  EXPECT_EQ(e.GebZiel, 1);
  EXPECT_STREQ(e.GebFaktor, "121");
  EXPECT_STREQ(e.SonstigesText, "normal");
  EXPECT_EQ(e.IsSpecialType(), 0);
}

TEST_F(EntryTest, TypeTexts) {
  struct {
    int type;
    const char* text;
  } rows[] = {{1, "Standard"}, {2, "Fax"},     {3, "Modem"},      {4, "ISDN"},
              {5, "Sonder"},   {6, "T\xFCr"}, {7, "Anrufbeantw"}};
  CTlnEntry e;
  for (const auto& row : rows) {
    e.TlnTyp = row.type;
    EXPECT_STREQ(e.GetTypeText(), row.text) << row.type;
    // Only types 5 and 6 count as special.
    EXPECT_EQ(e.IsSpecialType(), row.type == 5 || row.type == 6 ? 1 : 0) << row.type;
    e.TlnTyp = 0;
    e.SetTypeFromText(row.text);
    EXPECT_EQ(e.TlnTyp, row.type) << row.text;
  }
  for (int type : {0, 8, -1}) {
    e.TlnTyp = type;
    EXPECT_STREQ(e.GetTypeText(), "") << type;
  }
  e.TlnTyp = 3;
  for (const char* other : {"standard", "Standard ", "", "Klasse A"}) {
    e.SetTypeFromText(other);
    EXPECT_EQ(e.TlnTyp, 3) << other;
  }
  e.SetTypeFromText(nullptr);
  EXPECT_EQ(e.TlnTyp, 3);
}

TEST_F(EntryTest, RightsTexts) {
  struct {
    int klasse;
    const char* text;
  } rows[] = {{1, "R1"}, {2, "R2"}, {3, "R3"}, {4, "R4"}, {5, "R5"}, {6, "R6"}};
  CTlnEntry e;
  for (const auto& row : rows) {
    e.RechteKlasse = row.klasse;
    EXPECT_STREQ(e.GetRightsText(), row.text) << row.klasse;
    e.RechteKlasse = 0;
    e.SetRightsFromText(row.text);
    EXPECT_EQ(e.RechteKlasse, row.klasse) << row.text;
  }
  e.RechteKlasse = 7;
  EXPECT_STREQ(e.GetRightsText(), "");
  e.RechteKlasse = 2;
  e.SetRightsFromText("r2");
  EXPECT_EQ(e.RechteKlasse, 2);
}

// When two table texts are equal the first one tested wins: MEN 196 before MEN 195 for the
// types, MEN 202 before MEN 198 for the rights.
TEST_F(EntryTest, FirstMatchWins) {
  testtexts::Men()[195] = "T\xFCr";
  testtexts::Men()[198] = "R6";
  CTlnEntry e;
  e.SetTypeFromText("T\xFCr");
  EXPECT_EQ(e.TlnTyp, 6);
  e.SetRightsFromText("R6");
  EXPECT_EQ(e.RechteKlasse, 6);
  // MEN 195 and 198 are set back to the type-7 and R1 texts that the other tests expect.
  testtexts::Men()[195] = "Anrufbeantw";
  testtexts::Men()[198] = "R1";
}

}  // namespace
