// The request builders: one function per request message of the configuration program.
//
// Each builder fills the shared frame with g_CtiUnit, its type, item, n and data, sends it and
// returns the send result (1/0). Byte arguments take the value's low 8 bits; texts are
// NUL-terminated; byte tables are copied unchanged. Multi-byte values are big-endian except
// the rights words of CtiSetTlnRechte.
//
// A builder whose data would not fit into the frame (more than CTI_FRAME_MAX_DATA bytes), or
// that is given a negative count, sends nothing, leaves the frame buffer and the sequence
// number as they were and returns 0. Bytes counted in n that carry nothing are sent as 0.
#pragma once
#include <cstdint>

#include "exchange_link/cti_frame.h"

// Item numbers, by class, under the element names the transfer traces print.
// ANL (ANL_LINK_ID and ANL_POLL are in cti_frame.h)
inline constexpr unsigned char ANL_TYP = 2;
inline constexpr unsigned char ANL_BETRIEBSART = 5;
inline constexpr unsigned char ANL_MAX_PARA = 10;
inline constexpr unsigned char ANL_FERNSCHALTEN = 15;
inline constexpr unsigned char ANL_X31_KFG = 17;
inline constexpr unsigned char ANL_MASTER_SLAVE = 19;
inline constexpr unsigned char ANL_KFG_START = 20;
inline constexpr unsigned char ANL_KFG_ENDE = 21;
inline constexpr unsigned char ANL_KFG_DATA_START = 22;
inline constexpr unsigned char ANL_KFG_DATA_ENDE = 23;
inline constexpr unsigned char ANL_FEHLERPROTOKOLL = 27;
// ANL items the protocol leaves unnamed, under the number their builders carry.
inline constexpr unsigned char ANL_ITEM_18 = 0x18;  // cancel the configuration session
inline constexpr unsigned char ANL_ITEM_1D = 0x1D;  // remote-maintenance code
inline constexpr unsigned char ANL_ITEM_1E = 0x1E;  // end remote maintenance
inline constexpr unsigned char ANL_ITEM_25 = 0x25;
inline constexpr unsigned char ANL_ITEM_26 = 0x26;  // hand-over to the earlier program
inline constexpr unsigned char ANL_ITEM_2C = 0x2C;  // memory
inline constexpr unsigned char ANL_ITEM_2F = 0x2F;  // download mode (B-channel raw mode)
// AUX
inline constexpr unsigned char AUX_ALARM_AKTIV = 0;
inline constexpr unsigned char AUX_ALARM_ZEIT = 1;
inline constexpr unsigned char AUX_ALARM_DELAY = 2;
inline constexpr unsigned char AUX_ALARM_DAUER = 3;
inline constexpr unsigned char AUX_ALARM_RNR = 4;
inline constexpr unsigned char AUX_ALARM_WAHL = 5;
inline constexpr unsigned char AUX_ALARM_UUS = 6;
inline constexpr unsigned char AUX_AKTOR_FKT = 8;
inline constexpr unsigned char AUX_AKTOR_ZUSTAND = 9;
inline constexpr unsigned char AUX_AKTOR_MANUELL = 10;
inline constexpr unsigned char AUX_TLN_VIRTUELL = 11;
inline constexpr unsigned char AUX_PIN_VIRTUELL = 12;
// GEB
inline constexpr unsigned char GEB_PTT_SATZ = 2;
inline constexpr unsigned char GEB_ANL_STATUS = 10;
inline constexpr unsigned char GEB_TLN_INFO = 11;
// POR
inline constexpr unsigned char POR_LAND = 0;
inline constexpr unsigned char POR_ORT = 1;
inline constexpr unsigned char POR_HAUPTANL = 2;
inline constexpr unsigned char POR_MSN_AVA_TLN = 4;
inline constexpr unsigned char POR_MSN_AVA_PROFIL = 5;
inline constexpr unsigned char POR_MSN_AVA_SCHALTZEIT = 6;
inline constexpr unsigned char POR_MSN_AVA_RWS_PROFIL = 7;
inline constexpr unsigned char POR_MSN_AVA_RWS_ZEIT = 8;
inline constexpr unsigned char POR_AMT_RNR = 10;
inline constexpr unsigned char POR_INT_RNR = 11;
inline constexpr unsigned char POR_MODE = 12;
inline constexpr unsigned char POR_SER_DIENST = 13;
inline constexpr unsigned char POR_SER_RATE = 14;
inline constexpr unsigned char POR_DDI_LEN = 15;
inline constexpr unsigned char POR_DDI_RNR = 16;
inline constexpr unsigned char POR_TFE_AVA_TLN = 17;
inline constexpr unsigned char POR_TFE_AVA_PROFIL = 18;
inline constexpr unsigned char POR_TFE_AVA_SCHALTZEIT = 19;
inline constexpr unsigned char POR_TFE_RUF_DAUER = 20;
// Port group codes, data byte 0 of most POR requests and answers.
inline constexpr unsigned char POR_GROUP_ANALOG = 0x20;     // analogue and door-intercom extension numbers
inline constexpr unsigned char POR_GROUP_ISDN = 0x40;       // ISDN ports, their tables and S0 number blocks
inline constexpr unsigned char POR_GROUP_RUFGRUPPE = 0x80;  // call-group numbers
inline constexpr unsigned char POR_GROUP_SERIAL = 0xA0;     // serial interfaces
// One item, traced as TLN_GRUPPEN_AVA when read and as K_CTI_POR_GRUPPEN_AVA_TLN when written.
inline constexpr unsigned char TLN_GRUPPEN_AVA = 25;
inline constexpr unsigned char K_CTI_POR_GRUPPEN_AVA_TLN = 25;
// ORG
inline constexpr unsigned char ORG_LOGO_FA = 2;
inline constexpr unsigned char ORG_TLN_FA = 3;
inline constexpr unsigned char ORG_TLN_GRP = 4;
inline constexpr unsigned char ORG_RNR_FA = 5;
inline constexpr unsigned char ORG_FA_STATUS = 7;
inline constexpr unsigned char ORG_FA_CODE = 8;
inline constexpr unsigned char ORG_FA_ANZAHL = 9;
inline constexpr unsigned char ORG_FA_MOH = 10;
// TLN
inline constexpr unsigned char TLN_UMLEITUNG = 24;
inline constexpr unsigned char TLN_HOTLINE_RNR = 26;
inline constexpr unsigned char TLN_RECHTE = 29;
inline constexpr unsigned char TLN_SONSTIGES = 30;
inline constexpr unsigned char TLN_CHEF_SEK = 32;
// TLN items the protocol leaves unnamed; the read-out tolerates their error answers.
inline constexpr unsigned char TLN_ITEM_01 = 0x01;
inline constexpr unsigned char TLN_ITEM_05 = 0x05;
inline constexpr unsigned char TLN_ITEM_06 = 0x06;

// Strides of the text tables the builders take: extension numbers and dial numbers.
inline constexpr int CTI_TLN_TEXT_SIZE = 3;
inline constexpr int CTI_RNR_TEXT_SIZE = 25;

// value(): the decimal number in a text (leading blanks and a sign allowed, reading stops at
// the first non-digit, 0 when no digit comes first).
long CtiTextValue(const char* text);

// ANL: system, sessions, memory, flash, error log, remote maintenance.
int CtiGetAnlTyp();
int CtiGetAnlItem03();                       // version query
int CtiGetAnlBetriebsart();
int CtiSetAnlBetriebsart(int type, int language, const char* pttText);  // text: 8 characters at most
int CtiGetAnlMaxPara();
int CtiGetAnlItem0C();
int CtiGetAnlFernschalten();
int CtiSetAnlFernschalten(int value);
int CtiGetAnlX31Kfg(int pair, int port);
int CtiSetAnlX31Kfg(int p1, int p2, int p3, int p4, int p5, int p6);  // 0 in p2, p4, p6 goes out as 0xFF
int CtiGetAnlMasterSlave();
int CtiSetAnlMasterSlave(int slave);
int CtiGetAnlKfgStart();
int CtiGetAnlKfgEnde();
int CtiGetAnlKfgDataStart();
int CtiGetAnlKfgDataEnde();
int CtiSetAnlItem18();                       // cancel the configuration session
int CtiGetAnlItem19();                       // checksum query
int CtiGetAnlItem1A();
int CtiGetAnlFehlerprotokoll(int first);
int CtiDelAnlFehlerprotokoll();
int CtiSetAnlItem1C();                       // restart
int CtiGetAnlItem1D();                       // remote-maintenance code
int CtiSetAnlItem1E();                       // end remote maintenance
int CtiAnswerAnlItem24();                    // answer after a matching remote-maintenance code
int CtiSetAnlItem25();
int CtiGetAnlItem2C(std::uint32_t address, int count);
int CtiSetAnlItem2C(std::uint32_t address, const unsigned char* bytes, int count);  // count <= 241 fits
int CtiDelAnlItem2C(std::uint32_t start, std::uint32_t end);
int CtiGetAnlItem2D(int value);
int CtiSetAnlItem2D(int bank);
int CtiGetAnlItem2E(int value);
int CtiSetAnlItem2F(int value);              // enter download mode; raw mode on before it goes out
int CtiDelAnlItem2F();                       // leave download mode: 30 raw bytes on the B channel

// AUX: alarm calls, actors, virtual extension.
int CtiGetAuxAlarmAktiv(int p1);
int CtiSetAuxAlarmAktiv(int p1, int p2);
int CtiGetAuxAlarmZeit(int p1, int day, int startFlag);
int CtiSetAuxAlarmZeit(int p1, int day, int startFlag, int hours, int minutes);
int CtiGetAuxAlarmDelay(int p1);
int CtiSetAuxAlarmDelay(int p1, int p2);
int CtiGetAuxAlarmDauer(int actor);
int CtiSetAuxAlarmDauer(int actor, const char* duration);  // value() as u16 BE
int CtiGetAuxAlarmRnr(int p1, int index);
int CtiSetAuxAlarmRnr(int p1, int index, const char* number);
int CtiGetAuxAlarmWahl(int p1);
int CtiSetAuxAlarmWahl(int p1, int p2);
int CtiGetAuxAlarmUus(int p1);
int CtiSetAuxAlarmUus(int p1, const char* text);
int CtiGetAuxAktorFkt(int actor);
int CtiSetAuxAktorFkt(int actor, int code);
int CtiGetAuxAktorZustand(int actor);
int CtiSetAuxAktorZustand(int actor, int state);
int CtiSetAuxAktorManuell(int actor, int state);
int CtiGetAuxTlnVirtuell();
int CtiSetAuxTlnVirtuell(const char* number);
int CtiGetAuxPinVirtuell(const char* number);  // the number is not sent
int CtiSetAuxPinVirtuell(const char* number, const char* pin);

// GEB: charges.
int CtiGetGebPttSatz();
int CtiSetGebPttSatz(int rate);
int CtiGetGebAnlStatus();
int CtiSetGebAnlStatus(int status);
int CtiGetGebTlnInfo(const char* number);
int CtiSetGebTlnInfo(const char* number, int factor, int limit, int flags, int reset);

// POR: ports, public and internal numbers, MSN and DDI tables, door intercom, serial ports.
int CtiGetPorLand(int p1, int p2, int p3);
int CtiSetPorLand(int p1, int p2, int p3, const char* code);
int CtiGetPorOrt(int p1, int p2, int p3);
int CtiSetPorOrt(int p1, int p2, int p3, const char* code);
int CtiGetPorHauptanl(int p1, int p2, int entry);
int CtiSetPorHauptanl(int p1, int p2, int entry, const char* number);
int CtiGetPorMsnAvaTln(int p1, int port, int msn, int profile);
int CtiSetPorMsnAvaTln(int p1, int port, int msn, int profile, int count, const unsigned char* table);
int CtiGetPorMsnAvaProfil(int p1, int port, int msn, int day);
int CtiSetPorMsnAvaProfil(int p1, int port, int msn, int profileA, int profileB, int day);
int CtiGetPorMsnAvaSchaltzeit(int p1, int port, int msn, int day);
int CtiSetPorMsnAvaSchaltzeit(int p1, int port, int msn, int day, int hoursA, int minutesA, int hoursB,
                              int minutesB);
int CtiGetPorMsnAvaRwsProfil(int p1, int port, int msn, int day);
int CtiSetPorMsnAvaRwsProfil(int p1, int port, int msn, int profileA, int profileB, int day);
int CtiGetPorMsnAvaRwsZeit(int p1, int port, int msn, int day);
int CtiSetPorMsnAvaRwsZeit(int p1, int port, int msn, int day, int timeA, int timeB);
int CtiGetPorAmtRnr(int p1, int port, int msn);
int CtiSetPorAmtRnr(int p1, int port, int msn, int rhythm, const char* number, int onBusy, int onCw);
int CtiGetPorIntRnr(int group, int index);
int CtiSetPorIntRnr(int group, int index, int count, const char* table);  // table: 3-character texts
int CtiGetPorMode(int p1, int port);
int CtiSetPorMode(int p1, int port, int kind);
int CtiGetPorSerDienst(int p1, int serial);
int CtiSetPorSerDienst(int p1, int serial, int service);
int CtiGetPorSerRate(int p1, int serial);
int CtiSetPorSerRate(int p1, int serial, int rate);
int CtiGetPorDdiLen(int p1, int port);
int CtiSetPorDdiLen(int p1, int port, int digitMode, int operatorDigit);
int CtiGetPorDdiRnr(int p1, int port);
int CtiSetPorDdiRnr(int p1, int port, const char* table);  // nine 3-character texts
int CtiGetPorTfeAvaTln(int door, int profile);
int CtiSetPorTfeAvaTln(int door, int profile, int count, const unsigned char* table);
int CtiGetPorTfeAvaProfil(int door, int day);
int CtiSetPorTfeAvaProfil(int door, int profileA, int profileB, int day);
int CtiGetPorTfeAvaSchaltzeit(int door, int day);
int CtiSetPorTfeAvaSchaltzeit(int door, int day, int hoursA, int minutesA, int hoursB, int minutesB);
int CtiGetPorTfeRufDauer(int door);
int CtiSetPorTfeRufDauer(int door, int duration);
int CtiGetPorGruppenAvaTln(int group);
int CtiSetPorGruppenAvaTln(int group, int count, const unsigned char* table);

// ORG: companies, groups, company speed-dial numbers.
int CtiGetOrgLogoFa(int company);
int CtiSetOrgLogoFa(int company, const char* text);
int CtiGetOrgTlnFa(int company);
int CtiSetOrgTlnFa(int company, int count, const unsigned char* table);
int CtiGetOrgTlnGrp(int group);
int CtiSetOrgTlnGrp(int group, int count, const unsigned char* table);
int CtiGetOrgRnrFa(int list, int company, int first);
// count entries of the table of 25-character texts, from entry firstEntry, sent as entries
// first, first + 1, ... of the exchange's list.
int CtiSetOrgRnrFa(int list, int company, int first, int firstEntry, int count, const char* table);
int CtiSetOrgRnrFaEntry(int list, int company, int entry, const char* number);
int CtiDelOrgRnrFa(int list, int company, int first, int last);
int CtiGetOrgFaStatus(int company);
int CtiSetOrgFaStatus(int company, int status);
int CtiGetOrgFaCode(int company);
int CtiSetOrgFaCode(int company, const char* code);  // six characters at most
int CtiGetOrgFaAnzahl();
int CtiSetOrgFaAnzahl(int count);
int CtiGetOrgFaMoh(int company);
int CtiSetOrgFaMoh(int company, int mode);

// TLN: extensions, each named by its number text.
int CtiGetTlnUmleitung(const char* number, int kind);
int CtiSetTlnUmleitung(const char* number, int kind, int delay, int active, const char* target);
int CtiGetTlnHotlineRnr(const char* number);
int CtiSetTlnHotlineRnr(const char* number, const char* hotline, const char* delay);  // value(delay)
int CtiGetTlnRechte(const char* number);
// The five rights words go out least significant byte first.
int CtiSetTlnRechte(const char* number, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4,
                    std::uint32_t w5, int rights);
int CtiGetTlnSonstiges(const char* number);
int CtiSetTlnSonstiges(const char* number, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9,
                       int p10, int p11, int p12, int p13);
int CtiGetTlnChefSek();
int CtiSetTlnChefSek(const unsigned char* bytes26);
