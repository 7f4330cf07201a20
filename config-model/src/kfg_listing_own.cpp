// The import of the listing this program writes: the PRN line formats read back in the order
// and under the conditions the writer uses, each format matched against the text with its
// conversions as the values. What the listing does not carry keeps the fresh record's values.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config_model/kfg_listing.h"
#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "kfg_listing_internal.h"

namespace listing {
namespace {

// Shown when a line is not the one the listing has at that place: ERR 970 with the line number.
constexpr int ERR_OWN_LISTING_LINE = 970;
// The boss/secretary lines, in the order the listing writes a pair's fields.
constexpr int PRN_SEK_RNR = 129, PRN_SEK_NR_A = 130, PRN_SEK_NR_B = 131, PRN_CHEF1_RNR = 132,
              PRN_CHEF1_NR = 133, PRN_CHEF2_RNR = 134, PRN_CHEF2_NR = 135;
constexpr char kDateLine[] = "%d.%d.%d - %d:%d  \n\n";

struct Mismatch {};

class OwnImport {
 public:
  OwnImport(CKfgRecord& r, const std::string& text, std::size_t from)
      : r_(r), d_(r.KfgSystemBlock), t_(text), pos_(from) {}

  bool DateLine() { return Try(kDateLine); }
  void Run();
  int LineNumber() const {
    int n = 1;
    for (std::size_t i = 0; i < pos_ && i < t_.size(); ++i) n += t_[i] == '\n';
    // The formats begin with the newline that ends the line before.
    return pos_ < t_.size() && t_[pos_] == '\n' ? n + 1 : n;
  }

 private:
  // Matches the format at the read position; on success the position moves past it and the
  // conversions' texts are in cap_.
  bool Try(const std::string& format);
  bool Prn(int n) { return Try(GetPrnText(n)); }
  bool Peek(int n) {
    const std::size_t at = pos_;
    const bool found = Prn(n);
    pos_ = at;
    return found;
  }
  void Need(int n) {
    if (!Prn(n)) throw Mismatch{};
  }
  const std::string& Cap(std::size_t i) const {
    static const std::string none;
    return i < cap_.size() ? cap_[i] : none;
  }
  int CapInt(std::size_t i) const { return Int(Cap(i)); }
  bool CapYes(std::size_t i) const { return Cap(i) == GetPrnText(0); }
  template <std::size_t N>
  void NeedText(int n, char (&field)[N], std::size_t i = 0) {
    Need(n);
    SetText(field, Cap(i));
  }
  template <std::size_t N>
  void TryText(int n, char (&field)[N], std::size_t i = 0) {
    SetText(field, Prn(n) ? Cap(i) : "");
  }
  int TryInt(int n, std::size_t i = 0) { return Prn(n) ? CapInt(i) : 0; }
  // A time field the listing leaves out is not set.
  template <std::size_t N>
  void TryTime(int n, char (&field)[N], std::size_t i = 0) {
    SetText(field, Prn(n) ? Cap(i) : MenText(100));
  }

  // " a b c", lines of 11 continued after a newline and 22 blanks.
  std::vector<std::string> Members();
  void Member(AvaFlags& flags) { pending_.emplace_back(&flags, Members()); }
  bool Profiles(AvaFlags* ava);
  bool SlotHead(int j);
  template <class Slot>
  void Times(Slot& s);
  void Slots(SchaltzeitSlot* slots);
  void TfeSlots(TfeEntry& e);
  // The number line (PRN 46 and 47 on one line); false when the text has none here.
  bool NumberLine(int lo, int hi, bool fixed);
  static std::string NumberFormat() {
    std::string f = GetPrnText(46);
    return f += GetPrnText(47);
  }
  void Head();
  void Groups();
  void BossPairs();
  void Unit(int u);
  void Port(CAnlUnit& unit, int u, int k);
  void Alarm(CAnlUnit& unit);
  void Extension(int& previous);
  void ResolveMembers();

  CKfgRecord& r_;
  KfgSystemData& d_;
  const std::string& t_;
  std::size_t pos_;
  std::vector<std::string> cap_;
  std::vector<std::pair<AvaFlags*, std::vector<std::string>>> pending_;
};

bool OwnImport::Try(const std::string& f) {
  std::vector<std::string> cap;
  std::size_t p = pos_;
  auto lineEnd = [&](std::size_t at) {
    const std::size_t e = t_.find('\n', at);
    return e == std::string::npos ? t_.size() : e;
  };
  for (std::size_t i = 0; i < f.size();) {
    if (f[i] != '%' || (i + 1 < f.size() && f[i + 1] == '%')) {
      if (p >= t_.size() || t_[p] != f[i]) return false;
      ++p;
      i += f[i] == '%' ? 2 : 1;
      continue;
    }
    std::size_t j = i + 1;
    while (j < f.size() && std::strchr("-+ #0123456789.hlL", f[j])) ++j;
    if (j >= f.size()) return false;
    const char conv = f[j];
    i = j + 1;
    const std::size_t start = p;
    if (conv == 'd' || conv == 'i' || conv == 'u') {
      while (p < t_.size() && t_[p] == ' ') ++p;
      if (p < t_.size() && t_[p] == '-') ++p;
      const std::size_t digits = p;
      while (p < t_.size() && t_[p] >= '0' && t_[p] <= '9') ++p;
      if (p == digits) return false;
    } else if (conv == 's') {
      // Up to the literal text that follows in the format, on the same line.
      std::size_t k = i;
      while (k < f.size() && f[k] != '%') ++k;
      const std::string next = f.substr(i, k - i);
      const std::size_t end = lineEnd(p);
      if (next.empty()) {
        p = end;
      } else {
        const std::size_t at = t_.find(next, p);
        if (at == std::string::npos || at > end) return false;
        p = at;
      }
    } else {
      return false;
    }
    cap.push_back(t_.substr(start, p - start));
  }
  pos_ = p;
  cap_ = std::move(cap);
  return true;
}

std::vector<std::string> OwnImport::Members() {
  static const std::string kBreak = "\n" + std::string(22, ' ');
  std::vector<std::string> out;
  for (;;) {
    if (t_.compare(pos_, kBreak.size(), kBreak) == 0) {
      pos_ += kBreak.size();
    } else if (pos_ + 1 < t_.size() && t_[pos_] == ' ' && t_[pos_ + 1] != ' ' && t_[pos_ + 1] != '\n') {
      std::size_t e = pos_ + 1;
      while (e < t_.size() && t_[e] != ' ' && t_[e] != '\n') ++e;
      out.push_back(t_.substr(pos_ + 1, e - pos_ - 1));
      pos_ = e;
    } else {
      return out;
    }
  }
}

void OwnImport::Head() {
  Need(3);
  r_.SetAnlagenartFromText(Cap(0).c_str());
  d_.TlnCount = NormalTlnCount(r_, 0);
  NeedText(4, d_.Lkz);
  NeedText(5, d_.Okz);
  NeedText(136, d_.PttText);
  Need(138);
  for (int l = 0; l <= 14; ++l)
    if (Cap(0) == Lvfv(30 + l)) d_.AnlLanguage = static_cast<std::uint8_t>(l);
  Need(6);
  r_.SetMohFromText(Cap(0).c_str());
  NeedText(7, d_.AnlCode);
  Need(8);
  d_.FernAktor = CapYes(0);
  NeedText(9, d_.FwzCode);
  Need(10);
  d_.GebuehrErf = CapYes(0);
  SetText(d_.PttRate, Cap(1));
  Need(11);  // a count of the numbered slots: the extension list gives them
  Need(12);
  d_.FirmenEin = CapYes(0);
  const int companies = d_.FirmenEin ? 2 : 1;
  for (int c = 0; c < companies; ++c) {
    NeedText(13, d_.FirmaEntry[c].LogoText, 1);
    NeedText(14, c == 0 ? d_.FirmaCode : d_.Firma2Code, 1);
    if (c == 0) NeedText(121, d_.HauptRnr, 1);
    Need(16);
    d_.FirmaEntry[c].Reserves9899 = CapYes(1);
  }
  for (int l = 0; l < 3; ++l) {
    for (auto& e : d_.FreiNrList[l]) SetText(e, "");
    if (!Prn(18 + l)) continue;
    for (auto& e : d_.FreiNrList[l]) {
      if (pos_ >= t_.size() || t_[pos_] == '\n' || !Try("%s\n")) break;
      SetText(e, Cap(0));
    }
  }
  if (Prn(21)) {
    for (auto& e : d_.X31Entry)
      for (auto& p : e.Pairs) {
        TryText(17, p.From);
        TryText(22, p.To);
      }
  }
}

void OwnImport::Groups() {
  if (Prn(126)) {
    for (auto& g : d_.Rufgruppe) {
      std::memset(g.Members, '0', sizeof g.Members);
      TryText(127, g.Rnr);
      Member(g.Members);
    }
  }
  if (Prn(128)) BossPairs();
}

// The two pairs' lines follow one another, each pair's in the order of its fields, and a line
// is left out when its field is empty or 0. Where the second pair's first line does not go back
// in that order, the place where it begins is told by the keys: a pair's keys A and B differ,
// so every pair has a line for at least one of them.
void OwnImport::BossPairs() {
  std::vector<std::pair<int, std::string>> lines;
  for (bool more = true; more;) {
    more = false;
    for (int n = PRN_SEK_RNR; n <= PRN_CHEF2_NR && !more; ++n)
      if (Prn(n)) {
        lines.emplace_back(n, Cap(0));
        more = true;
      }
  }
  const std::size_t count = lines.size();
  auto rising = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from + 1; i < to; ++i)
      if (lines[i].first <= lines[i - 1].first) return false;
    return true;
  };
  auto keysDiffer = [&](std::size_t from, std::size_t to) {
    int a = 0, b = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (lines[i].first == PRN_SEK_NR_A) a = Int(lines[i].second);
      if (lines[i].first == PRN_SEK_NR_B) b = Int(lines[i].second);
    }
    return a != b;
  };
  // Without a place that keeps both pairs' keys apart, the first pair takes what it can.
  std::size_t split = count;
  bool found = false;
  for (std::size_t s = 0; s <= count && !found; ++s)
    if (rising(0, s) && rising(s, count) && keysDiffer(0, s) && keysDiffer(s, count)) {
      split = s;
      found = true;
    }
  for (std::size_t s = 1; !found && s <= count; ++s)
    if (!rising(0, s)) {
      split = s - 1;
      found = true;
    }
  for (int k = 0; k < 2; ++k) {
    KfgChefSek& c = d_.ChefSekEntry[k];
    auto text = [&](int n) -> std::string {
      for (std::size_t i = k == 0 ? 0 : split; i < (k == 0 ? split : count); ++i)
        if (lines[i].first == n) return lines[i].second;
      return "";
    };
    auto key = [&](int n) { return static_cast<std::uint8_t>(Clamp(Int(text(n)), 0, 255)); };
    SetText(c.SekRnr, text(PRN_SEK_RNR));
    c.SekNrA = key(PRN_SEK_NR_A);
    c.SekNrB = key(PRN_SEK_NR_B);
    SetText(c.Chef1Rnr, text(PRN_CHEF1_RNR));
    c.Chef1Nr = key(PRN_CHEF1_NR);
    SetText(c.Chef2Rnr, text(PRN_CHEF2_RNR));
    c.Chef2Nr = key(PRN_CHEF2_NR);
  }
}

bool OwnImport::Profiles(AvaFlags* ava) {
  bool any = false;
  for (int p = 1; p <= AVA_PROFILE_COUNT; ++p) {
    std::memset(ava[p - 1], '0', sizeof(AvaFlags));
    const std::size_t at = pos_;
    if (!Prn(34) || CapInt(0) != p) {
      pos_ = at;
      continue;
    }
    Member(ava[p - 1]);
    any = true;
  }
  return any;
}

// A slot's line PRN 36 with its number j; the position stays when the slot is not printed.
bool OwnImport::SlotHead(int j) {
  const std::size_t at = pos_;
  if (Prn(36) && CapInt(0) == j) return true;
  pos_ = at;
  return false;
}

// The two switching times of a printed slot, each with its profile; a time not printed is
// not set.
template <class Slot>
void OwnImport::Times(Slot& s) {
  SetText(s.TimeA, MenText(100));
  SetText(s.TimeB, MenText(100));
  if (Prn(37)) {
    s.ProfileA = CapInt(0) - 1;
    NeedText(38, s.TimeA);
  }
  if (Prn(39)) {
    s.ProfileB = CapInt(0) - 1;
    NeedText(38, s.TimeB);
  }
}

void OwnImport::Slots(SchaltzeitSlot* slots) {
  for (int j = 0; j < KFG_SLOT_DAYS; ++j) {
    SchaltzeitSlot& s = slots[j];
    SetText(s.RwsTimeA, MenText(100));
    SetText(s.RwsTimeB, MenText(100));
    if (!SlotHead(j)) {
      SetText(s.TimeA, MenText(100));
      SetText(s.TimeB, MenText(100));
      continue;
    }
    Times(s);
    for (int k = 0; k < 2; ++k) {
      if (!Prn(40)) break;
      const std::string delay = Cap(0);
      if (k == 0 && Prn(41)) {
        SetText(s.RwsTimeA, delay);
        s.RwsProfileA = CapInt(0) - 1;
      } else {
        Need(42);
        SetText(s.RwsTimeB, delay);
        s.RwsProfileB = CapInt(0) - 1;
        break;
      }
    }
  }
}

void OwnImport::TfeSlots(TfeEntry& e) {
  SetText(e.RingDuration, MenText(100));
  for (int j = 0; j < KFG_SLOT_DAYS; ++j) {
    TfeSlot& s = e.Slots[j];
    if (!SlotHead(j)) {
      SetText(s.TimeA, MenText(100));
      SetText(s.TimeB, MenText(100));
      continue;
    }
    Times(s);
    if (Prn(40)) {
      SetText(e.RingDuration, Cap(0));
      s.ExtraA = (Need(41), CapInt(0));
      s.ExtraB = (Need(42), CapInt(0));
    }
  }
}

// A number line: its number into the slot (fixed) or the first free slot of lo..hi, its
// company into the slot's entry.
bool OwnImport::NumberLine(int lo, int hi, bool fixed) {
  if (!Try(NumberFormat())) {
    if (fixed) throw Mismatch{};
    return false;
  }
  int slot = lo;
  if (!fixed)
    while (slot < hi && d_.TlnNumbers[slot][0]) ++slot;
  if (slot >= hi || slot >= KFG_SLOT_COUNT - 1) return true;
  SetText(d_.TlnNumbers[slot], Cap(0));
  if (!r_.TlnEntries[slot]) r_.TlnEntries[slot] = new CTlnEntry();
  r_.TlnEntries[slot]->Firma = Company(CapInt(1));
  return true;
}

void OwnImport::Port(CAnlUnit& unit, int u, int k) {
  if (Prn(48)) return;
  Need(29);
  unit.Ports[k].Present = 1;
  unit.SetPortKindFromText(Cap(1).c_str(), k);
  const std::string kind = Cap(1);
  // An 'S' port shows as not assigned, and only its table lines tell it apart.
  if (unit.Ports[k].Kind == PORT_KIND_NONE && (Peek(30) || Peek(31))) unit.Ports[k].Kind = PORT_KIND_MSN_S;
  const std::uint8_t code = unit.Ports[k].Kind;
  if (code == PORT_KIND_MSN || code == PORT_KIND_MSN_S) {
    if (Prn(30)) return;
    unit.MsnTables[k] = new CMsnTable();
    for (int m = 0; m < KFG_MSN_COUNT; ++m) {
      MsnEntry& e = unit.MsnTables[k]->Entries[m];
      const std::size_t at = pos_;
      if (!Prn(31) || CapInt(0) != m) {
        pos_ = at;
        SetText(e.Msn, "");
        continue;
      }
      if (!Try("  %s")) throw Mismatch{};
      SetText(e.Msn, Cap(0));
      Need(33);
      e.Rhythm = CapInt(0);
      if (Profiles(e.Ava)) Slots(e.Slots);
    }
  } else if (kind == MenText(2)) {
    if (Prn(30)) return;
    unit.DdiPorts[k] = new CDdiPort();
    CDdiPort& p = *unit.DdiPorts[k];
    NeedText(43, p.Number);
    Need(33);
    p.Rhythm = CapInt(0);
    Need(44);
    listing::SetDdiDigitMode(unit, Cap(0), k);
    Need(137);
    d_.ZenRnr = Cap(0).empty() ? '\0' : Cap(0)[0];
    for (auto& t : p.Targets) SetText(t, "");
    while (Prn(45)) {
      const int t = CapInt(0);
      if (t >= 0 && t < 10) SetText(p.Targets[t], Cap(1));
    }
    if (Profiles(p.Ava)) Slots(p.Slots);
  } else if (kind == MenText(3)) {
    const int first = u * KFG_UNIT_SLOTS + 10 * k;
    for (int s = first; s < first + 10; ++s) SetText(d_.TlnNumbers[s], "");
    for (int i = 0; i < 10 && NumberLine(first, first + 10, false); ++i) {
    }
  }
}

void OwnImport::Alarm(CAnlUnit& unit) {
  unit.AlarmData = new CAlarmData;
  CAlarmData& a = *unit.AlarmData;
  NeedText(60, unit.AktorFunction[0]);
  NeedText(61, unit.AktorFunction[1]);
  Need(62);
  a.AlarmWahl = CapInt(0);
  NeedText(63, a.AlarmDelay);
  NeedText(64, a.AlarmUus);
  for (auto& n : a.AlarmRnr) SetText(n, "");
  while (Prn(65)) {
    const int i = CapInt(0) - 1;
    if (i >= 0 && i < 3) SetText(a.AlarmRnr[i], Cap(1));
  }
  Need(66);
  a.AlarmAktiv = CapInt(0);
  for (int i = 0; i < 2; ++i) {
    NeedText(67, a.AktorZustand[i], 1);
    NeedText(68, a.AlarmDauer[i], 1);
  }
  for (int w = 0; w < 8; ++w) {
    Need(36);
    NeedText(69, a.AlarmZeit[w].From);
    NeedText(70, a.AlarmZeit[w].To);
  }
}

void OwnImport::Unit(int u) {
  CAnlUnit& unit = *r_.Units[u];
  const int b = u * KFG_UNIT_SLOTS;
  Need(27);
  unit.SetModelFromText(Cap(0).c_str());
  Need(28);
  unit.IsdnPortCount = Clamp(CapInt(0), 0, KFG_PORT_COUNT);
  for (int k = 0; k < unit.IsdnPortCount; ++k) Port(unit, u, k);
  Need(49);
  unit.AnalogCount = Clamp(CapInt(0), 0, 10);
  for (int i = 0; i < unit.AnalogCount; ++i) SetText(d_.TlnNumbers[b + i], "");
  for (int i = 0; i < unit.AnalogCount && NumberLine(b, b + unit.AnalogCount, false); ++i) {
  }
  Need(50);
  unit.TfeCount = Clamp(CapInt(0), 0, 2);
  unit.TfeTable = new CTfeTable;
  for (int i = 0; i < unit.TfeCount; ++i) {
    TfeEntry& e = unit.TfeTable->Entries[i];
    NumberLine(b + 8 + i, b + 9 + i, true);
    Profiles(e.Ava);
    TfeSlots(e);
  }
  Need(52);
  Need(53);
  unit.AktorCount = CapInt(0);
  for (int i = 0; i < Clamp(unit.AktorCount, 0, 2); ++i) {
    Need(54);
    unit.AktorState[i] = CapInt(1);
  }
  Need(55);
  for (int s = 0; s < 2; ++s) {
    Need(56 + s);
    unit.SetRs232ServiceFromText(Cap(0).c_str(), s);
    if (Cap(0).empty()) unit.Rs232[s].Service = RS232_ABSENT;
    Need(58);
    unit.SetBaudFromText(Cap(0).c_str(), s);
    if (Cap(0).empty()) unit.Rs232[s].BaudCode = 0;
  }
  if (Prn(59)) Alarm(unit);
}

void OwnImport::Extension(int& previous) {
  const std::string number = Cap(0);
  // The listing names no slot: the slot that holds the number after the one before, else the
  // next one without a number.
  int s = -1;
  for (int t = previous + 1; t < r_.UsedSlots() && s < 0; ++t)
    if (FieldEquals(d_.TlnNumbers[t], number)) s = t;
  for (int t = previous + 1; t < r_.UsedSlots() && s < 0; ++t)
    if (!d_.TlnNumbers[t][0]) s = t;
  CTlnEntry scratch;
  if (s >= 0) {
    previous = s;
    SetText(d_.TlnNumbers[s], number);
    if (!r_.TlnEntries[s]) r_.TlnEntries[s] = new CTlnEntry();
  }
  CTlnEntry& e = s >= 0 ? *r_.TlnEntries[s] : scratch;
  Need(77);
  e.SetTypeFromText(Cap(0).c_str());
  const bool special = e.IsSpecialType() != 0;
  int* f = e.FeatureFlags;
  if (!special) {
    Need(78);
    e.Firma = Company(CapInt(0));
    Need(79);
    e.SetRightsFromText(Cap(0).c_str());
    NeedText(80, e.KlasseText);
    for (int i = 0; i <= 5; ++i) f[i] = TryInt(81 + i);
    NeedText(87, e.OutMsn);
    e.SonstigesMode = TryInt(88);
    f[6] = TryInt(89);
    f[7] = TryInt(90);
    f[9] = f[10] = 0;
    while (Prn(91)) (CapInt(0) == 1 ? f[9] : f[10]) = CapInt(1);
    for (int i = 11; i <= 13; ++i) f[i] = TryInt(92 + i - 11);
    if (s < 8 || (s >= 40 && s < 48)) f[14] = TryInt(123);
  }
  e.UmlSofortAktiv = TryInt(95);
  TryText(96, e.UmlSofortRnr);
  if (!special) {
    e.UmlBesetztAktiv = TryInt(97);
    TryText(98, e.UmlBesetztRnr);
    e.UmlZeitAktiv = TryInt(99);
    if (Prn(100)) {
      SetText(e.UmlDelay, Cap(0));
      SetText(e.UmlZeitRnr, Cap(1));
    } else {
      SetText(e.UmlZeitRnr, "");
    }
    for (int& g : e.OrgGroupFlags) g = 0;
    if (Prn(101))
      for (const std::string& g : Members())
        if (Int(g) >= 1 && Int(g) <= 4) e.OrgGroupFlags[Int(g) - 1] = 1;
    TryText(102, e.HotlineRnr);
    TryTime(103, e.Zeit1);
    TryTime(104, e.Zeit2);
    for (int& w : e.WeekdayFlags) w = 0;
    if (Prn(105))
      for (int w = 0; w < 7; ++w) e.WeekdayFlags[w] = Prn(106 + w) ? 1 : 0;
  }
  TryText(113, e.GebFaktor);
  TryText(114, e.GebLimit);
  if (!special) {
    NeedText(115, e.MeteringPulse);
    e.GebInfo = TryInt(116);
  }
  e.GebAnrufe = TryInt(117);
  e.GebGespraeche = TryInt(118);
  e.GebVerbindung = TryInt(119);
  e.GebZiel = TryInt(120);
}

// Members are numbers: each is the first slot of the walk with that number not yet in the
// list, else the virtual extension.
void OwnImport::ResolveMembers() {
  const int virt = r_.UsedSlots() + 1;
  for (auto& [flags, numbers] : pending_) {
    for (const std::string& n : numbers) {
      bool placed = false;
      for (int s = r_.NextTln(-1, 1); s >= 0 && !placed; s = r_.NextTln(s, 0)) {
        if (s < AVA_FLAG_COUNT && (*flags)[s] != '1' && FieldEquals(d_.TlnNumbers[s], n)) {
          (*flags)[s] = '1';
          placed = true;
        }
      }
      if (!placed && r_.HasVirtTln() && FieldEquals(d_.VirtTln.Rnr, n) && virt < AVA_FLAG_COUNT)
        (*flags)[virt] = '1';
    }
  }
}

void OwnImport::Run() {
  Head();
  CreateEntriesBelowCount(r_);
  if (Prn(23)) return;
  Groups();
  for (int u = 0; u < 2; ++u) {
    const std::size_t at = pos_;
    if (!Prn(24) || Cap(0) != GetPrnText(u == 0 ? 25 : 26)) {
      pos_ = at;
      if (u == 0) throw Mismatch{};
      break;
    }
    const bool pair = d_.Anlagenart == ANLAGENART_PAIR;
    r_.Units[u] = new CAnlUnit(u == 1 ? UNIT_ROLE_SLAVE : pair ? UNIT_ROLE_MASTER : UNIT_ROLE_SINGLE);
    Unit(u);
  }
  Need(71);
  NeedText(72, d_.VirtTln.Rnr);
  NeedText(73, d_.VirtTln.Pin);
  Need(74);
  int previous = -1;
  while (Prn(76)) Extension(previous);
  ResolveMembers();
  while (pos_ < t_.size() && (t_[pos_] == '\n' || t_[pos_] == ' ')) ++pos_;
  if (pos_ < t_.size()) throw Mismatch{};
}

}  // namespace

int ImportOwnListing(CKfgRecord& record, const std::string& text) {
  const std::string head = GetPrnText(2);
  if (head.empty() || text.compare(0, head.size(), head) != 0) return NOT_OWN_LISTING;
  OwnImport own(record, text, head.size());
  if (!own.DateLine()) return NOT_OWN_LISTING;
  try {
    own.Run();
  } catch (const Mismatch&) {
    KfgReport(KFG_MSG_ERROR, ERR_OWN_LISTING_LINE, std::to_string(own.LineNumber()).c_str());
    return -1;
  }
  return 0;
}

}  // namespace listing
