/*
 * Renders a configuration record as a text listing and reads such listings back line by line.
 * ListingWriter appends every formatted line to the text of the record's ListingFile, so
 * WriteListing points ListingFile at a local output before writing, clears it afterwards and then
 * saves the text in one step. The writer goes from the system head through call groups, secretary
 * entries and each present unit with its ports, to the virtual subscriber and the extensions.
 * Reading splits the loaded bytes into lines of bounded length and skips blank ones. The PRN and
 * MEN text helpers return static storage that their next call overwrites.
 */
#include "config_model/kfg_listing.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "common/format.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_tables.h"
#include "kfg_listing_internal.h"
#include "platform/files.h"

namespace {

// A formatted line of the listing holds at most 127 characters.
constexpr std::size_t kLineLimit = 128;

// Turns each two-character sequence backslash-n of a table text into a real newline; a null text
// gives an empty string. Example: the four characters a, backslash, n, b become a, newline, b.
std::string WithNewlines(const char* text) {
  std::string s = text ? text : "";
  for (std::size_t i = 0; (i = s.find("\\n", i)) != std::string::npos;) s.replace(i, 2, "\n");
  return s;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Writes the listing of one record into its CListingOutput.
class ListingWriter {
 public:
  // out_ binds to the text of r.ListingFile, so the record's ListingFile must point at an output
  // for the writer's whole lifetime.
  explicit ListingWriter(CKfgRecord& r) : r_(r), out_(r.ListingFile->text) {}

  void Write();

 private:
  void Prn(int n, std::initializer_list<FmtArg> args = {}) {
    out_ += FormatChecked(WithNewlines(PrnText(n)).c_str(), args, kLineLimit);
  }
  void Printf(const char* format, std::initializer_list<FmtArg> args) {
    out_ += FormatChecked(format, args, kLineLimit);
  }
  // A nonzero value selects PRN text 0 and zero selects PRN text 1.
  std::string YesNo(int v) const { return WithNewlines(PrnText(v ? 0 : 1)); }
  bool Set(const char* text) const { return CKfgRecord::IsNumberSet(text) != 0; }
  // The slot and extension printers leave out every field whose text equals MEN text 100.
  bool NotMen100(const char* text) const { return std::strcmp(text, MenText(100)) != 0; }

  // One member of a member list: 11 to a line, the next lines indented by 22 blanks.
  void Member(const char* number, int& count) {
    // count lives with the caller, so members of several calls continue one line. Members 1 to 10
    // raise it from 0 to 10; the eleventh sees 10, is written, and then the newline and indent
    // follow and count restarts at 0.
    Printf(" %s", {number});
    if (count == 10) {
      out_ += "\n" + std::string(22, ' ');
      count = 0;
    } else {
      ++count;
    }
  }
  // The numbered slots whose flag is '1'; the first slot of the walk may be of a special type.
  void Members(const AvaFlags& flags, int& count, int head = -1, int headArg = 0, bool* written = nullptr) {
    // Slots at or past AVA_FLAG_COUNT have no flag and are skipped. With written given, the head
    // line (PRN head with headArg) is printed once before the first member, and *written reports
    // that one was found.
    for (int s = r_.NextTln(-1, 1); s >= 0; s = r_.NextTln(s, 0)) {
      if (s >= AVA_FLAG_COUNT || flags[s] != '1') continue;
      if (written && !*written) {
        if (head >= 0) Prn(head, {headArg});
        *written = true;
      }
      Member(r_.GetTlnNumber(s), count);
    }
  }
  // The virtual subscriber's flag sits at index UsedSlots()+1, where the import puts it for a ':';
  // with 40 used slots that is index 41. It counts only when the record has one and the index
  // fits.
  bool VirtMember(const AvaFlags& flags) const {
    int at = r_.UsedSlots() + 1;
    return r_.HasVirtTln() && at < AVA_FLAG_COUNT && flags[at] == '1';
  }
  // Profiles 1-5; true when one of them wrote a member.
  bool Profiles(const AvaFlags* ava) {
    // A profile's header, PRN 34 with its number, appears only when the profile has a member, real
    // or virtual; each profile starts its member lines with a fresh count.
    bool any = false;
    for (int p = 1; p <= AVA_PROFILE_COUNT; ++p) {
      int count = 0;
      bool written = false;
      Members(ava[p - 1], count, 34, p, &written);
      if (VirtMember(ava[p - 1])) {
        if (!written) Prn(34, {p});
        written = true;
        Member(r_.KfgSystemBlock.VirtTln.Rnr, count);
      }
      any = any || written;
    }
    return any;
  }
  void Slots(const SchaltzeitSlot* slots) {
    for (int j = 0; j < KFG_SLOT_DAYS; ++j) {
      const SchaltzeitSlot& s = slots[j];
      // A day is skipped when all four of its times equal MEN text 100; otherwise its header and
      // only the differing times are printed, with profiles shown one-based.
      if (!NotMen100(s.TimeA) && !NotMen100(s.TimeB) && !NotMen100(s.RwsTimeA) && !NotMen100(s.RwsTimeB))
        continue;
      Prn(36, {j});
      if (NotMen100(s.TimeA)) Prn(37, {s.ProfileA + 1}), Prn(38, {s.TimeA});
      if (NotMen100(s.TimeB)) Prn(39, {s.ProfileB + 1}), Prn(38, {s.TimeB});
      if (NotMen100(s.RwsTimeA)) Prn(40, {s.RwsTimeA}), Prn(41, {s.RwsProfileA + 1});
      if (NotMen100(s.RwsTimeB)) Prn(40, {s.RwsTimeB}), Prn(42, {s.RwsProfileB + 1});
    }
  }
  void TfeSlots(const TfeEntry& e) {
    for (int j = 0; j < KFG_SLOT_DAYS; ++j) {
      const TfeSlot& s = e.Slots[j];
      // The ring duration belongs to the whole entry, so when it differs from MEN text 100 every
      // day is printed.
      if (!NotMen100(s.TimeA) && !NotMen100(s.TimeB) && !NotMen100(e.RingDuration)) continue;
      Prn(36, {j});
      if (NotMen100(s.TimeA)) Prn(37, {s.ProfileA + 1}), Prn(38, {s.TimeA});
      if (NotMen100(s.TimeB)) Prn(39, {s.ProfileB + 1}), Prn(38, {s.TimeB});
      if (NotMen100(e.RingDuration)) Prn(40, {e.RingDuration}), Prn(41, {s.ExtraA}), Prn(42, {s.ExtraB});
    }
  }
  void NumberLine(int slot) {
    Prn(46, {r_.GetTlnNumber(slot)});
    // A slot without an entry prints company 1; otherwise the zero-based company plus one.
    const CTlnEntry* e = r_.TlnEntries[slot];
    Prn(47, {(e ? e->Firma : 0) + 1});
  }
  void Head();
  void Unit(int u);
  void Port(const CAnlUnit& unit, int b, int k);
  void Extension(int s);

  CKfgRecord& r_;
  std::string& out_;
};

void ListingWriter::Head() {
  const KfgSystemData& d = r_.KfgSystemBlock;
  Prn(2);
  // Date and time are printed without zero padding; tm_mon counts from 0 and tm_year from 1900,
  // hence the corrections.
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  Printf("%d.%d.%d - %d:%d  \n\n", {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min});
  Prn(3, {r_.GetAnlagenartText()});
  Prn(4, {d.Lkz});
  Prn(5, {d.Okz});
  Prn(136, {d.PttText});
  // The language text is Lvfv entry 30 plus the language code.
  Prn(138, {Lvfv(30 + d.AnlLanguage)});
  Prn(6, {r_.GetMohText()});
  Prn(7, {d.AnlCode});
  Prn(8, {YesNo(d.FernAktor)});
  Prn(9, {d.FwzCode});
  Prn(10, {YesNo(d.GebuehrErf), d.PttRate});
  // Only slots below UsedSlots() whose number is set are counted.
  int numbered = 0;
  for (int s = 0; s < r_.UsedSlots(); ++s)
    if (Set(r_.GetTlnNumber(s))) ++numbered;
  Prn(11, {numbered});
  Prn(12, {YesNo(d.FirmenEin)});
  Prn(13, {1, d.FirmaEntry[0].LogoText});
  Prn(14, {1, d.FirmaCode});
  Prn(121, {1, d.HauptRnr});
  Prn(16, {1, YesNo(d.FirmaEntry[0].Reserves9899)});
  // The second company's lines appear only when FirmenEin is set.
  if (d.FirmenEin) {
    Prn(13, {2, d.FirmaEntry[1].LogoText});
    Prn(14, {2, d.Firma2Code});
    Prn(16, {2, YesNo(d.FirmaEntry[1].Reserves9899)});
  }
  // Each of the three free-number lists appears under header PRN 18+l only when one of its entries
  // is non-empty, and empty entries are left out.
  for (int l = 0; l < 3; ++l) {
    bool any = false;
    for (const auto& entry : d.FreiNrList[l]) any = any || entry[0] != '\0';
    if (!any) continue;
    Prn(18 + l);
    for (const auto& entry : d.FreiNrList[l])
      if (entry[0] != '\0') Printf("%s\n", {entry});
  }
  // The X31 section appears when any pair has a From or To text; each non-empty half then gets its
  // own line.
  bool x31 = false;
  for (const auto& e : d.X31Entry)
    for (const auto& p : e.Pairs) x31 = x31 || p.From[0] || p.To[0];
  if (x31) {
    Prn(21);
    for (const auto& e : d.X31Entry)
      for (const auto& p : e.Pairs) {
        if (p.From[0]) Prn(17, {p.From});
        if (p.To[0]) Prn(22, {p.To});
      }
  }
}

void ListingWriter::Write() {
  const KfgSystemData& d = r_.KfgSystemBlock;
  Head();
  // Without the first unit the listing ends after the head with PRN 23.
  if (!r_.Units[0]) {
    Prn(23);
    return;
  }
  // Once any call group has a number, every group is walked: its number line only when set, but
  // its members and virtual member always.
  bool groups = false;
  for (const auto& g : d.Rufgruppe) groups = groups || Set(g.Rnr);
  if (groups) {
    Prn(126);
    for (const auto& g : d.Rufgruppe) {
      if (Set(g.Rnr)) Prn(127, {g.Rnr});
      int count = 0;
      Members(g.Members, count);
      if (VirtMember(g.Members)) Member(d.VirtTln.Rnr, count);
    }
  }
  bool boss = false;
  for (const auto& c : d.ChefSekEntry) boss = boss || Set(c.SekRnr);
  // Once any secretary number is set, every entry is walked and each field printed only when set
  // or nonzero.
  if (boss) {
    Prn(128);
    for (const auto& c : d.ChefSekEntry) {
      if (Set(c.SekRnr)) Prn(129, {c.SekRnr});
      if (c.SekNrA) Prn(130, {c.SekNrA});
      if (c.SekNrB) Prn(131, {c.SekNrB});
      if (Set(c.Chef1Rnr)) Prn(132, {c.Chef1Rnr});
      if (c.Chef1Nr) Prn(133, {c.Chef1Nr});
      if (Set(c.Chef2Rnr)) Prn(134, {c.Chef2Rnr});
      if (c.Chef2Nr) Prn(135, {c.Chef2Nr});
    }
  }
  for (int u = 0; u < 2; ++u)
    if (r_.Units[u]) Unit(u);
  Prn(71);
  Prn(72, {d.VirtTln.Rnr});
  Prn(73, {d.VirtTln.Pin});
  Prn(74);
  // Extensions step with NextTln(s, 1), the member lists with NextTln(s, 0).
  for (int s = r_.NextTln(-1, 1); s >= 0; s = r_.NextTln(s, 1)) Extension(s);
}

void ListingWriter::Port(const CAnlUnit& unit, int b, int k) {
  // An absent port prints PRN 48 and nothing more.
  if (!unit.Ports[k].Present) {
    Prn(48);
    return;
  }
  Prn(29, {k + 1, unit.GetPortKindText(k)});
  const std::uint8_t kind = unit.Ports[k].Kind;
  // Each MSN entry with a set number is listed, and its day slots follow only when one of its
  // profiles wrote a member; a missing table prints PRN 30.
  if (kind == PORT_KIND_MSN || kind == PORT_KIND_MSN_S) {
    const CMsnTable* t = unit.MsnTables[k];
    if (!t) {
      Prn(30);
      return;
    }
    for (int m = 0; m < KFG_MSN_COUNT; ++m) {
      const MsnEntry& e = t->Entries[m];
      if (!Set(e.Msn)) continue;
      Prn(31, {m});
      Printf("  %s", {e.Msn});
      Prn(33, {e.Rhythm});
      if (Profiles(e.Ava)) Slots(e.Slots);
    }
  } else if (kind == PORT_KIND_DDI) {
    const CDdiPort* p = unit.DdiPorts[k];
    if (!p) {
      Prn(30);
      return;
    }
    Prn(43, {p->Number});
    Prn(33, {p->Rhythm});
    Prn(44, {listing::DdiDigitModeText(unit, k)});
    // ZenRnr is a single character, made a one-character string for the format.
    const char zen[2] = {r_.KfgSystemBlock.ZenRnr, '\0'};
    Prn(137, {zen});
    for (int t = 0; t < 10; ++t)
      if (Set(p->Targets[t])) Prn(45, {t, p->Targets[t]});
    if (Profiles(p->Ava)) Slots(p->Slots);
  } else if (kind == PORT_KIND_INTERN) {
    // An internal port owns ten consecutive slots from the unit base plus 10 per port, so port
    // index 2 of unit 0 uses slots 20 to 29.
    for (int s = b + 10 * k; s < b + 10 * k + 10; ++s)
      if (Set(r_.GetTlnNumber(s))) NumberLine(s);
  }
}

void ListingWriter::Unit(int u) {
  const CAnlUnit& unit = *r_.Units[u];
  // b is the unit's first slot; unit 1 starts at KFG_UNIT_SLOTS.
  const int b = u * KFG_UNIT_SLOTS;
  Prn(24, {WithNewlines(PrnText(u == 0 ? 25 : 26))});
  Prn(27, {unit.GetModelText()});
  Prn(28, {unit.IsdnPortCount});
  // The port count is printed as stored but clamped to KFG_PORT_COUNT before it indexes ports.
  for (int k = 0; k < Clamp(unit.IsdnPortCount, 0, KFG_PORT_COUNT); ++k) Port(unit, b, k);
  const int analog = Clamp(unit.AnalogCount, 0, KFG_UNIT_SLOTS);
  Prn(49, {unit.AnalogCount});
  for (int i = 0; i < analog; ++i)
    if (Set(r_.GetTlnNumber(b + i))) NumberLine(b + i);
  // Door intercoms count only with a table and at most two; their numbers are at slots b+8 and
  // b+9.
  const int tfe = unit.TfeTable ? Clamp(unit.TfeCount, 0, 2) : 0;
  Prn(50, {tfe});
  for (int i = 0; i < tfe; ++i) {
    const TfeEntry& e = unit.TfeTable->Entries[i];
    NumberLine(b + 8 + i);
    Profiles(e.Ava);
    TfeSlots(e);
  }
  Prn(52);
  Prn(53, {unit.AktorCount});
  // At most two actor states are printed, whatever AktorCount holds.
  for (int i = 0; i < Clamp(unit.AktorCount, 0, 2); ++i) Prn(54, {i, unit.AktorState[i]});
  Prn(55);
  Prn(56, {unit.GetRs232ServiceText(0)});
  Prn(58, {unit.GetBaudText(0)});
  Prn(57, {unit.GetRs232ServiceText(1)});
  Prn(58, {unit.GetBaudText(1)});
  // The alarm section with its eight time windows appears only when the unit has alarm data.
  if (const CAlarmData* a = unit.AlarmData) {
    Prn(59);
    Prn(60, {unit.AktorFunction[0]});
    Prn(61, {unit.AktorFunction[1]});
    Prn(62, {a->AlarmWahl});
    Prn(63, {a->AlarmDelay});
    Prn(64, {a->AlarmUus});
    for (int i = 0; i < 3; ++i)
      if (Set(a->AlarmRnr[i])) Prn(65, {i + 1, a->AlarmRnr[i]});
    Prn(66, {a->AlarmAktiv});
    for (int i = 0; i < 2; ++i) {
      Prn(67, {i + 1, a->AktorZustand[i]});
      Prn(68, {i + 1, a->AlarmDauer[i]});
    }
    for (int w = 0; w < 8; ++w) {
      Prn(36, {w});
      Prn(69, {a->AlarmZeit[w].From});
      Prn(70, {a->AlarmZeit[w].To});
    }
  }
}

void ListingWriter::Extension(int s) {
  // A slot without an entry is printed from a default-constructed entry, so every slot the walk
  // reaches gets its block.
  static const CTlnEntry kDefault;
  const CTlnEntry& e = r_.TlnEntries[s] ? *r_.TlnEntries[s] : kDefault;
  // Special types leave out the company, rights, feature, busy and time forwarding, group,
  // hotline, weekday and metering lines; immediate forwarding and the charge lines are printed for
  // all types.
  const bool special = e.IsSpecialType() != 0;
  const int* f = e.FeatureFlags;
  Prn(76, {r_.GetTlnNumber(s)});
  Prn(77, {e.GetTypeText()});
  if (!special) {
    Prn(78, {e.Firma + 1});
    Prn(79, {e.GetRightsText()});
    Prn(80, {e.KlasseText});
    // Feature flags 0 to 5 map to PRN 81 to 86 and 11 to 13 to PRN 92 to 94; flags 9 and 10 share
    // PRN 91, with 1 or 2 as first argument.
    for (int i = 0; i <= 5; ++i)
      if (f[i]) Prn(81 + i, {f[i]});
    Prn(87, {e.OutMsn});
    if (e.SonstigesMode) Prn(88, {e.SonstigesMode});
    if (f[6]) Prn(89, {f[6]});
    if (f[7]) Prn(90, {f[7]});
    if (f[9]) Prn(91, {1, f[9]});
    if (f[10]) Prn(91, {2, f[10]});
    for (int i = 11; i <= 13; ++i)
      if (f[i]) Prn(92 + i - 11, {f[i]});
    // Flag 14 is listed only for slots 0 to 7 and 40 to 47, the same slots whose import reads it.
    if ((s < 8 || (s >= 40 && s < 48)) && f[14]) Prn(123, {f[14]});
  }
  if (e.UmlSofortAktiv) Prn(95, {e.UmlSofortAktiv});
  if (Set(e.UmlSofortRnr)) Prn(96, {e.UmlSofortRnr});
  if (!special) {
    if (e.UmlBesetztAktiv) Prn(97, {e.UmlBesetztAktiv});
    if (Set(e.UmlBesetztRnr)) Prn(98, {e.UmlBesetztRnr});
    if (e.UmlZeitAktiv) Prn(99, {e.UmlZeitAktiv});
    if (Set(e.UmlZeitRnr)) Prn(100, {e.UmlDelay, e.UmlZeitRnr});
    bool groups = false;
    for (int g : e.OrgGroupFlags) groups = groups || g;
    // Group numbers follow PRN 101 one-based on the same line: flags 0 and 2 set give " 1 3".
    if (groups) {
      Prn(101);
      for (int g = 0; g < 4; ++g)
        if (e.OrgGroupFlags[g]) Printf(" %d", {g + 1});
    }
    if (Set(e.HotlineRnr)) Prn(102, {e.HotlineRnr});
    if (NotMen100(e.Zeit1)) Prn(103, {e.Zeit1});
    if (NotMen100(e.Zeit2)) Prn(104, {e.Zeit2});
    bool days = false;
    for (int w : e.WeekdayFlags) days = days || w;
    // Each set weekday flag w prints its own text, PRN 106+w.
    if (days) {
      Prn(105);
      for (int w = 0; w < 7; ++w)
        if (e.WeekdayFlags[w]) Prn(106 + w);
    }
  }
  if (Set(e.GebFaktor)) Prn(113, {e.GebFaktor});
  if (Set(e.GebLimit)) Prn(114, {e.GebLimit});
  if (!special) {
    Prn(115, {e.MeteringPulse});
    if (e.GebInfo) Prn(116, {e.GebInfo});
  }
  if (e.GebAnrufe) Prn(117, {e.GebAnrufe});
  if (e.GebGespraeche) Prn(118, {e.GebGespraeche});
  if (e.GebVerbindung) Prn(119, {e.GebVerbindung});
  if (e.GebZiel) Prn(120, {e.GebZiel});
}

}  // namespace

bool CKfgRecord::WriteListing(const char* path, std::string* error) {
  CListingOutput out;
  // ListingFile points at the local output only while the writer runs and is cleared before the
  // save, so the record keeps no pointer to it.
  ListingFile = &out;
  ListingWriter(*this).Write();
  ListingFile = nullptr;
  // A null path is passed on as an empty string; the result and any error text come from
  // AtomicSave.
  return plat::AtomicSave(path ? path : "", out.text, error);
}

int CListingFile::IsBlankLine(const char* text) {
  // Null, empty, a leading newline, or nothing but spaces all count as blank.
  if (!text || text[0] == '\0' || text[0] == '\n') return 1;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') return 0;
  return 1;
}

int ReadListingLine(const std::string& bytes, std::size_t& pos, char* buffer, int size) {
  // The buffer must hold at least one character and its terminator.
  if (!buffer || size < 2) return 0;
  for (;;) {
    // Zeroing on each pass keeps the buffer terminated and leaves it empty at the end of the data.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (pos >= bytes.size()) return 0;
    int n = 0;
    // A longer line is split and its rest comes on the next call: with size 128, a 200-byte line
    // gives 127 bytes, then the other 73. The newline stays in the buffer.
    while (n < size - 1 && pos < bytes.size()) {
      const char c = bytes[pos++];
      buffer[n++] = c;
      if (c == '\n') break;
    }
    // Blank lines are skipped; the result is 1 for a line and 0 at the end.
    if (!CListingFile::IsBlankLine(buffer)) return 1;
  }
}

int CListingFile::ReadLine(char* buffer, int size) { return ReadListingLine(bytes_, pos_, buffer, size); }

CListingFile* OpenListingForRead(const char* path) {
  std::string bytes;
  // The file is loaded whole, up to KFG_LISTING_MAX_SIZE; a null path or failed read gives null.
  // The caller owns the result and frees it with CloseListing.
  if (!path || !plat::ReadTextFile(path, bytes, KFG_LISTING_MAX_SIZE)) return nullptr;
  return new CListingFile(std::move(bytes));
}

void CloseListing(CListingFile* file) { delete file; }

const char* FormatMenText(int men, int value) {
  // The text lives in a static 64-byte buffer and stays valid only until the next call.
  static char buffer[64];
  FormatCheckedInto(buffer, sizeof buffer, MenText(men), {value});
  return buffer;
}

const char* GetPrnText(int prn) {
  // The returned pointer stays valid only until the next call.
  static std::string text;
  text = WithNewlines(PrnText(prn));
  return text.c_str();
}
