// The exchange's configuration items: which ones exist, how a request names an entry, the
// factory answer of every entry never written, and the models of the exchange family.
#include <cstring>

#include "exchange_sim/exchange.h"

namespace sim {
namespace {
// Class codes that the catalogue, operation, key-length, validity and default lookups switch on;
// any other class lies outside the catalogue and gets false, 0 or an empty answer.
constexpr std::uint8_t kAnl = 1, kPor = 2, kGeb = 3, kOrg = 4, kTln = 5, kAux = 6;
// Operation codes as a request carries them: read, write and delete.
constexpr std::uint8_t kGet = 0, kSet = 1, kDel = 3;
constexpr std::uint8_t kNone = 0xFF;  // a packed number field that holds no number

using Bytes = std::vector<std::uint8_t>;

// Takes the first vector by value and appends to that copy, so calls nest as Cat(a, Cat(b, c)) and
// the caller's bytes stay untouched.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Adds the terminating zero byte, so Text("DBP") is four bytes.
Bytes Text(const char* s) {
  Bytes b(s, s + std::strlen(s));
  b.push_back(0);
  return b;
}
Bytes Repeat(std::uint8_t v, int n) { return Bytes(static_cast<std::size_t>(n), v); }
// Reads past the end of a short key as 0 instead of failing, so the validity checks and factory
// answers treat missing key bytes as zero.
std::uint8_t At(const Bytes& key, std::size_t i) { return i < key.size() ? key[i] : 0; }

// One model of the family: its code, the type text it reports, and its counts of ports, analogue
// extensions and auxiliary places; door intercoms, actors and serial interfaces all share the last
// count.
struct ModelRow {
  int code;
  const char* typeText;
  int ports, analog, aux;
};
const ModelRow kModels[] = {
    {310, "310", 2, 4, 1}, {520, "52X", 1, 8, 2}, {521, "52X", 2, 8, 2}, {522, "52X", 3, 8, 2},
    {740, "74X", 2, 6, 2}, {741, "74X", 3, 6, 2}, {742, "74X", 4, 6, 2},
};
// Linear search over the seven rows; an unknown code gives null, which the Model accessors below
// turn into "XXX" or a count of 0.
const ModelRow* Row(int code) {
  for (const ModelRow& r : kModels)
    if (r.code == code) return &r;
  return nullptr;
}

// A two-digit number from its value (11 -> 11 FF).
Bytes Number(int value) {
  // The tens digit goes to the high nibble and the units to the low: 23 gives 0x23 FF. Only the
  // last two decimal digits survive, so 123 also gives 0x23.
  return {static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10)), kNone};
}

// Factory numbering: analogue extensions 11.. (51.. on the slave), the first five places of
// an internal S0 port 10 * (port + 1) + i (the slave's 10 * (port + 5) + i); door intercoms
// and the other places have none.
Bytes FactoryAnalogNumber(const UnitInfo& u, int index) {
  // Index 2 of a master or single unit gives Number(13) = 13 FF, and of the slave (unit 1) 53 FF;
  // indexes at or past the analogue count are door-intercom places and stay FF FF.
  if (index < ModelAnalogCount(u.model)) return Number((u.unit == 1 ? 51 : 11) + index);
  return {kNone, kNone};
}
Bytes FactoryPortNumbers(const UnitInfo& u, int port, std::uint8_t kind) {
  Bytes b;
  // Always ten places of two bytes, 20 in all. Only an S0 port (kind 0x12) fills its first five:
  // port 2 gives 30..34 on unit 0 and 70..74 on unit 1.
  for (int i = 0; i < 10; ++i) {
    if (kind == 0x12 && i < 5) b = Cat(b, Number(10 * (port + 1 + (u.unit == 1 ? 4 : 0)) + i));
    else b = Cat(b, {kNone, kNone});
  }
  return b;
}
}  // namespace

// Unknown model codes give false, "XXX" or counts of 0 rather than failing.
bool ModelKnown(int code) { return Row(code) != nullptr; }
const char* ModelTypeText(int code) { return Row(code) ? Row(code)->typeText : "XXX"; }
int ModelPortCount(int code) { return Row(code) ? Row(code)->ports : 0; }
int ModelAnalogCount(int code) { return Row(code) ? Row(code)->analog : 0; }
int ModelAuxCount(int code) { return Row(code) ? Row(code)->aux : 0; }

std::uint8_t DefaultPortKind(const UnitInfo& u, int port) {
  // Ports outside 0..3 give kind 0, and so do ports at or past the model's port count, because the
  // table starts zeroed.
  if (port < 0 || port >= 4) return 0;
  std::uint8_t kinds[4] = {0, 0, 0, 0};
  int count = ModelPortCount(u.model);
  // Port 0 is 'R' on a single unit or master and the link kind 0xC2 on a slave; every further port
  // the model has starts as an S0 port.
  kinds[0] = u.role == Role::Slave ? 0xC2 : 'R';
  for (int p = 1; p < count; ++p) kinds[p] = 0x12;
  // A master moves the link to port 1, so a 741 master with three ports reads R, C2, 12, 0; a 520
  // master, with one port, ends with every kind 0.
  if (u.role == Role::Master) {
    if (u.model == 520) kinds[0] = 0;   // a 520 has no second port for the link
    else kinds[1] = 0xC2;
  }
  return kinds[port];
}

std::vector<std::uint8_t> PackNumber(const std::string& number) {
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '#') return 0xA;
    return -1;
  };
  // Only the first two characters count: digits map to their value, '#' to A, and anything else is
  // invalid. "11" packs to 11 FF, "1#" to 1A FF and "x7" to F7 FF. An empty or one-character
  // number, or one whose second character is invalid, gives FF FF; the answer is always two bytes.
  int hi = number.size() > 0 ? nib(number[0]) : -1;
  int lo = number.size() > 1 ? nib(number[1]) : -1;
  std::uint8_t b0 = lo < 0 ? kNone : static_cast<std::uint8_t>(((hi < 0 ? 0xF : hi) << 4) | lo);
  return {b0, kNone};
}

// Lists, per class, the item numbers the store knows. Everything else, including an unknown class,
// is outside, and the lookups below start from this answer.
bool ItemInCatalogue(std::uint8_t cls, std::uint8_t item) {
  switch (cls) {
    case kAnl: return item == 2 || item == 5 || item == 10 || item == 15 || item == 17 || item == 19 ||
                      (item >= 20 && item <= 24);
    case kPor: return item <= 2 || (item >= 4 && item <= 8) || (item >= 10 && item <= 20) || item == 25;
    case kGeb: return item == 2 || item == 10 || item == 11;
    case kOrg: return (item >= 2 && item <= 5) || (item >= 7 && item <= 10);
    case kTln: return item == 24 || item == 26 || item == 29 || item == 30 || item == 32;
    case kAux: return item <= 6 || (item >= 8 && item <= 12);
    default: return false;
  }
}

bool ItemTakes(std::uint8_t cls, std::uint8_t item, std::uint8_t op) {
  if (!ItemInCatalogue(cls, item)) return false;
  // Item 24 is caught first, so item >= 20 on the next line covers only 20..23; these are
  // read-only, 24 is write-only, and the rest take both.
  if (cls == kAnl) {
    if (item == 24) return op == kSet;                           // cancels the session
    if (item == 2 || item == 10 || item >= 20) return op == kGet;  // type, port count, sessions
    return op == kGet || op == kSet;
  }
  if (cls == kAux && item == 10) return op == kSet;  // switching an actor by hand
  // Org 5 is the only item that also takes delete.
  if (cls == kOrg && item == 5) return op == kGet || op == kSet || op == kDel;
  return op == kGet || op == kSet;
}

// Counts the leading request bytes that name the entry. 0 means the item has one entry per unit;
// items outside the catalogue also give 0.
int ItemKeyLength(std::uint8_t cls, std::uint8_t item, std::uint8_t op) {
  if (!ItemInCatalogue(cls, item)) return 0;
  switch (cls) {
    case kAnl:
      // ItemKey handles Anl 17 writes before it asks for this length, and ItemKeyValid judges Anl
      // 17 by the two-byte read key.
      if (item == 17) return op == kSet ? 5 : 2;
      return 0;
    case kPor:
      switch (item) {
        case 0: case 1: case 2: case 10: return 3;
        case 4: case 5: case 6: case 7: case 8: return 4;
        case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: return 2;
        case 20: case 25: return 1;
        default: return 0;
      }
    case kGeb: return item == 11 ? 2 : 0;
    case kOrg:
      if (item == 5) return 4;
      // Org 9 has a single entry; the other Org items are keyed by one byte, except Org 5, which
      // takes four.
      return item == 9 ? 0 : 1;
    case kTln:
      if (item == 24) return 3;
      // Tln 24 keys take three bytes, and ItemKeyValid checks the third for 0..2; Tln 32 has a
      // single entry.
      return item == 32 ? 0 : 2;
    case kAux:
      switch (item) {
        case 1: return 3;
        case 4: return 2;
        case 11: case 12: return 0;  // the GETs carry two bytes that name nothing
        default: return 1;
      }
    default: return 0;
  }
}

// Cuts the entry's key from the front of a request's data. A request shorter than the key length
// yields a shorter key, which ItemKeyValid then refuses.
std::vector<std::uint8_t> ItemKey(std::uint8_t cls, std::uint8_t item, std::uint8_t op,
                                  const std::vector<std::uint8_t>& data) {
  // A write shorter than five bytes keeps only its first byte as key, or none if empty, which is
  // too short to pass ItemKeyValid.
  if (cls == kAnl && item == 17 && op == kSet) {
    // SET (pair, mode, 0, to, port, from) is read back by GET (pair, port).
    if (data.size() < 5) return Bytes(data.begin(), data.begin() + (data.empty() ? 0 : 1));
    // A full write 01 01 00 0A 02 3C gives the key 01 02, the same key a read of pair 1, port 2
    // names.
    return {data[0], data[4]};
  }
  // Clamped to the data, so the copy never reads past its end.
  std::size_t len = static_cast<std::size_t>(ItemKeyLength(cls, item, op));
  if (len > data.size()) len = data.size();
  return Bytes(data.begin(), data.begin() + static_cast<long>(len));
}

bool ItemKeyValid(const UnitInfo& u, std::uint8_t cls, std::uint8_t item, const std::vector<std::uint8_t>& key) {
  // Items outside the catalogue pass here; this check judges only the length and ranges of known
  // keys.
  if (!ItemInCatalogue(cls, item)) return true;
  // Anl 17 is judged by its two-byte read key, even when a write produced it. Any key shorter than
  // its read length fails.
  int want = cls == kAnl && item == 17 ? 2 : ItemKeyLength(cls, item, kGet);
  if (static_cast<int>(key.size()) < want) return false;
  // Door intercoms, actors and serial interfaces are all bounded by the model's one auxiliary
  // count.
  const int doors = ModelAuxCount(u.model), actors = ModelAuxCount(u.model), serials = ModelAuxCount(u.model);
  const int analog = ModelAnalogCount(u.model);
  auto k = [&](std::size_t i) { return At(key, i); };
  switch (cls) {
    case kAnl:
      if (item == 17) return k(0) < 4 && k(1) < 4;
      return true;
    case kPor:
      switch (item) {
        // Port items bound their key bytes in order: the group, a port below 4, an MSN below 10,
        // then a profile below 5 or a day below 7.
        case 0: case 1: return k(0) == kPortGroupIsdn && k(1) == 0 && k(2) == 0;
        case 2: return k(0) == kPortGroupIsdn && k(1) == 0 && k(2) < 2;
        case 4: return k(0) == kPortGroupIsdn && k(1) < 4 && k(2) < 10 && k(3) < 5;
        case 5: case 6: case 7: case 8: return k(0) == kPortGroupIsdn && k(1) < 4 && k(2) < 10 && k(3) < 7;
        case 10: return k(0) == kPortGroupIsdn && k(1) < 4 && k(2) < 10;
        case 11:
          // Analogue places cover extensions first, then door intercoms; a 310 (4 analogue, 1 aux)
          // accepts indexes 0..4.
          if (k(0) == kPortGroupAnalog) return k(1) < analog + doors;
          if (k(0) == kPortGroupIsdn) return k(1) < 4;
          return k(0) == kPortGroupCallGroups && k(1) == 0;
        case 12: case 15: case 16: return k(0) == kPortGroupIsdn && k(1) < 4;
        case 13: case 14: return k(0) == kPortGroupSerial && k(1) < serials;
        case 17: return k(0) < doors && k(1) < 5;
        case 18: case 19: return k(0) < doors && k(1) < 7;
        case 20: return k(0) < doors;
        case 25: return k(0) < 4;
        default: return true;
      }
    case kOrg:
      switch (item) {
        case 2: case 3: case 7: case 8: case 10: return k(0) < 2;
        case 4: return k(0) < 4;
        // List 0..3, company 0 or 1, then a big-endian entry index below 200. 00 01 00 C7 passes,
        // while 00 01 00 C8 and 00 01 01 00 (256) fail.
        case 5: return k(0) <= 3 && k(1) < 2 && (k(2) << 8 | k(3)) < 200;
        default: return true;
      }
    // Only Tln 24 checks a byte, its third; every other Tln key passes once it is long enough.
    case kTln: return item != 24 || k(2) <= 2;
    case kAux:
      switch (item) {
        // Aux 1: first byte 0, day below 7, last byte 0 or 1.
        case 1: return k(0) == 0 && k(1) < 7 && k(2) <= 1;
        case 3: case 8: case 9: case 10: return k(0) < actors;
        case 4: return k(0) == 0 && k(1) < 3;
        case 0: case 2: case 5: case 6: return k(0) == 0;
        default: return true;
      }
    default: return true;
  }
}

std::vector<std::uint8_t> ItemDefault(const UnitInfo& u, std::uint8_t cls, std::uint8_t item,
                                      const std::vector<std::uint8_t>& key) {
  // Builds the factory answer of an entry never written. Most answers start by echoing the key, so
  // the reply names the entry it describes. pair is true on a master or slave.
  const bool pair = u.role != Role::Single;
  switch (cls) {
    case kAnl:
      switch (item) {
        case 2: return Text(ModelTypeText(u.model));
        // On a single unit this gives 01 02 'D' 'B' 'P' 00 and then five zeros, eleven bytes; a
        // master or slave starts with 08 instead.
        case 5: return Cat({static_cast<std::uint8_t>(pair ? 8 : 1), 2}, Cat(Text("DBP"), Repeat(0, 5)));
        // The port count goes in the third byte, so a 741 gives 00 00 03.
        case 10: return {0, 0, static_cast<std::uint8_t>(ModelPortCount(u.model))};
        case 15: return {0};
        // Same layout as the write ItemKey reads: pair from the key, mode 1, 0, FF, port from the
        // key, FF.
        case 17: return {At(key, 0), 1, 0, kNone, At(key, 1), kNone};
        case 19: return {static_cast<std::uint8_t>(u.role == Role::Slave ? 1 : 0)};
        default: return {};
      }
    case kPor:
      switch (item) {
        case 0: case 1: case 2: return Cat(key, {kNone});
        case 4: return key;
        case 5: case 7: case 8: return Cat(key, {0, 0});
        case 6: return Cat(key, Repeat(kNone, 4));
        case 10: return Cat(key, {0, 0, 0, kNone});
        case 11:
          if (At(key, 0) == kPortGroupAnalog) return Cat(key, FactoryAnalogNumber(u, At(key, 1)));
          // Only S0 ports get factory numbers; other port kinds give twenty FF bytes, and call
          // groups or any other group give eight FF bytes.
          if (At(key, 0) == kPortGroupIsdn) return Cat(key, FactoryPortNumbers(u, At(key, 1), DefaultPortKind(u, At(key, 1))));
          return Cat(key, Repeat(kNone, 8));
        // The kind comes from DefaultPortKind, so a port past the model's count reads 0.
        case 12: return Cat(key, {DefaultPortKind(u, At(key, 1))});
        case 13: return Cat(key, {4});
        case 14: return Cat(key, {2});
        case 15: return Cat(key, {2, '0'});
        case 16: return Cat(key, Repeat(kNone, 18));
        case 17: return key;
        case 18: return Cat(key, {0, 0});
        case 19: return Cat(key, {0x08, 0x00, 0x18, 0x00});
        case 20: return Cat(key, {30});
        case 25: return key;
        default: return {};
      }
    case kGeb:
      switch (item) {
        case 2: return {0, 121};
        case 10: return {0, 0};
        case 11: return Cat(key, Repeat(0, 16));  // factor, limit, flags, counter 0
        default: return {};
      }
    case kOrg:
      switch (item) {
        case 2: return Cat(key, {0});
        case 3: case 4: return key;
        case 7: return Cat(key, {0});
        case 8: return Cat(key, Text("524163"));
        case 9: return {1};
        case 10: return Cat(key, {1});
        default: return {};
      }
    case kTln:
      switch (item) {
        case 24: return Cat(key, {0, 0, kNone});
        case 26: return Cat(key, {10, kNone});
        case 29: {
          // With the two-byte key ItemKeyValid demands, b holds 23 bytes, and the four fixed
          // values land at data offsets 8, 12, 16 and 20 after the key.
          Bytes b = Cat(key, Repeat(0, 21));
          b[10] = 0x01;
          b[14] = 0x20;
          b[18] = 0xF0;
          b[22] = 24;
          return b;
        }
        case 30:
          return Cat(key, {kNone, kNone, 0, 0, 0, 0, kNone, kNone, 0x10, 0x01, 1, 0, 0, 0, 0});
        case 32: {
          const Bytes block = {kNone, kNone, 0, 0, 1, kNone, kNone, 0, 0, kNone, kNone, 0, 0};
          // No key: two copies of the same 13-byte block, 26 bytes.
          return Cat(block, block);
        }
        default: return {};
      }
    case kAux:
      switch (item) {
        case 0: return Cat(key, {0});
        // The answer depends on the key's last byte: 1 gives 00 00, anything else 23 59.
        case 1: return Cat(key, At(key, 2) == 1 ? Bytes{0x00, 0x00} : Bytes{0x23, 0x59});
        case 2: return Cat(key, {60});
        case 3: return Cat(key, {0, 0});
        case 4: return Cat(key, {kNone});
        case 5: return Cat(key, {0});
        case 6: return Cat(key, Text("ALARM"));
        case 8: case 9: return Cat(key, {0});
        // Aux 11 and 12 have no key; Aux 12 is the Aux 11 answer followed by a text.
        case 11: return {0x88, kNone};
        case 12: return Cat({0x88, kNone}, Text("31475"));
        default: return {};
      }
    default: return {};
  }
}

}  // namespace sim
