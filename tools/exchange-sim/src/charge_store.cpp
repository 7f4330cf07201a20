/*
 * Stores charge and call records for units 0 and 1, encodes them in the exchange's byte layouts
 * and answers the get and delete requests for those two items. Fault switches can silence, pad or
 * relabel these answers. AnswerOff pages through the records from the start index in the request's
 * data: up to 8 charges or 10 calls per answer. The Exchange setters lock m_ and keep only the
 * unit's low bit. ChargeStateText writes each record as one line of a state file, and
 * ParseChargeStateLine reads such a line back.
 */
#include "exchange_sim/charge_store.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "exchange_sim/exchange.h"

namespace sim {
namespace {
// kAnswer is ORed into the request's operation byte to form the answer's type.
constexpr std::uint8_t kGet = 0, kDel = 3, kAnswer = 0x08;
constexpr std::uint8_t kItemCalls = 0x04, kItemCharges = 0x0B;
constexpr std::size_t kChargesPerAnswer = 8, kCallsPerAnswer = 10;

// Little-endian: the low byte first.
void PutDword(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Years 97 to 99 map to 0 to 2, and years 0 to 96 map to 3 to 99.
std::uint32_t YearOffset(std::uint8_t year) { return (year + 3u) % 100u; }  // 97 -> 0, 0 -> 3
// Day in bits 0 to 4, hour from bit 5, minute from bit 10, port from bit 16, msn from bit 18 and
// project from bit 22. For example, day 3, hour 14, minute 30 gives 3 + 448 + 30720 = 31171.
std::uint32_t When(std::uint8_t day, std::uint8_t hour, std::uint8_t minute, std::uint8_t port, std::uint8_t msn,
                   std::uint16_t project) {
  return (day & 31u) | (hour & 31u) << 5 | (minute & 63u) << 10 | (port & 3u) << 16 | (msn & 15u) << 18 |
         static_cast<std::uint32_t>(project & 0x3FF) << 22;
}
}  // namespace

// Digits become nibbles, # becomes A and * becomes B, and other characters are skipped. The
// nibbles are cut or padded with F to 24 and packed two to a byte, high nibble first. For example,
// "123" gives 0x12 0x3F and then ten 0xFF bytes.
std::vector<std::uint8_t> PackDigits(const std::string& number) {
  std::vector<std::uint8_t> nibbles;
  for (char c : number) {
    if (c >= '0' && c <= '9') nibbles.push_back(static_cast<std::uint8_t>(c - '0'));
    else if (c == '#') nibbles.push_back(0xA);
    else if (c == '*') nibbles.push_back(0xB);
  }
  nibbles.resize(24, 0xF);
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < 24; i += 2) out.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  return out;
}

// Form 22 writes amount / 10 as 16 bits (for example 1234 gives 123) and packs the duration, ext,
// year offset and month into one dword. The other form writes a 24-bit amount with ext and then a
// 20-bit duration with the raw year and the month. Each form adds the time word and the 12 number
// bytes, giving 22 or 24 bytes. A nonzero callType replaces the first number byte.
std::vector<std::uint8_t> EncodeCharge(const SimCharge& c, int form) {
  std::vector<std::uint8_t> out;
  if (form == kChargeForm22) {
    const std::uint32_t hundredths = c.amount / 10;
    out.push_back(static_cast<std::uint8_t>(hundredths & 0xFF));
    out.push_back(static_cast<std::uint8_t>(hundredths >> 8 & 0xFF));
    PutDword(out, (c.duration & 0xFFFF) | static_cast<std::uint32_t>(c.ext) << 16 | (YearOffset(c.year) & 15u) << 24 |
                      (c.month & 15u) << 28);
  } else {
    PutDword(out, (c.amount & 0xFFFFFF) | static_cast<std::uint32_t>(c.ext) << 24);
    PutDword(out, (c.duration & 0xFFFFF) | static_cast<std::uint32_t>(c.year) << 20 | (c.month & 15u) << 28);
  }
  PutDword(out, When(c.day, c.hour, c.minute, c.port, c.msn, c.project));
  std::vector<std::uint8_t> number = PackDigits(c.number);
  if (c.callType) number[0] = c.callType;
  out.insert(out.end(), number.begin(), number.end());
  return out;
}

// A call takes 19 bytes: the date and time dword, a 16-bit duration, ext and the 12 number bytes.
std::vector<std::uint8_t> EncodeCall(const SimCall& c) {
  std::vector<std::uint8_t> out;
  PutDword(out, (YearOffset(c.year) & 63u) | (c.day & 31u) << 6 | (c.hour & 31u) << 11 | (c.month & 15u) << 16 |
                    (c.minute & 63u) << 20 | (c.port & 3u) << 26 | (c.msn & 15u) << 28);
  out.push_back(static_cast<std::uint8_t>(c.duration & 0xFF));
  out.push_back(static_cast<std::uint8_t>(c.duration >> 8));
  out.push_back(c.ext);
  std::vector<std::uint8_t> number = PackDigits(c.number);
  out.insert(out.end(), number.begin(), number.end());
  return out;
}

// ---- the answers ---------------------------------------------------------------------

std::vector<Frame> Exchange::AnswerOff(const Frame& req, const std::vector<std::uint8_t>& data) {
  // The operation is the low nibble of byte 7, the item is byte 8 and the unit is byte 4. Any
  // other item or operation, or a unit above 1, gets ErrorReply.
  const std::uint8_t op = req[7] & 0x0F, item = req[8], unit = req[4];
  if ((item != kItemCharges && item != kItemCalls) || (op != kGet && op != kDel) || unit > 1) return {ErrorReply(req)};
  const bool present = UnitLocked(unit).model != 0;
  const std::uint8_t answerType = static_cast<std::uint8_t>(req[7] | kAnswer);
  ChargeStore& s = charges_;
  if (s.faults.silentUnit == unit) return {};
  // A single exchange may answer for the unit byte of a slave it does not have.
  auto asUnit = [&](Frame f) {
    if (!present && s.faults.absentUnitAsA) f[4] = 0;
    return f;
  };
  if (op == kDel) {
    // An absent unit has nothing stored: the delete has nothing to do.
    if (item == kItemCharges) s.charges[unit].clear();
    else s.calls[unit].clear();
    return {asUnit(Reply(req, answerType, {}))};
  }
  // The start index is read little-endian from the first two data bytes and echoed back at the
  // head of the answer; stuckEcho echoes zeros instead. For example, with 20 charges, start 16
  // returns records 16 to 19. An absent unit returns only the echo.
  const std::size_t start = data.size() >= 2 ? static_cast<std::size_t>(data[0] | data[1] << 8) : 0;
  if (s.faults.silentFrom >= 0 && start >= static_cast<std::size_t>(s.faults.silentFrom)) return {};
  std::vector<std::uint8_t> answer;
  if (s.faults.stuckEcho) answer = {0, 0};
  else answer.assign(data.begin(), data.begin() + static_cast<long>(std::min<std::size_t>(2, data.size())));
  answer.resize(2, 0);
  if (present && item == kItemCharges) {
    const auto& all = s.charges[unit];
    for (std::size_t i = start; i < all.size() && i < start + kChargesPerAnswer; ++i) {
      std::vector<std::uint8_t> r = EncodeCharge(all[i], s.form[unit]);
      answer.insert(answer.end(), r.begin(), r.end());
    }
    // badLength cuts or pads the answer to exactly 100 bytes, padding with 0xFF.
    if (s.faults.badLength) answer.resize(100, 0xFF);
  } else if (present) {
    const auto& all = s.calls[unit];
    for (std::size_t i = start; i < all.size() && i < start + kCallsPerAnswer; ++i) {
      std::vector<std::uint8_t> r = EncodeCall(all[i]);
      answer.insert(answer.end(), r.begin(), r.end());
    }
  }
  Frame f = Reply(req, answerType, answer);
  if (s.faults.foreignUnit) f[4] = static_cast<std::uint8_t>(unit ^ 1);
  if (s.faults.overlongN) f[9] = 246;
  return {asUnit(f)};
}

// unit & 1 sends every unit byte to list 0 or 1.
void Exchange::AddCharge(std::uint8_t unit, const SimCharge& c) {
  std::lock_guard lock(m_);
  charges_.charges[unit & 1].push_back(c);
}
void Exchange::AddCall(std::uint8_t unit, const SimCall& c) {
  std::lock_guard lock(m_);
  charges_.calls[unit & 1].push_back(c);
}
void Exchange::SetChargeForm(std::uint8_t unit, int form) {
  std::lock_guard lock(m_);
  // Any form other than kChargeForm22 is stored as kChargeForm24.
  charges_.form[unit & 1] = form == kChargeForm22 ? kChargeForm22 : kChargeForm24;
}
void Exchange::SetOffFaults(const OffFaults& f) {
  std::lock_guard lock(m_);
  charges_.faults = f;
}
std::size_t Exchange::ChargeCount(std::uint8_t unit) {
  std::lock_guard lock(m_);
  return charges_.charges[unit & 1].size();
}
std::size_t Exchange::CallCount(std::uint8_t unit) {
  std::lock_guard lock(m_);
  return charges_.calls[unit & 1].size();
}
void Exchange::SetTypeText(std::uint8_t unit, const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  Store(Key{unit, 1, 2, {}}, bytes);
}

// ---- the state file ------------------------------------------------------------------

namespace {
// The field is never empty and never holds a space, so >> reads it back as one word. A callType is
// written as "!" and two hex digits (0x1C gives "!1C"), and an empty number as "-".
std::string NumberField(const std::string& number, std::uint8_t callType) {
  if (callType) {
    char b[8];
    std::snprintf(b, sizeof b, "!%02X", callType);
    return b;
  }
  return number.empty() ? "-" : number;
}
// stoul throws on bad hex such as "!ZZ"; ParseChargeStateLine catches it and rejects the line.
void NumberFrom(const std::string& field, std::string& number, std::uint8_t& callType) {
  number.clear();
  callType = 0;
  if (field == "-") return;
  if (field.size() == 3 && field[0] == '!') callType = static_cast<std::uint8_t>(std::stoul(field.substr(1), nullptr, 16));
  else number = field;
}
bool Byte(long v) { return v >= 0 && v <= 255; }
}  // namespace

// A chargeform line is written only for a unit that is not on the default form. ext is written in
// hex and every other field in decimal.
std::string ChargeStateText(const ChargeStore& s) {
  std::ostringstream out;
  for (int u = 0; u < 2; ++u) {
    if (s.form[u] != kChargeForm24) out << "chargeform " << u << ' ' << s.form[u] << '\n';
    for (const SimCharge& c : s.charges[u]) {
      out << "charge " << u << ' ' << c.amount << ' ' << c.duration << ' ' << std::hex << int(c.ext) << std::dec << ' '
          << int(c.year) << ' ' << int(c.month) << ' ' << int(c.day) << ' ' << int(c.hour) << ' ' << int(c.minute)
          << ' ' << int(c.port) << ' ' << int(c.msn) << ' ' << c.project << ' ' << NumberField(c.number, c.callType)
          << '\n';
    }
    for (const SimCall& c : s.calls[u]) {
      out << "call " << u << ' ' << c.duration << ' ' << std::hex << int(c.ext) << std::dec << ' ' << int(c.year) << ' '
          << int(c.month) << ' ' << int(c.day) << ' ' << int(c.hour) << ' ' << int(c.minute) << ' ' << int(c.port)
          << ' ' << int(c.msn) << ' ' << NumberField(c.number, 0) << '\n';
    }
  }
  return out.str();
}

bool IsChargeStateLine(const std::string& line) {
  return line.rfind("charge ", 0) == 0 || line.rfind("call ", 0) == 0 || line.rfind("chargeform ", 0) == 0;
}

// Accepts only unit 0 or 1. A chargeform line must hold only 22 or 24. A charge has 11 numbers and
// a call has 9, with ext in hex, then one number field and nothing more. The ranges match the
// encoder's masks: amount 24 bits, duration 20 bits, project 10 bits. A valid line is appended to
// the store without clearing it, and a rejected line leaves the store unchanged.
bool ParseChargeStateLine(const std::string& line, ChargeStore& s) {
  std::istringstream in(line);
  std::string word, numberField, rest;
  long unit = -1;
  if (!(in >> word >> unit) || unit < 0 || unit > 1) return false;
  if (word == "chargeform") {
    long form = 0;
    if (!(in >> form) || (in >> rest) || (form != kChargeForm22 && form != kChargeForm24)) return false;
    s.form[unit] = static_cast<int>(form);
    return true;
  }
  long v[11] = {};
  const int fields = word == "charge" ? 11 : 9;
  for (int i = 0; i < fields; ++i) {
    if (i == (word == "charge" ? 2 : 1)) {
      if (!(in >> std::hex >> v[i] >> std::dec)) return false;
    } else if (!(in >> v[i])) {
      return false;
    }
  }
  if (!(in >> numberField) || (in >> rest)) return false;
  auto u8 = [](long x) { return static_cast<std::uint8_t>(x); };
  try {
    if (word == "charge") {
      if (v[0] < 0 || v[0] > 0xFFFFFF || v[1] < 0 || v[1] > 0xFFFFF || v[10] < 0 || v[10] > 1023) return false;
      for (int i = 2; i < 10; ++i)
        if (!Byte(v[i])) return false;
      SimCharge c{static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1]), u8(v[2]), u8(v[3]), u8(v[4]),
                  u8(v[5]), u8(v[6]), u8(v[7]), u8(v[8]), u8(v[9]), static_cast<std::uint16_t>(v[10]), {}, 0};
      NumberFrom(numberField, c.number, c.callType);
      s.charges[unit].push_back(c);
      return true;
    }
    if (word != "call" || v[0] < 0 || v[0] > 0xFFFF) return false;
    for (int i = 1; i < 9; ++i)
      if (!Byte(v[i])) return false;
    SimCall c{static_cast<std::uint16_t>(v[0]), u8(v[1]), u8(v[2]), u8(v[3]), u8(v[4]), u8(v[5]), u8(v[6]),
              u8(v[7]), u8(v[8]), {}};
    std::uint8_t ignored = 0;
    NumberFrom(numberField, c.number, ignored);
    s.calls[unit].push_back(c);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace sim
