/*
 * Turns the typed country code, area code and PTT factor into the stored settings and holds the
 * window that edits them, along with the about window. Each Normalise function only decides,
 * through a CodeResult or -1, whether a value is stored, kept or refused. StoreBaseSettings then
 * writes the fields and reports each refusal on its own, so a bad area code still lets the factor
 * be stored. The settings window fills its fields from the globals when it opens and stores them
 * when it is destroyed.
 */
#include "charge_evaluation/base_settings.h"

#include <cstdio>
#include <cstring>

#include "charge_evaluation/projects.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "common/text_utils.h"

namespace {

// Room for the digits; the last byte keeps the terminator.
constexpr std::size_t kCountryMax = sizeof g_EigeneLkz - 1;
constexpr std::size_t kAreaMax = sizeof g_EigeneOkz - 1;

// Cuts input longer than 63 characters and turns null into an empty string.
std::string Trimmed(const char* typed) {
  char text[64];
  std::snprintf(text, sizeof text, "%s", typed ? typed : "");
  TrimBlanks(text);
  return text;
}

// A code that does not fit its field is refused, not cut: a cut code is another code.
CodeResult Fitting(std::string value, std::size_t max) {
  CodeResult r;
  if (value.size() > max) {
    r.kind = CodeResult::Refused;
    return r;
  }
  r.kind = CodeResult::Store;
  r.value = std::move(value);
  return r;
}

void Set(char* field, std::size_t size, const std::string& value) {
  std::memset(field, 0, size);
  // Fitting has already checked the length, so the copy always keeps its terminator.
  std::memcpy(field, value.data(), value.size() < size ? value.size() : size - 1);
}

void Refuse(int msg) { ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", MsgItem(msg), MsgItem(MSG_CHECK_ENTRY)); }

}  // namespace

CodeResult NormaliseCountryCode(const char* typed) {
  const std::string t = Trimmed(typed);
  CodeResult r;
  // An empty field clears the stored country code.
  if (t.empty()) return Fitting("", kCountryMax);
  if (!IsAllDigits(t.c_str())) {
    r.kind = CodeResult::Refused;
    // Letters refuse the code and also clear the stored one.
    r.clear = true;
    return r;
  }
  if (t.size() == 1) return r;  // Keep
  // "49" becomes "0049", and "049" becomes "0049"; "0049" stays as it is.
  if (t[0] != '0') return Fitting("00" + t, kCountryMax);
  if (t.compare(0, 2, "00") != 0) return Fitting("0" + t, kCountryMax);
  return Fitting(t, kCountryMax);
}

CodeResult NormaliseAreaCode(const char* typed) {
  const std::string t = Trimmed(typed);
  CodeResult r;
  if (!IsAllDigits(t.c_str())) {
    r.kind = CodeResult::Refused;
    return r;
  }
  // A single digit clears the stored area code; "89" is stored as "089".
  if (t.size() < 2) return Fitting("", kAreaMax);
  return Fitting(t[0] == '0' ? t : "0" + t, kAreaMax);
}

int NormalisePttFactor(long typed) {
  if (typed < 0 || typed > 0xFFFF) return -1;
  // A value outside the 16-bit range is refused; 0 stores 121.
  return typed == 0 ? 121 : static_cast<int>(typed);
}

void StoreBaseSettings(const char* country, const char* area, long factor) {
  const CodeResult c = NormaliseCountryCode(country);
  if (c.kind == CodeResult::Store) Set(g_EigeneLkz, sizeof g_EigeneLkz, c.value);
  if (c.kind == CodeResult::Refused) {
    if (c.clear) g_EigeneLkz[0] = '\0';
    Refuse(MSG_BAD_COUNTRY_CODE);
  }
  const CodeResult a = NormaliseAreaCode(area);
  if (a.kind == CodeResult::Store) Set(g_EigeneOkz, sizeof g_EigeneOkz, a.value);
  if (a.kind == CodeResult::Refused) Refuse(MSG_BAD_AREA_CODE);
  const int f = NormalisePttFactor(factor);
  if (f < 0) Refuse(MSG_FACTOR_RANGE);
  else g_PttFaktor = static_cast<std::uint16_t>(f);
}

CGrundeinstell::CGrundeinstell(plat::HWND parent) : UIW_WINDOW("GRUNDEINSTELL"), Parent(parent) {
  if (kit::Object* f = FindObjectById(33, this)) f->SetText(g_EigeneLkz);
  if (kit::Object* f = FindObjectById(36, this)) f->SetText(g_EigeneOkz);
  if (auto* f = dynamic_cast<UIW_INTEGER*>(FindObjectById(39, this))) f->Set(g_PttFaktor);
}

CGrundeinstell::~CGrundeinstell() {
  const kit::Object* country = FindObjectById(33, this);
  const kit::Object* area = FindObjectById(36, this);
  const auto* factor = dynamic_cast<const UIW_INTEGER*>(FindObjectById(39, this));
  // Closing stores the fields: there is no path here that closes without storing.
  if (!country || !area || !factor) return;  // a window that did not load changes nothing
  StoreBaseSettings(country->Text(), area->Text(), factor->Get());
}

EVENT_TYPE CGrundeinstell::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  // The base window handles the event first; help opens as an extra step, and the base result is
  // returned.
  if (event.type == kit::E_NATIVE && event.message == kit::NM_HELP)
    kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_BASE_SETTINGS);
  return r;
}

CInfoUeberGeb::CInfoUeberGeb(plat::HWND parent) : UIW_WINDOW("INFO_UEBER_GEB"), Parent(parent) {}

EVENT_TYPE CInfoUeberGeb::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type == kit::E_NATIVE && event.message == kit::NM_HELP)
    kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_ABOUT);
  return r;
}
