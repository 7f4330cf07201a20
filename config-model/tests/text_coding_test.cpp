// The record's choice texts coded and spelled again: in the same language they come back,
// in another language they come back in its words, and a file image holds only codes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "config_model/kfg_record.h"
#include "config_model_testing/texts.h"

namespace {

// Codes mapped to English texts for the TEXT_MEN table, held in a function-local static so one map
// serves every lookup.
std::map<int, std::string>& English() {
  static std::map<int, std::string> t = {
      {5, "no function"}, {8, "light"}, {9, "door opener"}, {10, "heating"}, {11, "bell"},
      {100, "-:-"},       {145, "class B"}, {181, "class A"}, {204, "other"}, {205, "usual"},
      {230, "class C"},   {258, "no MSN"}, {300, "off"}, {301, "on"}, {302, "unchanged"},
  };
  return t;
}
// Answers only TEXT_MEN and only numbers in the map; any other table or number gives nullptr.
const char* EnglishLookup(TextTableId table, int n) {
  if (table != TEXT_MEN) return nullptr;
  auto it = English().find(n);
  return it != English().end() ? it->second.c_str() : nullptr;
}

// Builds a 742/520 pair with an MSN table on unit 0 port 0 and makes it g_KfgRecord, since the
// coding functions work on the current record; TearDown clears the global before deleting so it
// never points at freed memory.
struct TextCoding : testtexts::Fixture {
  void SetUp() override {
    testtexts::Fixture::SetUp();
    record = new CKfgRecord;
    record->KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
    record->NewConfiguration("M742", "M520");
    record->CreateMsnTable(1, 0);
    g_KfgRecord = record;
  }
  void TearDown() override {
    g_KfgRecord = nullptr;
    delete record;
    testtexts::Fixture::TearDown();
  }
  CKfgRecord* record = nullptr;
  CTlnEntry& Entry(int slot) { return *record->TlnEntries[slot]; }
  CAnlUnit& Unit(int u) { return *record->Units[u]; }
};

// Encoding writes a choice's code into the first byte of its field: "Klasse B" becomes 1 and the
// default "Klasse A" 0. Defaults such as "keine MSN" and "--:--" become empty while real numbers
// and times stay. The actor function field is zeroed after its code, while SonstigesText keeps its
// tail. Decoding spells the codes again and turns empty fields back into their defaults.
TEST_F(TextCoding, SameLanguageGivesTheTextsBack) {
  std::strcpy(Entry(0).KlasseText, "Klasse B");
  std::strcpy(Entry(0).OutMsn, "4711");
  std::strcpy(Entry(0).Zeit1, "08:15");
  std::strcpy(Entry(1).SonstigesText, "anders");
  std::strcpy(Unit(0).AktorFunction[1], "Klingel");
  ASSERT_NE(Unit(0).AlarmData, nullptr);
  std::strcpy(Unit(0).AlarmData->AktorZustand[0], "ein");
  ASSERT_NE(Unit(0).MsnTables[0], nullptr);
  std::strcpy(Unit(0).MsnTables[0]->Entries[3].Slots[2].TimeA, "07:00");

  EncodeKfgTexts();
  // Codes, not words: nothing of a language is left in the coded fields.
  EXPECT_EQ(Entry(0).KlasseText[0], 1);
  EXPECT_EQ(Entry(2).KlasseText[0], 0);
  EXPECT_STREQ(Entry(2).OutMsn, "");
  EXPECT_STREQ(Entry(0).OutMsn, "4711");
  EXPECT_STREQ(Entry(2).Zeit1, "");
  EXPECT_STREQ(Entry(0).Zeit1, "08:15");
  EXPECT_EQ(Entry(1).SonstigesText[0], 1);
  EXPECT_EQ(Entry(2).SonstigesText[0], 0);
  EXPECT_STREQ(Entry(2).SonstigesText + 1, "ormal");  // only the first byte is coded
  EXPECT_EQ(Unit(0).AktorFunction[1][0], 3);
  EXPECT_EQ(Unit(0).AlarmData->AktorZustand[0][0], 1);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(Unit(0).AktorFunction[1][i], 0);
  EXPECT_STREQ(Unit(0).MsnTables[0]->Entries[0].Slots[0].TimeA, "");
  ASSERT_NE(Unit(1).TfeTable, nullptr);
  EXPECT_STREQ(Unit(1).TfeTable->Entries[1].Slots[7].SlotText, "");

  DecodeKfgTexts();
  EXPECT_STREQ(Entry(0).KlasseText, "Klasse B");
  EXPECT_STREQ(Entry(2).KlasseText, "Klasse A");
  EXPECT_STREQ(Entry(0).OutMsn, "4711");
  EXPECT_STREQ(Entry(2).OutMsn, "keine MSN");
  EXPECT_STREQ(Entry(0).Zeit1, "08:15");
  EXPECT_STREQ(Entry(2).Zeit2, "--:--");
  EXPECT_STREQ(Entry(1).SonstigesText, "anders");
  EXPECT_STREQ(Entry(2).SonstigesText, "normal");
  EXPECT_STREQ(Unit(0).AktorFunction[1], "Klingel");
  EXPECT_STREQ(Unit(0).AlarmData->AktorZustand[0], "ein");
  EXPECT_STREQ(Unit(0).MsnTables[0]->Entries[3].Slots[2].TimeA, "07:00");
  EXPECT_STREQ(Unit(0).MsnTables[0]->Entries[3].Slots[2].RwsTimeB, "--:--");
  EXPECT_STREQ(Unit(1).TfeTable->Entries[1].Slots[7].SlotText, "--:--");
}

// Texts the tables don't know fall back when decoded: the unknown class reads "class C", the
// unknown actor function "no function", the unknown state "unchanged". With EnglishLookup
// installed, every code is spelled in English, defaults included.
TEST_F(TextCoding, UnknownChoicesFallBackAndOtherLanguagesSpellTheirOwn) {
  std::strcpy(Entry(0).KlasseText, "Klasse Z");
  std::strcpy(Unit(0).AktorFunction[0], "Pumpe");
  std::strcpy(Unit(0).AlarmData->AktorZustand[1], "halb");
  std::strcpy(Unit(1).AktorFunction[0], "Licht");
  EncodeKfgTexts();
  SetTextLookup(&EnglishLookup);
  DecodeKfgTexts();
  EXPECT_STREQ(Entry(0).KlasseText, "class C");
  EXPECT_STREQ(Entry(2).KlasseText, "class A");
  EXPECT_STREQ(Entry(2).OutMsn, "no MSN");
  EXPECT_STREQ(Entry(2).Zeit1, "-:-");
  EXPECT_STREQ(Entry(2).SonstigesText, "usual");
  EXPECT_STREQ(Unit(0).AktorFunction[0], "no function");
  EXPECT_STREQ(Unit(1).AktorFunction[0], "light");
  EXPECT_STREQ(Unit(0).AlarmData->AktorZustand[1], "unchanged");
  EXPECT_STREQ(Unit(0).MsnTables[0]->Entries[0].Slots[5].TimeB, "-:-");
}

// Without a current record there is nothing to code: a record that is not the current one
// keeps its words.
TEST_F(TextCoding, WithoutACurrentRecordNothingIsCoded) {
  std::strcpy(Entry(0).KlasseText, "Klasse B");
  // With no current record, encoding leaves the record's words in place, and decoding leaves an
  // empty OutMsn empty rather than filling in the default.
  g_KfgRecord = nullptr;
  EncodeKfgTexts();
  EXPECT_STREQ(Entry(0).KlasseText, "Klasse B");
  EXPECT_STREQ(Entry(2).OutMsn, "keine MSN");
  std::strcpy(Entry(2).OutMsn, "");
  DecodeKfgTexts();
  EXPECT_STREQ(Entry(2).OutMsn, "");
  // Neither call sets a current record of its own.
  EXPECT_EQ(g_KfgRecord, nullptr);
}

}  // namespace
