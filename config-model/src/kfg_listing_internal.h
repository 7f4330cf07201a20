// Pieces the two listing readers share, and the listing writer's side of them.
#pragma once
#include <climits>
#include <string>
#include <string_view>

#include "config_model/anl_unit.h"
#include "config_model/port_tables.h"

class CKfgRecord;
class CListingReader;

namespace listing {

// A decimal as the listing writes it: leading blanks, a sign, digits; what follows is ignored.
// Saturates instead of overflowing; 0 without digits.
inline long long Decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  return negative ? -v : v;
}
inline int Int(std::string_view text) {
  const long long v = Decimal(text);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// A company as the record holds it: 0 or 1; anything else is the first company.
inline int Company(int shown) { return shown == 2 ? 1 : 0; }

// A DDI port's digit mode as the listing gives it: the texts of one and two digits for modes 1
// and 2, any other mode (the exchange may report 0) as its number, so that it reads back as it
// was and is not taken for one digit.
inline std::string DdiDigitModeText(const CAnlUnit& unit, int port) {
  const CDdiPort* d = port >= 0 && port < KFG_PORT_COUNT ? unit.DdiPorts[port] : nullptr;
  if (!d || d->DigitMode == 1 || d->DigitMode == 2) return unit.GetDdiDigitModeText(port);
  return std::to_string(d->DigitMode);
}
inline void SetDdiDigitMode(CAnlUnit& unit, const std::string& text, int port) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  bool number = text.size() > i && text.size() - i <= 10;
  for (std::size_t k = i; number && k < text.size(); ++k) number = text[k] >= '0' && text[k] <= '9';
  if (number && port >= 0 && port < KFG_PORT_COUNT && unit.DdiPorts[port]) unit.DdiPorts[port]->DigitMode = Int(text);
  else unit.SetDdiDigitModeFromText(text.c_str(), port);
}

// TlnCount for the system type: 80 slots for a pair, 40 otherwise; a count read from a file
// that is neither is taken as the system type's.
int NormalTlnCount(const CKfgRecord& record, int read);
// Makes the entries below TlnCount that are missing.
void CreateEntriesBelowCount(CKfgRecord& record);

// The listing this program writes, known by its first line and its date line: 0, or -1 after
// one error message; NOT_OWN_LISTING, with the record untouched, for any other text.
inline constexpr int NOT_OWN_LISTING = 1;
int ImportOwnListing(CKfgRecord& record, const std::string& text);

}  // namespace listing
