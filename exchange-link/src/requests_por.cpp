// Requests of class POR: public and internal numbers, MSN and DDI tables, door intercom,
// serial ports and the call groups' ring lists.
#include "exchange_link/cti_requests.h"
#include "request_writer.h"

using cti::RequestWriter;

namespace {
// Every request here uses class POR, and Get and Set only choose the operation. Each function
// returns Send's result, which is 0 when the request was refused.
RequestWriter Get(unsigned char item) { return RequestWriter(K_CTI_POR, K_CTI_GET, item); }
RequestWriter Set(unsigned char item) { return RequestWriter(K_CTI_POR, K_CTI_SET, item); }

// Two bytes per entry of a caller's byte table; a negative count is refused.
RequestWriter& Entries(RequestWriter& w, int count, const unsigned char* table) {
  if (count < 0) {
    w.Refuse();
    return w;
  }
  // Count 4 copies 8 bytes; a null table with a positive count refuses the request.
  return w.Bytes(table, 2L * count);
}

// A GET whose body is three bytes, each the low 8 bits of its argument.
int Header3(unsigned char item, int p1, int p2, int p3) { return Get(item).Byte(p1).Byte(p2).Byte(p3).Send(); }
// The SET counterpart appends the packed dial text after the three bytes; text too long for the
// frame refuses the request.
int Header3Dial(unsigned char item, int p1, int p2, int p3, const char* text) {
  return Set(item).Byte(p1).Byte(p2).Byte(p3).Dial(text).Send();
}
// A GET with a four-byte body.
int Header4(unsigned char item, int p1, int p2, int p3, int p4) {
  return Get(item).Byte(p1).Byte(p2).Byte(p3).Byte(p4).Send();
}
// Get2 sends a two-byte GET body, and Set3 below sends a three-byte SET body.
int Get2(unsigned char item, int p1, int p2) { return Get(item).Byte(p1).Byte(p2).Send(); }
int Set3(unsigned char item, int p1, int p2, int p3) { return Set(item).Byte(p1).Byte(p2).Byte(p3).Send(); }
}  // namespace

int CtiGetPorLand(int p1, int p2, int p3) { return Header3(POR_LAND, p1, p2, p3); }
int CtiSetPorLand(int p1, int p2, int p3, const char* code) { return Header3Dial(POR_LAND, p1, p2, p3, code); }
int CtiGetPorOrt(int p1, int p2, int p3) { return Header3(POR_ORT, p1, p2, p3); }
int CtiSetPorOrt(int p1, int p2, int p3, const char* code) { return Header3Dial(POR_ORT, p1, p2, p3, code); }
int CtiGetPorHauptanl(int p1, int p2, int entry) { return Header3(POR_HAUPTANL, p1, p2, entry); }
int CtiSetPorHauptanl(int p1, int p2, int entry, const char* number) {
  return Header3Dial(POR_HAUPTANL, p1, p2, entry, number);
}

int CtiGetPorMsnAvaTln(int p1, int port, int msn, int profile) {
  return Header4(POR_MSN_AVA_TLN, p1, port, msn, profile);
}
// Four header bytes, then two bytes per table entry.
int CtiSetPorMsnAvaTln(int p1, int port, int msn, int profile, int count, const unsigned char* table) {
  RequestWriter w = Set(POR_MSN_AVA_TLN);
  w.Byte(p1).Byte(port).Byte(msn).Byte(profile);
  return Entries(w, count, table).Send();
}

int CtiGetPorMsnAvaProfil(int p1, int port, int msn, int day) { return Header4(POR_MSN_AVA_PROFIL, p1, port, msn, day); }
// On the wire the day byte comes before the two profiles, unlike the parameter order.
int CtiSetPorMsnAvaProfil(int p1, int port, int msn, int profileA, int profileB, int day) {
  return Set(POR_MSN_AVA_PROFIL).Byte(p1).Byte(port).Byte(msn).Byte(day).Byte(profileA).Byte(profileB).Send();
}

int CtiGetPorMsnAvaSchaltzeit(int p1, int port, int msn, int day) {
  return Header4(POR_MSN_AVA_SCHALTZEIT, p1, port, msn, day);
}
// Body: four header bytes, then the first switch time as hours and minutes, then the second the
// same way.
int CtiSetPorMsnAvaSchaltzeit(int p1, int port, int msn, int day, int hoursA, int minutesA, int hoursB,
                              int minutesB) {
  return Set(POR_MSN_AVA_SCHALTZEIT)
      .Byte(p1).Byte(port).Byte(msn).Byte(day).Byte(hoursA).Byte(minutesA).Byte(hoursB).Byte(minutesB)
      .Send();
}

int CtiGetPorMsnAvaRwsProfil(int p1, int port, int msn, int day) {
  return Header4(POR_MSN_AVA_RWS_PROFIL, p1, port, msn, day);
}
int CtiSetPorMsnAvaRwsProfil(int p1, int port, int msn, int profileA, int profileB, int day) {
  return Set(POR_MSN_AVA_RWS_PROFIL).Byte(p1).Byte(port).Byte(msn).Byte(day).Byte(profileA).Byte(profileB).Send();
}

int CtiGetPorMsnAvaRwsZeit(int p1, int port, int msn, int day) {
  return Header4(POR_MSN_AVA_RWS_ZEIT, p1, port, msn, day);
}
int CtiSetPorMsnAvaRwsZeit(int p1, int port, int msn, int day, int timeA, int timeB) {
  return Set(POR_MSN_AVA_RWS_ZEIT).Byte(p1).Byte(port).Byte(msn).Byte(day).Byte(timeA).Byte(timeB).Send();
}

int CtiGetPorAmtRnr(int p1, int port, int msn) { return Header3(POR_AMT_RNR, p1, port, msn); }
int CtiSetPorAmtRnr(int p1, int port, int msn, int rhythm, const char* number, int onBusy, int onCw) {
  // On the wire onCw comes before onBusy, the reverse of the parameters, and the packed number
  // comes last.
  return Set(POR_AMT_RNR).Byte(p1).Byte(port).Byte(msn).Byte(rhythm).Byte(onCw).Byte(onBusy).Dial(number).Send();
}

int CtiGetPorIntRnr(int group, int index) { return Get2(POR_INT_RNR, group, index); }
// The body is group and index, then two bytes per slot, so count 3 sends 8 bytes; slots lie
// CTI_TLN_TEXT_SIZE characters apart.
int CtiSetPorIntRnr(int group, int index, int count, const char* table) {
  RequestWriter w = Set(POR_INT_RNR);
  w.Byte(group).Byte(index);
  if (count < 0 || (count > 0 && !table)) w.Refuse();
  for (int i = 0; i < count && !w.Refused(); ++i) {
    const char* text = table + static_cast<long>(i) * CTI_TLN_TEXT_SIZE;
    // An empty text stays FF FF: no number at that place.
    if (text[0] == '\0') w.Byte(0xFF).Byte(0xFF);
    else w.Tln(text);
  }
  return w.Send();
}

int CtiGetPorMode(int p1, int port) { return Get2(POR_MODE, p1, port); }
int CtiSetPorMode(int p1, int port, int kind) { return Set3(POR_MODE, p1, port, kind); }
int CtiGetPorSerDienst(int p1, int serial) { return Get2(POR_SER_DIENST, p1, serial); }
int CtiSetPorSerDienst(int p1, int serial, int service) { return Set3(POR_SER_DIENST, p1, serial, service); }
int CtiGetPorSerRate(int p1, int serial) { return Get2(POR_SER_RATE, p1, serial); }
int CtiSetPorSerRate(int p1, int serial, int rate) { return Set3(POR_SER_RATE, p1, serial, rate); }
int CtiGetPorDdiLen(int p1, int port) { return Get2(POR_DDI_LEN, p1, port); }
int CtiSetPorDdiLen(int p1, int port, int digitMode, int operatorDigit) {
  return Set(POR_DDI_LEN).Byte(p1).Byte(port).Byte(digitMode).Byte(operatorDigit).Send();
}

int CtiGetPorDdiRnr(int p1, int port) { return Get2(POR_DDI_RNR, p1, port); }
// Always nine slots of CTI_TLN_TEXT_SIZE characters, each packed into two bytes, giving a 20-byte
// body.
int CtiSetPorDdiRnr(int p1, int port, const char* table) {
  RequestWriter w = Set(POR_DDI_RNR);
  w.Byte(p1).Byte(port);
  if (!table) w.Refuse();
  for (int i = 0; i < 9 && !w.Refused(); ++i) w.Tln(table + i * CTI_TLN_TEXT_SIZE);
  return w.Send();
}

int CtiGetPorTfeAvaTln(int door, int profile) { return Get2(POR_TFE_AVA_TLN, door, profile); }
// Door and profile come first, then two bytes per table entry.
int CtiSetPorTfeAvaTln(int door, int profile, int count, const unsigned char* table) {
  RequestWriter w = Set(POR_TFE_AVA_TLN);
  w.Byte(door).Byte(profile);
  return Entries(w, count, table).Send();
}

int CtiGetPorTfeAvaProfil(int door, int day) { return Get2(POR_TFE_AVA_PROFIL, door, day); }
int CtiSetPorTfeAvaProfil(int door, int profileA, int profileB, int day) {
  // The day comes before the two profiles, as in CtiSetPorMsnAvaProfil.
  return Set(POR_TFE_AVA_PROFIL).Byte(door).Byte(day).Byte(profileA).Byte(profileB).Send();
}

int CtiGetPorTfeAvaSchaltzeit(int door, int day) { return Get2(POR_TFE_AVA_SCHALTZEIT, door, day); }
int CtiSetPorTfeAvaSchaltzeit(int door, int day, int hoursA, int minutesA, int hoursB, int minutesB) {
  // Body: door, day, then the first switch time as hours and minutes and the second the same way.
  return Set(POR_TFE_AVA_SCHALTZEIT).Byte(door).Byte(day).Byte(hoursA).Byte(minutesA).Byte(hoursB).Byte(minutesB).Send();
}

int CtiGetPorTfeRufDauer(int door) { return Get(POR_TFE_RUF_DAUER).Byte(door).Send(); }
int CtiSetPorTfeRufDauer(int door, int duration) { return Set(POR_TFE_RUF_DAUER).Byte(door).Byte(duration).Send(); }

// The get request is the group byte plus two zero bytes, sent with item TLN_GRUPPEN_AVA under
// class POR.
int CtiGetPorGruppenAvaTln(int group) { return Get(TLN_GRUPPEN_AVA).Byte(group).Zeros(2).Send(); }
int CtiSetPorGruppenAvaTln(int group, int count, const unsigned char* table) {
  // The set request uses item K_CTI_POR_GRUPPEN_AVA_TLN and carries the group byte, then two bytes
  // per table entry.
  RequestWriter w = Set(K_CTI_POR_GRUPPEN_AVA_TLN);
  w.Byte(group);
  return Entries(w, count, table).Send();
}
