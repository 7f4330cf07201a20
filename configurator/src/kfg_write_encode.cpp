// The write-back's encoders: number lists behind flag strings, an extension's rights, other
// settings and charge settings, and time texts as packed BCD. The inverse of the read-out's
// decoding.
#include <cstring>
#include <string_view>

#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "configurator/kfg_write.h"
#include "config_model/kfg_record.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"

namespace {

// Any non-digit counts as 0, so a malformed time text still gives a nibble instead of failing.
int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Positions outside the flag string read as off, so callers can pass computed positions such as
// TlnCount + 5 unchecked.
bool FlagSet(const AvaFlags& flags, int pos) { return pos >= 0 && pos < AVA_FLAG_COUNT && flags[pos] == '1'; }

// The entry of a slot, or a new one's settings for a slot without an entry.
const CTlnEntry& EntryOf(int slot, CTlnEntry& fresh) {
  // Out-of-range slots and slots with no stored entry fall back to the caller's default entry, so
  // the returned reference is valid only while fresh lives.
  const CTlnEntry* e = slot >= 0 && slot < KFG_SLOT_COUNT ? g_KfgRecord->TlnEntries[slot] : nullptr;
  return e ? *e : fresh;
}

// The unit that following requests address is chosen here, so this must run before the send: slots
// from KFG_UNIT_SLOTS up go to unit 1.
void SetUnitOfSlot(int slot) { g_CtiUnit = static_cast<unsigned char>(slot >= KFG_UNIT_SLOTS ? 1 : 0); }

// Only classes 1 to 6 have codes, class 3 giving 12 for example; -1 lets the caller substitute a
// new extension's class.
int RightsCode(int klasse) {
  switch (klasse) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 12;
    case 4: return 20;
    case 5: return 24;
    case 6: return 28;
    default: return -1;
  }
}

struct TypeCodes {
  int A, B;
};
// An unknown type leaves c untouched and returns false, and types 5 and 6 share one pair of codes.
bool TypeCodesOf(int type, TypeCodes& c) {
  switch (type) {
    case 1: c = {1, 0x10}; return true;
    case 2: c = {4, 0x10}; return true;
    case 3: c = {2, 0x20}; return true;
    case 4: c = {2, 0x40}; return true;
    case 5: case 6: c = {8, 0x10}; return true;
    case 7: c = {7, 0x70}; return true;
    default: return false;
  }
}

}  // namespace

// The first two characters are packed as BCD, so "23:15" gives 0x23, while the MenText(100) text
// gives 0xFF and a null or empty text gives 0.
std::uint8_t TimeTextHourBcd(const char* text) {
  const std::string_view t = text ? text : "";
  if (t == MenText(100)) return 0xFF;
  const int hi = t.size() > 0 ? Digit(t[0]) : 0, lo = t.size() > 1 ? Digit(t[1]) : 0;
  return static_cast<std::uint8_t>(hi << 4 | lo);
}

// The two characters after the colon are packed, so "07:30" gives 0x30 and "7:5" gives 0x50,
// because the missing low nibble stays zero. A text without a colon gives 0.
std::uint8_t TimeTextMinuteBcd(const char* text) {
  const std::string_view t = text ? text : "";
  if (t == MenText(100)) return 0xFF;
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos) return 0;
  const char c1 = colon + 1 < t.size() ? t[colon + 1] : 0, c2 = colon + 2 < t.size() ? t[colon + 2] : 0;
  const int hi = Digit(c1) << 4;
  return static_cast<std::uint8_t>(IsDigit(c2) ? hi | Digit(c2) : hi);
}

// Fills out with up to KFG_RUF_LIST_MAX numbers of two packed bytes each, taken from the positions
// set in flags. Extension slots come first by slot index, then the virtual extension at TlnCount +
// 1, then the four call groups at TlnCount + 2 to + 5. Returns how many numbers were written, 0
// without a record.
int BuildRufNumberList(const AvaFlags& flags, unsigned char (&out)[2 * KFG_RUF_LIST_MAX]) {
  if (g_KfgRecord == nullptr) return 0;
  const CKfgRecord& r = *g_KfgRecord;
  const KfgSystemData& s = r.KfgSystemBlock;
  int count = 0;
  auto add = [&](const char (&number)[3]) {
    // The local copy hands the packer a terminated text; a full list or an empty field adds
    // nothing.
    if (count >= KFG_RUF_LIST_MAX || FieldEmpty(number)) return;
    char text[3];
    SetText(text, FieldText(number));
    // A pack that yields fewer than two bytes leaves count unchanged, so the next number takes
    // that spot.
    count += CtiPackTlnNumber(out + 2 * count, 2, text) / 2;
  };
  for (int slot = r.NextTln(-1, 0); slot >= 0; slot = r.NextTln(slot, 0))
    if (FlagSet(flags, slot)) add(s.TlnNumbers[slot]);
  if (r.HasVirtTln() && FlagSet(flags, s.TlnCount + 1)) add(s.VirtTln.Rnr);
  for (int g = 0; g < 4; ++g)
    if (FlagSet(flags, s.TlnCount + 2 + g)) add(s.Rufgruppe[g].Rnr);
  return count;
}

int SendTlnRechte(int slot) {
  SetUnitOfSlot(slot);
  CTlnEntry fresh;
  const CTlnEntry& e = EntryOf(slot, fresh);
  const int* f = e.FeatureFlags;
  // Feature bit -> FeatureFlags index; a greyed flag (-1) counts as off.
  static constexpr struct { int Bit, Index; } kBits[] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 8}, {5, 12},
                                                          {6, 13}, {8, 9}, {9, 10}, {12, 6}, {13, 7}, {15, 14}};
  std::uint32_t features = 0;
  // Each kBits pair copies one flag into one bit, so FeatureFlags[3] == 1 sets bit 1.
  for (const auto& b : kBits)
    if (f[b.Index] == 1) features |= 1u << b.Bit;
  // Only feature bits 0 to 6 join the fixed high byte, so features 0x1005 give mask 0xFF05.
  const std::uint32_t mask = 0xFF00u | (features & 0x7F);
  // Bit 0 needs f[11] to be exactly 0 and bit 4 needs f[5] to be 1, so a greyed -1 sets neither.
  const std::uint32_t third = 0xFF00u | (f[11] == 0 ? 0x01u : 0u) | (f[5] == 1 ? 0x10u : 0u);
  // Any nonzero f[2], a greyed -1 included, sets 0x10.
  const std::uint32_t fourth = 0x20u | (f[2] != 0 ? 0x10u : 0u);
  const std::string_view klasse = FieldText(e.KlasseText);
  // Each of the three class texts has its own code, and any other text sends 0.
  const std::uint32_t cls = klasse == MenText(181) ? 0xF0u : klasse == MenText(145) ? 0x10u : klasse == MenText(230) ? 0x30u : 0u;
  // A rights class outside the table has no code: that of a new extension goes out.
  int rights = RightsCode(e.RechteKlasse);
  if (rights < 0) rights = RightsCode(fresh.RechteKlasse);
  return CtiSetTlnRechte(g_KfgRecord->GetTlnNumber(slot), features, mask, third, fourth, cls, rights);
}

int SendTlnSonstiges(int slot) {
  SetUnitOfSlot(slot);
  CTlnEntry fresh;
  const CTlnEntry& e = EntryOf(slot, fresh);
  char zeit1[sizeof e.Zeit1], zeit2[sizeof e.Zeit2], outMsn[sizeof e.OutMsn];
  SetText(zeit1, FieldText(e.Zeit1));
  SetText(zeit2, FieldText(e.Zeit2));
  SetText(outMsn, FieldText(e.OutMsn));
  // Day k sets bit k, so days 0 and 6 give 0x41.
  int weekdays = 0;
  for (int k = 0; k < 7; ++k)
    if (e.WeekdayFlags[k] != 0) weekdays |= 1 << k;
  TypeCodes t{};
  if (!TypeCodesOf(e.TlnTyp, t)) TypeCodesOf(fresh.TlnTyp, t);  // no code: a new extension's
  const bool none = std::string_view(outMsn) == MenText(258);
  // The MenText(258) text gives code 1; any other text gives 2 or 3 depending on whether
  // SonstigesMode is 0.
  const int msnCode = none ? 1 : e.SonstigesMode == 0 ? 2 : 3;
  int port = 0, msn = 0, unit = 0;
  if (!none && outMsn[0] != 0) g_KfgRecord->FindPortOfNumber(outMsn, port, msn, unit);
  // Port, MSN and unit go out as zero whenever no real number is named.
  if (none || outMsn[0] == 0) port = msn = unit = 0;
  const int text204 = FieldText(e.SonstigesText) == MenText(204) ? 1 : 0;
  // The type codes go out B before A.
  return CtiSetTlnSonstiges(g_KfgRecord->GetTlnNumber(slot), TimeTextHourBcd(zeit1), TimeTextMinuteBcd(zeit1),
                            weekdays, TimeTextHourBcd(zeit2), TimeTextMinuteBcd(zeit2), t.B, t.A, msnCode, unit,
                            port, msn, text204);
}

int SendGebTlnInfo(int slot) {
  // A negative slot sends no entry and ends the data phase instead.
  if (slot < 0) return CtiGetAnlKfgDataEnde();
  CTlnEntry fresh;
  CTlnEntry* stored = slot < KFG_SLOT_COUNT ? g_KfgRecord->TlnEntries[slot] : nullptr;
  const CTlnEntry& e = stored ? *stored : fresh;
  int flags = 0;
  // Special extension types send neither the pulse bits nor the GebInfo bit.
  if (!e.IsSpecialType()) {
    const std::string_view pulse = FieldText(e.MeteringPulse);
    if (pulse == "12") flags |= 1;
    else if (pulse == "16") flags |= 2;
    if (e.GebInfo) flags |= 4;
  }
  if (e.GebAnrufe) flags |= 0x10;
  if (e.GebGespraeche) flags |= 0x20;
  if (e.GebVerbindung) flags |= 8;
  // GebZiel 0, 1 and 2 set bits 6 and 7 to 0x40, 0x80 and 0xC0, and other values leave both clear:
  // pulse "16", GebInfo and GebZiel 1 give 0x86.
  if (e.GebZiel == 0) flags |= 0x40;
  else if (e.GebZiel == 1) flags |= 0x80;
  else if (e.GebZiel == 2) flags |= 0xC0;
  char factor[sizeof e.GebFaktor], limit[sizeof e.GebLimit];
  SetText(factor, FieldText(e.GebFaktor));
  SetText(limit, FieldText(e.GebLimit));
  const int reset = e.GebReset == 1 ? 1 : 0;
  const int sent = CtiSetGebTlnInfo(g_KfgRecord->GetTlnNumber(slot), static_cast<int>(CtiTextValue(factor)),
                                    static_cast<int>(CtiTextValue(limit)), flags, reset);
  // The stored counter is cleared whether or not sending succeeded, and only a stored entry is
  // changed.
  if (reset && stored) stored->GebCounter = 0;
  return sent;
}
