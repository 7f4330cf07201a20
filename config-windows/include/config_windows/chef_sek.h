// The boss/secretary dialog "CHEF_SEK_DLG": the two sets of a secretary and up to two bosses
// (extension numbers, active flags, and the small numbers 1-10 stored as 0-9). The combos of
// the stored window are filled in code and write the record when they are left and again when
// the dialog goes.
#pragma once
#include <cstdint>

#include "config_windows/editing_window.h"

inline constexpr char CHEF_SEK_NAME[] = "CHEF_SEK_DLG";

class CChefSekDlg : public CEditWindow {
 public:
  CChefSekDlg();
  ~CChefSekDlg() override;
  void FillTlnCombo(int index, char* text);
  void FillNumberCombo(int index, std::uint8_t* value);
  // The combo's choice into its field; -1 when the object is none of the dialog's combos. A
  // SekNrA equal to its set's SekNrB (or the reverse) is never stored; showUndo puts the stored
  // number back into the combo.
  int StoreTlnCombo(UI_WINDOW_OBJECT* combo);
  int StoreNumberCombo(UI_WINDOW_OBJECT* combo, bool showUndo);

  UIW_COMBO_BOX* TlnCombos[6] = {};
  char* TlnTexts[6] = {};
  UIW_COMBO_BOX* NumberCombos[8] = {};
  std::uint8_t* NumberBytes[8] = {};
  // 1 when the extension number 10 + i is offered.
  int NumberFree[90] = {};
};

extern CChefSekDlg* g_ChefSekDlg;
EVENT_TYPE ChefSekControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// Menu 10226.
void OpenChefSekDlg();
