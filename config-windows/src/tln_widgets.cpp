/*
 * Factories for the widgets shared by the subscriber pages and tables; each returns a new widget
 * bound to the caller's buffer. FeatureLabel gives the label text of each feature index.
 */
#include "config_windows/tln_widgets.h"

#include "common/format.h"
#include "common/language_tables.h"
#include "config_windows/tln_rules.h"

CStringCombo& TextChoices(CStringCombo* combo, std::initializer_list<int> mens) {
  for (int men : mens) combo->AddText(MenItem(men));
  return *combo;
}

UIW_SPIN_CONTROL* DelaySpin(const char* name, char (&delay)[6], int left, int top, int width, unsigned flags) {
  return new UIW_SPIN_CONTROL(left, top, width, Named(name, new CNumberField(delay, nullptr, nullptr, 1, 120)), 1,
                              flags);
}

UIW_SPIN_CONTROL* TimeSpin(const char* name, char (&time)[10], int left, int top, int width, unsigned flags) {
  return new UIW_SPIN_CONTROL(left, top, width, Named(name, new CTimeField(time)), 1, flags);
}

// The combo is view-only, so OutMsn takes one of TlnOutMsnChoices, whose first entry,
// MenItem(258), is also passed to the combo.
CStringCombo* NewOutMsnCombo(CTlnEntry& entry, int left, int top, int width, int listHeight, unsigned flags) {
  auto* combo = new CStringCombo("OUTMSN", entry.OutMsn, left, top, width, listHeight, 0, nullptr, MenItem(258), 0,
                                 kit::OF_VIEW_ONLY | flags);
  for (const std::string& choice : TlnOutMsnChoices()) combo->AddText(choice.c_str());
  return combo;
}

void AddTableFrame(UIW_WINDOW* table) {
  table->Add(new UIW_BORDER());
  table->Add(new UIW_SCROLL_BAR(kit::ScrollBar::HORIZONTAL));
}

// Index 14 is always "CLIP", and 9 and 10 format MenItem(217) with 1 and 2. Index 8, and any index
// outside 0 to 14, gives an empty text.
std::string FeatureLabel(int index) {
  static const int MEN[15] = {209, 211, 224, 210, 352, 219, 221, 213, 0, 217, 217, 218, 214, 215, 0};
  if (index == 14) return "CLIP";
  if (index == 9 || index == 10) return FormatChecked(MenItem(217), {FmtArg(index - 8)});
  return index >= 0 && index < 15 && MEN[index] ? MenItem(MEN[index]) : "";
}
