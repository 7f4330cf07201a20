// Every field of a configuration record as "path=value" lines, and a comparison of two such
// lists that names each field that differs. Texts are shown up to their NUL within their
// width, bytes outside printable ASCII as \xHH.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "config_model/kfg_record.h"

namespace recdump {

// Collects one "path=value" string per field, in call order; the order only affects how DiffDumps
// lists its results, since it matches fields by path.
class Dump {
 public:
  // DumpRecord returns this as is, so two records dumped by the same code give the same paths in
  // the same order.
  std::vector<std::string> lines;

  // Numbers print in decimal without quotes, so a zero number shows as path=0 while an empty text
  // shows as path=''.
  void Int(const std::string& path, long v) { lines.push_back(path + "=" + std::to_string(v)); }
  // The width comes from the array type, so the dump never reads past the field: a char[5] holding
  // "12345" with no NUL prints all five bytes and stops.
  template <std::size_t N>
  void Text(const std::string& path, const char (&t)[N]) {
    Raw(path, t, N, true);
  }
  // Fixed-width characters without a terminating NUL (the ring flags).
  void Chars(const std::string& path, const char* t, std::size_t n) { Raw(path, t, n, false); }
  // Each element gets its own line with an index suffix, such as FeatureFlags[0], FeatureFlags[1],
  // so a diff names the exact element; values are widened to long before printing.
  template <class T, std::size_t N>
  void Ints(const std::string& path, const T (&v)[N]) {
    for (std::size_t i = 0; i < N; ++i) Int(path + "[" + std::to_string(i) + "]", static_cast<long>(v[i]));
  }

 private:
  // Renders n bytes as one quoted value; with stopAtNul it ends at the first NUL, otherwise NUL
  // bytes inside the width print as \x00, so bytes after them still count in a comparison.
  void Raw(const std::string& path, const char* t, std::size_t n, bool stopAtNul) {
    std::string v;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      if (stopAtNul && c == 0) break;
      // Backslash is escaped too, so a literal backslash in a field is never mistaken for the
      // start of an escape: a byte 0x0A prints as \x0A and a backslash as \x5C.
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        v.push_back(static_cast<char>(c));
      } else {
        char b[8];
        // b holds the four characters of \xHH plus the terminating NUL; %02X gives two upper-case
        // hex digits for any unsigned char.
        std::snprintf(b, sizeof b, "\\x%02X", c);
        v += b;
      }
    }
    // The quotes make leading and trailing spaces visible in a diff line.
    lines.push_back(path + "='" + v + "'");
  }
};

// Builds indexed paths such as "unit[1]"; nesting gives paths like "sys.FreiNrList[2][19]".
inline std::string Ix(const std::string& base, int i) { return base + "[" + std::to_string(i) + "]"; }

// Shared by MSN entries and DDI ports; the prefix p tells the two apart.
inline void DumpSlot(Dump& d, const std::string& p, const SchaltzeitSlot& s) {
  d.Int(p + ".ProfileA", s.ProfileA);
  d.Int(p + ".ProfileB", s.ProfileB);
  d.Int(p + ".RwsProfileA", s.RwsProfileA);
  d.Int(p + ".RwsProfileB", s.RwsProfileB);
  d.Text(p + ".TimeA", s.TimeA);
  d.Text(p + ".TimeB", s.TimeB);
  d.Text(p + ".RwsTimeA", s.RwsTimeA);
  d.Text(p + ".RwsTimeB", s.RwsTimeB);
}

// Each profile's flags are printed over the full AVA_FLAG_COUNT width, whatever NULs they contain.
inline void DumpAva(Dump& d, const std::string& p, const AvaFlags (&ava)[AVA_PROFILE_COUNT]) {
  for (int k = 0; k < AVA_PROFILE_COUNT; ++k) d.Chars(Ix(p + ".Ava", k), ava[k], AVA_FLAG_COUNT);
}

inline void DumpUnit(Dump& d, const std::string& p, const CAnlUnit* u) {
  d.Int(p + ".present", u != nullptr);
  if (!u) return;
  d.Int(p + ".Role", u->Role);
  d.Int(p + ".ModelCode", u->ModelCode);
  d.Int(p + ".AnalogCount", u->AnalogCount);
  d.Int(p + ".IsdnPortCount", u->IsdnPortCount);
  d.Int(p + ".TfeCount", u->TfeCount);
  for (int k = 0; k < KFG_PORT_COUNT; ++k) {
    d.Int(Ix(p + ".Ports", k) + ".Present", u->Ports[k].Present);
    d.Int(Ix(p + ".Ports", k) + ".Kind", u->Ports[k].Kind);
  }
  d.Int(p + ".Rs232Count", u->Rs232Count);
  // Both serial interfaces are dumped whatever Rs232Count says, so a change in an unused interface
  // still shows.
  for (int s = 0; s < 2; ++s) {
    d.Int(Ix(p + ".Rs232", s) + ".Service", u->Rs232[s].Service);
    d.Int(Ix(p + ".Rs232", s) + ".BaudCode", u->Rs232[s].BaudCode);
  }
  d.Int(p + ".AktorCount", u->AktorCount);
  d.Ints(p + ".AktorState", u->AktorState);
  for (int a = 0; a < 2; ++a) d.Text(Ix(p + ".AktorFunction", a), u->AktorFunction[a]);

  // For each port the MSN table and the DDI port each get their own present line, and their
  // contents only when the pointer is set; a port may have both, either or neither.
  for (int k = 0; k < KFG_PORT_COUNT; ++k) {
    const std::string mp = Ix(p + ".MsnTables", k);
    const CMsnTable* m = u->MsnTables[k];
    d.Int(mp + ".present", m != nullptr);
    if (m) {
      // All ten entries are dumped, empty ones included.
      for (int e = 0; e < 10; ++e) {
        const std::string ep = Ix(mp + ".Entries", e);
        const MsnEntry& x = m->Entries[e];
        d.Text(ep + ".Msn", x.Msn);
        d.Int(ep + ".Rhythm", x.Rhythm);
        d.Int(ep + ".OnBusy", x.OnBusy);
        d.Int(ep + ".OnCw", x.OnCw);
        DumpAva(d, ep, x.Ava);
        for (int s = 0; s < KFG_SLOT_DAYS; ++s) DumpSlot(d, Ix(ep + ".Slots", s), x.Slots[s]);
      }
    }
    const std::string dp = Ix(p + ".DdiPorts", k);
    const CDdiPort* q = u->DdiPorts[k];
    d.Int(dp + ".present", q != nullptr);
    if (q) {
      d.Text(dp + ".Number", q->Number);
      d.Int(dp + ".Rhythm", q->Rhythm);
      d.Int(dp + ".DigitMode", q->DigitMode);
      d.Int(dp + ".OnBusy", q->OnBusy);
      d.Int(dp + ".OnCw", q->OnCw);
      for (int t = 0; t < 10; ++t) d.Text(Ix(dp + ".Targets", t), q->Targets[t]);
      DumpAva(d, dp, q->Ava);
      for (int s = 0; s < KFG_SLOT_DAYS; ++s) DumpSlot(d, Ix(dp + ".Slots", s), q->Slots[s]);
    }
  }

  // The TFE table and alarm data follow the same present-then-contents pattern as the per-port
  // tables.
  const CTfeTable* tfe = u->TfeTable;
  d.Int(p + ".TfeTable.present", tfe != nullptr);
  if (tfe) {
    for (int t = 0; t < 2; ++t) {
      const std::string tp = Ix(p + ".TfeTable.Entries", t);
      const TfeEntry& e = tfe->Entries[t];
      d.Int(tp + ".Reserved1", e.Reserved1);
      d.Text(tp + ".TfeNumber", e.TfeNumber);
      DumpAva(d, tp, e.Ava);
      d.Text(tp + ".RingDuration", e.RingDuration);
      for (int s = 0; s < KFG_SLOT_DAYS; ++s) {
        const std::string sp = Ix(tp + ".Slots", s);
        const TfeSlot& x = e.Slots[s];
        d.Int(sp + ".ProfileA", x.ProfileA);
        d.Int(sp + ".ProfileB", x.ProfileB);
        d.Int(sp + ".ExtraA", x.ExtraA);
        d.Int(sp + ".ExtraB", x.ExtraB);
        d.Text(sp + ".TimeA", x.TimeA);
        d.Text(sp + ".TimeB", x.TimeB);
        d.Text(sp + ".SlotText", x.SlotText);
      }
    }
  }

  const CAlarmData* al = u->AlarmData;
  d.Int(p + ".AlarmData.present", al != nullptr);
  if (al) {
    const std::string ap = p + ".AlarmData";
    d.Int(ap + ".AlarmWahl", al->AlarmWahl);
    d.Int(ap + ".AlarmAktiv", al->AlarmAktiv);
    for (int i = 0; i < 3; ++i) d.Text(Ix(ap + ".AlarmRnr", i), al->AlarmRnr[i]);
    d.Text(ap + ".AlarmDelay", al->AlarmDelay);
    d.Text(ap + ".AlarmUus", al->AlarmUus);
    for (int i = 0; i < 2; ++i) d.Text(Ix(ap + ".AktorZustand", i), al->AktorZustand[i]);
    for (int i = 0; i < 2; ++i) d.Text(Ix(ap + ".AlarmDauer", i), al->AlarmDauer[i]);
    for (int i = 0; i < 8; ++i) {
      d.Text(Ix(ap + ".AlarmZeit", i) + ".From", al->AlarmZeit[i].From);
      d.Text(Ix(ap + ".AlarmZeit", i) + ".To", al->AlarmZeit[i].To);
    }
  }
}

inline void DumpTln(Dump& d, const std::string& p, const CTlnEntry* e) {
  d.Int(p + ".present", e != nullptr);
  if (!e) return;
  d.Int(p + ".Firma", e->Firma);
  d.Int(p + ".TlnTyp", e->TlnTyp);
  d.Int(p + ".RechteKlasse", e->RechteKlasse);
  d.Text(p + ".KlasseText", e->KlasseText);
  d.Ints(p + ".FeatureFlags", e->FeatureFlags);
  d.Int(p + ".Reserved1", e->Reserved1);
  d.Int(p + ".UmlSofortAktiv", e->UmlSofortAktiv);
  d.Text(p + ".UmlSofortRnr", e->UmlSofortRnr);
  d.Int(p + ".UmlBesetztAktiv", e->UmlBesetztAktiv);
  d.Text(p + ".UmlBesetztRnr", e->UmlBesetztRnr);
  d.Int(p + ".UmlZeitAktiv", e->UmlZeitAktiv);
  d.Text(p + ".UmlZeitRnr", e->UmlZeitRnr);
  d.Text(p + ".UmlDelay", e->UmlDelay);
  d.Text(p + ".OutMsn", e->OutMsn);
  d.Int(p + ".SonstigesMode", e->SonstigesMode);
  d.Ints(p + ".OrgGroupFlags", e->OrgGroupFlags);
  d.Text(p + ".HotlineRnr", e->HotlineRnr);
  d.Text(p + ".HotlineDelay", e->HotlineDelay);
  d.Text(p + ".Zeit1", e->Zeit1);
  d.Text(p + ".Zeit2", e->Zeit2);
  d.Ints(p + ".WeekdayFlags", e->WeekdayFlags);
  d.Text(p + ".GebFaktor", e->GebFaktor);
  d.Text(p + ".GebLimit", e->GebLimit);
  d.Int(p + ".GebCounter", e->GebCounter);
  d.Int(p + ".GebReset", e->GebReset);
  d.Text(p + ".MeteringPulse", e->MeteringPulse);
  d.Int(p + ".GebInfo", e->GebInfo);
  d.Int(p + ".GebAnrufe", e->GebAnrufe);
  d.Int(p + ".GebGespraeche", e->GebGespraeche);
  d.Int(p + ".GebVerbindung", e->GebVerbindung);
  d.Int(p + ".GebZiel", e->GebZiel);
  d.Text(p + ".SonstigesText", e->SonstigesText);
}

// All paths start with "sys."; the block has no present line because it is held by value.
inline void DumpSystem(Dump& d, const KfgSystemData& s) {
  const std::string p = "sys";
  d.Int(p + ".TlnCount", s.TlnCount);
  d.Int(p + ".FirmenEin", s.FirmenEin);
  d.Int(p + ".FernAktor", s.FernAktor);
  d.Int(p + ".GebuehrErf", s.GebuehrErf);
  d.Int(p + ".MohMode", s.MohMode);
  d.Int(p + ".Anlagenart", s.Anlagenart);
  d.Int(p + ".AnlLanguage", s.AnlLanguage);
  // One number per slot across all KFG_SLOT_COUNT slots, regardless of TlnCount.
  for (int i = 0; i < KFG_SLOT_COUNT; ++i) d.Text(Ix(p + ".TlnNumbers", i), s.TlnNumbers[i]);
  d.Text(p + ".Lkz", s.Lkz);
  d.Text(p + ".Okz", s.Okz);
  d.Text(p + ".PttText", s.PttText);
  d.Text(p + ".AnlCode", s.AnlCode);
  d.Text(p + ".PttRate", s.PttRate);
  d.Text(p + ".FirmaCode", s.FirmaCode);
  d.Text(p + ".HauptRnr", s.HauptRnr);
  d.Text(p + ".Firma2Code", s.Firma2Code);
  d.Text(p + ".FwzCode", s.FwzCode);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 20; ++i) d.Text(Ix(Ix(p + ".FreiNrList", l), i), s.FreiNrList[l][i]);
  for (int f = 0; f < 2; ++f) {
    d.Int(Ix(p + ".FirmaEntry", f) + ".Reserves9899", s.FirmaEntry[f].Reserves9899);
    d.Text(Ix(p + ".FirmaEntry", f) + ".LogoText", s.FirmaEntry[f].LogoText);
  }
  for (int x = 0; x < 4; ++x) {
    const std::string xp = Ix(p + ".X31Entry", x);
    d.Text(xp + ".Mode", s.X31Entry[x].Mode);
    for (int k = 0; k < 4; ++k) {
      d.Text(Ix(xp + ".Pairs", k) + ".From", s.X31Entry[x].Pairs[k].From);
      d.Text(Ix(xp + ".Pairs", k) + ".To", s.X31Entry[x].Pairs[k].To);
    }
  }
  d.Text(p + ".VirtTln.Rnr", s.VirtTln.Rnr);
  d.Text(p + ".VirtTln.Pin", s.VirtTln.Pin);
  d.Text(p + ".VirtTln2.Rnr", s.VirtTln2.Rnr);
  d.Text(p + ".VirtTln2.Pin", s.VirtTln2.Pin);
  for (int g = 0; g < 4; ++g) {
    d.Text(Ix(p + ".Rufgruppe", g) + ".Rnr", s.Rufgruppe[g].Rnr);
    d.Chars(Ix(p + ".Rufgruppe", g) + ".Members", s.Rufgruppe[g].Members, AVA_FLAG_COUNT);
  }
  for (int c = 0; c < 2; ++c) {
    const std::string cp = Ix(p + ".ChefSekEntry", c);
    const KfgChefSek& e = s.ChefSekEntry[c];
    d.Text(cp + ".SekRnr", e.SekRnr);
    d.Int(cp + ".SekAktiv", e.SekAktiv);
    d.Int(cp + ".SekNrA", e.SekNrA);
    d.Int(cp + ".SekNrB", e.SekNrB);
    d.Text(cp + ".Chef1Rnr", e.Chef1Rnr);
    d.Int(cp + ".Chef1Aktiv", e.Chef1Aktiv);
    d.Int(cp + ".Chef1Nr", e.Chef1Nr);
    d.Text(cp + ".Chef2Rnr", e.Chef2Rnr);
    d.Int(cp + ".Chef2Aktiv", e.Chef2Aktiv);
    d.Int(cp + ".Chef2Nr", e.Chef2Nr);
  }
  // ZenRnr is cast to unsigned char before widening, so a stored byte above 127 prints as 128-255,
  // not as a negative number where char is signed.
  d.Int(p + ".ZenRnr", static_cast<unsigned char>(s.ZenRnr));
  d.Int(p + ".ZenRnrFlag", s.ZenRnrFlag);
  d.Ints(p + ".Reserved", s.Reserved);
}

// The whole record: system block, both units with their tables, all 81 entries, the file
// name and the start-up password.
inline std::vector<std::string> DumpRecord(const CKfgRecord& r) {
  // Fixed order: system block, unit[0], unit[1], tln[0] onward, then the two top-level texts.
  Dump d;
  DumpSystem(d, r.KfgSystemBlock);
  for (int u = 0; u < 2; ++u) DumpUnit(d, Ix("unit", u), r.Units[u]);
  for (int i = 0; i < KFG_SLOT_COUNT; ++i) DumpTln(d, Ix("tln", i), r.TlnEntries[i]);
  d.Text("KfgFileName", r.KfgFileName);
  d.Text("StartPassword", r.StartPassword);
  return d.lines;
}

// The fields whose values differ, as "path: expected X, got Y" (a path missing on one side
// shows as <none>).
inline std::vector<std::string> DiffDumps(const std::vector<std::string>& expected,
                                          const std::vector<std::string>& actual) {
  // Splits each line at its first '=', so an '=' inside a text value stays in the value; a line
  // with no '=' becomes a path with an empty value.
  auto split = [](const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& l : lines) {
      std::size_t eq = l.find('=');
      out.emplace_back(l.substr(0, eq), eq == std::string::npos ? "" : l.substr(eq + 1));
    }
    return out;
  };
  const auto e = split(expected), a = split(actual);
  // Lookups go by path; where a path repeats, the range constructor keeps its first value.
  std::map<std::string, std::string> am(a.begin(), a.end());
  std::map<std::string, std::string> em(e.begin(), e.end());
  std::vector<std::string> diff;
  for (const auto& [path, value] : e) {
    auto it = am.find(path);
    const std::string got = it == am.end() ? "<none>" : it->second;
    if (got != value) diff.push_back(path + ": expected " + value + ", got " + got);
  }
  // Paths found only in actual come after all the expected-side differences, in actual's order.
  for (const auto& [path, value] : a)
    if (!em.count(path)) diff.push_back(path + ": expected <none>, got " + value);
  return diff;
}

// Fails once, naming up to 40 differing fields.
inline ::testing::AssertionResult SameRecord(const std::vector<std::string>& expected,
                                             const std::vector<std::string>& actual) {
  // The count in the message covers every difference, while only the first 40 are listed.
  const std::vector<std::string> diff = DiffDumps(expected, actual);
  if (diff.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << diff.size() << " field(s) differ:";
  for (std::size_t i = 0; i < diff.size() && i < 40; ++i) r << "\n  " << diff[i];
  return r;
}

}  // namespace recdump
