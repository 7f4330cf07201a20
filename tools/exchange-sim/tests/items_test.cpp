// The item store against the requests the programs' builders produce: every frame here is
// built by the link library and captured on its way to the transport.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_sim/exchange.h"
#include "platform/scratch_dir.h"

namespace {
using linktest::Bytes;
using linktest::Hex;
using linktest::ToHex;

// Takes the byte count from byte 9 and that many bytes from byte 10.
Bytes DataOf(const sim::Frame& f) { return Bytes(f.begin() + 10, f.begin() + 10 + f[9]); }

// Captures each frame the link library sends through its send tap, so a test can hand that exact
// frame to a simulated exchange. The library's session is reset before and after each test so each
// one starts from the same library state.
struct ItemsTest : ::testing::Test {
  void SetUp() override {
    CtiResetSession();
    // Copies count + 1 bytes from f into last, replacing the previous capture.
    CtiSetSendTap([this](const unsigned char* f, int count) { last.assign(f, f + count + 1); });
  }
  void TearDown() override {
    // The tap captures this fixture, so it is removed before the fixture goes away.
    CtiSetSendTap(nullptr);
    CtiResetSession();
  }
  // Builds a request with the library and hands it to the exchange; the one answer.
  sim::Frame Ask(sim::Exchange& ex, const std::function<int()>& build) {
    // Clearing last first lets the check below notice a builder that sent nothing.
    last.clear();
    build();
    EXPECT_FALSE(last.empty());
    auto answers = ex.Receive(last);
    EXPECT_EQ(answers.size(), 1u);
    // With no answer a zeroed 10-byte frame is returned, so callers can still read bytes 7 and 8,
    // and its type 0 fails both the answer and the refusal check.
    return answers.empty() ? sim::Frame(10, 0) : answers[0];
  }
  Bytes Data(sim::Exchange& ex, const std::function<int()>& build) {
    sim::Frame a = Ask(ex, build);
    // Bits 0x0C of the type tell the kind: 0x08 alone is an answer with data, both bits a refusal,
    // as Refused tests.
    EXPECT_EQ(a[7] & 0x0C, 0x08) << "not an answer: type " << int(a[7]);
    return DataOf(a);
  }
  bool Refused(sim::Exchange& ex, const std::function<int()>& build) { return (Ask(ex, build)[7] & 0x0C) == 0x0C; }
  // The data of the last frame sent: the key a GET carried or the bytes a SET wrote.
  Bytes SentData() const { return Bytes(last.begin() + 10, last.begin() + 10 + last[9]); }

  sim::Frame last;
};

// Extension numbers as byte pairs, shared by the member-list SETs below.
const unsigned char kMembers[] = {0x21, 0xFF, 0x13, 0xFF, 0x88, 0xFF};
// Tables of three-byte strings passed to the builders as a flat pointer; the empty strings put a
// blank number into each block.
const char kIntTexts[10][3] = {"31", "", "33", "34", "35", "36", "37", "38", "39", "30"};
const char kDdiTexts[9][3] = {"21", "22", "", "5", "78", "30", "31", "32", "33"};
// Filled by ItemRows before any row runs, since the TLN_CHEF_SEK SET reads it.
unsigned char kChefSek[26];

// A test case for one item; factory is hex text compared with the data of getDefault's answer.
struct ItemRow {
  const char* name;
  std::function<int()> set;         // SET of one entry
  std::function<int()> get;         // GET of the same entry: answers what the SET carried
  std::function<int()> getDefault;  // GET of an entry never written (for one-entry items: the same)
  std::string factory;              // its factory answer
};

// Where an item has several entries, getDefault asks for another entry than set wrote, e.g.
// POR_MSN_AVA_TLN reads 3, 2 after writing 2, 3; the rest repeat the same GET.
std::vector<ItemRow> ItemRows() {
  for (int i = 0; i < 26; ++i) kChefSek[i] = static_cast<unsigned char>(0x30 + i);
  return {
      {"ANL_BETRIEBSART", [] { return CtiSetAnlBetriebsart(4, 7, "TELE"); }, [] { return CtiGetAnlBetriebsart(); },
       [] { return CtiGetAnlBetriebsart(); }, "01 02 44 42 50 00 00 00 00 00 00"},
      {"ANL_FERNSCHALTEN", [] { return CtiSetAnlFernschalten(1); }, [] { return CtiGetAnlFernschalten(); },
       [] { return CtiGetAnlFernschalten(); }, "00"},
      {"ANL_X31_KFG", [] { return CtiSetAnlX31Kfg(1, 7, 2, 5, 3, 9); }, [] { return CtiGetAnlX31Kfg(1, 3); },
       [] { return CtiGetAnlX31Kfg(3, 1); }, "03 01 00 FF 01 FF"},
      {"ANL_MASTER_SLAVE", [] { return CtiSetAnlMasterSlave(1); }, [] { return CtiGetAnlMasterSlave(); },
       [] { return CtiGetAnlMasterSlave(); }, "00"},
      {"POR_LAND", [] { return CtiSetPorLand(0x40, 0, 0, "49"); }, [] { return CtiGetPorLand(0x40, 0, 0); },
       [] { return CtiGetPorLand(0x40, 0, 0); }, "40 00 00 FF"},
      {"POR_ORT", [] { return CtiSetPorOrt(0x40, 0, 0, "891"); }, [] { return CtiGetPorOrt(0x40, 0, 0); },
       [] { return CtiGetPorOrt(0x40, 0, 0); }, "40 00 00 FF"},
      {"POR_HAUPTANL", [] { return CtiSetPorHauptanl(0x40, 0, 0, "0421"); }, [] { return CtiGetPorHauptanl(0x40, 0, 0); },
       [] { return CtiGetPorHauptanl(0x40, 0, 1); }, "40 00 01 FF"},
      {"POR_MSN_AVA_TLN", [] { return CtiSetPorMsnAvaTln(0x40, 0, 2, 3, 3, kMembers); },
       [] { return CtiGetPorMsnAvaTln(0x40, 0, 2, 3); }, [] { return CtiGetPorMsnAvaTln(0x40, 0, 3, 2); },
       "40 00 03 02"},
      {"POR_MSN_AVA_PROFIL", [] { return CtiSetPorMsnAvaProfil(0x40, 0, 2, 4, 5, 6); },
       [] { return CtiGetPorMsnAvaProfil(0x40, 0, 2, 6); }, [] { return CtiGetPorMsnAvaProfil(0x40, 0, 2, 5); },
       "40 00 02 05 00 00"},
      {"POR_MSN_AVA_SCHALTZEIT", [] { return CtiSetPorMsnAvaSchaltzeit(0x40, 0, 2, 3, 0x08, 0x30, 0x17, 0x45); },
       [] { return CtiGetPorMsnAvaSchaltzeit(0x40, 0, 2, 3); }, [] { return CtiGetPorMsnAvaSchaltzeit(0x40, 0, 3, 2); },
       "40 00 03 02 FF FF FF FF"},
      {"POR_MSN_AVA_RWS_PROFIL", [] { return CtiSetPorMsnAvaRwsProfil(0x40, 0, 2, 4, 5, 6); },
       [] { return CtiGetPorMsnAvaRwsProfil(0x40, 0, 2, 6); }, [] { return CtiGetPorMsnAvaRwsProfil(0x40, 0, 6, 2); },
       "40 00 06 02 00 00"},
      {"POR_MSN_AVA_RWS_ZEIT", [] { return CtiSetPorMsnAvaRwsZeit(0x40, 0, 2, 3, 20, 120); },
       [] { return CtiGetPorMsnAvaRwsZeit(0x40, 0, 2, 3); }, [] { return CtiGetPorMsnAvaRwsZeit(0x40, 0, 3, 2); },
       "40 00 03 02 00 00"},
      {"POR_AMT_RNR", [] { return CtiSetPorAmtRnr(0x40, 0, 2, 0x30, "4711", 1, 0); },
       [] { return CtiGetPorAmtRnr(0x40, 0, 2); }, [] { return CtiGetPorAmtRnr(0x40, 0, 9); }, "40 00 09 00 00 00 FF"},
      {"POR_INT_RNR analogue", [] { return CtiSetPorIntRnr(0x20, 2, 1, &kIntTexts[0][0]); },
       [] { return CtiGetPorIntRnr(0x20, 2); }, [] { return CtiGetPorIntRnr(0x20, 1); }, "20 01 12 FF"},
      {"POR_INT_RNR S0 port", [] { return CtiSetPorIntRnr(0x40, 1, 10, &kIntTexts[0][0]); },
       [] { return CtiGetPorIntRnr(0x40, 1); }, [] { return CtiGetPorIntRnr(0x40, 2); },
       "40 02 30 FF 31 FF 32 FF 33 FF 34 FF FF FF FF FF FF FF FF FF FF FF"},
      {"POR_INT_RNR call groups", [] { return CtiSetPorIntRnr(0x80, 0, 4, &kIntTexts[0][0]); },
       [] { return CtiGetPorIntRnr(0x80, 0); }, [] { return CtiGetPorIntRnr(0x80, 0); },
       "80 00 FF FF FF FF FF FF FF FF"},
      {"POR_MODE", [] { return CtiSetPorMode(0x40, 1, 0x43); }, [] { return CtiGetPorMode(0x40, 1); },
       [] { return CtiGetPorMode(0x40, 0); }, "40 00 52"},
      {"POR_SER_DIENST", [] { return CtiSetPorSerDienst(0xA0, 1, 3); }, [] { return CtiGetPorSerDienst(0xA0, 1); },
       [] { return CtiGetPorSerDienst(0xA0, 0); }, "A0 00 04"},
      {"POR_SER_RATE", [] { return CtiSetPorSerRate(0xA0, 1, 0); }, [] { return CtiGetPorSerRate(0xA0, 1); },
       [] { return CtiGetPorSerRate(0xA0, 0); }, "A0 00 02"},
      {"POR_DDI_LEN", [] { return CtiSetPorDdiLen(0x40, 1, 1, '9'); }, [] { return CtiGetPorDdiLen(0x40, 1); },
       [] { return CtiGetPorDdiLen(0x40, 0); }, "40 00 02 30"},
      {"POR_DDI_RNR", [] { return CtiSetPorDdiRnr(0x40, 1, &kDdiTexts[0][0]); }, [] { return CtiGetPorDdiRnr(0x40, 1); },
       [] { return CtiGetPorDdiRnr(0x40, 0); }, "40 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
      {"POR_TFE_AVA_TLN", [] { return CtiSetPorTfeAvaTln(1, 3, 2, kMembers); }, [] { return CtiGetPorTfeAvaTln(1, 3); },
       [] { return CtiGetPorTfeAvaTln(1, 4); }, "01 04"},
      {"POR_TFE_AVA_PROFIL", [] { return CtiSetPorTfeAvaProfil(1, 3, 4, 5); }, [] { return CtiGetPorTfeAvaProfil(1, 5); },
       [] { return CtiGetPorTfeAvaProfil(1, 6); }, "01 06 00 00"},
      {"POR_TFE_AVA_SCHALTZEIT", [] { return CtiSetPorTfeAvaSchaltzeit(1, 2, 0x07, 0x15, 0x19, 0x30); },
       [] { return CtiGetPorTfeAvaSchaltzeit(1, 2); }, [] { return CtiGetPorTfeAvaSchaltzeit(1, 6); },
       "01 06 08 00 18 00"},
      {"POR_TFE_RUF_DAUER", [] { return CtiSetPorTfeRufDauer(1, 45); }, [] { return CtiGetPorTfeRufDauer(1); },
       [] { return CtiGetPorTfeRufDauer(0); }, "00 1E"},
      {"POR_GRUPPEN_AVA_TLN", [] { return CtiSetPorGruppenAvaTln(2, 3, kMembers); },
       [] { return CtiGetPorGruppenAvaTln(2); }, [] { return CtiGetPorGruppenAvaTln(3); }, "03"},
      {"ORG_LOGO_FA", [] { return CtiSetOrgLogoFa(1, "Firma"); }, [] { return CtiGetOrgLogoFa(1); },
       [] { return CtiGetOrgLogoFa(0); }, "00 00"},
      {"ORG_TLN_FA", [] { return CtiSetOrgTlnFa(1, 3, kMembers); }, [] { return CtiGetOrgTlnFa(1); },
       [] { return CtiGetOrgTlnFa(0); }, "00"},
      {"ORG_TLN_GRP", [] { return CtiSetOrgTlnGrp(2, 2, kMembers); }, [] { return CtiGetOrgTlnGrp(2); },
       [] { return CtiGetOrgTlnGrp(3); }, "03"},
      {"ORG_FA_STATUS", [] { return CtiSetOrgFaStatus(1, 8); }, [] { return CtiGetOrgFaStatus(1); },
       [] { return CtiGetOrgFaStatus(0); }, "00 00"},
      {"ORG_FA_CODE", [] { return CtiSetOrgFaCode(1, "778899"); }, [] { return CtiGetOrgFaCode(1); },
       [] { return CtiGetOrgFaCode(0); }, "00 35 32 34 31 36 33 00"},
      {"ORG_FA_ANZAHL", [] { return CtiSetOrgFaAnzahl(2); }, [] { return CtiGetOrgFaAnzahl(); },
       [] { return CtiGetOrgFaAnzahl(); }, "01"},
      {"ORG_FA_MOH", [] { return CtiSetOrgFaMoh(1, 2); }, [] { return CtiGetOrgFaMoh(1); },
       [] { return CtiGetOrgFaMoh(0); }, "00 01"},
      {"TLN_UMLEITUNG", [] { return CtiSetTlnUmleitung("12", 2, 15, 1, "0421"); },
       [] { return CtiGetTlnUmleitung("12", 2); }, [] { return CtiGetTlnUmleitung("12", 1); }, "12 FF 01 00 00 FF"},
      {"TLN_HOTLINE_RNR", [] { return CtiSetTlnHotlineRnr("12", "123", "5"); }, [] { return CtiGetTlnHotlineRnr("12"); },
       [] { return CtiGetTlnHotlineRnr("13"); }, "13 FF 0A FF"},
      {"TLN_RECHTE", [] { return CtiSetTlnRechte("12", 0x04030201, 0xFF7F, 0xFF11, 0x30, 0x10, 8); },
       [] { return CtiGetTlnRechte("12"); }, [] { return CtiGetTlnRechte("13"); },
       "13 FF 00 00 00 00 00 00 00 00 01 00 00 00 20 00 00 00 F0 00 00 00 18"},
      {"TLN_SONSTIGES", [] { return CtiSetTlnSonstiges("12", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13); },
       [] { return CtiGetTlnSonstiges("12"); }, [] { return CtiGetTlnSonstiges("13"); },
       "13 FF FF FF 00 00 00 00 FF FF 10 01 01 00 00 00 00"},
      {"TLN_CHEF_SEK", [] { return CtiSetTlnChefSek(kChefSek); }, [] { return CtiGetTlnChefSek(); },
       [] { return CtiGetTlnChefSek(); },
       "FF FF 00 00 01 FF FF 00 00 FF FF 00 00 FF FF 00 00 01 FF FF 00 00 FF FF 00 00"},
      {"GEB_PTT_SATZ", [] { return CtiSetGebPttSatz(0x0123); }, [] { return CtiGetGebPttSatz(); },
       [] { return CtiGetGebPttSatz(); }, "00 79"},
      {"GEB_ANL_STATUS", [] { return CtiSetGebAnlStatus(2); }, [] { return CtiGetGebAnlStatus(); },
       [] { return CtiGetGebAnlStatus(); }, "00 00"},
      {"AUX_ALARM_AKTIV", [] { return CtiSetAuxAlarmAktiv(0, 0x80); }, [] { return CtiGetAuxAlarmAktiv(0); },
       [] { return CtiGetAuxAlarmAktiv(0); }, "00 00"},
      {"AUX_ALARM_ZEIT start", [] { return CtiSetAuxAlarmZeit(0, 5, 1, 0x06, 0x45); },
       [] { return CtiGetAuxAlarmZeit(0, 5, 1); }, [] { return CtiGetAuxAlarmZeit(0, 6, 1); }, "00 06 01 00 00"},
      {"AUX_ALARM_ZEIT end", [] { return CtiSetAuxAlarmZeit(0, 5, 0, 0x22, 0x15); },
       [] { return CtiGetAuxAlarmZeit(0, 5, 0); }, [] { return CtiGetAuxAlarmZeit(0, 5, 1); }, "00 05 01 00 00"},
      {"AUX_ALARM_DELAY", [] { return CtiSetAuxAlarmDelay(0, 90); }, [] { return CtiGetAuxAlarmDelay(0); },
       [] { return CtiGetAuxAlarmDelay(0); }, "00 3C"},
      {"AUX_ALARM_DAUER", [] { return CtiSetAuxAlarmDauer(1, "300"); }, [] { return CtiGetAuxAlarmDauer(1); },
       [] { return CtiGetAuxAlarmDauer(0); }, "00 00 00"},
      {"AUX_ALARM_RNR", [] { return CtiSetAuxAlarmRnr(0, 2, "0421"); }, [] { return CtiGetAuxAlarmRnr(0, 2); },
       [] { return CtiGetAuxAlarmRnr(0, 1); }, "00 01 FF"},
      {"AUX_ALARM_WAHL", [] { return CtiSetAuxAlarmWahl(0, 0x10); }, [] { return CtiGetAuxAlarmWahl(0); },
       [] { return CtiGetAuxAlarmWahl(0); }, "00 00"},
      {"AUX_ALARM_UUS", [] { return CtiSetAuxAlarmUus(0, "Feuer"); }, [] { return CtiGetAuxAlarmUus(0); },
       [] { return CtiGetAuxAlarmUus(0); }, "00 41 4C 41 52 4D 00"},
      {"AUX_AKTOR_FKT", [] { return CtiSetAuxAktorFkt(1, 9); }, [] { return CtiGetAuxAktorFkt(1); },
       [] { return CtiGetAuxAktorFkt(0); }, "00 00"},
      {"AUX_AKTOR_ZUSTAND", [] { return CtiSetAuxAktorZustand(1, 2); }, [] { return CtiGetAuxAktorZustand(1); },
       [] { return CtiGetAuxAktorZustand(0); }, "00 00"},
      {"AUX_TLN_VIRTUELL", [] { return CtiSetAuxTlnVirtuell("77"); }, [] { return CtiGetAuxTlnVirtuell(); },
       [] { return CtiGetAuxTlnVirtuell(); }, "88 FF"},
      {"AUX_PIN_VIRTUELL", [] { return CtiSetAuxPinVirtuell("77", "1234"); }, [] { return CtiGetAuxPinVirtuell("77"); },
       [] { return CtiGetAuxPinVirtuell("77"); }, "88 FF 33 31 34 37 35 00"},
  };
}
}  // namespace

// Each row runs on a fresh exchange, so no row sees another's writes.
TEST_F(ItemsTest, SetThenGetGivesTheSameDataAndUnsetEntriesTheirFactoryAnswer) {
  for (const ItemRow& row : ItemRows()) {
    sim::Exchange ex;
    EXPECT_EQ(ToHex(Data(ex, row.getDefault)), ToHex(Hex(row.factory))) << row.name << " before any SET";
    // The key the default GET sent, kept to tell whether it names the written entry.
    Bytes otherKey = SentData();
    sim::Frame answer = Ask(ex, row.set);
    Bytes written = SentData();
    // The SET's answer keeps its item and adds 0x08 to its type, e.g. 0x51 becomes 0x59.
    EXPECT_EQ(answer[7], last[7] | 0x08) << row.name;
    EXPECT_EQ(answer[8], last[8]) << row.name;
    // The GET of the written entry must return exactly the data bytes the SET sent.
    EXPECT_EQ(ToHex(Data(ex, row.get)), ToHex(written)) << row.name;
    // Only when the two keys differ is the default entry asked again, to show the SET touched no
    // other entry.
    if (SentData() != otherKey) {
      EXPECT_EQ(ToHex(Data(ex, row.getDefault)), ToHex(Hex(row.factory))) << row.name << ": another entry changed";
    }
  }
}

TEST_F(ItemsTest, ChargeInfoKeepsTheExchangesCounterUntilReset) {
  sim::Exchange ex;
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetGebTlnInfo("12"); })),
            ToHex(Hex("12 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")));
  // Plants a counter of 0x01020304 for extension 12 on unit 0.
  ex.SetChargeCounter(0, "12", 0x01020304);
  // A SET whose last argument is 0 keeps the counter, which the GET shows as its last four bytes
  // low byte first: 04 03 02 01.
  Ask(ex, [] { return CtiSetGebTlnInfo("12", 0x0102, 0x0304, 0x43, 0); });
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetGebTlnInfo("12"); })),
            ToHex(Hex("12 FF 01 02 03 04 43 00 00 00 00 00 00 00 04 03 02 01")));
  // A last argument of 1 clears the counter while the other fields take the new values 7, 8 and
  // 0x10.
  Ask(ex, [] { return CtiSetGebTlnInfo("12", 7, 8, 0x10, 1); });
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetGebTlnInfo("12"); })),
            ToHex(Hex("12 FF 00 07 00 08 10 00 00 00 00 00 00 00 00 00 00 00")));
}

TEST_F(ItemsTest, NumberListsAndSpeedDialAreKeptPerEntry) {
  sim::Exchange ex;
  static const char texts[4][25] = {"", "0421", "", "123"};
  // A block of the write-back: three entries from entry 1 of the table, as list entries 0..2.
  Ask(ex, [] { return CtiSetOrgRnrFa(1, 0, 0, 1, 3, &texts[0][0]); });
  // The list answer is 18 bytes long, the size checked again after the speed-dial delete.
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetOrgRnrFa(1, 0, 0); })),
            ToHex(Hex("01 00 00 00 02 04 21 00 02 12 3F 00 00 00 00 00 00 00")));
  // The second argument chooses the company; its list was never written and reads as zeros.
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetOrgRnrFa(1, 1, 0); })),
            ToHex(Hex("01 01 00 00 00 00 00 00 00 00 00 00 00 00")));  // the other company's list

  // Speed-dial numbers arrive one per request, in any order, and a later one leaves the rest.
  Ask(ex, [] { return CtiSetOrgRnrFaEntry(3, 0, 15, "0421"); });
  Ask(ex, [] { return CtiSetOrgRnrFaEntry(3, 0, 12, "123"); });
  // Reading list 3 from entry 10 returns both numbers, though 15 was written before 12.
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetOrgRnrFa(3, 0, 10); })),
            ToHex(Hex("03 00 00 0A 00 00 02 12 3F 00 00 02 04 21 00 00 00 00")));
  // The delete is answered with type 0x4B and clears the speed-dial entries but not list 1.
  sim::Frame del = Ask(ex, [] { return CtiDelOrgRnrFa(104, 0, 0, 199); });
  EXPECT_EQ(del[7], 0x4B);
  EXPECT_EQ(ToHex(Data(ex, [] { return CtiGetOrgRnrFa(3, 0, 10); })),
            ToHex(Hex("03 00 00 0A 00 00 00 00 00 00 00 00 00 00")));
  EXPECT_EQ(Data(ex, [] { return CtiGetOrgRnrFa(1, 0, 0); }).size(), 18u);  // the number lists stay

  // An entry index of 200 and a list number of 4 are refused.
  EXPECT_TRUE(Refused(ex, [] { return CtiGetOrgRnrFa(3, 0, 200); }));
  EXPECT_TRUE(Refused(ex, [] { return CtiGetOrgRnrFa(4, 0, 0); }));
}

TEST_F(ItemsTest, ExtensionItemsNeedANumberTheUnitHas) {
  sim::Exchange ex;
  // Factory numbers: analogue 11..16 on a 742, its S0 ports 1..3 the first five of 20, 30, 40.
  for (const char* number : {"11", "16", "20", "24", "44"})
    EXPECT_FALSE(Refused(ex, [&] { return CtiGetTlnRechte(number); })) << number;
  for (const char* number : {"17", "25", "99", "1"})
    EXPECT_TRUE(Refused(ex, [&] { return CtiGetTlnSonstiges(number); })) << number;
  EXPECT_TRUE(Refused(ex, [] { return CtiGetTlnUmleitung("99", 0); }));

  // Giving 99 to place 7 of the 0x20 ports makes it a number the unit has, so its extension item
  // is answered.
  static const char number[1][3] = {"99"};
  Ask(ex, [] { return CtiSetPorIntRnr(0x20, 7, 1, &number[0][0]); });  // a door intercom's place
  EXPECT_FALSE(Refused(ex, [] { return CtiGetTlnHotlineRnr("99"); }));
  static const char none[10][3] = {};
  // Blanking all ten numbers of S0 port 1 removes 20, answered above, so its item is now refused.
  Ask(ex, [] { return CtiSetPorIntRnr(0x40, 1, 10, &none[0][0]); });
  EXPECT_TRUE(Refused(ex, [] { return CtiGetTlnRechte("20"); }));
}

TEST_F(ItemsTest, TypeAndPortsFollowTheModelOfEachUnit) {
  // Each case sets both unit models and checks what unit 0 reports: the type text with a trailing
  // NUL, byte 2 of ANL_MAX_PARA as the port count, and byte 2 of POR_MODE for ports 0..3.
  struct Case {
    int master, slave;
    const char* type;
    int ports;
    const char* kinds;  // POR_MODE of ports 0..3 of unit 0
    const char* slaveKinds;
  } cases[] = {
      {742, 0, "74X", 4, "52 12 12 12", nullptr}, {741, 0, "74X", 3, "52 12 12 00", nullptr},
      {740, 0, "74X", 2, "52 12 00 00", nullptr}, {520, 0, "52X", 1, "52 00 00 00", nullptr},
      {522, 0, "52X", 3, "52 12 12 00", nullptr}, {310, 0, "310", 2, "52 12 00 00", nullptr},
      {742, 310, "74X", 4, "52 C2 12 12", "C2 12 00 00"}, {520, 741, "52X", 1, "00 00 00 00", "C2 12 12 00"},
  };
  for (const Case& c : cases) {
    sim::Exchange ex;
    ASSERT_TRUE(ex.SetModel(0, c.master));
    ASSERT_TRUE(ex.SetModel(1, c.slave));
    // g_CtiUnit chooses the unit the library's requests address, so it is set before each group of
    // requests.
    g_CtiUnit = 0;
    Bytes type = Data(ex, [] { return CtiGetAnlTyp(); });
    EXPECT_EQ(std::string(type.begin(), type.end()), std::string(c.type) + '\0') << c.master;
    EXPECT_EQ(Data(ex, [] { return CtiGetAnlMaxPara(); }).at(2), c.ports) << c.master;
    Bytes kinds;
    for (int p = 0; p < 4; ++p) kinds.push_back(Data(ex, [p] { return CtiGetPorMode(0x40, p); }).at(2));
    EXPECT_EQ(ToHex(kinds), c.kinds) << c.master;
    g_CtiUnit = 1;
    // Slave model 0 means a single unit, and requests to unit 1 are then refused.
    if (!c.slave) {
      EXPECT_TRUE(Refused(ex, [] { return CtiGetAnlTyp(); })) << "a single unit has no slave";
      continue;
    }
    Bytes slaveType = Data(ex, [] { return CtiGetAnlTyp(); });
    // Only the first letter of the slave's type is checked, against ModelTypeText.
    EXPECT_EQ(slaveType.at(0), sim::ModelTypeText(c.slave)[0]);
    kinds.clear();
    for (int p = 0; p < 4; ++p) kinds.push_back(Data(ex, [p] { return CtiGetPorMode(0x40, p); }).at(2));
    EXPECT_EQ(ToHex(kinds), c.slaveKinds) << c.slave;
    EXPECT_EQ(Data(ex, [] { return CtiGetAnlMasterSlave(); }), Bytes{1});
    // The slave keeps its own store and numbers (51.. for its analogue extensions).
    Ask(ex, [] { return CtiSetAnlFernschalten(1); });
    g_CtiUnit = 0;
    // The slave's SET left unit 0's value at 0, and with a slave set unit 0's BETRIEBSART begins
    // with 8.
    EXPECT_EQ(Data(ex, [] { return CtiGetAnlFernschalten(); }), Bytes{0});
    EXPECT_EQ(Data(ex, [] { return CtiGetAnlBetriebsart(); }).at(0), 8) << "a pair";
    // 51 is a number only on the slave, so unit 0 refuses it and unit 1 answers.
    EXPECT_TRUE(Refused(ex, [] { return CtiGetTlnRechte("51"); }));
    g_CtiUnit = 1;
    EXPECT_FALSE(Refused(ex, [] { return CtiGetTlnRechte("51"); }));
  }
  // Model 0, an unknown model and unit 2 are rejected, and the defaults stay: 742 on unit 0 and
  // none on unit 1.
  sim::Exchange ex;
  EXPECT_FALSE(ex.SetModel(0, 0));
  EXPECT_FALSE(ex.SetModel(0, 999));
  EXPECT_FALSE(ex.SetModel(2, 742));
  EXPECT_EQ(ex.Model(0), 742);
  EXPECT_EQ(ex.Model(1), 0);
}

TEST_F(ItemsTest, RequestsOutsideTheUnitsRangeGetErrorAnswers) {
  sim::Exchange ex;
  ex.SetModel(0, 310);  // one door intercom, one actor, one serial interface, ports 0 and 1
  // Each request names a port, entry or index beyond a 310's range and must be refused; the case
  // index shows which one failed.
  const std::function<int()> refused[] = {
      [] { return CtiGetPorMode(0x40, 4); },
      [] { return CtiGetPorMode(0x20, 0); },
      [] { return CtiGetPorTfeRufDauer(1); },
      [] { return CtiGetPorTfeAvaProfil(0, 7); },
      [] { return CtiGetPorMsnAvaTln(0x40, 0, 10, 0); },
      [] { return CtiGetPorMsnAvaTln(0x40, 0, 0, 5); },
      [] { return CtiGetPorSerRate(0xA0, 1); },
      [] { return CtiGetPorIntRnr(0x10, 0); },
      [] { return CtiGetPorIntRnr(0x20, 5); },
      [] { return CtiGetAuxAktorFkt(1); },
      [] { return CtiGetAuxAlarmZeit(0, 7, 1); },
      [] { return CtiGetAnlX31Kfg(4, 0); },
      [] { return CtiGetOrgLogoFa(2); },
      [] { return CtiGetTlnUmleitung("11", 3); },
      [] { return CtiSetAuxAktorManuell(1, 1); },
      [] { return CtiSetPorMode(0x40, 5, 0x12); },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_TRUE(Refused(ex, refused[i])) << "case " << i;
  EXPECT_FALSE(Refused(ex, [] { return CtiGetPorIntRnr(0x20, 4); }));  // the door intercom's place
  EXPECT_FALSE(Refused(ex, [] { return CtiSetAuxAktorManuell(0, 2); }));

  // Operations an item does not take.
  sim::Frame setType = sim::MakeFrame(1, 0, 0, 0x11, 2, {'7', '4', 'X', 0});
  EXPECT_EQ(ex.Receive(setType).at(0)[7], 0x1D);
  sim::Frame getManual = sim::MakeFrame(2, 0, 0, 0x60, 10, {0});
  EXPECT_EQ(ex.Receive(getManual).at(0)[7], 0x6C);
}

TEST_F(ItemsTest, ConfigurationSessionsPerUnit) {
  sim::Exchange ex;
  ex.SetModel(1, 520);
  // With strict sessions, items are answered only inside a configuration session on that unit, and
  // SETs only in its data phase.
  ex.SetStrictSessions(true);
  EXPECT_TRUE(Refused(ex, [] { return CtiGetAnlBetriebsart(); })) << "no session";
  EXPECT_EQ(Ask(ex, [] { return CtiGetAnlKfgEnde(); })[7], 0x18) << "an end without a start is answered";
  EXPECT_TRUE(Refused(ex, [] { return CtiGetAnlKfgDataStart(); })) << "a data phase needs a session";

  // The start's answer carries ANL_KFG_START as its item and opens the session on unit 0.
  EXPECT_EQ(Ask(ex, [] { return CtiGetAnlKfgStart(); })[8], ANL_KFG_START);
  EXPECT_TRUE(ex.SessionOpen(0));
  EXPECT_FALSE(Refused(ex, [] { return CtiGetAnlBetriebsart(); }));
  EXPECT_TRUE(Refused(ex, [] { return CtiSetAnlFernschalten(1); })) << "SET outside the data phase";
  EXPECT_FALSE(Refused(ex, [] { return CtiGetAnlKfgDataStart(); }));
  EXPECT_TRUE(ex.DataPhase(0));
  EXPECT_FALSE(Refused(ex, [] { return CtiSetAnlFernschalten(1); }));

  // The slave's nested session leaves the master's open; its answers carry unit 1.
  g_CtiUnit = 1;
  // Unit 1 has no session of its own yet, so its items are refused even while unit 0's is open.
  EXPECT_TRUE(Refused(ex, [] { return CtiGetAnlTyp(); }));
  sim::Frame start = Ask(ex, [] { return CtiGetAnlKfgStart(); });
  EXPECT_EQ(start[4], 1);
  EXPECT_TRUE(ex.SessionOpen(1));
  sim::Frame end = Ask(ex, [] { return CtiGetAnlKfgEnde(); });
  EXPECT_EQ(end[4], 1);
  EXPECT_EQ(end[7], 0x18);
  EXPECT_FALSE(ex.SessionOpen(1));
  EXPECT_TRUE(ex.SessionOpen(0));

  g_CtiUnit = 0;
  // Ending the data phase answers 0x18 and makes SETs refused again, while the session stays open
  // for a new data start.
  EXPECT_EQ(Ask(ex, [] { return CtiGetAnlKfgDataEnde(); })[7], 0x18);
  EXPECT_TRUE(Refused(ex, [] { return CtiSetAnlFernschalten(0); }));
  EXPECT_FALSE(Refused(ex, [] { return CtiGetAnlKfgDataStart(); }));
  // This request draws a frame of type 0x19 item 24 and closes both the session and the data phase
  // of unit 0.
  sim::Frame cancel = Ask(ex, [] { return CtiSetAnlItem18(); });
  EXPECT_EQ(cancel[7], 0x19);
  EXPECT_EQ(cancel[8], 24);
  EXPECT_FALSE(ex.SessionOpen(0));
  EXPECT_FALSE(ex.DataPhase(0));
  EXPECT_FALSE(Refused(ex, [] { return CtiSetAuxAktorManuell(0, 1); })) << "the actor job runs without a session";

  // Refusing a start on purpose.
  sim::Faults f;
  f.errorItems.insert({0x10, ANL_KFG_START});
  ex.SetFaults(f);
  // A start refused through errorItems answers 0x1C and opens no session.
  EXPECT_EQ(Ask(ex, [] { return CtiGetAnlKfgStart(); })[7], 0x1C);
  EXPECT_FALSE(ex.SessionOpen(0));
}

TEST_F(ItemsTest, StateFileKeepsModelsAndItems) {
  sim::Exchange ex;
  ex.SetModel(0, 522);
  ex.SetModel(1, 310);
  // One speed-dial entry and one extension item are written so the file holds items as well as
  // models.
  Ask(ex, [] { return CtiSetOrgRnrFaEntry(3, 0, 7, "0421"); });
  Ask(ex, [] { return CtiSetTlnHotlineRnr("11", "123", "5"); });
  std::string path = plat::MakeScratchDir("sim-items") + "/items.txt";
  ASSERT_TRUE(ex.SaveState(path));

  sim::Exchange other;
  ASSERT_TRUE(other.LoadState(path));
  EXPECT_EQ(other.Model(0), 522);
  EXPECT_EQ(other.Model(1), 310);
  EXPECT_EQ(other.Items(), ex.Items());
  // Byte 4 of the answer for entry 7 reads 2 only if the entry came back from the file.
  EXPECT_EQ(Data(other, [] { return CtiGetOrgRnrFa(3, 0, 7); }).at(4), 2);

  for (const char* bad : {"model 0 999\n", "model 2 742\n", "model 0\n", "model 0 742 x\n"}) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(bad, f);
    std::fclose(f);
    std::string err;
    EXPECT_FALSE(other.LoadState(path, &err)) << bad;
    EXPECT_NE(err.find(":1:"), std::string::npos) << bad;
    EXPECT_EQ(other.Model(0), 522) << "a bad file changes nothing";
  }
  // A file with only a comment line ending in CRLF loads, and having no model lines sets the
  // models back to 742 and none.
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("# no model lines\r\n", f);
  std::fclose(f);
  ASSERT_TRUE(other.LoadState(path));
  EXPECT_EQ(other.Model(0), 742);
  EXPECT_EQ(other.Model(1), 0);
}

// The error log travels in the state file, in the numbers the error-log window shows; a line
// that is not an entry, or a 256th entry (the log's count is one byte), refuses the file and
// leaves the exchange as it was. The demo state of scripts/run holds a log of 18 entries,
// which takes the program two reads.
TEST_F(ItemsTest, StateFileKeepsTheErrorLog) {
  sim::Exchange ex;
  // The saved line gives the fourth value in two hex digits, then the first and third in four
  // lower-case hex digits, then the second in decimal.
  const std::vector<sim::SimErrEntry> log = {{0x0031, 76, 0x00A2, 0x03}, {0xFFFF, 65535, 0x0E01, 0xFF}};
  ex.WithMaintenance([&](sim::SimMaintenance& m) { m.errorLog = log; });
  const std::string dir = plat::MakeScratchDir("sim-errlog");
  const std::string path = dir + "/state.txt";
  ASSERT_TRUE(ex.SaveState(path));
  std::ifstream saved(path);
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("errlog 03 0031 00a2 76\nerrlog ff ffff 0e01 65535\n"), std::string::npos) << text;

  auto logOf = [](sim::Exchange& e) {
    std::vector<sim::SimErrEntry> out;
    e.WithMaintenance([&](sim::SimMaintenance& m) { out = m.errorLog; });
    return out;
  };
  auto same = [](const std::vector<sim::SimErrEntry>& a, const std::vector<sim::SimErrEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].function != b[i].function || a[i].line != b[i].line || a[i].code != b[i].code ||
          a[i].process != b[i].process)
        return false;
    return true;
  };
  sim::Exchange other;
  ASSERT_TRUE(other.LoadState(path));
  EXPECT_TRUE(same(logOf(other), log));

  std::string many;
  // 256 entries, one more than a one-byte count can hold.
  for (int i = 0; i < 256; ++i) many += "errlog 01 0010 0101 " + std::to_string(i) + "\n";
  // A three-digit first field, a five-digit second, a last field over 65535, a missing field, an
  // extra one and a negative number are each refused with a message naming the error-log line.
  for (const std::string& bad : std::vector<std::string>{"errlog 100 0010 0101 1\n", "errlog 01 10000 0101 1\n", "errlog 01 0010 0101 65536\n",
                                "errlog 01 0010 0101\n", "errlog 01 0010 0101 1 x\n", "errlog 01 0010 0101 -1\n", many}) {
    std::ofstream(path, std::ios::trunc) << bad;
    std::string err;
    EXPECT_FALSE(other.LoadState(path, &err)) << bad.substr(0, 40);
    EXPECT_NE(err.find("error-log line"), std::string::npos) << err;
    EXPECT_TRUE(same(logOf(other), log)) << "a bad file changes nothing";
  }
  // Cutting at the last "errlog" drops the 256th line, leaving 255 entries, which load.
  many.resize(many.rfind("errlog"));  // 255 entries are taken
  std::ofstream(path, std::ios::trunc) << many;
  ASSERT_TRUE(other.LoadState(path));
  EXPECT_EQ(logOf(other).size(), 255u);

  sim::Exchange demo;
  std::string err;
  // The demo state under CTI_SOURCE_DIR has model 742 alone and an error log of 18 entries.
  ASSERT_TRUE(demo.LoadState(std::string(CTI_SOURCE_DIR) + "/scripts/demo/tarvel98.state", &err)) << err;
  EXPECT_EQ(demo.Model(0), 742);
  EXPECT_EQ(demo.Model(1), 0);
  // Total, then each entry as function, line, code (high byte first) and process.
  EXPECT_EQ(linktest::ToHex(Data(demo, [] { return CtiGetAnlFehlerprotokoll(16); })),
            "12 00 10 00 70 01 01 01 07 01 0B BF 04 00 08");
  // A read from entry 0 stops at 16 entries, 1 + 16 × 7 = 113 bytes, so the 18 entries take two
  // reads.
  EXPECT_EQ(Data(demo, [] { return CtiGetAnlFehlerprotokoll(0); }).size(), 1u + 16 * 7);
}
