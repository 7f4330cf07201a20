// The pieces of the speed-dial jobs on a book in memory: the decoding of one answer, the store
// of a number, the duplicate clean-up and the choice of what to send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/telb_book.h"
#include "config_model/kfg_record.h"
#include "configurator/kwz_jobs.h"

namespace {


struct KwzTest : ::testing::Test {
  void SetUp() override {
    ClearTelb(CreateTelbBook());
    g_TelbBook->Loaded = 1;
  }
  void TearDown() override {
    ClearTelb(*g_TelbBook);
    delete g_KfgRecord;
    g_KfgRecord = nullptr;
  }
  void Add(std::vector<TelbEntry> entries) {
    for (const TelbEntry& e : entries) TelbAppend(*g_TelbBook, e);
  }
  // "name:number:kwz" of each entry, in order.
  std::string Book() const {
    std::string s;
    for (int i = 0; i < TelbCount(*g_TelbBook); ++i) {
      const TelbEntry& e = *g_TelbBook->Order[i];
      s += std::string(e.Name) + ":" + e.Rnr + ":" + std::to_string(e.Kwz) + " ";
    }
    return s;
  }
};

TEST_F(KwzTest, DecodeReadsOnlyWithinTheAnswerAndAtMost24DigitsANumber) {
  struct Case {
    int start;
    std::vector<unsigned char> data;
    const char* book;
  };
  const Case cases[] = {
      {0, {0x02, 0x12, 0x34, 0x00, 0x03, 0x08, 0x91, 0x2F}, "Kwz100:1234:100 Kwz102:08912:102 "},
      {190, {0x00, 0x00, 0x01, 0x55}, "Kwz292:55:292 "},
      // A length past the answer: a cut-off number is not stored.
      {10, {0x05, 0x12, 0x34}, ""},
      // 13 bytes claimed: not stored, the next number starts after all 13.
      {20, {0x0D, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x22, 0x01, 0x33},
       "Kwz121:33:121 "},
      {30, {0x0C, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, "Kwz130:111111111111111111111111:130 "},
      // Indexes past the table are not stored.
      {198, {0x01, 0x11, 0x01, 0x22, 0x01, 0x33}, "Kwz298:11:298 Kwz299:22:299 "},
      {0, {}, ""},
  };
  for (const Case& c : cases) {
    ClearTelb(*g_TelbBook);
    g_TelbBook->Loaded = 1;
    DecodeOrgRnrFa(nullptr, c.start, c.data.data(), static_cast<int>(c.data.size()));
    EXPECT_EQ(Book(), c.book) << c.start;
  }
  const unsigned char two[] = {0x12, 0x34};
  EXPECT_EQ(ReadU16BE(two), 0x1234);
}

TEST_F(KwzTest, AKnownNumberKeepsItsNameAndANewOneTakesAFreeSlot) {
  // Slot 0 is free again after a removal; the loaded entry with an empty name is no free slot.
  Add({MakeTelbEntry("weg", "", "", "1", 0), MakeTelbEntry("", "", "", "2", 0), MakeTelbEntry("Meier", "", "089", "1234", 0)});
  TelbRemove(*g_TelbBook, 0);
  g_TelbBook->Modified = 0;
  AddKwzToTelb("0891234", 105);
  EXPECT_EQ(Book(), ":2:0 Meier:1234:105 ");
  EXPECT_EQ(g_TelbBook->Modified, 1);
  AddKwzToTelb("777", 106);
  EXPECT_EQ(Book(), ":2:0 Meier:1234:105 Kwz106:777:106 ");
  EXPECT_EQ(g_TelbBook->Order[2], &g_TelbBook->Entries[0]);
  AddKwzToTelb("888", 300);  // no index of the exchange
  EXPECT_EQ(TelbCount(*g_TelbBook), 3);
  // A wildcard entry matches the number but would send its '*': the number gets its own entry.
  Add({MakeTelbEntry("Firma", "", "089", "1*", 0)});
  AddKwzToTelb("08915", 107);
  EXPECT_EQ(Book(), ":2:0 Meier:1234:105 Kwz106:777:106 Firma:1*:0 Kwz107:08915:107 ");
}

TEST_F(KwzTest, ASharedIndexStaysWithTheEntryTheReadGaveItTo) {
  Add({MakeTelbEntry("Alt", "", "", "5555", 105), MakeTelbEntry("Meier", "", "089", "1234", 0), MakeTelbEntry("A", "", "", "1", 120),
       MakeTelbEntry("B", "", "", "2", 120)});
  const unsigned char answer[] = {0x04, 0x08, 0x91, 0x23, 0x4F};  // index 5: Meier's number
  DecodeOrgRnrFa(nullptr, 5, answer, sizeof answer);
  RemoveDuplicateKwz(nullptr);
  EXPECT_EQ(Book(), "Alt:5555:0 Meier:1234:105 A:1:120 B:2:0 ");
}

TEST_F(KwzTest, NextKwzToSendSkipsIndexesTheExchangeDoesNotHave) {
  g_KfgRecord = new CKfgRecord();
  std::snprintf(g_KfgRecord->KfgSystemBlock.Lkz, sizeof g_KfgRecord->KfgSystemBlock.Lkz, "49");
  Add({MakeTelbEntry("kein", "", "089", "1", 0), MakeTelbEntry("falsch", "", "089", "2", 99), MakeTelbEntry("eigen", "0049", "089", "1234", 105),
       MakeTelbEntry("Wien", "0043", "01", "98765", 299), MakeTelbEntry("ohne", "", "", "0301234", 150), MakeTelbEntry("hoch", "", "", "5", 300),
       // 25 digits with the codes: more than the exchange holds; 24 still go.
       MakeTelbEntry("lang", "0043", "01", "12345678901234567890", 160), MakeTelbEntry("genau", "0043", "01", "1234567890123456789", 161)});
  int position = -1;
  char dial[64];
  std::vector<std::string> sent;
  while (int kwz = NextKwzToSend(position, dial, sizeof dial)) sent.push_back(std::to_string(kwz) + "=" + dial);
  // The own country code goes as the area code with its '0'; a foreign one without it.
  EXPECT_EQ(sent, (std::vector<std::string>{"105=0891234", "299=0043198765", "150=0301234", "161=004311234567890123456789"}));
}

}  // namespace
