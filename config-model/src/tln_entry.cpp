/*
 * Sets up an extension's stored entry. The constructor applies SetDefaults, and the type and
 * rights-class numbers are converted to and from their MEN texts through two small tables. A
 * compile-time check requires all field widths to add up to STORED_SIZE.
 */
#include "config_model/tln_entry.h"

#include <string_view>

#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_model/text_tables.h"

#define W(f) static_cast<int>(sizeof(CTlnEntry::f))
static_assert(W(Firma) + W(TlnTyp) + W(RechteKlasse) + W(KlasseText) + W(FeatureFlags) +
                  W(Reserved1) + W(UmlSofortAktiv) + W(UmlSofortRnr) + W(UmlBesetztAktiv) +
                  W(UmlBesetztRnr) + W(UmlZeitAktiv) + W(UmlZeitRnr) + W(UmlDelay) + W(OutMsn) +
                  W(SonstigesMode) + W(OrgGroupFlags) + W(HotlineRnr) + W(HotlineDelay) +
                  W(Zeit1) + W(Zeit2) + W(WeekdayFlags) + W(GebFaktor) + W(GebLimit) +
                  W(GebCounter) + W(GebReset) + W(MeteringPulse) + W(GebInfo) + W(GebAnrufe) +
                  W(GebGespraeche) + W(GebVerbindung) + W(GebZiel) + W(SonstigesText) ==
              CTlnEntry::STORED_SIZE);
#undef W

CTlnEntry::CTlnEntry() { SetDefaults(); }

// Resets every stored field, so calling it on a used entry returns it fully to defaults.
// GebCounter starts at -1 and GebZiel at 1.
void CTlnEntry::SetDefaults() {
  Firma = 0;
  TlnTyp = 1;
  RechteKlasse = 5;
  SetText(KlasseText, MenText(181));
  for (int& f : FeatureFlags) f = 0;
  Reserved1 = 0;
  UmlSofortAktiv = UmlBesetztAktiv = UmlZeitAktiv = 0;
  SetText(UmlSofortRnr, "");
  SetText(UmlBesetztRnr, "");
  SetText(UmlZeitRnr, "");
  SetText(UmlDelay, "1");
  SetText(OutMsn, MenText(258));
  SonstigesMode = 0;
  for (int& f : OrgGroupFlags) f = 0;
  SetText(HotlineRnr, "");
  SetText(HotlineDelay, "10");
  SetText(Zeit1, MenText(100));
  SetText(Zeit2, MenText(100));
  for (int& f : WeekdayFlags) f = 0;
  SetText(GebFaktor, Lvfv(48));
  SetText(GebLimit, "");
  GebCounter = -1;
  GebReset = 0;
  SetText(MeteringPulse, "16");
  GebInfo = GebAnrufe = GebGespraeche = GebVerbindung = 0;
  GebZiel = 1;
  SetText(SonstigesText, MenText(205));
}

// Types 5 and 6 count as special.
int CTlnEntry::IsSpecialType() const { return TlnTyp == 5 || TlnTyp == 6 ? 1 : 0; }

namespace {

// A null text compares as empty.
bool Is(const char* text, const char* table) {
  return std::string_view(text != nullptr ? text : "") == std::string_view(table);
}

// Type 1-7 and its MEN text; 6 and 7 lie in the reverse order of their texts.
constexpr struct { int Type; int Men; } kTypes[] = {
    {1, 190}, {2, 191}, {3, 192}, {4, 193}, {5, 194}, {6, 196}, {7, 195}};

// Rights classes in the order the texts are tested.
constexpr struct { int Klasse; int Men; } kRights[] = {
    {6, 202}, {1, 198}, {2, 199}, {3, 200}, {4, 201}, {5, 15}};

}  // namespace

// An unknown type number gives an empty string.
const char* CTlnEntry::GetTypeText() const {
  for (const auto& t : kTypes)
    if (t.Type == TlnTyp) return MenText(t.Men);
  return "";
}

void CTlnEntry::SetTypeFromText(const char* text) {
  // Tested in the order of the MEN numbers.
  static constexpr int kOrder[] = {190, 191, 192, 193, 194, 196, 195};
  // The first text that matches selects its MEN number, which is then mapped back to a type. For
  // example, MEN 196 gives type 6. Text that matches nothing leaves TlnTyp unchanged.
  for (int men : kOrder) {
    if (!Is(text, MenText(men))) continue;
    for (const auto& t : kTypes)
      if (t.Men == men) TlnTyp = t.Type;
    return;
  }
}

// An unknown class gives an empty string.
const char* CTlnEntry::GetRightsText() const {
  for (const auto& r : kRights)
    if (r.Klasse == RechteKlasse) return MenText(r.Men);
  return "";
}

void CTlnEntry::SetRightsFromText(const char* text) {
  // Class 6 is tested first, and the first matching text wins. Text that matches nothing leaves
  // RechteKlasse unchanged.
  for (const auto& r : kRights) {
    if (Is(text, MenText(r.Men))) {
      RechteKlasse = r.Klasse;
      return;
    }
  }
}
