// A prepared exchange configuration that touches every item group of the read-out: SET
// requests built by the request builders go into a sim::Exchange, for a single 742 or a 742
// master with a slave, and a check that the prepared values landed in a read record.
//
// Unit 0 is a 742 whose port 3 is made a DDI port (port 0 MSN, ports 1 and 2 internal S0, or
// port 1 the link in a pair). Weekday schedules that are equal on all seven days: MSN 5 of
// port 0, the DDI port and door intercom 1; MSN 0 and door intercom 0 differ by day.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "config_model/kfg_record.h"
#include "config_model/text_tables.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/exchange.h"

namespace prepared {

// Runs build (one or more SET builders) with unit byte unit and hands what it sends to the
// exchange.
using SetFn = std::function<void(int unit, const std::function<void()>& build)>;

// The SetFn of an in-process exchange: what the builders send lands in sent (the send tap's
// queue) and goes straight on to ex.
inline SetFn Into(sim::Exchange& ex, std::deque<sim::Frame>& sent) {
  return [&ex, &sent](int unit, const std::function<void()>& build) {
    g_CtiUnit = static_cast<unsigned char>(unit);
    build();
    while (!sent.empty()) {
      ex.Receive(sent.front());
      sent.pop_front();
    }
    g_CtiUnit = 0;
  };
}

inline void Prepare(sim::Exchange& ex, const SetFn& set, int slaveModel) {
  const bool pair = slaveModel != 0;
  ex.SetModel(1, 0);
  ex.SetModel(0, 742);
  if (pair) ex.SetModel(1, slaveModel);
  auto u0 = [&](const std::function<void()>& b) { set(0, b); };
  auto u1 = [&](const std::function<void()>& b) { set(1, b); };

  // ANL
  u0([&] { CtiSetAnlBetriebsart(pair ? 8 : 2, 5, "PTTX"); });
  u0([] { CtiSetAnlFernschalten(1); });
  u0([] { CtiSetPorMode(POR_GROUP_ISDN, 3, 0x42); });  // port 3 becomes a DDI port
  for (int unit = 0; unit <= (pair ? 1 : 0); ++unit) {
    // X.31 of internal S0 port 2: the mode of the last pair asked (3) wins.
    set(unit, [] { CtiSetAnlX31Kfg(0, 0, 0, 5, 2, 7); });
    set(unit, [] { CtiSetAnlX31Kfg(3, 2, 0, 9, 2, 8); });
    // Call groups; a slave without internal S0 port reports its own over the master's.
    set(unit, [] { CtiSetPorIntRnr(POR_GROUP_RUFGRUPPE, 0, 4, "90\0" "91\0" "\0\0\0" "\0\0\0"); });
  }

  // POR: codes, numbers, MSNs and DDI number
  u0([] { CtiSetPorLand(POR_GROUP_ISDN, 0, 0, "43"); });
  u0([] { CtiSetPorOrt(POR_GROUP_ISDN, 0, 0, "711"); });
  u0([] { CtiSetPorHauptanl(POR_GROUP_ISDN, 0, 0, "4711"); });
  u0([] { CtiSetPorIntRnr(POR_GROUP_ANALOG, 5, 1, "17"); });  // analogue 5: 16 -> 17
  u0([] { CtiSetPorIntRnr(POR_GROUP_ANALOG, 6, 1, "87"); });  // door intercom 0 (slot 8)
  u0([] { CtiSetPorIntRnr(POR_GROUP_ISDN, 2, 10, "30\0" "31\0" "32\0" "33\0" "34\0" "35\0" "\0\0\0" "\0\0\0" "\0\0\0" "\0\0\0"); });
  u0([] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 0, 0, 0x20, "123456", 1, 1); });
  u0([] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 0, 5, 0x40, "654321", 0, 1); });
  u0([] { CtiSetPorAmtRnr(POR_GROUP_ISDN, 3, 0, 0x10, "7000", 1, 0); });
  // Who rings: extensions, the virtual extension and call group 0.
  u0([] {
    const unsigned char members[] = {0x11, 0xFF, 0x12, 0xFF, 0x77, 0xFF, 0x90, 0xFF};
    CtiSetPorMsnAvaTln(POR_GROUP_ISDN, 0, 5, 2, 4, members);
  });
  u0([] {
    const unsigned char members[] = {0x13, 0xFF};
    CtiSetPorMsnAvaTln(POR_GROUP_ISDN, 3, 0, 1, 1, members);
  });
  // MSN 5 and the DDI port: the same schedule every day.
  for (int day = 0; day < 7; ++day) {
    u0([day] { CtiSetPorMsnAvaProfil(POR_GROUP_ISDN, 0, 5, 1, 2, day); });
    u0([day] { CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, 0, 5, day, 0x07, 0x00, 0x18, 0x00); });
    u0([day] { CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, 3, 0, day, 0x06, 0x00, 0x22, 0x00); });
    u0([day] { CtiSetPorMsnAvaRwsProfil(POR_GROUP_ISDN, 3, 0, 2, 1, day); });
  }
  // MSN 0: single days only.
  u0([] { CtiSetPorMsnAvaSchaltzeit(POR_GROUP_ISDN, 0, 0, 3, 0x08, 0x30, 0xFF, 0x00); });
  u0([] { CtiSetPorMsnAvaRwsZeit(POR_GROUP_ISDN, 0, 0, 1, 30, 120); });
  u0([] { CtiSetPorMsnAvaRwsProfil(POR_GROUP_ISDN, 0, 0, 3, 4, 4); });
  u0([] { CtiSetPorDdiLen(POR_GROUP_ISDN, 3, 1, '5'); });
  u0([] { CtiSetPorDdiRnr(POR_GROUP_ISDN, 3, "11\0" "12\0" "\0\0\0" "\0\0\0" "\0\0\0" "\0\0\0" "\0\0\0" "\0\0\0" "\0\0\0"); });

  // Door intercoms: door 0 on one day, door 1 the same every day.
  u0([] {
    const unsigned char members[] = {0x14, 0xFF};
    CtiSetPorTfeAvaTln(0, 1, 1, members);
  });
  u0([] { CtiSetPorTfeAvaProfil(0, 3, 1, 2); });
  u0([] { CtiSetPorTfeAvaSchaltzeit(0, 2, 0x07, 0x15, 0x19, 0x45); });
  for (int day = 0; day < 7; ++day) {
    u0([day] { CtiSetPorTfeAvaProfil(1, 2, 3, day); });
    u0([day] { CtiSetPorTfeAvaSchaltzeit(1, day, 0x06, 0x30, 0x21, 0x00); });
  }
  u0([] { CtiSetPorTfeRufDauer(1, 45); });

  // Serial interfaces
  u0([] { CtiSetPorSerDienst(POR_GROUP_SERIAL, 1, 3); });
  u0([] { CtiSetPorSerRate(POR_GROUP_SERIAL, 0, 1); });

  // AUX: alarm call, actors, virtual extension
  u0([] { CtiSetAuxAlarmAktiv(0, 0x80); });
  u0([] { CtiSetAuxAlarmZeit(0, 4, 1, 0x06, 0x45); });
  u0([] { CtiSetAuxAlarmZeit(0, 4, 0, 0x22, 0x15); });
  u0([] { CtiSetAuxAlarmDelay(0, 45); });
  u0([] { CtiSetAuxAlarmDauer(1, "300"); });
  u0([] { CtiSetAuxAlarmRnr(0, 1, "0815"); });
  u0([] { CtiSetAuxAlarmWahl(0, 0x10); });
  u0([] { CtiSetAuxAlarmUus(0, "WACH"); });
  // Actor 0 remotely switched (MEN 11) on a single unit; in a pair the slave's actor 1 is.
  u0([&] { CtiSetAuxAktorFkt(0, pair ? 2 : 9); });
  u0([] { CtiSetAuxAktorZustand(0, 2); });
  u0([] { CtiSetAuxTlnVirtuell("77"); });
  u0([] { CtiSetAuxPinVirtuell("77", "4321"); });

  // TLN
  u0([] { CtiSetTlnRechte("11", 0x1005, 0, 0x11, 0x10, 0x30, 28); });
  u0([] { CtiSetTlnSonstiges("12", 0x07, 0x30, 0x1F, 0x18, 0x00, 0x40, 2, 2, 0, 0, 5, 0); });
  u0([] { CtiSetTlnHotlineRnr("13", "0301234", "5"); });
  u0([] { CtiSetTlnUmleitung("14", 0, 0, 1, "0171"); });
  u0([] { CtiSetTlnUmleitung("15", 1, 0, 1, "0172"); });
  u0([] { CtiSetTlnUmleitung("14", 2, 20, 1, "0177"); });
  u0([] {
    const unsigned char cs[26] = {0x13, 0xFF, 1, 2, 3, 0x14, 0xFF, 1, 4, 0xFF, 0xFF, 0, 0,
                                  0xFF, 0xFF, 1, 5, 6, 0x11, 0xFF, 1, 7, 0xFF, 0xFF, 0, 0};
    CtiSetTlnChefSek(cs);
  });
  u0([] {
    const unsigned char members[] = {0x11, 0xFF, 0x15, 0xFF};
    CtiSetPorGruppenAvaTln(0, 2, members);
  });

  // ORG
  u0([] { CtiSetOrgFaAnzahl(2); });
  u0([] {
    const unsigned char members[] = {0x12, 0xFF};
    CtiSetOrgTlnFa(1, 1, members);
  });
  u0([] {
    const unsigned char members[] = {0x13, 0xFF, 0x14, 0xFF};
    CtiSetOrgTlnGrp(2, 2, members);
  });
  u0([] { CtiSetOrgRnrFaEntry(1, 0, 3, "0301111"); });
  u0([] { CtiSetOrgRnrFaEntry(0, 1, 0, "0402222"); });
  u0([] { CtiSetOrgLogoFa(0, "ERSTE"); });
  u0([] { CtiSetOrgLogoFa(1, "ZWEITE"); });
  u0([] { CtiSetOrgFaStatus(1, 0x08); });
  u0([] { CtiSetOrgFaCode(0, "1234"); });
  u0([] { CtiSetOrgFaMoh(0, 0); });
  u0([] { CtiSetOrgFaMoh(1, 2); });  // the last company's answer wins

  // GEB
  u0([] { CtiSetGebPttSatz(130); });
  u0([] { CtiSetGebAnlStatus(0x02); });
  u0([] { CtiSetGebTlnInfo("11", 3, 250, 0x43, 0); });
  ex.SetChargeCounter(0, "11", 12345);

  if (!pair) return;
  // The slave's own items.
  const int slaveAnalog = sim::ModelAnalogCount(slaveModel);
  u1([] { CtiSetPorIntRnr(POR_GROUP_ANALOG, 1, 1, "59"); });
  u1([&] { CtiSetPorIntRnr(POR_GROUP_ANALOG, slaveAnalog, 1, "88"); });  // its door intercom 0 (slot 48)
  u1([] { CtiSetAuxAlarmUus(0, "SKLAVE"); });
  u1([] { CtiSetAuxAlarmRnr(0, 2, "112"); });
  u1([] { CtiSetAuxAktorFkt(1, 9); });
  u1([] { CtiSetPorSerRate(POR_GROUP_SERIAL, 1, 0); });
  u1([] { CtiSetPorTfeRufDauer(0, 20); });
  u1([] { CtiSetTlnRechte("53", 0x0002, 0, 0x00, 0x00, 0x10, 4); });
  u1([] { CtiSetTlnSonstiges("54", 0xFF, 0xFF, 0x60, 0x09, 0x15, 0x70, 7, 1, 1, 2, 3, 0); });
  u1([] { CtiSetTlnHotlineRnr("55", "0999", "3"); });
  u1([] { CtiSetTlnUmleitung("56", 1, 0, 1, "0555"); });
  u1([] {
    const unsigned char members[] = {0x56, 0xFF};
    CtiSetOrgTlnGrp(1, 1, members);
  });
  u1([] {
    const unsigned char members[] = {0x55, 0xFF};
    CtiSetOrgTlnFa(1, 1, members);
  });
  u1([] { CtiSetGebTlnInfo("51", 7, 99, 0x01, 0); });
}

// Prepares a fresh exchange and saves its state; the builders' frames are taken from the send
// tap (no link is up).
inline bool WriteStateFile(const std::string& path, int slaveModel, std::string* error = nullptr) {
  sim::Exchange ex;
  std::deque<sim::Frame> sent;
  CtiSetSendTap([&](const unsigned char* frame, int count) { sent.emplace_back(frame, frame + count + 1); });
  Prepare(ex, [&](int unit, const std::function<void()>& build) {
    g_CtiUnit = static_cast<unsigned char>(unit);
    build();
    g_CtiUnit = 0;
    for (; !sent.empty(); sent.pop_front()) ex.Receive(sent.front());
  }, slaveModel);
  CtiSetSendTap(nullptr);
  return ex.SaveState(path, error);
}

// The slot holding a number, or -1.
inline int Slot(const CKfgRecord& r, const char* number) { return r.FindTlnByNumber(number); }

// The prepared values as a read-out must have stored them (the weekday slot 0 as folded when
// folded is set).
inline void CheckLanded(const CKfgRecord& r, int slaveModel, bool folded) {
  const bool pair = slaveModel != 0;
  const KfgSystemData& s = r.KfgSystemBlock;
  ASSERT_NE(r.Units[0], nullptr);
  EXPECT_EQ(s.Anlagenart, pair ? 8 : 2);
  EXPECT_EQ(s.AnlLanguage, 5);
  EXPECT_STREQ(s.PttText, "PTTX");
  EXPECT_EQ(s.FernAktor, 1);
  EXPECT_EQ(s.TlnCount, pair ? 80 : 40);
  EXPECT_STREQ(s.X31Entry[2].Mode, MenText(308));
  EXPECT_STREQ(s.X31Entry[2].Pairs[0].To, "5");
  EXPECT_STREQ(s.X31Entry[2].Pairs[0].From, "7");
  EXPECT_STREQ(s.X31Entry[2].Pairs[3].To, "9");
  EXPECT_STREQ(s.X31Entry[2].Pairs[3].From, "8");
  EXPECT_STREQ(s.Lkz, "43");
  EXPECT_STREQ(s.Okz, "711");
  if (!pair) {
    EXPECT_STREQ(s.HauptRnr, "4711");  // asked only with system type 2 or 4
  }
  EXPECT_STREQ(s.TlnNumbers[5], "17");
  EXPECT_STREQ(s.TlnNumbers[8], "87");
  EXPECT_STREQ(s.TlnNumbers[25], "35");
  EXPECT_STREQ(s.TlnNumbers[10], pair ? "" : "20");  // port 1 is the link in a pair
  EXPECT_STREQ(s.TlnNumbers[30], "");                // port 3 is a DDI port
  EXPECT_STREQ(s.Rufgruppe[0].Rnr, "90");
  EXPECT_STREQ(s.Rufgruppe[1].Rnr, "91");
  EXPECT_STREQ(s.Rufgruppe[2].Rnr, "");
  EXPECT_EQ(s.Rufgruppe[0].Members[Slot(r, "11")], '1');
  EXPECT_EQ(s.Rufgruppe[0].Members[Slot(r, "15")], '1');
  EXPECT_EQ(s.Rufgruppe[0].Members[Slot(r, "12")], '0');
  EXPECT_STREQ(s.VirtTln.Rnr, "77");
  EXPECT_STREQ(s.VirtTln.Pin, "4321");

  const CAnlUnit& u = *r.Units[0];
  EXPECT_EQ(u.ModelCode, 742);
  EXPECT_EQ(u.Role, pair ? UNIT_ROLE_MASTER : UNIT_ROLE_SINGLE);
  EXPECT_STREQ(u.GetPortKindText(3), MenText(2));
  EXPECT_STREQ(u.GetPortKindText(2), MenText(3));
  ASSERT_NE(u.MsnTables[0], nullptr);
  const MsnEntry& m0 = u.MsnTables[0]->Entries[0];
  const MsnEntry& m5 = u.MsnTables[0]->Entries[5];
  EXPECT_STREQ(m0.Msn, "123456");
  EXPECT_EQ(m0.Rhythm, 2);
  EXPECT_EQ(m0.OnBusy, 1);
  EXPECT_EQ(m0.OnCw, 1);
  EXPECT_STREQ(m5.Msn, "654321");
  EXPECT_EQ(m5.Rhythm, 4);
  EXPECT_EQ(m5.OnBusy, 0);
  EXPECT_EQ(m5.OnCw, 1);
  EXPECT_EQ(m5.Ava[2][Slot(r, "11")], '1');
  EXPECT_EQ(m5.Ava[2][Slot(r, "12")], '1');
  EXPECT_EQ(m5.Ava[2][Slot(r, "13")], '0');
  EXPECT_EQ(m5.Ava[2][s.TlnCount + 1], '1');  // the virtual extension
  EXPECT_EQ(m5.Ava[2][s.TlnCount + 2], '1');  // call group 0
  EXPECT_EQ(m5.Ava[1][Slot(r, "11")], '0');
  for (int slot = 1; slot <= 7; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(m5.Slots[slot].ProfileA, 1);
    EXPECT_EQ(m5.Slots[slot].ProfileB, 2);
    EXPECT_STREQ(m5.Slots[slot].TimeA, "07:00");
    EXPECT_STREQ(m5.Slots[slot].TimeB, "18:00");
  }
  EXPECT_STREQ(m0.Slots[4].TimeA, "08:30");
  EXPECT_STREQ(m0.Slots[4].TimeB, MenText(100));
  EXPECT_STREQ(m0.Slots[2].RwsTimeA, "30");
  EXPECT_STREQ(m0.Slots[2].RwsTimeB, "120");
  EXPECT_EQ(m0.Slots[5].RwsProfileA, 3);
  EXPECT_EQ(m0.Slots[5].RwsProfileB, 4);

  ASSERT_NE(u.DdiPorts[3], nullptr);
  const CDdiPort& d = *u.DdiPorts[3];
  EXPECT_STREQ(d.Number, "7000");
  EXPECT_EQ(d.Rhythm, 1);
  EXPECT_EQ(d.OnBusy, 1);
  EXPECT_EQ(d.OnCw, 0);
  EXPECT_EQ(d.DigitMode, 1);
  EXPECT_EQ(s.ZenRnr, '5');
  EXPECT_STREQ(d.Targets[0], "11");
  EXPECT_STREQ(d.Targets[1], "12");
  EXPECT_STREQ(d.Targets[2], "");
  EXPECT_EQ(d.Ava[1][Slot(r, "13")], '1');
  for (int slot = 1; slot <= 7; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_STREQ(d.Slots[slot].TimeA, "06:00");
    EXPECT_STREQ(d.Slots[slot].TimeB, "22:00");
    EXPECT_EQ(d.Slots[slot].RwsProfileA, 2);
    EXPECT_EQ(d.Slots[slot].RwsProfileB, 1);
  }

  ASSERT_NE(u.TfeTable, nullptr);
  const TfeEntry& t0 = u.TfeTable->Entries[0];
  const TfeEntry& t1 = u.TfeTable->Entries[1];
  EXPECT_EQ(t0.Ava[1][Slot(r, "14")], '1');
  EXPECT_EQ(t0.Slots[3].ProfileA, 3);
  EXPECT_EQ(t0.Slots[3].ProfileB, 1);
  EXPECT_STREQ(t0.Slots[3].TimeA, "07:15");
  EXPECT_STREQ(t0.Slots[3].TimeB, "19:45");
  for (int slot = 1; slot <= 7; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(t1.Slots[slot].ProfileA, 2);
    EXPECT_EQ(t1.Slots[slot].ProfileB, 3);
    EXPECT_STREQ(t1.Slots[slot].TimeA, "06:30");
    EXPECT_STREQ(t1.Slots[slot].TimeB, "21:00");
  }
  EXPECT_STREQ(t1.RingDuration, "45");

  // The weekday fold of the closing job window: slot 0 takes a schedule equal on all days.
  if (folded) {
    EXPECT_STREQ(m5.Slots[0].TimeA, "07:00");
    EXPECT_EQ(m5.Slots[0].ProfileB, 2);
    EXPECT_STREQ(d.Slots[0].TimeB, "22:00");
    EXPECT_EQ(d.Slots[0].RwsProfileA, 2);
    EXPECT_STREQ(t1.Slots[0].TimeA, "06:30");
    EXPECT_EQ(t1.Slots[0].ProfileA, 2);
    EXPECT_STRNE(m0.Slots[0].TimeA, "08:30");
    EXPECT_STRNE(t0.Slots[0].TimeA, "07:15");
  } else {
    EXPECT_STRNE(m5.Slots[0].TimeA, "07:00");
    EXPECT_STRNE(d.Slots[0].TimeB, "22:00");
    EXPECT_STRNE(t1.Slots[0].TimeA, "06:30");
  }

  EXPECT_EQ(u.Rs232[1].Service, RS232_SERVICE_PRINTER);
  EXPECT_EQ(u.Rs232[0].Service, RS232_SERVICE_CTI);
  EXPECT_EQ(u.Rs232[0].BaudCode, 3);

  ASSERT_NE(u.AlarmData, nullptr);
  const CAlarmData& a = *u.AlarmData;
  EXPECT_EQ(a.AlarmAktiv, 1);
  EXPECT_STREQ(a.AlarmZeit[4].From, "06:45");
  EXPECT_STREQ(a.AlarmZeit[4].To, "22:15");
  EXPECT_STREQ(a.AlarmDelay, "45");
  EXPECT_STREQ(a.AlarmDauer[1], "300");
  EXPECT_STREQ(a.AlarmRnr[1], "0815");
  EXPECT_EQ(a.AlarmWahl, 1);
  EXPECT_STREQ(a.AlarmUus, "WACH");
  EXPECT_STREQ(u.AktorFunction[0], MenText(pair ? 9 : 11));
  EXPECT_STREQ(a.AktorZustand[0], MenText(301));

  const int s11 = Slot(r, "11"), s12 = Slot(r, "12"), s13 = Slot(r, "13"), s14 = Slot(r, "14"),
            s15 = Slot(r, "15");
  ASSERT_TRUE(s11 >= 0 && s12 >= 0 && s13 >= 0 && s14 >= 0 && s15 >= 0);
  const CTlnEntry& e11 = *r.TlnEntries[s11];
  const CTlnEntry& e12 = *r.TlnEntries[s12];
  const CTlnEntry& e13 = *r.TlnEntries[s13];
  const CTlnEntry& e14 = *r.TlnEntries[s14];
  const CTlnEntry& e15 = *r.TlnEntries[s15];
  const int features[15] = {1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(e11.FeatureFlags[i], features[i]) << "feature " << i;
  EXPECT_EQ(e11.RechteKlasse, 6);
  EXPECT_STREQ(e11.KlasseText, MenText(230));
  EXPECT_STREQ(e12.Zeit1, "07:30");
  EXPECT_STREQ(e12.Zeit2, "18:00");
  const int days[7] = {1, 1, 1, 1, 1, 0, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(e12.WeekdayFlags[k], days[k]) << "day " << k;
  EXPECT_EQ(e12.TlnTyp, 4);
  EXPECT_EQ(e12.SonstigesMode, 0);
  EXPECT_STREQ(e12.OutMsn, "654321");
  EXPECT_STREQ(e13.HotlineRnr, "0301234");
  EXPECT_STREQ(e13.HotlineDelay, "5");
  EXPECT_EQ(e14.UmlSofortAktiv, 1);
  EXPECT_STREQ(e14.UmlSofortRnr, "0171");
  EXPECT_EQ(e15.UmlBesetztAktiv, 1);
  EXPECT_STREQ(e15.UmlBesetztRnr, "0172");
  EXPECT_EQ(e14.UmlZeitAktiv, 1);
  EXPECT_STREQ(e14.UmlZeitRnr, "0177");
  EXPECT_STREQ(e14.UmlDelay, "20");
  const KfgChefSek& c0 = s.ChefSekEntry[0];
  EXPECT_STREQ(c0.SekRnr, "13");
  EXPECT_EQ(c0.SekAktiv, 1);
  EXPECT_EQ(c0.SekNrA, 2);
  EXPECT_EQ(c0.SekNrB, 3);
  EXPECT_STREQ(c0.Chef1Rnr, "14");
  EXPECT_EQ(c0.Chef1Aktiv, 1);
  EXPECT_EQ(c0.Chef1Nr, 4);
  EXPECT_STREQ(c0.Chef2Rnr, "");
  // A block without secretary gets the empty pair, whatever else it holds.
  const KfgChefSek& c1 = s.ChefSekEntry[1];
  EXPECT_STREQ(c1.SekRnr, "");
  EXPECT_EQ(c1.SekAktiv, 0);
  EXPECT_EQ(c1.SekNrB, 1);
  EXPECT_STREQ(c1.Chef1Rnr, "");

  EXPECT_EQ(s.FirmenEin, 1);
  EXPECT_EQ(e12.Firma, 1);
  EXPECT_EQ(e11.Firma, 0);
  EXPECT_EQ(e13.OrgGroupFlags[2], 1);
  EXPECT_EQ(e14.OrgGroupFlags[2], 1);
  EXPECT_EQ(e11.OrgGroupFlags[2], 0);
  EXPECT_STREQ(s.FreiNrList[1][3], "0301111");
  EXPECT_STREQ(s.FreiNrList[0][10], "0402222");
  EXPECT_STREQ(s.FirmaEntry[0].LogoText, "ERSTE");
  EXPECT_STREQ(s.FirmaEntry[1].LogoText, "ZWEITE");
  EXPECT_EQ(s.FirmaEntry[0].Reserves9899, 0);
  EXPECT_EQ(s.FirmaEntry[1].Reserves9899, 1);
  EXPECT_STREQ(s.FirmaCode, "1234");
  EXPECT_EQ(s.MohMode, 3);

  EXPECT_STREQ(s.PttRate, "130");
  EXPECT_EQ(s.GebuehrErf, 1);
  EXPECT_STREQ(e11.GebFaktor, "3");
  EXPECT_STREQ(e11.GebLimit, "250");
  EXPECT_EQ(e11.GebCounter, 12345);
  EXPECT_STREQ(e11.MeteringPulse, "16");
  EXPECT_EQ(e11.GebInfo, 0);
  EXPECT_EQ(e11.GebZiel, 0);

  if (!pair) {
    EXPECT_EQ(r.Units[1], nullptr);
    return;
  }
  ASSERT_NE(r.Units[1], nullptr);
  const CAnlUnit& v = *r.Units[1];
  EXPECT_EQ(v.ModelCode, slaveModel);
  EXPECT_EQ(v.Role, UNIT_ROLE_SLAVE);
  EXPECT_STREQ(s.TlnNumbers[40], "51");
  EXPECT_STREQ(s.TlnNumbers[41], "59");
  EXPECT_STREQ(s.TlnNumbers[48], "88");
  ASSERT_NE(v.AlarmData, nullptr);
  EXPECT_STREQ(v.AlarmData->AlarmUus, "SKLAVE");
  EXPECT_STREQ(v.AlarmData->AlarmRnr[2], "112");
  EXPECT_STREQ(v.AktorFunction[1], MenText(11));
  EXPECT_EQ(v.Rs232[1].BaudCode, 2);
  ASSERT_NE(v.TfeTable, nullptr);
  EXPECT_STREQ(v.TfeTable->Entries[0].RingDuration, "20");
  const int s51 = Slot(r, "51"), s53 = Slot(r, "53"), s54 = Slot(r, "54"), s55 = Slot(r, "55"),
            s56 = Slot(r, "56");
  ASSERT_TRUE(s51 >= 40 && s53 >= 40 && s54 >= 40 && s55 >= 40 && s56 >= 40);
  EXPECT_EQ(Slot(r, "52"), -1);
  const CTlnEntry& e53 = *r.TlnEntries[s53];
  EXPECT_EQ(e53.RechteKlasse, 1);
  EXPECT_STREQ(e53.KlasseText, MenText(145));
  EXPECT_EQ(e53.FeatureFlags[3], 1);   // feature word bit 1
  EXPECT_EQ(e53.FeatureFlags[11], 1);  // data byte 10 bit 0 clear
  const CTlnEntry& e54 = *r.TlnEntries[s54];
  EXPECT_EQ(e54.TlnTyp, 7);
  EXPECT_STREQ(e54.Zeit1, MenText(100));
  EXPECT_STREQ(e54.Zeit2, "09:15");
  EXPECT_STREQ(e54.OutMsn, MenText(258));
  EXPECT_STREQ(r.TlnEntries[s55]->HotlineRnr, "0999");
  EXPECT_STREQ(r.TlnEntries[s55]->HotlineDelay, "3");
  EXPECT_EQ(r.TlnEntries[s55]->Firma, 1);
  EXPECT_EQ(r.TlnEntries[s56]->UmlBesetztAktiv, 1);
  EXPECT_STREQ(r.TlnEntries[s56]->UmlBesetztRnr, "0555");
  EXPECT_EQ(r.TlnEntries[s56]->OrgGroupFlags[1], 1);
  EXPECT_STREQ(r.TlnEntries[s51]->GebFaktor, "7");
  EXPECT_STREQ(r.TlnEntries[s51]->MeteringPulse, "12");
}

}  // namespace prepared
