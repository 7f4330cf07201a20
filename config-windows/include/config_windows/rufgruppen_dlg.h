// The call groups dialog "RUFGRUPPEN_DLG": the four call groups' numbers and members. The
// stored window holds every control; the code fills them by number, follows the combos and
// buttons in RufgruppenControl, and writes the numbers back (dropping a repeated number and
// a group left without members) when the dialog closes. Menu 10225.
#pragma once
#include "config_windows/editing_window.h"

inline constexpr char RUFGRUPPEN_DLG_NAME[] = "RUFGRUPPEN_DLG";
inline constexpr int RUFGRUPPEN_COUNT = 4;

class CRufgruppenDlg : public CEditWindow {
 public:
  CRufgruppenDlg();
  ~CRufgruppenDlg() override;

  void FillNumberCombo(int group);
  void FillTlnList(int group);
  void FillMemberList(int group);

  // Null where the stored window lacks the control.
  UIW_VT_LIST* TlnLists[RUFGRUPPEN_COUNT] = {};
  UIW_VT_LIST* MemberLists[RUFGRUPPEN_COUNT] = {};
  UIW_COMBO_BOX* NumberCombos[RUFGRUPPEN_COUNT] = {};
  // 1 while 10 + i may become a group's number.
  int NumberFree[90] = {};
  // 1 once the group's number was chosen or a member moved: the closing rules apply to it.
  int Touched[RUFGRUPPEN_COUNT] = {};
};

// The open dialog; null while none is open.
extern CRufgruppenDlg* g_RufgruppenDlg;

EVENT_TYPE RufgruppenControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);

// Menu 10225.
void OpenRufgruppenDlg();
