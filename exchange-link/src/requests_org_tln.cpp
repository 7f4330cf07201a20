// Requests of the classes ORG (companies, groups, company speed-dial numbers) and TLN
// (extensions).
#include <cstring>

#include "exchange_link/cti_requests.h"
#include "request_writer.h"

using cti::RequestWriter;

namespace {
// Each helper starts a writer for its class. Every request returns Send's result, which is 0 when
// the request did not fit.
RequestWriter Org(int op, unsigned char item) { return RequestWriter(K_CTI_ORG, op, item); }
RequestWriter Tln(int op, unsigned char item) { return RequestWriter(K_CTI_TLN, op, item); }

// One number of a speed-dial or number list: [k][k packed bytes], an empty text as [0].
void RnrEntry(RequestWriter& w, const char* text) {
  // Only the first CTI_RNR_TEXT_SIZE characters are looked at, so a table slot need not be
  // NUL-terminated.
  if (!text || strnlen(text, CTI_RNR_TEXT_SIZE) == 0) {
    w.Byte(0);
    return;
  }
  // The length byte goes in before the number because Dial's count is known only afterwards:
  // "0301234" becomes 04 03 01 23 4F.
  w.Byte(0);  // the length byte, filled in below
  int at = w.Size() - 1;
  w.Dial(text, CTI_RNR_TEXT_SIZE);
  // A refused Dial leaves no count to patch, and the refused writer sends nothing.
  if (!w.Refused()) w.Patch(at, w.LastCount());
}

// Each entry takes two bytes of the table, so count 3 copies 6 bytes. A negative count refuses the
// request, as does a null table with a positive count.
int ByteTable(unsigned char item, int p1, int count, const unsigned char* table) {
  RequestWriter w = Org(K_CTI_SET, item);
  w.Byte(p1);
  if (count < 0) w.Refuse();
  return w.Bytes(table, 2L * count).Send();
}
}  // namespace

int CtiGetOrgLogoFa(int company) { return Org(K_CTI_GET, ORG_LOGO_FA).Byte(company).Send(); }
int CtiSetOrgLogoFa(int company, const char* text) {
  // Text writes the NUL and Zeros adds one more, so the logo ends in two zero bytes.
  return Org(K_CTI_SET, ORG_LOGO_FA).Byte(company).Text(text).Zeros(1).Send();
}

int CtiGetOrgTlnFa(int company) { return Org(K_CTI_GET, ORG_TLN_FA).Byte(company).Send(); }
int CtiSetOrgTlnFa(int company, int count, const unsigned char* table) {
  return ByteTable(ORG_TLN_FA, company, count, table);
}
int CtiGetOrgTlnGrp(int group) { return Org(K_CTI_GET, ORG_TLN_GRP).Byte(group).Send(); }
int CtiSetOrgTlnGrp(int group, int count, const unsigned char* table) {
  return ByteTable(ORG_TLN_GRP, group, count, table);
}

int CtiGetOrgRnrFa(int list, int company, int first) {
  return Org(K_CTI_GET, ORG_RNR_FA).Byte(list).Byte(company).U16Be(static_cast<std::uint32_t>(first)).Send();
}

int CtiSetOrgRnrFa(int list, int company, int first, int firstEntry, int count, const char* table) {
  RequestWriter w = Org(K_CTI_SET, ORG_RNR_FA);
  w.Byte(list).Byte(company).U16Be(static_cast<std::uint32_t>(first));
  // Entries are read starting at slot firstEntry, each slot CTI_RNR_TEXT_SIZE characters wide. The
  // loop stops at the first refusal, so no later slot is read.
  if (count < 0 || firstEntry < 0 || (count > 0 && !table)) w.Refuse();
  for (int i = 0; i < count && !w.Refused(); ++i)
    RnrEntry(w, table + static_cast<long>(firstEntry + i) * CTI_RNR_TEXT_SIZE);
  return w.Send();
}

int CtiSetOrgRnrFaEntry(int list, int company, int entry, const char* number) {
  RequestWriter w = Org(K_CTI_SET, ORG_RNR_FA);
  w.Byte(list).Byte(company).U16Be(static_cast<std::uint32_t>(entry));
  // Unlike RnrEntry, an empty number still goes through Dial, which packs it as one counted 0xFF
  // byte, so the length byte becomes 1.
  w.Byte(0);  // the length byte, filled in below
  int at = w.Size() - 1;
  w.Dial(number);
  if (!w.Refused()) w.Patch(at, w.LastCount());
  // Nine zero bytes follow the number. After a refused Dial they are skipped and Send returns 0.
  return w.Zeros(9).Send();
}

int CtiDelOrgRnrFa(int list, int company, int first, int last) {
  return Org(K_CTI_DEL, ORG_RNR_FA)
      .Byte(list)
      .Byte(company)
      .U16Be(static_cast<std::uint32_t>(first))
      .U16Be(static_cast<std::uint32_t>(last))
      .Send();
}

int CtiGetOrgFaStatus(int company) { return Org(K_CTI_GET, ORG_FA_STATUS).Byte(company).Send(); }
int CtiSetOrgFaStatus(int company, int status) {
  return Org(K_CTI_SET, ORG_FA_STATUS).Byte(company).Byte(status).Send();
}
int CtiGetOrgFaCode(int company) { return Org(K_CTI_GET, ORG_FA_CODE).Byte(company).Send(); }
int CtiSetOrgFaCode(int company, const char* code) {
  // The code field is 7 bytes, so at most 6 characters are sent.
  return Org(K_CTI_SET, ORG_FA_CODE).Byte(company).TextField(code, 7).Send();
}
int CtiGetOrgFaAnzahl() { return Org(K_CTI_GET, ORG_FA_ANZAHL).Send(); }
int CtiSetOrgFaAnzahl(int count) { return Org(K_CTI_SET, ORG_FA_ANZAHL).Byte(count).Send(); }
int CtiGetOrgFaMoh(int company) { return Org(K_CTI_GET, ORG_FA_MOH).Byte(company).Send(); }
int CtiSetOrgFaMoh(int company, int mode) { return Org(K_CTI_SET, ORG_FA_MOH).Byte(company).Byte(mode).Send(); }

int CtiGetTlnUmleitung(const char* number, int kind) {
  return Tln(K_CTI_GET, TLN_UMLEITUNG).Tln(number).Byte(kind).Send();
}
int CtiSetTlnUmleitung(const char* number, int kind, int delay, int active, const char* target) {
  return Tln(K_CTI_SET, TLN_UMLEITUNG).Tln(number).Byte(kind).Byte(delay).Byte(active).Dial(target).Send();
}

int CtiGetTlnHotlineRnr(const char* number) { return Tln(K_CTI_GET, TLN_HOTLINE_RNR).Tln(number).Send(); }
int CtiSetTlnHotlineRnr(const char* number, const char* hotline, const char* delay) {
  // The delay text is parsed and only its low 8 bits are sent: "20" gives 0x14, and "300" gives
  // 0x2C.
  return Tln(K_CTI_SET, TLN_HOTLINE_RNR).Tln(number).Byte(CtiTextValue(delay)).Dial(hotline).Send();
}

int CtiGetTlnRechte(const char* number) { return Tln(K_CTI_GET, TLN_RECHTE).Tln(number).Send(); }
int CtiSetTlnRechte(const char* number, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4,
                    std::uint32_t w5, int rights) {
  // Body: 2 number bytes, five 32-bit words little-endian, then one rights byte, 23 bytes in all.
  return Tln(K_CTI_SET, TLN_RECHTE).Tln(number).U32Le(w1).U32Le(w2).U32Le(w3).U32Le(w4).U32Le(w5).Byte(rights).Send();
}

int CtiGetTlnSonstiges(const char* number) { return Tln(K_CTI_GET, TLN_SONSTIGES).Tln(number).Send(); }
int CtiSetTlnSonstiges(const char* number, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9,
                       int p10, int p11, int p12, int p13) {
  // Three zero bytes sit between the first two settings and the remaining ten.
  return Tln(K_CTI_SET, TLN_SONSTIGES)
      .Tln(number).Byte(p2).Byte(p3).Zeros(3)
      .Byte(p4).Byte(p5).Byte(p6).Byte(p7).Byte(p8).Byte(p9).Byte(p10).Byte(p11).Byte(p12).Byte(p13)
      .Send();
}

// The get request carries 26 zero bytes, the same size as the set request's block.
int CtiGetTlnChefSek() { return Tln(K_CTI_GET, TLN_CHEF_SEK).Zeros(26).Send(); }
// Exactly 26 bytes are copied; a null pointer refuses the request.
int CtiSetTlnChefSek(const unsigned char* bytes26) { return Tln(K_CTI_SET, TLN_CHEF_SEK).Bytes(bytes26, 26).Send(); }
