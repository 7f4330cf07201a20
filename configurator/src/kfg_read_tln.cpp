// Read-out of the organisation (ORG) and extension (TLN) items.
#include <cstring>
#include <string_view>

#include "config_model/input_mask.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "kfg_read_internal.h"

namespace kfgread {
namespace {

// Dereferences g_KfgRecord without a check, so the read-out needs a loaded record.
KfgSystemData& Sys() { return g_KfgRecord->KfgSystemBlock; }

// The session's slot range: 0 to 39 for unit 0, 40 up to TlnCount - 1 for the slave.
int RangeStart() { return SlaveSession() ? KFG_UNIT_SLOTS - 1 : -1; }
// In the master's session, a next slot at or past KFG_UNIT_SLOTS ends the walk with -1, so unit 0
// never reads the slave's extensions. The slave's walk runs to the record's end.
int NextSessionTln(int slot, int includeSpecial) {
  int next = g_KfgRecord->NextTln(slot, includeSpecial);
  if (next >= 0 && !SlaveSession() && next >= KFG_UNIT_SLOTS) return -1;
  return next;
}

// Looks the extension up by the BCD in the first two data bytes, or in fewer when the answer is
// shorter. Gives null both when no slot has that number and when the found slot holds no entry.
CTlnEntry* EntryOf(const Answer& a) {
  const int slot = g_KfgRecord->FindTlnByBcd(a.Data, a.Len < 2 ? a.Len : 2);
  return slot >= 0 ? g_KfgRecord->TlnEntries[slot] : nullptr;
}

// Extension numbers after data byte 0 of an ORG answer: n / 2 of them, as far as received.
template <class F>
void ForEachOrgNumber(const Answer& a, F f) {
  // Numbers sit in byte pairs from byte 1 on, and the break drops a pair cut off at the end. With
  // Len 5 the pairs 1-2 and 3-4 are read. With Len 4 count is still 2, but the second pair stops
  // at i + 1 = 4, so only one number is used.
  const int count = a.Len / 2;
  for (int k = 0; k < count; ++k) {
    const int i = 1 + 2 * k;
    if (i + 1 >= a.Len) break;
    const int slot = g_KfgRecord->FindTlnByBcd(a.Data + i, 2);
    // Numbers not in the record and empty slots are passed over.
    if (slot >= 0 && g_KfgRecord->TlnEntries[slot]) f(*g_KfgRecord->TlnEntries[slot]);
  }
}

// Callers set Company to -1 first, so the first call asks for company 0. FirmenEin 0 asks only
// company 0 and FirmenEin 1 asks companies 0 and 1; the call after the last returns the successor
// without a request.
int CompanyAdvance(int (*request)(int), int successor) {
  ++g_State.Company;
  if (g_State.Company > Sys().FirmenEin) return successor;
  request(g_State.Company);
  return KFG_STEP_WAIT;
}

// Blocks 0-2 ask lists 0, 1 and 2 with both extra arguments 0. Blocks 3-5 ask the same lists with
// 1 and 0 when two companies are on, else with 0 and 10. Block 6 moves on to the logos.
int RnrFaSend() {
  State& st = g_State;
  if (st.RnrBlock >= 6) return STEP_ORG_LOGO_FA;
  const int list = st.RnrBlock % 3;
  if (st.RnrBlock < 3) {
    CtiGetOrgRnrFa(list, 0, 0);
  } else {
    const int two = Sys().FirmenEin ? 1 : 0;
    CtiGetOrgRnrFa(list, two, two ? 0 : 10);
  }
  return KFG_STEP_WAIT;
}

}  // namespace

// With send set, each item puts its first request on the line; each answer stores its data and
// sends the next request. The result is KFG_STEP_WAIT while a request is out, else the step to run
// next.
int KfgReadOrg(IKfgReadJob* job, Answer& a, int send) {
  State& st = g_State;
  KfgSystemData& s = Sys();
  switch (a.Item()) {
    case ORG_FA_ANZAHL:
      if (send) {
        // The slave's session asks no company count and leaves FirmenEin unchanged.
        if (SlaveSession()) return STEP_POR_HAUPTANL;
        CtiGetOrgFaAnzahl();
        return KFG_STEP_WAIT;
      }
      Trace(job, "ORG_FA_ANZAHL");
      // Only the value 2 turns the second company on; any other count, 0 included, means one
      // company.
      s.FirmenEin = a.At(0) == 2 ? 1 : 0;
      return STEP_POR_HAUPTANL;
    case ORG_TLN_FA:
      if (!send) {
        Trace(job, "ORG_FA_ANZAHL (%d)", st.Company);
        if (a.Len >= 1) {
          const int company = a.At(0);
          // Byte 0 names the company, so an extension listed in both answers keeps the later
          // one's.
          ForEachOrgNumber(a, [&](CTlnEntry& e) { e.Firma = company; });
        }
      }
      // Companies 0 and 1 are asked whatever FirmenEin says; the answer for company 1 raises
      // Company to 2 and ends the item.
      st.Company = send ? 0 : st.Company + 1;
      if (st.Company > 1) return STEP_ORG_TLN_GRP;
      CtiGetOrgTlnFa(st.Company);
      return KFG_STEP_WAIT;
    case ORG_TLN_GRP:
      if (send) {
        // Answers only set flags, so the session's own slots are cleared first: 0 to
        // KFG_UNIT_SLOTS - 1 for the master, KFG_UNIT_SLOTS to UsedSlots() - 1 for the slave.
        const int from = SlaveSession() ? KFG_UNIT_SLOTS : 0;
        const int to = SlaveSession() ? g_KfgRecord->UsedSlots() : KFG_UNIT_SLOTS;
        for (int slot = from; slot < to; ++slot)
          if (CTlnEntry* e = g_KfgRecord->TlnEntries[slot])
            for (int& f : e->OrgGroupFlags) f = 0;
        st.OrgGroup = 0;
      } else {
        Trace(job, "ORG_TLN_GRP (%d)", st.OrgGroup);
        // A group byte of 4 or more would index past the four flags; such an answer stores nothing
        // but still counts.
        if (a.Len >= 1 && a.At(0) < 4) {
          const int group = a.At(0);
          ForEachOrgNumber(a, [&](CTlnEntry& e) { e.OrgGroupFlags[group] = 1; });
        }
        ++st.OrgGroup;
      }
      if (st.OrgGroup > 3) return STEP_ORG_RNR_FA;
      CtiGetOrgTlnGrp(st.OrgGroup);
      return KFG_STEP_WAIT;
    case ORG_RNR_FA:
      if (send) {
        st.RnrBlock = 0;
        return RnrFaSend();
      }
      Trace(job, "ORG_RNR_FA (%d)", st.RnrBlock);
      // The start index is the big-endian word at bytes 2-3 plus 10 times byte 1: byte 1 = 1 with
      // word 0 gives 10. Lists above 2 and starts outside 0 to 19 are dropped.
      if (a.Len >= 4 && a.At(0) <= 2) {
        const int first = a.U16Be(2) + 10 * a.At(1);
        if (first >= 0 && first < 20) UnpackBcdNumbers(s.FreiNrList[a.At(0)], first, 10, a.From(4), a.LenFrom(4));
      }
      ++st.RnrBlock;
      return RnrFaSend();
    case ORG_LOGO_FA:
      if (send) {
        st.Company = -1;
        return CompanyAdvance(CtiGetOrgLogoFa, STEP_ORG_FA_STATUS);
      }
      Trace(job, "ORG_LOGO_FA (%d)", st.Company);
      if (a.Len >= 1) {
        // Byte 0 = 0 fills company 0's logo; any other value fills company 1's.
        KfgFirma& f = s.FirmaEntry[a.At(0) == 0 ? 0 : 1];
        a.Text(1, f.LogoText, sizeof f.LogoText);
      }
      return CompanyAdvance(CtiGetOrgLogoFa, STEP_ORG_FA_STATUS);
    case ORG_FA_STATUS: {
      // The slave's session skips the company code and music-on-hold items.
      const int successor = SlaveSession() ? STEP_GEB_TLN_INFO : STEP_ORG_FA_CODE;
      if (send) {
        st.Company = -1;
        return CompanyAdvance(CtiGetOrgFaStatus, successor);
      }
      Trace(job, "ORG_FA_STATUS (%d)", st.Company);
      // Only bit 3 of byte 1 is kept: 0x08 gives 1, 0xF7 gives 0.
      if (a.Len >= 2) s.FirmaEntry[a.At(0) == 0 ? 0 : 1].Reserves9899 = a.At(1) >> 3 & 1;
      return CompanyAdvance(CtiGetOrgFaStatus, successor);
    }
    case ORG_FA_CODE:
      if (send) {
        st.Company = -1;
        return CompanyAdvance(CtiGetOrgFaCode, STEP_ORG_FA_MOH);
      }
      Trace(job, "ORG_FA_CODE (%d)", st.Company);
      // There is one code field, so only company 0's answer is stored.
      if (st.Company == 0 && a.Len >= 1) a.Text(1, s.FirmaCode, sizeof s.FirmaCode);
      return CompanyAdvance(CtiGetOrgFaCode, STEP_ORG_FA_MOH);
    case ORG_FA_MOH:
      if (send) {
        st.Company = -1;
        return CompanyAdvance(CtiGetOrgFaMoh, STEP_GEB_ANL_STATUS);
      }
      Trace(job, "ORG_FA_MOH (%d)", st.Company);
      // Wire values 0 to 2 are stored as 1 to 3; larger values leave MohMode unchanged.
      if (a.Len >= 2 && a.At(1) <= 2) s.MohMode = a.At(1) + 1;
      return CompanyAdvance(CtiGetOrgFaMoh, STEP_GEB_ANL_STATUS);
    default:
      return KFG_STEP_WAIT;
  }
}

// ---- TLN -------------------------------------------------------------------------------

namespace {

// Bytes 2-3 form a little-endian word whose bits fill the flags out of order, for example flag 1
// from bit 2 and flag 6 from bit 12. Flags 2 and 5 take bit 4 of bytes 14 and 10, and flag 11 is
// set when bit 0 of byte 10 is clear.
void StoreRechte(const Answer& a, CTlnEntry& e) {
  const unsigned word = static_cast<unsigned>(a.At(2) | a.At(3) << 8);
  auto bit = [&](int b) { return static_cast<int>(word >> b & 1); };
  int* f = e.FeatureFlags;
  f[0] = bit(0);
  f[1] = bit(2);
  f[2] = a.At(14) >> 4 & 1;
  f[3] = bit(1);
  f[4] = bit(3);
  f[5] = a.At(10) >> 4 & 1;
  f[6] = bit(12);
  f[7] = bit(13);
  f[8] = bit(4);
  f[9] = bit(8);
  f[10] = bit(9);
  f[11] = (a.At(10) & 1) == 0 ? 1 : 0;
  f[12] = bit(5);
  f[13] = bit(6);
  f[14] = bit(15);
  // Values 4, 8, 12, 20 and 28 give classes 1, 2, 3, 4 and 6; every other value, 0 included, gives
  // class 5.
  switch (a.At(22)) {
    case 4: e.RechteKlasse = 1; break;
    case 8: e.RechteKlasse = 2; break;
    case 12: e.RechteKlasse = 3; break;
    case 20: e.RechteKlasse = 4; break;
    case 28: e.RechteKlasse = 6; break;
    default: e.RechteKlasse = 5; break;
  }
  // Other values leave KlasseText as it was.
  switch (a.At(18)) {
    case 0x10: SetText(e.KlasseText, MenText(145)); break;
    case 0x30: SetText(e.KlasseText, MenText(230)); break;
    case 0xF0: SetText(e.KlasseText, MenText(181)); break;
    default: break;
  }
}

// BCD bytes are printed as hex digits, so 0x08 and 0x30 give 08:30. The pair 0xFF, 0xFF shows
// MenText(100) instead.
void StoreTime(char (&field)[10], int hours, int minutes) {
  char text[8];
  std::snprintf(text, sizeof text, "%.2x:%.2x", hours, minutes);
  const char* shown = text;
  if (std::strcmp(text, "ff:ff") == 0) shown = MenText(100);
  char copy[10];
  SetText(copy, shown);
  FormatByMask(copy, "nn:nn", MenText(100), field);
}

void StoreSonstiges(const Answer& a, CTlnEntry& e) {
  StoreTime(e.Zeit1, a.At(2), a.At(3));
  StoreTime(e.Zeit2, a.At(8), a.At(9));
  // Bits 0 to 6 of byte 7 give one flag per weekday.
  for (int k = 0; k < 7; ++k) e.WeekdayFlags[k] = a.At(7) >> k & 1;
  const int typeA = a.At(11), typeB = a.At(10);
  // Bytes 11/10 must match as a pair: 7/0x70 gives 7, 1/0x10 gives 1, 2/0x20 gives 3, 2/0x40 gives
  // 4 and 4/0x10 gives 2. Any other pair gives 5 when bit 3 of byte 11 is set, else 1.
  if (typeA == 7 && typeB == 0x70) e.TlnTyp = 7;
  else if (typeA == 1 && typeB == 0x10) e.TlnTyp = 1;
  else if (typeA == 2 && typeB == 0x20) e.TlnTyp = 3;
  else if (typeA == 2 && typeB == 0x40) e.TlnTyp = 4;
  else if (typeA == 4 && typeB == 0x10) e.TlnTyp = 2;
  else e.TlnTyp = (typeA & 0x08) ? 5 : 1;
  // Byte 12 = 1 sets mode 0 with MenText(258). Values 2 and 3 look the MSN up by bytes 14, 15 and
  // 13, with mode 1 only for 3. Other values leave both fields.
  switch (a.At(12)) {
    case 1:
      e.SonstigesMode = 0;
      SetText(e.OutMsn, MenText(258));
      break;
    case 2:
    case 3:
      e.SonstigesMode = a.At(12) == 3 ? 1 : 0;
      // A port without that number leaves the outgoing MSN as it was.
      g_KfgRecord->GetPortNumber(e.OutMsn, a.At(14), a.At(15), a.At(13));
      break;
    default:
      break;
  }
}

// The answer holds two 13-byte records at offsets 0 and 13. A record with an empty first number is
// reset to defaults (SekNrB 1, the rest zero or empty) and its other bytes are not read.
void StoreChefSek(const Answer& a) {
  for (int i = 0; i < 2; ++i) {
    KfgChefSek& c = Sys().ChefSekEntry[i];
    const int b = 13 * i;
    a.Digits4(b, c.SekRnr, sizeof c.SekRnr);
    if (c.SekRnr[0] == 0) {
      c.SekAktiv = 0;
      c.SekNrA = 0;
      c.SekNrB = 1;
      SetText(c.Chef1Rnr, "");
      c.Chef1Aktiv = 0;
      c.Chef1Nr = 0;
      SetText(c.Chef2Rnr, "");
      c.Chef2Aktiv = 0;
      c.Chef2Nr = 0;
      continue;
    }
    c.SekAktiv = a.At(b + 2);
    c.SekNrA = static_cast<std::uint8_t>(a.At(b + 3));
    c.SekNrB = static_cast<std::uint8_t>(a.At(b + 4));
    a.Digits4(b + 5, c.Chef1Rnr, sizeof c.Chef1Rnr);
    c.Chef1Aktiv = a.At(b + 7);
    c.Chef1Nr = static_cast<std::uint8_t>(a.At(b + 8));
    a.Digits4(b + 9, c.Chef2Rnr, sizeof c.Chef2Rnr);
    c.Chef2Aktiv = a.At(b + 11);
    c.Chef2Nr = static_cast<std::uint8_t>(a.At(b + 12));
  }
}

// Byte 2 picks which set of three is written, byte 4 sets its active flag and the number starts at
// byte 5. Only kind 2 also takes byte 3 as decimal delay text; other kinds change nothing.
void StoreUmleitung(const Answer& a, CTlnEntry& e) {
  char text[8];
  switch (a.At(2)) {
    case 0:
      e.UmlSofortAktiv = a.At(4);
      a.Digits24(5, e.UmlSofortRnr, sizeof e.UmlSofortRnr);
      break;
    case 1:
      e.UmlBesetztAktiv = a.At(4);
      a.Digits24(5, e.UmlBesetztRnr, sizeof e.UmlBesetztRnr);
      break;
    case 2:
      e.UmlZeitAktiv = a.At(4);
      a.Digits24(5, e.UmlZeitRnr, sizeof e.UmlZeitRnr);
      std::snprintf(text, sizeof text, "%d", a.At(3));
      SetText(e.UmlDelay, text);
      break;
    default:
      break;
  }
}

// One request per extension of the session: the next slot, or the successor after the last.
int TlnAdvance(std::uint8_t item, int includeSpecial, int successor) {
  // Any item other than TLN_RECHTE and TLN_SONSTIGES sends the hotline request.
  State& st = g_State;
  st.TlnSlot = NextSessionTln(st.TlnSlot, includeSpecial);
  if (st.TlnSlot < 0) return successor;
  const char* number = g_KfgRecord->GetTlnNumber(st.TlnSlot);
  switch (item) {
    case TLN_RECHTE: CtiGetTlnRechte(number); break;
    case TLN_SONSTIGES: CtiGetTlnSonstiges(number); break;
    default: CtiGetTlnHotlineRnr(number); break;
  }
  return KFG_STEP_WAIT;
}

// Walks every session extension, special types included, for kinds 0, 1 and 2 in turn. At a kind's
// end, reentry keeps the send pass of STEP_TLN_UMLEITUNG from restarting at kind 0. After kind 2
// the company items follow.
int UmlAdvance(int& reentry) {
  State& st = g_State;
  st.TlnSlot = NextSessionTln(st.TlnSlot, 1);
  if (st.TlnSlot >= 0) {
    CtiGetTlnUmleitung(g_KfgRecord->GetTlnNumber(st.TlnSlot), st.UmlKind);
    return KFG_STEP_WAIT;
  }
  if (st.UmlKind >= 2) return STEP_ORG_FA_ANZAHL;
  ++st.UmlKind;
  st.TlnSlot = RangeStart();
  reentry = 1;
  return STEP_TLN_UMLEITUNG;
}

}  // namespace

// A tolerated answer is traced but not stored, and the walk still moves on.
int KfgReadTln(IKfgReadJob* job, Answer& a, int send, int tolerated, int& reentry) {
  State& st = g_State;
  const std::uint8_t item = a.Item();
  // Taken before TlnSlot moves on, so the trace names the extension this answer belongs to.
  const char* slotNumber = st.TlnSlot >= 0 ? g_KfgRecord->GetTlnNumber(st.TlnSlot) : "";
  switch (item) {
    case TLN_RECHTE:
    case TLN_SONSTIGES:
    case TLN_HOTLINE_RNR: {
      // Chain: TLN_RECHTE, TLN_SONSTIGES, TLN_HOTLINE_RNR, then the port group item.
      const int successor = item == TLN_RECHTE ? STEP_TLN_SONSTIGES
                            : item == TLN_SONSTIGES ? STEP_TLN_HOTLINE_RNR
                                                    : STEP_POR_GRUPPEN_AVA_TLN;
      if (send) {
        st.TlnSlot = RangeStart();
        return TlnAdvance(item, 0, successor);
      }
      Trace(job, item == TLN_RECHTE ? "TLN_RECHTE (%s)" : item == TLN_SONSTIGES ? "TLN_SONSTIGES (%s)" : "TLN_HOTLINE_RNR (%s)",
            slotNumber);
      if (!tolerated) {
        if (CTlnEntry* e = EntryOf(a)) {
          if (item == TLN_RECHTE) {
            StoreRechte(a, *e);
          } else if (item == TLN_SONSTIGES) {
            StoreSonstiges(a, *e);
          } else {
            // The number starts at byte 3; the delay comes from byte 2 as decimal text.
            a.Digits24(3, e->HotlineRnr, sizeof e->HotlineRnr);
            char text[8];
            std::snprintf(text, sizeof text, "%d", a.At(2));
            SetText(e->HotlineDelay, text);
          }
        }
      }
      return TlnAdvance(item, 0, successor);
    }
    case TLN_CHEF_SEK:
      if (send) {
        CtiGetTlnChefSek();
        return KFG_STEP_WAIT;
      }
      // The ChefSek table is stored only in the master's session.
      if (!SlaveSession()) StoreChefSek(a);
      return STEP_TLN_UMLEITUNG;
    case TLN_UMLEITUNG:
      if (send) {
        // A set reentry means UmlAdvance has already prepared the next kind's walk; clearing it
        // lets a later start reset to kind 0.
        if (reentry) {
          reentry = 0;
        } else {
          st.UmlKind = 0;
          st.TlnSlot = RangeStart();
        }
        return UmlAdvance(reentry);
      }
      Trace(job, "TLN_UMLEITUNG (%d:%s)", st.UmlKind, slotNumber);
      if (!tolerated)
        if (CTlnEntry* e = EntryOf(a)) StoreUmleitung(a, *e);
      return UmlAdvance(reentry);
    default:
      return KFG_STEP_WAIT;
  }
}

}  // namespace kfgread
