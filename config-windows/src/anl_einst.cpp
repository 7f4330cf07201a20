/*
 * Builds and runs the system settings window, whose prompts, masked fields and check boxes are
 * bound straight to the record's KfgSystemBlock, so each control writes its own field when it
 * stores. The language and music-on-hold combos write instead through their select handlers. Two
 * company groups hang off the window; the second is put on or taken off by the companies box,
 * which also resets the extensions' company numbers. On closing, a changed charge-unit rate
 * outside 1-9999 is reported and reset.
 */
#include "config_windows/anl_einst.h"

#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/win_anlage.h"

namespace {
constexpr unsigned FIELD = kit::OF_BORDER;
constexpr unsigned BOX_FLAGS = 1;
constexpr char LOGO_MASK[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
// The offered languages, in the order the list shows them.
constexpr int OFFERED_LANGUAGES[] = {31, 32, 33, 34, 37, 35, 36, 38, 39, 40, 41, 42, 43, 44};

// Null when no record is loaded, so every caller checks it before dereferencing.
KfgSystemData* System() { return g_KfgRecord ? &g_KfgRecord->KfgSystemBlock : nullptr; }

// The charge-unit rate as the exchange takes it: its leading digits, empty counting as 0.
long RateValue(const char* text) {
  long v = 0;
  // Reading stops at the first non-digit or once the value passes 99999, so at most six digits
  // count and the long cannot overflow: "12a" gives 12, "123456789" gives 123456, "" gives 0.
  for (const char* p = text; *p >= '0' && *p <= '9' && v <= 99999; ++p) v = v * 10 + (*p - '0');
  return v;
}

CCheckBox* Box(const char* name, int left, int top, int width, int men, int* value, kit::UserFunction fn,
               int userValue, CheckSense sense = CheckSense::NonZero) {
  return new CCheckBox(name, left, top, width, MenItem(men), value, kit::BF_CHECK_BOX, BOX_FLAGS, fn, userValue,
                       sense);
}

// f is 0 or 1; the second group sits 39 columns further right (left 40), and its caption is MEN
// 103 formatted with 2. Its logo field and reserve box write into FirmaEntry[f].
CNamedGroup* FirmaGroup(int f) {
  KfgSystemData& s = *System();
  KfgFirma& firma = s.FirmaEntry[f];
  auto* g = new CNamedGroup(f == 0 ? "FIRMA1" : "FIRMA2", 1 + 39 * f, 8, 38, 3, FormatChecked(MenItem(103), {FmtArg(f + 1)}).c_str());
  g->Add(new UIW_PROMPT(1, 1, MenItem(f == 0 ? 74 : 77)));
  g->Add(new CMaskField(f == 0 ? "UUS1" : "UUS2", 18, 1, 18, firma.LogoText, LOGO_MASK, FIELD));
  g->Add(Box(f == 0 ? "FIRMA1L98" : "FIRMA2L98", 1, 2, 31, f == 0 ? 83 : 84, &firma.Reserves9899, ToggleCheckBox, 0));
  return g;
}
}  // namespace

int LanguageFromText(const char* text) {
  if (!text) return 0;
  // Each text of Lvfv 31-45 maps to 1-15, so the text of Lvfv(33) gives 3; a null or unknown text
  // gives 0, which LanguageControl ignores and so leaves the stored language as it was.
  for (int n = 31; n <= 45; ++n)
    if (std::strcmp(Lvfv(n), text) == 0) return n - 30;
  return 0;
}

// The inverse of LanguageFromText; values outside 1-15 give null, which the constructor shows as
// no choice.
const char* LanguageText(int language) { return language >= 1 && language <= 15 ? Lvfv(30 + language) : nullptr; }

CAnlEinst::CAnlEinst() : CEditWindow(ANL_EINST_NAME, 100206) {
  SetStringId(ANL_EINST_NAME);
  KfgSystemData* sp = System();
  if (!sp) return;
  KfgSystemData& s = *sp;
  openedRate_ = s.PttRate;

  Add(new UIW_PROMPT(1, 1, MenItem(69)));
  Add(new CMaskField("LKZ", 19, 1, 18, s.Lkz, "NNNNN", FIELD));
  Add(new UIW_PROMPT(40, 1, MenItem(70)));
  Add(new CMaskField("OKZ", 59, 1, 18, s.Okz, "NNNNNNN", FIELD));

  Add(new UIW_PROMPT(1, 2, MenItem(353)));
  auto* language = new CListCombo("", "LANGUAGE", 19, 2, 18, 6, 1, 0, 0);
  const char* languages[std::size(OFFERED_LANGUAGES)];
  for (std::size_t i = 0; i < std::size(OFFERED_LANGUAGES); ++i) languages[i] = Lvfv(OFFERED_LANGUAGES[i]);
  const char* current = LanguageText(s.AnlLanguage);
  CListCombo::FillList(language, current, LanguageControl, languages, static_cast<int>(std::size(languages)));
  if (!current) {
    // A value from a file that names no language: nothing is shown as chosen.
    language->SetCurrentIndex(-1);
    language->SetText("");
  }
  Add(language);

  Add(new UIW_PROMPT(40, 2, MenItem(75)));
  Add(new CMaskField("CODE1", 59, 2, 18, s.FirmaCode, "NNNNNN", FIELD));

  Add(new UIW_PROMPT(1, 3, MenItem(71)));
  auto* moh = new CListCombo("", "MUSIC", 19, 3, 18, 6, 1, 0, 0);
  CListCombo::Fill(moh, g_KfgRecord->GetMohText(), MohControl, 3, MenItem(5), MenItem(6), MenItem(7));
  Add(moh);

  Add(new UIW_PROMPT(1, 4, MenItem(72)));
  Add(new CMaskField("PTT", 26, 4, 11, s.PttRate, "NNNN", FIELD));
  Add(Box("GEBUEHRERF", 40, 4, 30, 86, &s.GebuehrErf, ToggleCheckBox, 0));
  Add(new UIW_PROMPT(1, 5, MenItem(354)));
  Add(new CMaskField("PTT", 26, 5, 11, s.PttText, "AAAAAAAA", FIELD));
  Add(Box("FERNAKTOR", 40, 6, 35, 85, &s.FernAktor, ToggleCheckBox, 0, CheckSense::LowByte));  // sent as its byte
  Add(Box("FIRMEN", 1, 7, 30, 80, &s.FirmenEin, CompaniesControl, 10001));

  // Only the first company group goes on the window here. ShowFirma2 adds the second when
  // companies are on; otherwise it stays off the window and the destructor deletes it.
  Firma1Group = FirmaGroup(0);
  Add(Firma1Group);
  Firma2Group = FirmaGroup(1);
  ShowFirma2(s.FirmenEin != 0);
}

CAnlEinst::~CAnlEinst() {
  if (!Firma2Shown) delete Firma2Group;  // on the window, the kit deletes it with the others
  Firma2Group = nullptr;
}

void CAnlEinst::ShowFirma2(bool on) {
  // A call with the state already shown does nothing, so the group is never added or subtracted
  // twice.
  if (!Firma2Group || on == Firma2Shown) return;
  if (on) Add(Firma2Group);
  else Subtract(Firma2Group);
  Firma2Shown = on;
}

EVENT_TYPE CAnlEinst::Event(const UI_EVENT& event) {
  EVENT_TYPE r = CEditWindow::Event(event);
  // Closing: every field has stored by now; the window is still whole.
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT && !closingChecked_ && System()) {
    // Set before the check, so the check runs at most once per window.
    closingChecked_ = true;
    KfgSystemData& s = *System();
    const long rate = RateValue(s.PttRate);
    // The check runs only when openedRate_ differs from the field. A rate outside 1-9999,
    // including an empty or non-numeric text, gets message 21, and the field is set to the
    // Lvfv(48) text.
    if (openedRate_ != s.PttRate && (rate < 1 || rate > 9999)) {
      ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(21));
      ::SetText(s.PttRate, Lvfv(48));
    }
  }
  return r;
}

EVENT_TYPE LanguageControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !item || !System()) return ccode;
  if (const int language = LanguageFromText(item->Text())) System()->AnlLanguage = static_cast<std::uint8_t>(language);
  return ccode;
}

EVENT_TYPE MohControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode == kit::L_SELECT && item && g_KfgRecord) g_KfgRecord->SetMohFromText(item->Text());
  return ccode;
}

EVENT_TYPE CompaniesControl(UI_WINDOW_OBJECT* button, const UI_EVENT&, EVENT_TYPE ccode) {
  auto* window = dynamic_cast<CAnlEinst*>(FindOpenWindow(ANL_EINST_NAME));
  // Acts only on the select of the companies box (user value 10001), and only while the window is
  // open.
  if (ccode != kit::L_SELECT || !button || button->Value() != 10001 || !window || !g_KfgRecord) return ccode;
  CKfgRecord& rec = *g_KfgRecord;
  KfgSystemData& s = rec.KfgSystemBlock;
  // Any value but 0 is two companies, as the write-back sends it: pressing switches them off.
  const bool on = s.FirmenEin == 0;
  s.FirmenEin = on ? 1 : 0;
  // Switching off sets every extension's company to 0. Switching on keeps 0 and 1 and resets any
  // other value to 0. Slots past TlnCount or KFG_SLOT_COUNT are not touched.
  for (int slot = 0; slot < s.TlnCount && slot < KFG_SLOT_COUNT; ++slot) {
    CTlnEntry* e = rec.TlnEntries[slot];
    if (e && (!on || (e->Firma != 0 && e->Firma != 1))) e->Firma = 0;
  }
  if (on) rec.ClearForeignGroupFlags();
  window->ShowFirma2(on);
  // The box is set to match the new value, so its Store on closing finds nothing to change.
  if (auto* box = dynamic_cast<CCheckBox*>(button)) box->SetSelected(on);
  window->PutEvent(kit::S_REDISPLAY);
  return ccode;
}

void OpenAnlEinst() {
  // Opens only one system settings window at a time, and only with a record loaded.
  if (!g_KfgRecord || FindOpenWindow(ANL_EINST_NAME)) return;
  ShowEditWindow(new CAnlEinst());
}
