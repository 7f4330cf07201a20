// The prepared state: every entry the configuration transfer carries, for each unit, with a
// value the factory answer does not have. The values vary with the entry (port, MSN, profile,
// day, extension) so that an entry written to the wrong place shows as well.
#include "exchange_sim/prepared.h"

#include <string>

namespace sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAnl = 1, kPor = 2, kGeb = 3, kOrg = 4, kTln = 5, kAux = 6;
constexpr std::uint8_t kKindMsn = 'R', kKindDdi = 'C', kKindS0 = 0x12, kKindLink = 0xC2;
constexpr std::uint8_t kNone = 0xFF;

std::uint8_t Bcd(int v) { return static_cast<std::uint8_t>((v / 10 % 10) << 4 | v % 10); }
std::uint8_t B(int v) { return static_cast<std::uint8_t>(v); }

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
// Digits two to a byte, the first in the high nibble; an odd count ends in F.
Bytes Dial(const std::string& digits) {
  Bytes b;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = digits[i] - '0';
    const int lo = i + 1 < digits.size() ? digits[i + 1] - '0' : 0xF;
    b.push_back(B(hi << 4 | lo));
  }
  return b;
}
std::string Two(int v) { return std::string(1, char('0' + v / 10 % 10)) + char('0' + v % 10); }

// What a unit holds in the prepared state, and where it goes into the store.
struct UnitPlan {
  Exchange& ex;
  UnitInfo u;
  std::vector<PreparedExtension> ext;
  std::vector<std::string> plain;  // extensions other than door intercoms
  std::vector<std::string> groups;  // call-group numbers, empty where a group has none
  std::string virt;
  // The call groups and virtual extension that ring lists name: the master's, which the
  // record keeps for both units.
  std::vector<std::string> ringGroups;
  std::string ringVirt;
  bool pair;

  void Put(std::uint8_t cls, std::uint8_t item, const Bytes& key, const Bytes& data) {
    ex.Store(Exchange::Key{u.unit, cls, item, key}, data);
  }
  int Ports() const { return ModelPortCount(u.model); }
  int Aux() const { return ModelAuxCount(u.model); }
  std::uint8_t Kind(int p) const { return PreparedPortKind(u, p); }
  int Seed() const { return u.unit == 0 ? 0 : 5; }

  // Ring members: two extensions picked by n, the virtual extension and a call group.
  Bytes Members(int n, bool withVirt, int group) const {
    Bytes b;
    if (!plain.empty()) {
      b = Cat(b, PackNumber(plain[static_cast<std::size_t>(n) % plain.size()]));
      if (plain.size() > 1) b = Cat(b, PackNumber(plain[static_cast<std::size_t>(n + 3) % plain.size()]));
    }
    if (withVirt) b = Cat(b, PackNumber(ringVirt));
    if (group >= 0 && !ringGroups[static_cast<std::size_t>(group)].empty())
      b = Cat(b, PackNumber(ringGroups[static_cast<std::size_t>(group)]));
    return b;
  }
  std::string Msn(int port, int msn) const { return "55" + std::to_string(u.unit) + std::to_string(port) + "0" + std::to_string(msn); }

  void System();
  void PortTables(int port, int msns);
  void Ports_();
  void Doors();
  void Aux_();
  void Org();
  void Extensions();
};

void UnitPlan::System() {
  const std::uint8_t g = kPortGroupIsdn;
  if (u.unit == 0) {
    // A single unit as system type 2, which also carries the main exchange's number.
    Put(kAnl, 5, {}, Cat({B(pair ? 8 : 2), 5}, Cat(Text("PTTX"), Bytes(4, 0))));
    if (!pair) Put(kPor, 2, {g, 0, 0}, {g, 0, 0, 0x47, 0x11});
    Put(kAux, 11, {}, PackNumber(virt));
    Put(kAux, 12, {}, Cat(PackNumber(virt), Text("4321")));
    Put(kTln, 32, {}, {0x20, kNone, 1, 2, 3, 0x21, kNone, 1, 4, 0x22, kNone, 1, 5,
                       0x23, kNone, 1, 6, 7, 0x24, kNone, 1, 8, 0x25, kNone, 1, 9});
  } else {
    // The slave's own copy of what the record holds once: it is asked, never written.
    Put(kAux, 11, {}, PackNumber(virt));
    Put(kAux, 12, {}, Cat(PackNumber(virt), Text("7777")));
  }
  Put(kAnl, 15, {}, {1});
  Put(kPor, 0, {g, 0, 0}, Cat({g, 0, 0}, Dial("43")));
  Put(kPor, 1, {g, 0, 0}, Cat({g, 0, 0}, Dial("711")));
  Put(kGeb, 2, {}, {0, 130});
  Put(kGeb, 10, {}, {2, 0});
}

// The MSN table of an MSN port, or the one entry of a DDI port (MSN 0).
void UnitPlan::PortTables(int p, int msns) {
  const std::uint8_t g = kPortGroupIsdn, port = B(p);
  const bool ddi = Kind(p) == kKindDdi;
  for (int m = 0; m < msns; ++m) {
    const std::uint8_t msn = B(m);
    const int v = m + p + Seed();
    const std::string number = ddi ? "700" + std::to_string(u.unit) + std::to_string(p) : Msn(p, m);
    // Waiting call and busy both on, except for two MSNs that have one of them each.
    const std::uint8_t onCw = m == 8 ? 0 : 1, onBusy = m == 9 ? 0 : 1;
    Put(kPor, 10, {g, port, msn}, Cat({g, port, msn, B(0x10 * (1 + v % 4)), onCw, onBusy}, Dial(number)));
    for (int prof = 0; prof < 5; ++prof)
      Put(kPor, 4, {g, port, msn, B(prof)}, Cat({g, port, msn, B(prof)}, Members(v * 5 + prof, prof == 1, prof - 1)));
    for (int day = 0; day < 7; ++day) {
      const std::uint8_t d = B(day);
      Put(kPor, 5, {g, port, msn, d}, {g, port, msn, d, B(1 + (day + v) % 4), B(1 + (day + v + 1) % 4)});
      Put(kPor, 6, {g, port, msn, d}, {g, port, msn, d, Bcd(6 + day), Bcd(5 * (v % 12)), Bcd(17 + day % 5), 0x30});
      Put(kPor, 7, {g, port, msn, d}, {g, port, msn, d, B(1 + day % 4), B(2 + v % 3)});
      Put(kPor, 8, {g, port, msn, d}, {g, port, msn, d, B(10 + day), B(20 + v)});
    }
  }
  if (ddi) {
    Put(kPor, 15, {g, port}, {g, port, 1, '7'});
    Bytes targets = {g, port};
    for (int k = 0; k < 9; ++k) targets = Cat(targets, PackNumber(plain[static_cast<std::size_t>(k + p) % plain.size()]));
    Put(kPor, 16, {g, port}, targets);
  }
}

void UnitPlan::Ports_() {
  const std::uint8_t g = kPortGroupIsdn;
  // Only the kinds that differ from the factory's: an entry stored is one the exchange changed.
  for (int p = 0; p < Ports(); ++p)
    if (Kind(p) != DefaultPortKind(u, p)) Put(kPor, 12, {g, B(p)}, {g, B(p), Kind(p)});

  // Numbers: analogue extensions and door intercoms by place, S0 ports ten places each.
  const int analog = ModelAnalogCount(u.model), doors = Aux();
  std::size_t next = 0;
  for (int i = 0; i < analog + doors; ++i, ++next)
    Put(kPor, 11, {kPortGroupAnalog, B(i)}, Cat({kPortGroupAnalog, B(i)}, PackNumber(ext[next].number)));
  for (int p = 0; p < Ports(); ++p) {
    if (Kind(p) != kKindS0) continue;
    Bytes numbers = {g, B(p)};
    for (int k = 0; k < 10; ++k) {
      if (k < 6) numbers = Cat(numbers, PackNumber(ext[next++].number));
      else numbers = Cat(numbers, {kNone, kNone});
    }
    Put(kPor, 11, {g, B(p)}, numbers);
    // X.31 on the S0 port: the slave's own are asked, never written.
    for (int q = 0; q < 4; ++q) {
      const int to = u.unit == 0 ? 10 + 4 * p + q : 200 + q, from = u.unit == 0 ? 60 + 4 * p + q : 210 + q;
      Put(kAnl, 17, {B(q), B(p)}, {B(q), 1, 0, B(to), B(p), B(from)});
    }
  }
  Bytes calls = {kPortGroupCallGroups, 0};
  for (const std::string& n : groups) calls = Cat(calls, n.empty() ? Bytes{kNone, kNone} : PackNumber(n));
  Put(kPor, 11, {kPortGroupCallGroups, 0}, calls);
  if (u.unit == 0)
    for (int grp = 0; grp < 4; ++grp) Put(kPor, 25, {B(grp)}, Cat({B(grp)}, Members(7 * grp + 1, false, -1)));

  for (int p = 0; p < Ports(); ++p) {
    if (Kind(p) == kKindMsn) PortTables(p, 10);
    else if (Kind(p) == kKindDdi) PortTables(p, 1);
  }
  // Serial interfaces: both printers, at two other rates.
  for (int s = 0; s < Aux() && s < 2; ++s) {
    Put(kPor, 13, {kPortGroupSerial, B(s)}, {kPortGroupSerial, B(s), 3});
    Put(kPor, 14, {kPortGroupSerial, B(s)}, {kPortGroupSerial, B(s), B(s)});
  }
}

void UnitPlan::Doors() {
  for (int t = 0; t < Aux() && t < 2; ++t) {
    const std::uint8_t door = B(t);
    for (int prof = 0; prof < 5; ++prof)
      Put(kPor, 17, {door, B(prof)}, Cat({door, B(prof)}, Members(3 * t + prof + Seed(), prof == 2, prof % 4)));
    for (int day = 0; day < 7; ++day) {
      const std::uint8_t d = B(day);
      Put(kPor, 18, {door, d}, {door, d, B(1 + (day + t) % 4), B(1 + (day + t + 2) % 4)});
      Put(kPor, 19, {door, d}, {door, d, Bcd(7 + t), Bcd(10 + day), Bcd(19 + day % 4), 0x45});
    }
    Put(kPor, 20, {door}, {door, B(45 + 5 * t + Seed())});
  }
}

void UnitPlan::Aux_() {
  Put(kAux, 0, {0}, {0, 0x80});
  for (int day = 0; day < 7; ++day) {
    Put(kAux, 1, {0, B(day), 1}, {0, B(day), 1, Bcd(6 + day % 3), 0x15});
    Put(kAux, 1, {0, B(day), 0}, {0, B(day), 0, Bcd(20 + day % 4), 0x45});
  }
  Put(kAux, 2, {0}, {0, B(45 + Seed())});
  for (int a = 0; a < Aux() && a < 2; ++a) {
    Put(kAux, 3, {B(a)}, {B(a), 0x01, B(0x2C + a + Seed())});
    // Actor 0 switched remotely, actor 1 another function; states 1 and 2.
    Put(kAux, 8, {B(a)}, {B(a), B(a == 0 ? 9 : 3)});
    Put(kAux, 9, {B(a)}, {B(a), B(1 + a)});
  }
  for (int n = 0; n < 3; ++n) Put(kAux, 4, {0, B(n)}, Cat({0, B(n)}, Dial("0815" + std::to_string(n + Seed()))));
  Put(kAux, 5, {0}, {0, 0x10});
  Put(kAux, 6, {0}, Cat({0}, Text(u.unit == 0 ? "WACH" : "SKLAVE")));
}

void UnitPlan::Org() {
  // Two companies; lists, logos, status, code and music the same on both units, as the
  // write-back leaves them.
  Put(kOrg, 9, {}, {2});
  for (int c = 0; c < 2; ++c) {
    const std::uint8_t co = B(c);
    Put(kOrg, 2, {co}, Cat({co}, Text(c == 0 ? "ERSTE" : "ZWEITE")));
    Put(kOrg, 7, {co}, {co, 8});
    Bytes code = Text("1234");
    code.resize(7, 0);
    Put(kOrg, 8, {co}, Cat({co}, code));
    Put(kOrg, 10, {co}, {co, 2});
    Bytes members = {co};
    for (std::size_t k = 0; k < plain.size(); ++k)
      if (static_cast<int>(k % 2) == c) members = Cat(members, PackNumber(plain[k]));
    Put(kOrg, 3, {co}, members);
    for (int list = 0; list < 3; ++list)
      for (int i = 0; i < 10; ++i)
        Put(kOrg, 5, {B(list), co, 0, B(i)}, Cat({3}, Dial("030" + std::to_string(list) + std::to_string(c) + std::to_string(i))));
  }
  for (int grp = 0; grp < 4; ++grp) {
    Bytes members = {B(grp)};
    for (std::size_t k = 0; k < plain.size(); ++k)
      if (static_cast<int>(k % 4) == grp || static_cast<int>((k + 1) % 4) == grp) members = Cat(members, PackNumber(plain[k]));
    Put(kOrg, 4, {B(grp)}, members);
  }
}

// Feature flags by index as the rights words carry them: flag -> bit of the feature word.
constexpr int kFeatureBit[15] = {0, 2, -1, 1, 3, -1, 12, 13, 4, 8, 9, -1, 5, 6, 15};

void PutU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(B(v >> (8 * i) & 0xFF));
}

void UnitPlan::Extensions() {
  // The port whose numbers the extensions send out: the unit's first MSN port, else its DDI
  // port, else (a slave with only its link) the master's port 0.
  int outUnit = u.unit, outPort = -1;
  for (int p = 0; p < Ports() && outPort < 0; ++p)
    if (Kind(p) == kKindMsn) outPort = p;
  for (int p = 0; p < Ports() && outPort < 0; ++p)
    if (Kind(p) == kKindDdi) outPort = p;
  if (outPort < 0) {
    outUnit = 0;
    outPort = 0;
  }
  int k = 0;
  for (const PreparedExtension& e : ext) {
    const Bytes tln = PackNumber(e.number);
    const int v = k + Seed();
    Bytes geb = Cat(tln, {0, B(3 + v), 0, B(250 + v % 5)});
    std::uint8_t flags = 0x10 | 0x20 | 0x08 | (v % 2 ? 0x40 : 0xC0);
    if (!e.door) flags |= B((v % 2 ? 1 : 2) | 4);
    geb.push_back(flags);
    geb.resize(14, 0);
    PutU32(geb, 1000u + static_cast<unsigned>(v));  // the exchange's own counter
    Put(kGeb, 11, tln, geb);
    Put(kTln, 24, Cat(tln, {0}), Cat(Cat(tln, {0, 0, 1}), Dial("0171" + Two(v))));
    if (e.door) continue;  // door intercoms have no other extension settings
    Put(kTln, 24, Cat(tln, {1}), Cat(Cat(tln, {1, 0, 1}), Dial("0172" + Two(v))));
    Put(kTln, 24, Cat(tln, {2}), Cat(Cat(tln, {2, B(20 + v % 30), 1}), Dial("0177" + Two(v))));
    Put(kTln, 26, tln, Cat(Cat(tln, {B(3 + v % 5)}), Dial("0301" + Two(v))));

    // Rights: every feature on but one, which moves from extension to extension.
    int f[15];
    for (int i = 0; i < 15; ++i) f[i] = i == v % 15 ? 0 : 1;
    std::uint32_t word = 0;
    for (int i = 0; i < 15; ++i)
      if (kFeatureBit[i] >= 0 && f[i]) word |= 1u << kFeatureBit[i];
    Bytes rechte = tln;
    PutU32(rechte, word);
    PutU32(rechte, 0xFF00u | (word & 0x7F));
    PutU32(rechte, 0xFF00u | (f[11] == 0 ? 0x01 : 0) | (f[5] ? 0x10 : 0));
    PutU32(rechte, 0x20u | (f[2] ? 0x10 : 0));
    PutU32(rechte, v % 2 ? 0x10 : 0x30);
    static const std::uint8_t kCodes[] = {4, 8, 12, 20, 28};
    rechte.push_back(kCodes[v % 5]);
    Put(kTln, 29, tln, rechte);

    // Other settings: two times, weekdays, type (2, 3, 4 or 7) and an outgoing MSN.
    static const std::uint8_t kTypeA[] = {4, 2, 2, 7}, kTypeB[] = {0x10, 0x20, 0x40, 0x70};
    Bytes sonst = Cat(tln, {Bcd(7 + v % 3), 0x30, 0, 0, 0, B(((0x15 + 11 * v) & 0x7F) | 1), Bcd(18 + v % 4), 0x45,
                            kTypeB[v % 4], kTypeA[v % 4], B(v % 2 ? 3 : 2), B(outUnit), B(outPort), B(v % 10), 0});
    Put(kTln, 30, tln, sonst);
    ++k;
  }
}

}  // namespace

std::uint8_t PreparedPortKind(const UnitInfo& u, int port) {
  const int ports = ModelPortCount(u.model);
  if (port < 0 || port >= ports) return 0;
  static const std::uint8_t kSingle[4] = {kKindMsn, kKindDdi, kKindS0, kKindMsn};
  static const std::uint8_t kMaster[4] = {kKindMsn, kKindLink, kKindS0, kKindDdi};
  static const std::uint8_t kSlave[4] = {kKindLink, kKindMsn, kKindDdi, kKindS0};
  switch (u.role) {
    case Role::Master: return kMaster[port];
    case Role::Slave: return kSlave[port];
    default: return ports == 1 ? kKindDdi : kSingle[port];  // the one port of a 520 changes as well
  }
}

std::vector<PreparedExtension> PreparedExtensions(const UnitInfo& u) {
  std::vector<PreparedExtension> ext;
  const int first = u.unit == 0 ? 20 : 60;  // the factory's are 11 and 51 on
  const int analog = ModelAnalogCount(u.model);
  for (int i = 0; i < analog; ++i) ext.push_back({Two(first + i), false});
  for (int t = 0; t < ModelAuxCount(u.model) && t < 2; ++t) ext.push_back({Two(first + 8 + t), true});
  for (int p = 0; p < ModelPortCount(u.model); ++p) {
    if (PreparedPortKind(u, p) != kKindS0) continue;
    for (int k = 0; k < 6; ++k) ext.push_back({Two(10 * (p + (u.unit == 0 ? 2 : 6)) + k), false});
  }
  return ext;
}

bool Prepare(Exchange& ex, int master, int slave) {
  if (!ex.Reset(master, slave)) return false;
  for (std::uint8_t unit = 0; unit < (slave ? 2 : 1); ++unit) {
    UnitPlan plan{ex, ex.Unit(unit), {}, {}, {}, {}, {"96", "97", "56", "19"}, "89", slave != 0};
    plan.ext = PreparedExtensions(plan.u);
    for (const PreparedExtension& e : plan.ext)
      if (!e.door) plan.plain.push_back(e.number);
    plan.groups = unit == 0 ? std::vector<std::string>{"96", "97", "56", "19"} : std::vector<std::string>{"16", "17", "18", ""};
    plan.virt = unit == 0 ? "89" : "79";
    plan.System();
    plan.Ports_();
    plan.Doors();
    plan.Aux_();
    plan.Org();
    plan.Extensions();
  }
  return true;
}

}  // namespace sim
