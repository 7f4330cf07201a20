/*
 * Checks the request builders byte for byte. Each call composes one frame in the shared buffer
 * g_CtiFrame and passes it on, and the fixture's taps copy what is sent, normally or raw. The main
 * table pairs every builder with its payload from the type byte on, and the test adds the head
 * from g_CtiLinkId, g_CtiUnit and the running sequence number. Further tests cover the raw frame
 * that leaves download mode, a download request that cannot go out, and requests whose data would
 * pass the frame limit, which must leave the buffer and the sequence number as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"

namespace {
using linktest::Bytes;
using linktest::Hex;
using linktest::ToHex;

// Used to pad an expected raw frame with the zero bytes that follow its data.
Bytes Zeros(int n) { return Bytes(static_cast<std::size_t>(n), 0); }
// The left operand is taken by value, so joining a head and a payload never changes either
// argument.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every test starts and ends with a fresh session, so g_CtiSeq, the link id and the frame buffer
// carry nothing from one test into the next.
struct RequestTest : ::testing::Test {
  void SetUp() override {
    CtiResetSession();
    // The count passed here leaves out the count byte itself, so count + 1 bytes keep the whole
    // frame, count byte first: a request with no data has count 9 and is stored as 10 bytes.
    CtiSetSendTap([this](const unsigned char* f, int count) { sent.emplace_back(f, f + count + 1); });
    // Raw sends are copied for exactly count bytes; in download mode that count covers the zero
    // tail behind the data as well.
    CtiSetRawSendTap([this](const unsigned char* f, int count) { raw.emplace_back(f, f + count); });
  }
  void TearDown() override {
    // Both lambdas capture this, so the taps are removed before the fixture object goes away.
    CtiSetSendTap(nullptr);
    CtiSetRawSendTap(nullptr);
    CtiResetSession();
  }
  // One entry per frame sent through the normal path, starting with its count byte.
  std::vector<Bytes> sent;
  // One entry per frame sent raw, which never appears in sent.
  std::vector<Bytes> raw;
};

// Byte tables and text tables as the callers keep them.
const unsigned char kTwoMembers[] = {0x11, 0xFF, 0x12, 0xFF};
// A member takes two bytes in the frame, the second 0xFF, so SetOrgTlnFa with this one member has
// n = 1 + 2 = 3.
const unsigned char kOneMember[] = {0x21, 0xFF};
// Passed as a flat pointer, so the builder steps through 3-byte slots. Each text becomes two
// bytes, and an empty one becomes FF FF, so three texts give n = 2 + 3 * 2 = 8.
const char kIntTexts[3][3] = {"12", "", "3#"};
// Nine 3-byte slots of two frame bytes each: n = 2 + 9 * 2 = 20, which is 0x14 in the expected
// row.
const char kDdiTexts[9][3] = {"21", "22", "", "5", "78", "30", "31", "32", "33"};
// In the SetOrgRnrFa row, "999" does not appear in the frame. The frame holds "0421" as 02 04 21,
// the empty entry as 00, and "123" as 02 12 3F, padded with F, giving n = 4 + 3 + 1 + 3 = 11
// (0x0B).
const char kRnrTexts[4][25] = {"999", "0421", "", "123"};
// Left unconst because Rows() fills it with 1..26 at run time; the other tests use it to put
// nonzero bytes into the frame buffer.
unsigned char kChefSek[26];

// name tags failure messages, call builds and sends exactly one request, and its return value is
// not checked.
struct Row {
  const char* name;
  std::function<int()> call;
  std::string expected;  // frame bytes from the type byte on
};

// kChefSek is filled again on every call, so the SetTlnChefSek row always expects 01..1A.
std::vector<Row> Rows() {
  for (int i = 0; i < 26; ++i) kChefSek[i] = static_cast<unsigned char>(i + 1);
  // Static, so the captureless lambda can name it.
  static const unsigned char kMemory[] = {0xA1, 0xB2, 0xC3};
  // Grouped by the first type byte: Get rows use x0, Set x1, Del x3 and Answer 18, for ANL 1x, POR
  // 2x, GEB 3x, ORG 4x, TLN 5x and AUX 6x.
  return {
      // ANL
      {"GetAnlTyp", [] { return CtiGetAnlTyp(); }, "10 02 00"},
      {"GetAnlItem03", [] { return CtiGetAnlItem03(); }, "10 03 00"},
      {"GetAnlBetriebsart", [] { return CtiGetAnlBetriebsart(); }, "10 05 00"},
      {"SetAnlBetriebsart", [] { return CtiSetAnlBetriebsart(4, 7, "DBP"); },
       "11 05 0B 04 07 44 42 50 00 00 00 00 00 00"},
      {"SetAnlBetriebsart long text keeps its NUL", [] { return CtiSetAnlBetriebsart(1, 2, "ABCDEFGHIJ"); },
       "11 05 0B 01 02 41 42 43 44 45 46 47 48 00"},
      {"GetAnlMaxPara", [] { return CtiGetAnlMaxPara(); }, "10 0A 00"},
      {"GetAnlItem0C", [] { return CtiGetAnlItem0C(); }, "10 0C 00"},
      {"GetAnlFernschalten", [] { return CtiGetAnlFernschalten(); }, "10 0F 00"},
      {"SetAnlFernschalten", [] { return CtiSetAnlFernschalten(0x15A); }, "11 0F 01 5A"},
      {"GetAnlX31Kfg", [] { return CtiGetAnlX31Kfg(2, 3); }, "10 11 02 02 03"},
      {"SetAnlX31Kfg zeros", [] { return CtiSetAnlX31Kfg(1, 0, 2, 5, 3, 0); }, "11 11 06 01 FF 02 05 03 FF"},
      {"SetAnlX31Kfg order", [] { return CtiSetAnlX31Kfg(1, 7, 2, 0, 3, 9); }, "11 11 06 01 07 02 FF 03 09"},
      // Only a value of 0 means "no number"; one whose low byte is 0 goes out as that byte.
      {"SetAnlX31Kfg low byte 0", [] { return CtiSetAnlX31Kfg(1, 0x100, 2, 0x200, 3, 0); }, "11 11 06 01 00 02 00 03 FF"},
      {"GetAnlMasterSlave", [] { return CtiGetAnlMasterSlave(); }, "10 13 00"},
      {"SetAnlMasterSlave", [] { return CtiSetAnlMasterSlave(1); }, "11 13 01 01"},
      {"GetAnlKfgStart", [] { return CtiGetAnlKfgStart(); }, "10 14 00"},
      {"GetAnlKfgEnde", [] { return CtiGetAnlKfgEnde(); }, "10 15 00"},
      {"GetAnlKfgDataStart", [] { return CtiGetAnlKfgDataStart(); }, "10 16 00"},
      {"GetAnlKfgDataEnde", [] { return CtiGetAnlKfgDataEnde(); }, "10 17 00"},
      {"SetAnlItem18", [] { return CtiSetAnlItem18(); }, "11 18 00"},
      {"GetAnlItem19", [] { return CtiGetAnlItem19(); }, "10 19 00"},
      {"GetAnlItem1A", [] { return CtiGetAnlItem1A(); }, "10 1A 00"},
      {"GetAnlFehlerprotokoll", [] { return CtiGetAnlFehlerprotokoll(16); }, "10 1B 01 10"},
      {"DelAnlFehlerprotokoll", [] { return CtiDelAnlFehlerprotokoll(); }, "13 1B 00"},
      {"SetAnlItem1C", [] { return CtiSetAnlItem1C(); }, "11 1C 00"},
      {"GetAnlItem1D", [] { return CtiGetAnlItem1D(); }, "10 1D 00"},
      {"SetAnlItem1E", [] { return CtiSetAnlItem1E(); }, "11 1E 00"},
      {"AnswerAnlItem24", [] { return CtiAnswerAnlItem24(); }, "18 24 00"},
      {"SetAnlItem25", [] { return CtiSetAnlItem25(); }, "11 25 00"},
      {"GetAnlItem2C", [] { return CtiGetAnlItem2C(0x00123456, 128); }, "10 2C 05 00 12 34 56 80"},
      {"SetAnlItem2C", [] { return CtiSetAnlItem2C(0x123, kMemory, 3); }, "11 2C 08 00 00 01 23 03 A1 B2 C3"},
      {"DelAnlItem2C", [] { return CtiDelAnlItem2C(0x100, 0x1FF); }, "13 2C 08 00 00 01 00 00 00 01 FF"},
      {"GetAnlItem2D", [] { return CtiGetAnlItem2D(0); }, "10 2D 01 00"},
      {"SetAnlItem2D", [] { return CtiSetAnlItem2D(1); }, "11 2D 01 01"},
      {"GetAnlItem2E", [] { return CtiGetAnlItem2E(0); }, "10 2E 01 00"},
      {"SetAnlItem2F", [] { return CtiSetAnlItem2F(64); }, "11 2F 01 40"},
      // AUX
      {"GetAuxAlarmAktiv", [] { return CtiGetAuxAlarmAktiv(3); }, "60 00 01 03"},
      {"SetAuxAlarmAktiv", [] { return CtiSetAuxAlarmAktiv(1, 0x80); }, "61 00 02 01 80"},
      {"GetAuxAlarmZeit", [] { return CtiGetAuxAlarmZeit(0, 5, 1); }, "60 01 03 00 05 01"},
      {"SetAuxAlarmZeit", [] { return CtiSetAuxAlarmZeit(0, 5, 1, 0x08, 0x30); }, "61 01 05 00 05 01 08 30"},
      {"GetAuxAlarmDelay", [] { return CtiGetAuxAlarmDelay(2); }, "60 02 01 02"},
      {"SetAuxAlarmDelay", [] { return CtiSetAuxAlarmDelay(2, 60); }, "61 02 02 02 3C"},
      {"GetAuxAlarmDauer", [] { return CtiGetAuxAlarmDauer(1); }, "60 03 01 01"},
      {"SetAuxAlarmDauer", [] { return CtiSetAuxAlarmDauer(4, "300"); }, "61 03 03 04 01 2C"},
      {"SetAuxAlarmDauer sign and tail", [] { return CtiSetAuxAlarmDauer(1, " -12x"); }, "61 03 03 01 FF F4"},
      {"SetAuxAlarmDauer no digit", [] { return CtiSetAuxAlarmDauer(1, "x5"); }, "61 03 03 01 00 00"},
      {"GetAuxAlarmRnr", [] { return CtiGetAuxAlarmRnr(0, 2); }, "60 04 02 00 02"},
      {"SetAuxAlarmRnr", [] { return CtiSetAuxAlarmRnr(1, 2, "0421"); }, "61 04 04 01 02 04 21"},
      {"SetAuxAlarmRnr odd", [] { return CtiSetAuxAlarmRnr(0, 1, "123"); }, "61 04 04 00 01 12 3F"},
      {"GetAuxAlarmWahl", [] { return CtiGetAuxAlarmWahl(0); }, "60 05 01 00"},
      {"SetAuxAlarmWahl", [] { return CtiSetAuxAlarmWahl(3, 0x10); }, "61 05 02 03 10"},
      {"GetAuxAlarmUus", [] { return CtiGetAuxAlarmUus(0); }, "60 06 01 00"},
      {"SetAuxAlarmUus empty", [] { return CtiSetAuxAlarmUus(2, ""); }, "61 06 02 02 00"},
      {"SetAuxAlarmUus", [] { return CtiSetAuxAlarmUus(3, "AB"); }, "61 06 04 03 41 42 00"},
      {"GetAuxAktorFkt", [] { return CtiGetAuxAktorFkt(1); }, "60 08 01 01"},
      {"SetAuxAktorFkt", [] { return CtiSetAuxAktorFkt(1, 9); }, "61 08 02 01 09"},
      {"GetAuxAktorZustand", [] { return CtiGetAuxAktorZustand(1); }, "60 09 01 01"},
      {"SetAuxAktorZustand", [] { return CtiSetAuxAktorZustand(1, 2); }, "61 09 02 01 02"},
      {"SetAuxAktorManuell", [] { return CtiSetAuxAktorManuell(1, 2); }, "61 0A 02 01 02"},
      {"SetAuxTlnVirtuell", [] { return CtiSetAuxTlnVirtuell("88"); }, "61 0B 02 88 FF"},
      {"GetAuxTlnVirtuell", [] { return CtiGetAuxTlnVirtuell(); }, "60 0B 02 00 00"},
      {"SetAuxPinVirtuell", [] { return CtiSetAuxPinVirtuell("87", "31475"); },
       "61 0C 08 87 FF 33 31 34 37 35 00"},
      {"GetAuxPinVirtuell", [] { return CtiGetAuxPinVirtuell("87"); }, "60 0C 02 00 00"},
      // GEB
      {"GetGebPttSatz", [] { return CtiGetGebPttSatz(); }, "30 02 00"},
      {"SetGebPttSatz", [] { return CtiSetGebPttSatz(0x0123); }, "31 02 02 01 23"},
      {"GetGebAnlStatus", [] { return CtiGetGebAnlStatus(); }, "30 0A 00"},
      {"SetGebAnlStatus", [] { return CtiSetGebAnlStatus(2); }, "31 0A 02 02 00"},
      {"GetGebTlnInfo", [] { return CtiGetGebTlnInfo("21"); }, "30 0B 02 21 FF"},
      {"SetGebTlnInfo", [] { return CtiSetGebTlnInfo("21", 0x0102, 0x0304, 0x43, 1); },
       "31 0B 13 21 FF 01 02 03 04 43 01 00 00 00 00 00 00 00 00 00 00 00"},
      // POR
      {"GetPorLand", [] { return CtiGetPorLand(0x40, 1, 2); }, "20 00 03 40 01 02"},
      {"SetPorLand", [] { return CtiSetPorLand(0x40, 1, 2, "49"); }, "21 00 04 40 01 02 49"},
      {"GetPorOrt", [] { return CtiGetPorOrt(0x40, 2, 1); }, "20 01 03 40 02 01"},
      {"SetPorOrt", [] { return CtiSetPorOrt(0x40, 1, 2, "891"); }, "21 01 05 40 01 02 89 1F"},
      {"GetPorHauptanl", [] { return CtiGetPorHauptanl(0x40, 1, 2); }, "20 02 03 40 01 02"},
      {"SetPorHauptanl empty", [] { return CtiSetPorHauptanl(0x40, 1, 2, ""); }, "21 02 04 40 01 02 FF"},
      {"GetPorMsnAvaTln", [] { return CtiGetPorMsnAvaTln(0x40, 1, 2, 3); }, "20 04 04 40 01 02 03"},
      {"SetPorMsnAvaTln", [] { return CtiSetPorMsnAvaTln(0x40, 1, 2, 3, 2, kTwoMembers); },
       "21 04 08 40 01 02 03 11 FF 12 FF"},
      {"GetPorMsnAvaProfil", [] { return CtiGetPorMsnAvaProfil(0x40, 1, 2, 3); }, "20 05 04 40 01 02 03"},
      {"SetPorMsnAvaProfil", [] { return CtiSetPorMsnAvaProfil(0x40, 1, 2, 4, 5, 6); }, "21 05 06 40 01 02 06 04 05"},
      {"GetPorMsnAvaSchaltzeit", [] { return CtiGetPorMsnAvaSchaltzeit(0x40, 1, 2, 3); }, "20 06 04 40 01 02 03"},
      {"SetPorMsnAvaSchaltzeit", [] { return CtiSetPorMsnAvaSchaltzeit(0x40, 1, 2, 3, 4, 5, 6, 7); },
       "21 06 08 40 01 02 03 04 05 06 07"},
      {"GetPorMsnAvaRwsProfil", [] { return CtiGetPorMsnAvaRwsProfil(0x40, 1, 2, 3); }, "20 07 04 40 01 02 03"},
      {"SetPorMsnAvaRwsProfil", [] { return CtiSetPorMsnAvaRwsProfil(0x40, 1, 2, 4, 5, 6); },
       "21 07 06 40 01 02 06 04 05"},
      {"GetPorMsnAvaRwsZeit", [] { return CtiGetPorMsnAvaRwsZeit(0x40, 1, 2, 3); }, "20 08 04 40 01 02 03"},
      {"SetPorMsnAvaRwsZeit", [] { return CtiSetPorMsnAvaRwsZeit(0x40, 1, 2, 3, 4, 5); },
       "21 08 06 40 01 02 03 04 05"},
      {"GetPorAmtRnr", [] { return CtiGetPorAmtRnr(0x40, 1, 2); }, "20 0A 03 40 01 02"},
      {"SetPorAmtRnr", [] { return CtiSetPorAmtRnr(0x40, 1, 2, 0x30, "4711", 6, 7); },
       "21 0A 08 40 01 02 30 07 06 47 11"},
      {"GetPorIntRnr", [] { return CtiGetPorIntRnr(0x20, 3); }, "20 0B 02 20 03"},
      {"SetPorIntRnr", [] { return CtiSetPorIntRnr(0x20, 1, 3, &kIntTexts[0][0]); }, "21 0B 08 20 01 12 FF FF FF 3A FF"},
      {"SetPorIntRnr none", [] { return CtiSetPorIntRnr(0x40, 1, 0, nullptr); }, "21 0B 02 40 01"},
      {"GetPorMode", [] { return CtiGetPorMode(0x40, 2); }, "20 0C 02 40 02"},
      {"SetPorMode", [] { return CtiSetPorMode(0x40, 2, 0x12); }, "21 0C 03 40 02 12"},
      {"GetPorSerDienst", [] { return CtiGetPorSerDienst(0xA0, 1); }, "20 0D 02 A0 01"},
      {"SetPorSerDienst", [] { return CtiSetPorSerDienst(0xA0, 1, 3); }, "21 0D 03 A0 01 03"},
      {"GetPorSerRate", [] { return CtiGetPorSerRate(0xA0, 1); }, "20 0E 02 A0 01"},
      {"SetPorSerRate", [] { return CtiSetPorSerRate(0xA0, 1, 2); }, "21 0E 03 A0 01 02"},
      {"GetPorDdiLen", [] { return CtiGetPorDdiLen(0x40, 1); }, "20 0F 02 40 01"},
      {"SetPorDdiLen", [] { return CtiSetPorDdiLen(0x40, 1, 2, 3); }, "21 0F 04 40 01 02 03"},
      {"GetPorDdiRnr", [] { return CtiGetPorDdiRnr(0x40, 1); }, "20 10 02 40 01"},
      {"SetPorDdiRnr", [] { return CtiSetPorDdiRnr(0x40, 1, &kDdiTexts[0][0]); },
       "21 10 14 40 01 21 FF 22 FF FF FF FF FF 78 FF 30 FF 31 FF 32 FF 33 FF"},
      {"GetPorTfeAvaTln", [] { return CtiGetPorTfeAvaTln(1, 2); }, "20 11 02 01 02"},
      {"SetPorTfeAvaTln", [] { return CtiSetPorTfeAvaTln(1, 2, 1, kOneMember); }, "21 11 04 01 02 21 FF"},
      {"GetPorTfeAvaProfil", [] { return CtiGetPorTfeAvaProfil(1, 2); }, "20 12 02 01 02"},
      {"SetPorTfeAvaProfil", [] { return CtiSetPorTfeAvaProfil(1, 3, 4, 5); }, "21 12 04 01 05 03 04"},
      {"GetPorTfeAvaSchaltzeit", [] { return CtiGetPorTfeAvaSchaltzeit(1, 2); }, "20 13 02 01 02"},
      {"SetPorTfeAvaSchaltzeit", [] { return CtiSetPorTfeAvaSchaltzeit(1, 2, 3, 4, 5, 6); },
       "21 13 06 01 02 03 04 05 06"},
      {"GetPorTfeRufDauer", [] { return CtiGetPorTfeRufDauer(1); }, "20 14 01 01"},
      {"SetPorTfeRufDauer", [] { return CtiSetPorTfeRufDauer(1, 30); }, "21 14 02 01 1E"},
      {"GetPorGruppenAvaTln", [] { return CtiGetPorGruppenAvaTln(2); }, "20 19 03 02 00 00"},
      {"SetPorGruppenAvaTln", [] { return CtiSetPorGruppenAvaTln(2, 2, kTwoMembers); }, "21 19 05 02 11 FF 12 FF"},
      // ORG
      {"GetOrgLogoFa", [] { return CtiGetOrgLogoFa(1); }, "40 02 01 01"},
      {"SetOrgLogoFa", [] { return CtiSetOrgLogoFa(1, "AB"); }, "41 02 05 01 41 42 00 00"},
      {"GetOrgTlnFa", [] { return CtiGetOrgTlnFa(1); }, "40 03 01 01"},
      {"SetOrgTlnFa", [] { return CtiSetOrgTlnFa(1, 1, kOneMember); }, "41 03 03 01 21 FF"},
      {"GetOrgTlnGrp", [] { return CtiGetOrgTlnGrp(2); }, "40 04 01 02"},
      {"SetOrgTlnGrp", [] { return CtiSetOrgTlnGrp(3, 2, kTwoMembers); }, "41 04 05 03 11 FF 12 FF"},
      {"GetOrgRnrFa", [] { return CtiGetOrgRnrFa(3, 1, 0x0102); }, "40 05 04 03 01 01 02"},
      {"SetOrgRnrFa", [] { return CtiSetOrgRnrFa(2, 1, 0x0A, 1, 3, &kRnrTexts[0][0]); },
       "41 05 0B 02 01 00 0A 02 04 21 00 02 12 3F"},
      {"SetOrgRnrFaEntry", [] { return CtiSetOrgRnrFaEntry(3, 1, 0x0105, "0421"); },
       "41 05 10 03 01 01 05 02 04 21 00 00 00 00 00 00 00 00 00"},
      {"DelOrgRnrFa speed dial", [] { return CtiDelOrgRnrFa(104, 0, 0, 199); }, "43 05 06 68 00 00 00 00 C7"},
      {"DelOrgRnrFa order", [] { return CtiDelOrgRnrFa(1, 2, 0x0304, 0x0506); }, "43 05 06 01 02 03 04 05 06"},
      {"GetOrgFaStatus", [] { return CtiGetOrgFaStatus(1); }, "40 07 01 01"},
      {"SetOrgFaStatus", [] { return CtiSetOrgFaStatus(1, 8); }, "41 07 02 01 08"},
      {"GetOrgFaCode", [] { return CtiGetOrgFaCode(1); }, "40 08 01 01"},
      {"SetOrgFaCode long", [] { return CtiSetOrgFaCode(1, "123456789"); }, "41 08 08 01 31 32 33 34 35 36 00"},
      {"SetOrgFaCode short", [] { return CtiSetOrgFaCode(0, "52"); }, "41 08 08 00 35 32 00 00 00 00 00"},
      {"GetOrgFaAnzahl", [] { return CtiGetOrgFaAnzahl(); }, "40 09 00"},
      {"SetOrgFaAnzahl", [] { return CtiSetOrgFaAnzahl(2); }, "41 09 01 02"},
      {"GetOrgFaMoh", [] { return CtiGetOrgFaMoh(1); }, "40 0A 01 01"},
      {"SetOrgFaMoh", [] { return CtiSetOrgFaMoh(1, 2); }, "41 0A 02 01 02"},
      // TLN
      {"GetTlnUmleitung", [] { return CtiGetTlnUmleitung("21", 2); }, "50 18 03 21 FF 02"},
      {"SetTlnUmleitung", [] { return CtiSetTlnUmleitung("21", 2, 15, 1, "0421"); }, "51 18 07 21 FF 02 0F 01 04 21"},
      {"GetTlnHotlineRnr", [] { return CtiGetTlnHotlineRnr("21"); }, "50 1A 02 21 FF"},
      {"SetTlnHotlineRnr", [] { return CtiSetTlnHotlineRnr("21", "123", "5"); }, "51 1A 05 21 FF 05 12 3F"},
      {"GetTlnRechte", [] { return CtiGetTlnRechte("21"); }, "50 1D 02 21 FF"},
      {"SetTlnRechte", [] {
         // Each 32-bit value goes out low byte first: 0x04030201 becomes 01 02 03 04.
         return CtiSetTlnRechte("21", 0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, 0x14131211, 0x18);
       },
       "51 1D 17 21 FF 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 18"},
      {"GetTlnSonstiges", [] { return CtiGetTlnSonstiges("21"); }, "50 1E 02 21 FF"},
      {"SetTlnSonstiges", [] { return CtiSetTlnSonstiges("21", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13); },
       "51 1E 11 21 FF 02 03 00 00 00 04 05 06 07 08 09 0A 0B 0C 0D"},
      {"SetTlnChefSek", [] { return CtiSetTlnChefSek(kChefSek); },
       "51 20 1A 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A"},
      // Behind a frame that filled the buffer, the bytes that carry nothing are still zero.
      {"GetTlnChefSek", [] { return CtiGetTlnChefSek(); },
       "50 20 1A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
}
}  // namespace

// With link id 0x1234 and unit 1, every head reads AA E0 seq 01 34 12, the link id low byte first.
TEST_F(RequestTest, EveryBuilderAgainstHandDerivedBytes) {
  g_CtiLinkId = 0x1234;
  g_CtiUnit = 1;
  // The first request after CtiResetSession is expected to carry 0x7E, and each row takes the next
  // number.
  unsigned char seq = 0x7E;
  for (const Row& row : Rows()) {
    sent.clear();
    // Only the captured frame is compared; the builder's return value plays no part.
    row.call();
    ASSERT_EQ(sent.size(), 1u) << row.name;
    const Bytes& f = sent[0];
    Bytes expected = Hex(row.expected);
    // The count byte covers the six head bytes after it plus the payload: "10 02 00" gives 6 + 3 =
    // 9, as MakeFrame's 9 + data size.
    Bytes head = {static_cast<unsigned char>(6 + expected.size()), 0xAA, 0xE0, seq, 1, 0x34, 0x12};
    EXPECT_EQ(ToHex(f), ToHex(head + expected)) << row.name;
    // seq is an unsigned char, and the table has enough rows that the expected number wraps from
    // FF to 00 along the way.
    ++seq;
  }
}

// The download-mode exit bypasses the normal send and still uses a sequence number.
TEST_F(RequestTest, LeavingDownloadModeGoesOutRawWithoutItsLinkFrame) {
  g_CtiLinkId = 0x1234;
  // g_CtiSeq holds the next number to use: SetTlnChefSek takes 0x82, the raw frame 0x83, and 0x84
  // is left.
  g_CtiSeq = 0x82;
  CtiSetTlnChefSek(kChefSek);  // leaves stale bytes in the frame buffer
  sent.clear();
  // Only the raw tap may see this frame; the assertion on sent proves the normal path was skipped.
  CtiDelAnlItem2F();
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(raw.size(), 1u);
  // 30 bytes: the frame's 10 and 20 zeros where SetTlnChefSek left the data bytes 01..14, so the
  // builder clears what lies behind its own data.
  EXPECT_EQ(ToHex(raw[0]), ToHex(Hex("09 AA E0 83 00 34 12 13 2F 00") + Zeros(20)));
  EXPECT_EQ(g_CtiSeq, 0x84);
  // Outside the ISDN modes nothing reaches a transport.
  EXPECT_EQ(CtiDelAnlItem2F(), 0);
}

// A download request that does not go out (here: no DDE server) leaves raw mode off: the
// exchange is not in download mode, and what it sends are link frames still.
TEST_F(RequestTest, ADownloadRequestThatDoesNotGoOutLeavesRawModeOff) {
  // g_CtiConn points at this local only for the length of the test and is set back to nullptr
  // before it goes out of scope.
  CtiConnRecord conn;
  g_CtiConn = &conn;
  // The send tap still sees the frame once, even though the request reports 0.
  EXPECT_EQ(CtiSetAnlItem2F(64), 0);
  ASSERT_EQ(sent.size(), 1u);
  // RawMode stays 0, so later incoming bytes are still read as link frames.
  EXPECT_EQ(conn.RawMode.load(), 0);
  g_CtiConn = nullptr;
}

// Each case's data length follows from the builder's layout and is compared with
// CTI_FRAME_MAX_DATA, either side of the limit.
TEST_F(RequestTest, OversizeRequestsAreRefusedWithoutSending) {
  // Text payloads add fixed bytes: AlarmUus takes index + text + NUL (1 + 244 + 1 = 246),
  // PinVirtuell takes 2 + text + NUL (2 + 243 + 1 = 246), and LogoFa takes index + text + two
  // zeros (1 + 243 + 2 = 246).
  std::string text244(244, 'x'), text245(245, 'x'), text243(243, 'y');
  // 600 bytes with values i modulo 256, enough for every member table and memory block below.
  unsigned char table[600];
  for (int i = 0; i < 600; ++i) table[i] = static_cast<unsigned char>(i);
  // Static, so the lambdas reach it through the by-reference capture after setup; each slot holds
  // "12", two frame bytes.
  static char ints[130][3];
  for (auto& t : ints) std::strcpy(t, "12");
  static char rnr[40][25];
  for (auto& t : rnr) std::strcpy(t, "123456789012345678901234");  // 24 digits: 12 bytes + length
  // Digits pack two to a byte after a 6-byte head: 480 digits give 6 + 240 = 246, while 481 and
  // 482 both need 241 bytes, giving 247.
  std::string digits480(480, '7'), digits481(481, '7'), digits482(482, '7');
  std::string digits464(464, '3'), digits466(466, '3');

  // Member tables take two bytes per member after their head: GruppenAva 1 + 2 * 122 = 245,
  // MsnAvaTln 4 + 2 * 121 = 246, TfeAvaTln and IntRnr 2 + 2 * 122 = 246. Memory blocks take 5 +
  // count, so 241 gives 246, and a count of 300, which a count byte cannot hold, still yields 305
  // and is refused.
  struct Case {
    const char* name;
    std::function<int()> call;
    // 999 stands for any length above the limit, for the negative counts that must be refused
    // outright.
    int n;  // the data length the request would have; refused above 246
  } cases[] = {
      {"AlarmUus 246", [&] { return CtiSetAuxAlarmUus(0, text244.c_str()); }, 246},
      {"AlarmUus 247", [&] { return CtiSetAuxAlarmUus(0, text245.c_str()); }, 247},
      {"PinVirtuell 246", [&] { return CtiSetAuxPinVirtuell("88", text243.c_str()); }, 246},
      {"PinVirtuell 247", [&] { return CtiSetAuxPinVirtuell("88", text244.c_str()); }, 247},
      {"LogoFa 246", [&] { return CtiSetOrgLogoFa(0, text243.c_str()); }, 246},
      {"LogoFa 247", [&] { return CtiSetOrgLogoFa(0, text244.c_str()); }, 247},
      {"Memory block of the jobs", [&] { return CtiSetAnlItem2C(0x123, table, 128); }, 133},
      {"Memory 246", [&] { return CtiSetAnlItem2C(0x200000, table, 241); }, 246},
      {"Memory 247", [&] { return CtiSetAnlItem2C(0x200000, table, 242); }, 247},
      {"Memory 260", [&] { return CtiSetAnlItem2C(0x200000, table, 255); }, 260},
      {"Memory count above a byte", [&] { return CtiSetAnlItem2C(0x200000, table, 300); }, 305},
      {"GruppenAva 245", [&] { return CtiSetPorGruppenAvaTln(0, 122, table); }, 245},
      {"GruppenAva 247", [&] { return CtiSetPorGruppenAvaTln(0, 123, table); }, 247},
      {"TlnFa 247", [&] { return CtiSetOrgTlnFa(0, 123, table); }, 247},
      {"TlnGrp 247", [&] { return CtiSetOrgTlnGrp(0, 123, table); }, 247},
      {"MsnAvaTln 246", [&] { return CtiSetPorMsnAvaTln(0x40, 0, 0, 0, 121, table); }, 246},
      {"MsnAvaTln 248", [&] { return CtiSetPorMsnAvaTln(0x40, 0, 0, 0, 122, table); }, 248},
      {"TfeAvaTln 246", [&] { return CtiSetPorTfeAvaTln(0, 0, 122, table); }, 246},
      {"TfeAvaTln 248", [&] { return CtiSetPorTfeAvaTln(0, 0, 123, table); }, 248},
      {"IntRnr 246", [&] { return CtiSetPorIntRnr(0x40, 0, 122, &ints[0][0]); }, 246},
      {"IntRnr 248", [&] { return CtiSetPorIntRnr(0x40, 0, 123, &ints[0][0]); }, 248},
      {"AmtRnr 246", [&] { return CtiSetPorAmtRnr(0x40, 0, 0, 0, digits480.c_str(), 0, 0); }, 246},
      {"AmtRnr 247", [&] { return CtiSetPorAmtRnr(0x40, 0, 0, 0, digits481.c_str(), 0, 0); }, 247},
      {"AmtRnr 247 even", [&] { return CtiSetPorAmtRnr(0x40, 0, 0, 0, digits482.c_str(), 0, 0); }, 247},
      {"RnrFa 18 long entries and 8 empty", [&] {
         // 18 entries of 24 digits take 13 bytes each and 8 empty ones 1 byte each: 4 + 234 + 8 =
         // 246, just inside the limit.
         static char mixed[26][25];
         for (int i = 0; i < 26; ++i) std::strcpy(mixed[i], i < 18 ? rnr[0] : "");
         return CtiSetOrgRnrFa(0, 0, 0, 0, 26, &mixed[0][0]);
       }, 246},
      {"RnrFa 18 long entries and 9 empty", [&] {
         // One more empty entry gives 247, refused for a single byte.
         static char mixed[27][25];
         for (int i = 0; i < 27; ++i) std::strcpy(mixed[i], i < 18 ? rnr[0] : "");
         return CtiSetOrgRnrFa(0, 0, 0, 0, 27, &mixed[0][0]);
       }, 247},
      {"RnrFa 40 entries", [&] { return CtiSetOrgRnrFa(0, 0, 0, 0, 40, &rnr[0][0]); }, 4 + 40 * 13},
      {"RnrFaEntry 246", [&] { return CtiSetOrgRnrFaEntry(3, 0, 0, digits464.c_str()); }, 246},
      {"RnrFaEntry 247", [&] { return CtiSetOrgRnrFaEntry(3, 0, 0, digits466.c_str()); }, 247},
      {"UmleitungRnr 247", [&] { return CtiSetTlnUmleitung("21", 0, 0, 0, digits482.c_str()); }, 5 + 241},
      {"negative count", [&] { return CtiSetPorMsnAvaTln(0x40, 0, 0, 0, -1, table); }, 999},
      {"negative entries", [&] { return CtiSetOrgRnrFa(0, 0, 0, 0, -3, &rnr[0][0]); }, 999},
  };
  // Each case starts from a frame buffer full of known bytes, so a refused request can be shown to
  // have written nothing.
  for (const Case& c : cases) {
    sent.clear();
    // SetTlnChefSek puts nonzero data into g_CtiFrame; an untouched snapshot afterwards proves a
    // refused builder left it alone.
    CtiSetTlnChefSek(kChefSek);
    Bytes before(g_CtiFrame, g_CtiFrame + CTI_FRAME_SIZE);
    unsigned char seq = g_CtiSeq;
    // Drops the ChefSek frame, so sent holds only what the case under test produced.
    sent.clear();
    c.call();
    // CTI_FRAME_MAX_DATA is 246 here, per the cases' own labels.
    if (c.n <= CTI_FRAME_MAX_DATA) {
      ASSERT_EQ(sent.size(), 1u) << c.name;
      EXPECT_EQ(sent[0][CTI_OFS_N], c.n) << c.name;
      // The count byte is 9 + n, so the largest accepted n = 246 gives 255, the most a byte can
      // hold.
      EXPECT_EQ(sent[0][CTI_OFS_COUNT], 9 + c.n) << c.name;
      // The cast lets the expected sequence number wrap from FF to 00 as the byte itself does.
      EXPECT_EQ(g_CtiSeq, static_cast<unsigned char>(seq + 1)) << c.name;
    } else {
      EXPECT_TRUE(sent.empty()) << c.name;
      // A refused request must not leave a half-built frame behind in the shared buffer.
      EXPECT_EQ(Bytes(g_CtiFrame, g_CtiFrame + CTI_FRAME_SIZE), before) << c.name;
      EXPECT_EQ(g_CtiSeq, seq) << c.name << ": a refused request uses no sequence number";
    }
  }
}
