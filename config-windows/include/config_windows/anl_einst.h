// The system settings dialog "ANL_EINST": country and area code, announcement language,
// company code, music on hold, charge-unit rate and recording, the operating-mode text,
// remote actor switching and the two companies. Loaded from the storage file; the fields
// are added in code, bound to the record's system block.
#pragma once
#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"

inline constexpr char ANL_EINST_NAME[] = "ANL_EINST";

class CAnlEinst : public CEditWindow {
 public:
  CAnlEinst();
  ~CAnlEinst() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Puts the second company's group on the window or takes it off.
  void ShowFirma2(bool on);

  CNamedGroup* Firma1Group = nullptr;
  CNamedGroup* Firma2Group = nullptr;
  // Whether Firma2Group is on the window (the window then owns it).
  bool Firma2Shown = false;

 private:
  bool closingChecked_ = false;
  std::string openedRate_;  // the rate as the window found it: only a changed one is checked
};

// The announcement language for a LVFV text 31-45 (n - 30); 0 for any other text.
int LanguageFromText(const char* text);
// The LVFV text of a stored language 1-15; null for any other value.
const char* LanguageText(int language);

EVENT_TYPE LanguageControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE MohControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE CompaniesControl(UI_WINDOW_OBJECT* button, const UI_EVENT& event, EVENT_TYPE ccode);

// Menu 10215.
void OpenAnlEinst();
