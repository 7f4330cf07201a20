// The system view "WINANLAGE": the system type and main number on top, one unit's group
// (model, port kinds, a button per port and one for the analogue extensions) on the left,
// and on the right the default page (actors and serial interfaces) or the page of the port
// or unit whose button was pressed. OK takes the port kinds into the units through the
// record's port set-up check, which reads them through IPortSetupView.
#pragma once
#include <vector>

#include "config_model/port_setup_view.h"
#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"

inline constexpr int EVT_ANLAGE_OK = 11999;
inline constexpr int EVT_ANLAGENART_CHANGED = 15010;

// Unit selector: 1 = unit 0 (master or single unit), 0 = unit 1 (slave).
inline constexpr int UNITSEL_UNIT0 = 1;
inline constexpr int UNITSEL_UNIT1 = 0;
// Page codes beside the ports 0-7: the analogue extensions of unit 0 and unit 1.
inline constexpr int PAGE_ANALOG_UNIT0 = -1;
inline constexpr int PAGE_ANALOG_UNIT1 = -2;
inline constexpr char DEFAULT_PAGE_NAME[] = "ANL_EINST";

// One unit's group: the model combo, a row (slot button, kind combo) per ISDN port of the
// model and the button of the unit's analogue extensions.
class CUnitGroup : public UIW_GROUP {
 public:
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void RebuildRows(int mode, const char* modelText);
  int Unit() const { return unit_; }

  char ModelText[32] = {};
  int RowShown[4] = {};
  CRadioButton* SlotButtons[4] = {};
  CListCombo* KindCombos[4] = {};
  int RebuildFlag = 1;

 protected:
  CUnitGroup(int unit, const char* caption, int left, int top, int width, int height, const char* modelText);
  CListCombo* ModelCombo = nullptr;

 private:
  int unit_;
};

class CGruppeMaster : public CUnitGroup {
 public:
  CGruppeMaster(const char* typeText, int left, int top, int width, int height, kit::UserFunction buttonFn,
                const char* modelText);
  void FillModelCombo(CListCombo* combo, int role);
};

class CGruppeSlave : public CUnitGroup {
 public:
  CGruppeSlave(const char* typeText, int left, int top, int width, int height, kit::UserFunction buttonFn,
               const char* modelText);
};

// The MEN numbers of the port kinds a group offers for a port (after the current kind).
std::vector<int> OfferedPortKinds(bool slave, int port, bool pair, const char* modelText);

// The default page: the unit's actor functions and its serial interfaces' use and speed.
class CRs232AktorPage : public UIW_GROUP {
 public:
  CRs232AktorPage(int unitSel, int left, int top, int width, int height, const char* title,
                  const char* frameText);
  EVENT_TYPE Event(const UI_EVENT& event) override;

  int UnitSel;
};

// The page of a port or of a unit's analogue extensions. The pages of the port kinds are
// made by the maker installed here; without one the page shows its title and frame text.
using ModulePageMaker = UIW_GROUP* (*)(int unitSel, int pageCode, int kindMen, int left, int top, int width,
                                       int height, const char* title, const char* frameText);
extern ModulePageMaker g_ModulePageMaker;

class CWinAnlage : public CEditWindow, public IPortSetupView {
 public:
  CWinAnlage(int left, int top, int width, int height);
  ~CWinAnlage() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;

  void BuildSystemView(int mode, const char* typeText);
  int ShowModulePage(int unitSel, int pageCode, const char* kindText);
  void ShowDefaultPage(int pair);
  void DisableSlotButton(int pageCode);
  void EnableSlotButton(int pageCode);
  void ShowMainNumber();
  void HideMainNumber();
  // The view's part in a model change of unit 0 or 1: the pages bound to the unit go (after
  // they stored) before its factory settings replace its tables, and come back after.
  void ChangeUnitModel(int unit, const char* modelText);
  // Puts the group of the unit View names on the window, the other one off.
  void SwitchGroups();

  bool HasUnitGroup(int unit) const override;
  const char* GroupModelName(int unit) const override;
  const char* PortKindText(int unit, int port) const override;

  CGruppeSlave* SlaveGroup = nullptr;
  CGruppeMaster* MasterGroup = nullptr;
  CRs232AktorPage* DefaultPage = nullptr;
  CHelpGroup* SystemGroup = nullptr;
  CRadioButton* BackButton = nullptr;
  UIW_BUTTON* MasterViewButton = nullptr;
  UIW_BUTTON* SlaveViewButton = nullptr;
  int BackShown = 0;
  UIW_PROMPT* MainNumberPrompt = nullptr;
  CMaskField* MainNumberField = nullptr;
  UIW_GROUP* CurrentPage = nullptr;
  char TypeText[32] = {};
  int View = 1;

 private:
  void BuildSystemGroup(const char* typeText);
  void TakeOffPages();
  void ShowViewButtons();
  void HideViewButtons();
  void ReleaseRetiredTables();
};

// The view while it is open.
extern CWinAnlage* g_WinAnlage;
// Menu 10210.
void OpenWinAnlage();

EVENT_TYPE AnlageViewControl(UI_WINDOW_OBJECT* button, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE AnlagenartControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE MasterModelControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE SlaveModelControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);
void MasterKindControl(UI_WINDOW_OBJECT* item, int port);
void SlaveKindControl(UI_WINDOW_OBJECT* item, int port);

// Takes an object off its parent (it stores on -20) and deletes it; null is fine.
void Discard(UI_WINDOW_OBJECT* object);
// The help table's own pointer for a name (help compares pointers), or the name itself.
const char* HelpName(const char* name);
