// Requests of the classes AUX (alarm calls, actors, virtual extension) and GEB (charges).
#include "exchange_link/cti_requests.h"
#include "request_writer.h"

using cti::RequestWriter;

namespace {
// Each helper starts a writer for its class. Every request below returns Send's result, which is 0
// without sending when a field did not fit.
RequestWriter Aux(int op, unsigned char item) { return RequestWriter(K_CTI_AUX, op, item); }
RequestWriter Geb(int op, unsigned char item) { return RequestWriter(K_CTI_GEB, op, item); }
}  // namespace

int CtiGetAuxAlarmAktiv(int p1) { return Aux(K_CTI_GET, AUX_ALARM_AKTIV).Byte(p1).Send(); }
int CtiSetAuxAlarmAktiv(int p1, int p2) { return Aux(K_CTI_SET, AUX_ALARM_AKTIV).Byte(p1).Byte(p2).Send(); }

int CtiGetAuxAlarmZeit(int p1, int day, int startFlag) {
  return Aux(K_CTI_GET, AUX_ALARM_ZEIT).Byte(p1).Byte(day).Byte(startFlag).Send();
}
int CtiSetAuxAlarmZeit(int p1, int day, int startFlag, int hours, int minutes) {
  return Aux(K_CTI_SET, AUX_ALARM_ZEIT).Byte(p1).Byte(day).Byte(startFlag).Byte(hours).Byte(minutes).Send();
}

int CtiGetAuxAlarmDelay(int p1) { return Aux(K_CTI_GET, AUX_ALARM_DELAY).Byte(p1).Send(); }
int CtiSetAuxAlarmDelay(int p1, int p2) { return Aux(K_CTI_SET, AUX_ALARM_DELAY).Byte(p1).Byte(p2).Send(); }

int CtiGetAuxAlarmDauer(int actor) { return Aux(K_CTI_GET, AUX_ALARM_DAUER).Byte(actor).Send(); }
// The duration arrives as text, goes through CtiTextValue and travels as 16 bits big-endian: "90"
// is sent as 00 5A, and "70000" keeps only its low 16 bits, 0x1170.
int CtiSetAuxAlarmDauer(int actor, const char* duration) {
  return Aux(K_CTI_SET, AUX_ALARM_DAUER)
      .Byte(actor)
      .U16Be(static_cast<std::uint32_t>(CtiTextValue(duration)))
      .Send();
}

int CtiGetAuxAlarmRnr(int p1, int index) { return Aux(K_CTI_GET, AUX_ALARM_RNR).Byte(p1).Byte(index).Send(); }
int CtiSetAuxAlarmRnr(int p1, int index, const char* number) {
  // The number follows the two bytes as packed dial digits; a number too long for the frame
  // refuses the whole request.
  return Aux(K_CTI_SET, AUX_ALARM_RNR).Byte(p1).Byte(index).Dial(number).Send();
}

int CtiGetAuxAlarmWahl(int p1) { return Aux(K_CTI_GET, AUX_ALARM_WAHL).Byte(p1).Send(); }
int CtiSetAuxAlarmWahl(int p1, int p2) { return Aux(K_CTI_SET, AUX_ALARM_WAHL).Byte(p1).Byte(p2).Send(); }

int CtiGetAuxAlarmUus(int p1) { return Aux(K_CTI_GET, AUX_ALARM_UUS).Byte(p1).Send(); }
// A null text is sent as an empty string, so the request always ends in at least one NUL.
int CtiSetAuxAlarmUus(int p1, const char* text) { return Aux(K_CTI_SET, AUX_ALARM_UUS).Byte(p1).Text(text).Send(); }

int CtiGetAuxAktorFkt(int actor) { return Aux(K_CTI_GET, AUX_AKTOR_FKT).Byte(actor).Send(); }
int CtiSetAuxAktorFkt(int actor, int code) { return Aux(K_CTI_SET, AUX_AKTOR_FKT).Byte(actor).Byte(code).Send(); }

int CtiGetAuxAktorZustand(int actor) { return Aux(K_CTI_GET, AUX_AKTOR_ZUSTAND).Byte(actor).Send(); }
int CtiSetAuxAktorZustand(int actor, int state) {
  return Aux(K_CTI_SET, AUX_AKTOR_ZUSTAND).Byte(actor).Byte(state).Send();
}
int CtiSetAuxAktorManuell(int actor, int state) {
  return Aux(K_CTI_SET, AUX_AKTOR_MANUELL).Byte(actor).Byte(state).Send();
}

// Two zero bytes stand where the set request carries the packed extension number.
int CtiGetAuxTlnVirtuell() { return Aux(K_CTI_GET, AUX_TLN_VIRTUELL).Zeros(2).Send(); }
int CtiSetAuxTlnVirtuell(const char* number) { return Aux(K_CTI_SET, AUX_TLN_VIRTUELL).Tln(number).Send(); }

int CtiGetAuxPinVirtuell(const char*) { return Aux(K_CTI_GET, AUX_PIN_VIRTUELL).Zeros(2).Send(); }
int CtiSetAuxPinVirtuell(const char* number, const char* pin) {
  // Two packed extension bytes come first, then the PIN text with its NUL.
  return Aux(K_CTI_SET, AUX_PIN_VIRTUELL).Tln(number).Text(pin).Send();
}

int CtiGetGebPttSatz() { return Geb(K_CTI_GET, GEB_PTT_SATZ).Send(); }
int CtiSetGebPttSatz(int rate) {
  // Only the low 16 bits of the rate are sent, high byte first.
  return Geb(K_CTI_SET, GEB_PTT_SATZ).U16Be(static_cast<std::uint32_t>(rate)).Send();
}

int CtiGetGebAnlStatus() { return Geb(K_CTI_GET, GEB_ANL_STATUS).Send(); }
// The status byte is followed by one zero byte.
int CtiSetGebAnlStatus(int status) { return Geb(K_CTI_SET, GEB_ANL_STATUS).Byte(status).Byte(0).Send(); }

int CtiGetGebTlnInfo(const char* number) { return Geb(K_CTI_GET, GEB_TLN_INFO).Tln(number).Send(); }
int CtiSetGebTlnInfo(const char* number, int factor, int limit, int flags, int reset) {
  // Fixed 19-byte body: 2 number bytes, factor and limit as 16-bit big-endian values, flags,
  // reset, then 11 zero bytes.
  return Geb(K_CTI_SET, GEB_TLN_INFO)
      .Tln(number)
      .U16Be(static_cast<std::uint32_t>(factor))
      .U16Be(static_cast<std::uint32_t>(limit))
      .Byte(flags)
      .Byte(reset)
      .Zeros(11)
      .Send();
}
