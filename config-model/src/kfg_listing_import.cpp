// The listing import: a configuration built from a listing whose values stand between '<' and
// '>', its lines recognised by MSG texts used as line beginnings or as whole-line patterns.
#include <cstring>
#include <string>

#include "config_model/kfg_listing.h"
#include "config_model/kfg_messages.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"
#include "kfg_listing_internal.h"
#include "kit/encoding.h"
#include "platform/files.h"

// open_ is true only for a non-null path whose read succeeded, and the text is limited to
// KFG_LISTING_MAX_SIZE.
CListingReader::CListingReader(const char* path) {
  // Read only: importing must not need (or take) the right to change the file.
  open_ = path && plat::ReadTextFile(path, bytes_, KFG_LISTING_MAX_SIZE);
}

// Reads text already in memory, passed through TextModeFilter as file text is; the reader is
// always open.
CListingReader CListingReader::FromText(std::string text) {
  CListingReader r;
  r.bytes_ = plat::TextModeFilter(text);
  r.open_ = true;
  return r;
}

int CListingReader::IsBlankLine(const char* text) { return CListingFile::IsBlankLine(text); }

int CListingReader::ReadLine(char* buffer, int size) { return ReadListingLine(bytes_, pos_, buffer, size); }

void CListingReader::ExtractValue(std::string& destination, const char* line) {
  destination.clear();
  // The value is the text after the first '<' up to '>', a newline or the end; a line without '<'
  // gives an empty value. Example: "Code <12>" and "Code <12" both give "12".
  const char* p = line ? std::strchr(line, '<') : nullptr;
  if (!p) return;
  for (++p; *p && *p != '>' && *p != '\n'; ++p) destination.push_back(*p);
}

void CListingReader::ReadValue(std::string& destination, char* line, int size) {
  // At the end of the text the line is emptied, so the value comes out empty.
  if (!ReadLine(line, size)) line[0] = '\0';
  ExtractValue(destination, line);
}

// A '*' matches any run of characters, a '?' any one character and everything else itself; the
// whole text must be used up.
bool ListingPatternMatches(const char* pattern, const char* text) {
  // Backtracking over the last '*' only: linear enough for lines of 200 characters.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || (*pattern && *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star) {
      // After a mismatch the last star takes one more character and matching resumes after it.
      // Example: "a*c" against "abbc": the 'c' fails against each 'b', the star absorbs both, and
      // the final 'c' matches.
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Trailing stars match an empty rest, so "X31*" matches "X31".
  return *pattern == '\0';
}

namespace listing {

// The count is clamped to 0..2*KFG_UNIT_SLOTS and kept only when it is 40 or 80; any other value
// becomes 80 on a pair system and 40 otherwise. Example: 57 on a single system gives 40.
int NormalTlnCount(const CKfgRecord& record, int read) {
  const int n = Clamp(read, 0, 2 * KFG_UNIT_SLOTS);
  const int pair = record.KfgSystemBlock.Anlagenart == ANLAGENART_PAIR ? 80 : 40;
  return n == 40 || n == 80 ? n : pair;
}

// Every slot below UsedSlots() gets an entry; existing entries stay untouched.
void CreateEntriesBelowCount(CKfgRecord& record) {
  for (int s = 0; s < record.UsedSlots(); ++s)
    if (!record.TlnEntries[s]) record.TlnEntries[s] = new CTlnEntry();
}

}  // namespace listing

namespace {

using listing::Clamp;
using listing::Company;

// Line limits: 127 characters for the head searches and a few single lines, 199 for the rest.
constexpr int kShort = 128;
constexpr int kLong = 200;

// err is the message number to report; a place of 0 reports it without a place.
struct ImportError {
  int err;
  int place;
};

class PartImport {
 public:
  // line_ holds the current line and value_ its bracketed value; each step leaves them on the
  // first line it has not consumed, which is where the next step starts.
  PartImport(CKfgRecord& r, CListingReader& in) : r_(r), d_(r.KfgSystemBlock), in_(in) {}
  // Steps 3 on; the first line has been read.
  void Run();
  void FirstLine() { Line(kShort); }
  bool AtEnd() const { return line_[0] == '\0'; }

 private:
  // At the end the reader leaves line_ empty, which AtEnd tests.
  bool Line(int size = kLong) { return in_.ReadLine(line_, size) != 0; }
  void Next(int size = kLong) {
    Line(size);
    CListingReader::ExtractValue(value_, line_);
  }
  // Nothing matches at the end of the file, so no loop can run on past it.
  bool Matches(int msg) const { return !AtEnd() && ListingPatternMatches(MsgText(msg), line_); }
  bool MatchesText(const char* pattern) const { return !AtEnd() && ListingPatternMatches(pattern, line_); }
  // An empty MSG text never counts as a beginning, and the empty line at the end begins with no
  // non-empty text.
  bool Begins(int msg) const {
    const char* t = MsgText(msg);
    return t[0] && std::strncmp(line_, t, std::strlen(t)) == 0;
  }
  // A value counts as yes only when it equals MSG text 116 exactly.
  bool Yes() const { return value_ == MsgText(116); }
  int Value() const { return listing::Int(value_); }
  template <std::size_t N>
  void NextInto(char (&field)[N]) {
    Next();
    SetText(field, value_);
  }
  int NextInt() {
    Next();
    return Value();
  }
  // Reads lines until one begins with (or matches) the text, testing the current line first.
  void SeekBegins(int msg, ImportError e) {
    while (!Begins(msg))
      if (!Line(kShort)) throw e;
  }
  void SeekMatches(int msg, ImportError e) {
    while (!Matches(msg))
      if (!Line(kShort)) throw e;
  }
  CTlnEntry& Entry(int slot) {
    // Slots outside 0..KFG_SLOT_COUNT-2 get the reset scratch_ entry, so their values are read and
    // dropped; real slots get an entry on first use.
    if (slot < 0 || slot >= KFG_SLOT_COUNT - 1) return scratch_ = CTlnEntry();
    if (!r_.TlnEntries[slot]) r_.TlnEntries[slot] = new CTlnEntry();
    return *r_.TlnEntries[slot];
  }

  void Head();
  void Unit(int u);
  void Port(CAnlUnit& unit, int u, int k);
  void MsnOrDdiSlots(SchaltzeitSlot* slots);
  void Flags(AvaFlags& flags, bool virtColon);
  void NumberLine(int slot, int place);
  void DoorIntercoms(CAnlUnit& unit, int u);
  void Alarm(CAnlUnit& unit);
  void Extension();

  CKfgRecord& r_;
  KfgSystemData& d_;
  CListingReader& in_;
  char line_[kLong] = {};
  std::string value_;
  CTlnEntry scratch_;
};

void PartImport::Head() {
  // The head starts at the line beginning with MSG 65, whose value is the system type; reaching
  // the end first is error 9 at place 294. After it the values are taken one per line in fixed
  // order, so a missing line shifts every later value.
  SeekBegins(65, {9, 294});
  CListingReader::ExtractValue(value_, line_);
  r_.SetAnlagenartFromText(value_.c_str());
  NextInto(d_.Lkz);
  NextInto(d_.Okz);
  Next();
  r_.SetMohFromText(value_.c_str());
  NextInto(d_.AnlCode);
  Next();
  d_.FernAktor = Yes();
  NextInto(d_.FwzCode);
  Next();
  d_.GebuehrErf = Yes();
  NextInto(d_.PttRate);
  // The extension count is normalised and the entries created before any slot is filled.
  d_.TlnCount = listing::NormalTlnCount(r_, NextInt());
  listing::CreateEntriesBelowCount(r_);
  Next();
  d_.FirmenEin = Yes();
  NextInto(d_.FirmaEntry[0].LogoText);
  NextInto(d_.FirmaCode);
  NextInto(d_.HauptRnr);
  Next();
  d_.FirmaEntry[0].Reserves9899 = Yes();
  if (d_.FirmenEin) {
    NextInto(d_.FirmaEntry[1].LogoText);
    NextInto(d_.Firma2Code);
    Next();
    d_.FirmaEntry[1].Reserves9899 = Yes();
  } else {
    SetText(d_.FirmaEntry[1].LogoText, "");
    SetText(d_.Firma2Code, "");
    d_.FirmaEntry[1].Reserves9899 = 0;
  }
  // Each free-number list is found by its whole-line pattern, MSG 117 to 119, and every entry
  // takes the next line; the place tells which list was missing.
  static constexpr int kPlaces[3] = {369, 382, 394};
  for (int l = 0; l < 3; ++l) {
    SeekMatches(117 + l, {9, kPlaces[l]});
    for (auto& entry : d_.FreiNrList[l]) NextInto(entry);
  }
  // When this line does not name X31 it stays current, and the unit search in Run tests it first.
  Line(kShort);
  if (MatchesText("*X31*")) {
    for (auto& e : d_.X31Entry) {
      NextInto(e.Mode);
      for (auto& p : e.Pairs) {
        NextInto(p.From);
        NextInto(p.To);
      }
    }
  }
}

void PartImport::Run() {
  Head();
  // The units begin at the line beginning with MSG 37; its absence is error 10 without a place.
  SeekBegins(37, {10, 0});
  // A pair system uses unit 0 as master and unit 1 as slave, otherwise unit 0 is the single unit;
  // a unit that already exists only takes the role.
  if (!r_.Units[0]) r_.Units[0] = new CAnlUnit(UNIT_ROLE_MASTER);
  if (d_.Anlagenart == ANLAGENART_PAIR) {
    r_.Units[0]->Role = UNIT_ROLE_MASTER;
    if (!r_.Units[1]) r_.Units[1] = new CAnlUnit(UNIT_ROLE_SLAVE);
  } else {
    r_.Units[0]->Role = UNIT_ROLE_SINGLE;
  }
  for (int u = 0; u < 2; ++u)
    if (r_.Units[u]) Unit(u);
  // The virtual subscriber block is optional, but the extension header MSG 129 must follow (error
  // 9, place 833); each MSG 130 line after it opens one extension.
  if (Matches(128)) {
    NextInto(d_.VirtTln.Rnr);
    NextInto(d_.VirtTln.Pin);
    Next();
  }
  if (!Matches(129)) throw ImportError{9, 833};
  Next();
  while (Matches(130)) Extension();
  // A closing block whose line equals PRN text 122 carries one ring duration per door intercom,
  // unit by unit; a value whose line does not match MSG 125 is replaced by 30.
  if (std::strcmp(line_, GetPrnText(122)) == 0) {
    for (CAnlUnit* unit : r_.Units) {
      if (!unit || !unit->TfeTable) continue;
      for (int i = 0; i < unit->TfeCount; ++i) {
        TfeEntry& e = unit->TfeTable->Entries[i];
        NextInto(e.RingDuration);
        if (!Matches(125)) SetText(e.RingDuration, "30");
      }
    }
  }
}

void PartImport::Unit(int u) {
  CAnlUnit& unit = *r_.Units[u];
  Next();
  unit.SetModelFromText(value_.c_str());
  // All ports start absent and the port count comes from the model, not the listing; the line
  // after the model is passed over and the next holds the first port's kind.
  for (auto& p : unit.Ports) p.Present = 0;
  unit.IsdnPortCount = Clamp(CKfgRecord::PortCountOfModel(unit.GetModelText()), 0, KFG_PORT_COUNT);
  Next();  // not used
  Next();
  for (int k = 0; k < unit.IsdnPortCount; ++k) Port(unit, u, k);

  // The analog count is the value of the line the last port left current, clamped to 0..10.
  unit.AnalogCount = Clamp(Value(), 0, 10);
  Next();
  // The first number line must itself match MSG 150; each analog slot then takes one line, which
  // must carry MSG 124 (place 681).
  if (Matches(150))
    for (int i = 0; i < unit.AnalogCount; ++i) {
      NumberLine(u * KFG_UNIT_SLOTS + i, 681);
      Next();
    }
  // The door intercom count is the value of the line now current.
  DoorIntercoms(unit, u);

  // Actor states are optional under MSG 126, at most two.
  if (Matches(126)) {
    unit.AktorCount = Clamp(NextInt(), 0, 2);
    for (int i = 0; i < unit.AktorCount; ++i) unit.AktorState[i] = NextInt();
  }
  // This line is consumed whether or not it names the RS232 section; with it, each of the two
  // services gives a service line and a baud line.
  Line();
  if (MatchesText("*Rs232*")) {
    for (int s = 0; s < 2; ++s) {
      Next();
      unit.SetRs232ServiceFromText(value_.c_str(), s);
      Next();
      unit.SetBaudFromText(value_.c_str(), s);
    }
  }
  Line();
  // An MSG 127 line opens the alarm block: two actor functions, then the alarm values.
  if (Matches(127)) {
    NextInto(unit.AktorFunction[0]);
    NextInto(unit.AktorFunction[1]);
    Alarm(unit);
  }
}

void PartImport::Alarm(CAnlUnit& unit) {
  // Any earlier alarm data is replaced by a fresh object.
  delete unit.AlarmData;
  unit.AlarmData = new CAlarmData;
  CAlarmData& a = *unit.AlarmData;
  a.AlarmWahl = NextInt();
  NextInto(a.AlarmDelay);
  NextInto(a.AlarmUus);
  for (auto& n : a.AlarmRnr) NextInto(n);
  a.AlarmAktiv = NextInt();
  for (int i = 0; i < 2; ++i) {
    NextInto(a.AktorZustand[i]);
    NextInto(a.AlarmDauer[i]);
  }
  Next();
  // Time windows follow as MSG 122 lines, each naming a window 0 to 7, anything else being error
  // 13; windows not listed keep their values.
  while (Matches(122)) {
    const int w = Value();
    if (w < 0 || w > 7) throw ImportError{13, 0};
    NextInto(a.AlarmZeit[w].From);
    NextInto(a.AlarmZeit[w].To);
    Next();
  }
}

void PartImport::Flags(AvaFlags& flags, bool virtColon) {
  Next();
  // Only the first AVA_FLAG_COUNT characters are used; positions past the value keep their flags.
  const std::size_t n = value_.size() < AVA_FLAG_COUNT ? value_.size() : AVA_FLAG_COUNT;
  const int virt = r_.UsedSlots() + 1;
  for (std::size_t i = 0; i < n; ++i) {
    // With virtColon, a ':' marks the virtual subscriber: its own position gets '0' and the flag
    // at UsedSlots()+1 is set, where the writer looks. Example: 40 used slots put it at 41.
    if (virtColon && value_[i] == ':') {
      flags[i] = '0';
      if (virt < AVA_FLAG_COUNT) flags[virt] = '1';
    } else {
      flags[i] = value_[i];
    }
  }
}

void PartImport::MsnOrDdiSlots(SchaltzeitSlot* slots) {
  // Each MSG 122 line names a day 0 to 7 and is followed by eight values in fixed order; another
  // day number is error 13.
  while (Matches(122)) {
    const int j = Value();
    if (j < 0 || j > 7) throw ImportError{13, 0};
    SchaltzeitSlot& s = slots[j];
    s.ProfileA = NextInt();
    NextInto(s.TimeA);
    s.ProfileB = NextInt();
    NextInto(s.TimeB);
    NextInto(s.RwsTimeA);
    NextInto(s.RwsTimeB);
    s.RwsProfileA = NextInt();
    s.RwsProfileB = NextInt();
    Next();
  }
}

void PartImport::Port(CAnlUnit& unit, int u, int k) {
  // "-" marks an absent port; any other kind must equal one of MEN texts 0 to 4, else error 9 at
  // place 481.
  if (value_ == "-") {
    unit.Ports[k].Present = 0;
  } else {
    bool known = false;
    for (int men = 0; men <= 4; ++men) known = known || value_ == MenText(men);
    if (!known) throw ImportError{9, 481};
    unit.Ports[k].Present = 1;
    unit.SetPortKindFromText(value_.c_str(), k);
  }
  const bool present = unit.Ports[k].Present != 0;
  const std::uint8_t kind = unit.Ports[k].Kind;
  // The kind text is kept because the Next below replaces value_.
  const std::string kindText = value_;
  Next();
  // An absent port consumes only its kind line.
  if (!present) return;
  if (kind == PORT_KIND_MSN || kind == PORT_KIND_MSN_S) {
    if (!unit.MsnTables[k]) unit.MsnTables[k] = new CMsnTable();
    // An MSG 120 line right after the kind marks an empty table and is consumed.
    if (Matches(120)) {
      Next();
      return;
    }
    // Each entry line contains "MSN <" and its value is the entry index 0 to 9, anything else
    // being error 11; number, rhythm, profiles and day slots follow.
    while (MatchesText("*MSN <*")) {
      const int m = Value();
      if (m < 0 || m > 9) throw ImportError{11, 0};
      MsnEntry& e = unit.MsnTables[k]->Entries[m];
      NextInto(e.Msn);
      e.Rhythm = NextInt();
      Next();
      // Profile lines MSG 121 name profile 1 to 5, else error 12; after the flags, lines whose
      // value equals MSG text 123 are passed over.
      while (Matches(121)) {
        const int p = Value();
        if (p < 1 || p > 5) throw ImportError{12, 0};
        Flags(e.Ava[p - 1], true);
        do Next();
        while (!AtEnd() && value_ == MsgText(123));
      }
      MsnOrDdiSlots(e.Slots);
    }
  } else if (kindText == MenText(2)) {
    if (!unit.DdiPorts[k]) unit.DdiPorts[k] = new CDdiPort();
    CDdiPort& p = *unit.DdiPorts[k];
    if (Matches(120)) {
      Next();
      return;
    }
    // The current line holds the DDI number; rhythm, digit mode and the ten targets follow one per
    // line.
    SetText(p.Number, value_);
    p.Rhythm = NextInt();
    Next();
    listing::SetDdiDigitMode(unit, value_, k);
    for (auto& t : p.Targets) NextInto(t);
    Next();
    while (Matches(121)) {
      const int n = Value();
      if (n < 1 || n > 5) throw ImportError{12, 0};
      Flags(p.Ava[n - 1], true);
      Next();
    }
    MsnOrDdiSlots(p.Slots);
  } else if (kindText == MenText(3)) {
    // An internal port fills ten slots from u*KFG_UNIT_SLOTS+10*k; each line must carry MSG 124
    // (place 658).
    const int first = u * KFG_UNIT_SLOTS + 10 * k;
    for (int s = first; s < first + 10; ++s) {
      NumberLine(s, 658);
      Next();
    }
  }
}

// "<number> ... MSG 124 ... <company>": the number into the slot, the company after MSG 124.
void PartImport::NumberLine(int slot, int place) {
  // A line without the MSG 124 text, or an empty MSG 124, is error 9 at the caller's place; the
  // company number read passes through Company.
  const char* at = MsgText(124)[0] ? std::strstr(line_, MsgText(124)) : nullptr;
  if (!at) throw ImportError{9, place};
  SetText(r_.GetTlnNumber(slot), 3, value_);
  std::string company;
  CListingReader::ExtractValue(company, at);
  Entry(slot).Firma = Company(listing::Int(company));
}

void PartImport::DoorIntercoms(CAnlUnit& unit, int u) {
  // The count comes from the current line, clamped to 0..2, and the table is replaced even for
  // zero. Entry i fills slot u*KFG_UNIT_SLOTS+8+i, where the writer prints it.
  unit.TfeCount = Clamp(Value(), 0, 2);
  delete unit.TfeTable;
  unit.TfeTable = new CTfeTable;
  Next();
  for (int i = 0; i < unit.TfeCount; ++i) {
    TfeEntry& e = unit.TfeTable->Entries[i];
    NumberLine(u * KFG_UNIT_SLOTS + 8 + i, 703);
    Next();
    // The ring duration line MSG 125 is optional; profiles have no ':' marker here, and each day
    // line is followed by seven values.
    if (Matches(125)) {
      SetText(e.RingDuration, value_);
      Next();
    }
    while (Matches(121)) {
      const int p = Value();
      if (p < 1 || p > 5) throw ImportError{12, 0};
      Flags(e.Ava[p - 1], false);
      Next();
    }
    while (Matches(122)) {
      const int j = Value();
      if (j < 0 || j > 7) throw ImportError{13, 0};
      TfeSlot& s = e.Slots[j];
      s.ProfileA = NextInt();
      NextInto(s.TimeA);
      s.ProfileB = NextInt();
      NextInto(s.TimeB);
      NextInto(s.SlotText);
      s.ExtraA = NextInt();
      s.ExtraB = NextInt();
      Next();
    }
  }
}

void PartImport::Extension() {
  // A slot outside the table is read through and kept nowhere.
  const long long slot = listing::Decimal(value_);
  // Slot numbers outside 0..KFG_SLOT_COUNT-2 become -1: the number goes to a local buffer and the
  // entry to scratch_.
  const int s = slot >= 0 && slot < KFG_SLOT_COUNT - 1 ? static_cast<int>(slot) : -1;
  char scratchNumber[3];
  Next();
  SetText(s >= 0 ? r_.KfgSystemBlock.TlnNumbers[s] : scratchNumber, 3, value_);
  CTlnEntry& e = Entry(s);
  Next();
  e.SetTypeFromText(value_.c_str());
  // Special types have no company, rights, class and feature lines; one Next moves past the type
  // line instead.
  const bool special = e.IsSpecialType() != 0;
  if (!special) {
    e.Firma = Company(NextInt());
    Next();
    e.SetRightsFromText(value_.c_str());
    NextInto(e.KlasseText);
    // Flags 0 to 5 come first, then after OutMsn and SonstigesMode flags 6 and 7, then 9 to 13.
    for (int i = 0; i <= 5; ++i) e.FeatureFlags[i] = NextInt();
    NextInto(e.OutMsn);
    e.SonstigesMode = NextInt();
    e.FeatureFlags[6] = NextInt();
    e.FeatureFlags[7] = NextInt();
    for (int i = 9; i <= 13; ++i) e.FeatureFlags[i] = NextInt();
    Next();
    // Flag 14 is read only for slots 0 to 7 and 40 to 47, and only from an MSG 152 line.
    if ((s >= 0 && s < 8) || (s >= 40 && s < 48)) {
      if (Matches(152)) {
        e.FeatureFlags[14] = Value();
        Next();
      }
    }
  } else {
    Next();
  }
  // The forwarding lines are optional and tested in order, immediate MSG 131, busy 132 and time
  // 133; each carries its active value and the number comes on the next line.
  if (Matches(131)) {
    e.UmlSofortAktiv = Value();
    NextInto(e.UmlSofortRnr);
    Next();
  }
  if (Matches(132)) {
    e.UmlBesetztAktiv = Value();
    NextInto(e.UmlBesetztRnr);
    Next();
  }
  if (Matches(133)) {
    e.UmlZeitAktiv = Value();
    NextInto(e.UmlDelay);
    // The delay line also carries the time-forwarding target, the first value after the MSG 134
    // text; without it the import fails with error 9 at place 909.
    const char* at = MsgText(134)[0] ? std::strstr(line_, MsgText(134)) : nullptr;
    if (!at) throw ImportError{9, 909};
    std::string target;
    CListingReader::ExtractValue(target, at);
    SetText(e.UmlZeitRnr, target);
    Next();
  }
  if (!special) {
    for (int& g : e.OrgGroupFlags) g = 0;
    // The flags are cleared, then every bracketed value on the current line is a group number, and
    // only 1 to 4 set a flag: "<1> <3>" sets groups 1 and 3.
    for (const char* p = std::strchr(line_, '<'); p; p = std::strchr(p + 1, '<')) {
      std::string v;
      CListingReader::ExtractValue(v, p);
      const int g = listing::Int(v);
      if (!v.empty() && g >= 1 && g <= 4) e.OrgGroupFlags[g - 1] = 1;
    }
    NextInto(e.HotlineRnr);
    NextInto(e.Zeit1);
    NextInto(e.Zeit2);
    Next();
    if (Matches(135)) {
      Next();
      // Days are tested in fixed order against their MSG texts; a matching line sets the day and
      // is consumed, a non-matching one stays for the next day's test.
      static constexpr int kDays[7] = {136, 137, 138, 139, 140, 141, 88};
      for (int w = 0; w < 7; ++w) {
        e.WeekdayFlags[w] = Matches(kDays[w]) ? 1 : 0;
        if (e.WeekdayFlags[w]) Next();
      }
    }
  }
  // Charges are optional under MSG 142, whose line carries the factor; metering pulse and info
  // lines exist only for non-special types, so the calls value comes from a different line in each
  // case.
  if (Matches(142)) {
    SetText(e.GebFaktor, value_);
    NextInto(e.GebLimit);
    Line(kShort);
    CListingReader::ExtractValue(value_, line_);
    if (!special) {
      SetText(e.MeteringPulse, value_);
      e.GebInfo = NextInt();
      Line(kShort);
      CListingReader::ExtractValue(value_, line_);
    }
    e.GebAnrufe = Value();
    e.GebGespraeche = NextInt();
    e.GebVerbindung = NextInt();
    e.GebZiel = NextInt();
    Next();
  }
}

}  // namespace

int CKfgRecord::ImportListing(const char* path) {
  CListingReader in(path);
  if (!in.IsOpen()) {
    KfgReportMsg(KFG_MSG_ERROR, 104, kit::FileNameText(path ? path : "").c_str());  // the file message of the other file commands
    return -1;
  }
  PartImport part(*this, in);
  // The first line is read before the own-listing check, and Run's first search tests it before
  // reading on.
  part.FirstLine();
  if (part.AtEnd()) {
    KfgReport(KFG_MSG_ERROR, 28, kit::FileNameText(path ? path : "").c_str());
    return -1;
  }
  // The listing this program writes starts with its own first line.
  const int own = listing::ImportOwnListing(*this, in.Text());
  // Any result other than NOT_OWN_LISTING ends the import with that result.
  if (own != listing::NOT_OWN_LISTING) return own;
  try {
    part.Run();
  } catch (const ImportError& e) {
    if (e.place) {
      KfgReport(KFG_MSG_ERROR, e.err, std::to_string(e.place).c_str());
    } else {
      KfgReport(KFG_MSG_ERROR, e.err);
    }
    return -1;
  }
  // Every slot below the final count gets an entry, including slots the listing did not name.
  listing::CreateEntriesBelowCount(*this);
  return 0;
}
