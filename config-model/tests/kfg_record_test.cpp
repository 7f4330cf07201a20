#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model_testing/texts.h"

namespace {

using RecordTest = testtexts::Fixture;

TEST_F(RecordTest, ConstructorDefaults) {
  CKfgRecord r;
  const KfgSystemData& s = r.KfgSystemBlock;
  EXPECT_EQ(s.TlnCount, 40);
  EXPECT_EQ(s.FirmenEin, 0);
  EXPECT_EQ(s.FernAktor, 0);
  EXPECT_EQ(s.GebuehrErf, 0);
  EXPECT_EQ(s.MohMode, 0);      // a new configuration sets 2
  EXPECT_EQ(s.Anlagenart, 0);   // the creating callers set 1
  EXPECT_EQ(s.AnlLanguage, 2);
  for (int slot = 0; slot < KFG_SLOT_COUNT; ++slot) {
    EXPECT_EQ(r.TlnEntries[slot], nullptr);
    EXPECT_FALSE(CKfgRecord::IsNumberSet(r.GetTlnNumber(slot))) << slot;
  }
  EXPECT_EQ(r.Units[0], nullptr);
  EXPECT_EQ(r.Units[1], nullptr);
  EXPECT_EQ(r.AnlageWindow, nullptr);
  EXPECT_EQ(r.ListingFile, nullptr);
  EXPECT_STREQ(s.PttText, "DBP");
  for (const char* t : {s.Lkz, s.Okz, s.AnlCode, s.PttRate, s.FirmaCode, s.HauptRnr,
                        s.Firma2Code, s.FwzCode})
    EXPECT_STREQ(t, "");
  for (const auto& list : s.FreiNrList)
    for (const auto& n : list) EXPECT_STREQ(n, "");
  for (const auto& f : s.FirmaEntry) {
    EXPECT_EQ(f.Reserves9899, 0);
    EXPECT_STREQ(f.LogoText, "");
  }
  for (const auto& x : s.X31Entry) {
    EXPECT_STREQ(x.Mode, "X.31 aus");
    for (const auto& p : x.Pairs) {
      EXPECT_STREQ(p.From, "");
      EXPECT_STREQ(p.To, "");
    }
  }
  for (const KfgVirtTln* v : {&s.VirtTln, &s.VirtTln2}) {
    EXPECT_STREQ(v->Rnr, "88");
    EXPECT_STREQ(v->Pin, "31475");
  }
  EXPECT_EQ(r.HasVirtTln(), 1);
  for (const auto& g : s.Rufgruppe) {
    EXPECT_STREQ(g.Rnr, "");
    for (char c : g.Members) EXPECT_EQ(c, 0);
  }
  for (const auto& c : s.ChefSekEntry) {
    EXPECT_STREQ(c.SekRnr, "");
    EXPECT_STREQ(c.Chef1Rnr, "");
    EXPECT_STREQ(c.Chef2Rnr, "");
    EXPECT_EQ(c.SekAktiv + c.Chef1Aktiv + c.Chef2Aktiv, 0);
    EXPECT_EQ(c.SekNrA, 0);
    EXPECT_EQ(c.SekNrB, 1);
    EXPECT_EQ(c.Chef1Nr + c.Chef2Nr, 0);
  }
  EXPECT_EQ(s.ZenRnr, '0');
  EXPECT_EQ(s.ZenRnrFlag, 0);
  for (auto b : s.Reserved) EXPECT_EQ(b, 0);
  EXPECT_STREQ(r.KfgFileName, "");
  EXPECT_STREQ(r.StartPassword, "");
  EXPECT_EQ(sizeof r.StartPassword, 22u);
}

// Texts longer than their field are cut and terminated, and the neighbours stay intact.
TEST_F(RecordTest, DefaultTextsLongerThanTheirFieldAreCut) {
  testtexts::Lvfv()[46] = "PTT-TEXT-ZU-LANG";
  testtexts::Men()[306] = "ein sehr langer X.31-Modus";
  testtexts::Install();
  CKfgRecord r;
  const KfgSystemData& s = r.KfgSystemBlock;
  EXPECT_STREQ(s.PttText, "PTT-TEXT");
  EXPECT_STREQ(s.AnlCode, "");
  EXPECT_STREQ(s.X31Entry[0].Mode, "ein sehr langer X.3");
  EXPECT_STREQ(s.X31Entry[0].Pairs[0].From, "");
  testtexts::Lvfv()[46] = "DBP";
  testtexts::Men()[306] = "X.31 aus";
}

TEST_F(RecordTest, WithoutTextTablesTheDefaultsAreEmpty) {
  testtexts::Remove();
  CKfgRecord r;
  EXPECT_STREQ(r.KfgSystemBlock.PttText, "");
  EXPECT_STREQ(r.KfgSystemBlock.X31Entry[3].Mode, "");
  EXPECT_STREQ(r.GetAnlagenartText(), "");
}

TEST_F(RecordTest, SystemTypeTexts) {
  struct {
    int value;
    const char* text;
    int back;  // the value the text maps back to
  } rows[] = {
      {0, "Einzelanlage", 1},     {1, "Einzelanlage", 1}, {2, "Anlagenanschluss", 2},
      {4, "Mehrger\xE4t", 4},     {8, "Master/Slave", 8}, {9, "Einzelanlage", 1},
      {255, "Einzelanlage", 1},
  };
  CKfgRecord r;
  for (const auto& row : rows) {
    r.KfgSystemBlock.Anlagenart = static_cast<std::uint8_t>(row.value);
    EXPECT_STREQ(r.GetAnlagenartText(), row.text) << row.value;
    EXPECT_EQ(r.CompareAnlagenart(row.text), 0) << row.value;
    EXPECT_NE(r.CompareAnlagenart("einzelanlage"), 0);  // exact, case-sensitive
    r.KfgSystemBlock.Anlagenart = 77;
    r.SetAnlagenartFromText(row.text);
    EXPECT_EQ(r.KfgSystemBlock.Anlagenart, row.back) << row.value;
  }
  r.SetAnlagenartFromText("master/slave");
  EXPECT_EQ(r.KfgSystemBlock.Anlagenart, 1);
  r.SetAnlagenartFromText(nullptr);
  EXPECT_EQ(r.KfgSystemBlock.Anlagenart, 1);
  EXPECT_NE(r.CompareAnlagenart(nullptr), 0);
}

TEST_F(RecordTest, NumbersOfSlots) {
  CKfgRecord r;
  std::strcpy(r.GetTlnNumber(0), "11");
  std::strcpy(r.GetTlnNumber(80), "99");
  EXPECT_EQ(r.GetTlnNumber(0), r.KfgSystemBlock.TlnNumbers[0]);
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[80], "99");
  EXPECT_EQ(CKfgRecord::IsNumberSet(r.GetTlnNumber(0)), 1);
  EXPECT_EQ(CKfgRecord::IsNumberSet(""), 0);
  EXPECT_EQ(CKfgRecord::IsNumberSet(nullptr), 0);

  // Out-of-range slots get an empty scratch number; writing there touches no table.
  for (int slot : {-1, 81, 1000}) {
    char* n = r.GetTlnNumber(slot);
    EXPECT_STREQ(n, "");
    std::strcpy(n, "77");
    EXPECT_STREQ(r.GetTlnNumber(slot), "");
  }
  EXPECT_STREQ(r.KfgSystemBlock.TlnNumbers[0], "11");

  SetText(r.KfgSystemBlock.VirtTln.Rnr, "");
  EXPECT_EQ(r.HasVirtTln(), 0);
}

// What the record owns is freed with it: the leak checker of the sanitizer build sees anything
// left behind. The record handed to the destructor holds units, tables, the tables a second
// SetModelDefaults retired, and entries in the first and last slots of both units.
TEST_F(RecordTest, DestructorFreesEntriesAndUnitsUnderTheLeakChecker) {
  auto* r = new CKfgRecord;
  delete r;  // no units, no entries
  r = new CKfgRecord;
  r->Units[0] = new CAnlUnit(UNIT_ROLE_MASTER);
  r->Units[1] = new CAnlUnit(UNIT_ROLE_SLAVE);
  r->Units[1]->MsnTables[2] = new CMsnTable;
  r->Units[1]->DdiPorts[3] = new CDdiPort;
  for (int slot : {0, 39, 40, 79, 80}) r->TlnEntries[slot] = new CTlnEntry;
  r->KfgSystemBlock.TlnCount = 80;
  r->Units[0]->ModelCode = 522;
  r->Units[0]->SetModelDefaults(*r);
  const CTfeTable* firstTfe = r->Units[0]->TfeTable;
  ASSERT_NE(firstTfe, nullptr);
  ASSERT_NE(r->Units[0]->AlarmData, nullptr);
  r->Units[0]->SetModelDefaults(*r);
  EXPECT_NE(r->Units[0]->TfeTable, nullptr);
  EXPECT_NE(r->Units[0]->TfeTable, firstTfe);
  // The first table is kept until the unit goes (a view may still show it): reading it is no
  // use after free.
  EXPECT_EQ(firstTfe->Entries[0].Slots[0].ProfileA, r->Units[0]->TfeTable->Entries[0].Slots[0].ProfileA);
  delete r;
}

TEST_F(RecordTest, SetTextCutsTerminatesAndClearsTheRest) {
  struct {
    char field[6];
    char after[3];
  } s;
  std::memset(&s, '#', sizeof s);
  SetText(s.field, "abcdefghij");
  EXPECT_STREQ(s.field, "abcde");
  EXPECT_EQ(std::string(s.after, 3), "###");
  SetText(s.field, "xy");
  EXPECT_EQ(std::string(s.field, 6), std::string("xy\0\0\0\0", 6));
  std::memset(s.field, 'z', 6);
  EXPECT_EQ(FieldText(s.field), "zzzzzz");  // a field without NUL ends at its width
}

}  // namespace
