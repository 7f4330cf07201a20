// The base settings window "GRUNDEINSTELL" (own country code 33, own area code 36, charge
// factor 39), which stores its fields when it closes, and the about window "INFO_UEBER_GEB".
#pragma once
#include <cstdint>
#include <string>

#include "kit/kit.h"
#include "platform/messages.h"

class CGrundeinstell : public UIW_WINDOW {
 public:
  explicit CGrundeinstell(plat::HWND parent);
  ~CGrundeinstell() override;  // stores the three fields
  EVENT_TYPE Event(const UI_EVENT& event) override;
  plat::HWND Parent;
};

class CInfoUeberGeb : public UIW_WINDOW {
 public:
  explicit CInfoUeberGeb(plat::HWND parent);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  plat::HWND Parent;
};

// What a typed code becomes. Refused: the field is no code (the message to show); a country
// code that is not all digits also clears the stored one.
struct CodeResult {
  enum Kind { Store, Keep, Refused } kind = Keep;
  std::string value;  // with Store
  bool clear = false; // with Refused: the stored code is emptied
};
// Country code: "49" and "049" -> "0049"; one digit keeps the former code; at most 5 characters.
CodeResult NormaliseCountryCode(const char* typed);
// Area code: "30" -> "030"; one digit clears it; at most 7 characters.
CodeResult NormaliseAreaCode(const char* typed);
// The charge factor: 1-65535, 0 -> 121; -1 for one the settings cannot keep in 16 bits
// (refused with MSG_FACTOR_RANGE, the old factor stays).
int NormalisePttFactor(long typed);
inline constexpr int MSG_FACTOR_RANGE = 960;
// Applies the three fields to g_EigeneLkz, g_EigeneOkz and g_PttFaktor with their messages.
void StoreBaseSettings(const char* country, const char* area, long factor);

inline constexpr unsigned long HELP_BASE_SETTINGS = 200072;
inline constexpr unsigned long HELP_ABOUT = 200058;
inline constexpr int MSG_BAD_COUNTRY_CODE = 43;
inline constexpr int MSG_BAD_AREA_CODE = 44;
