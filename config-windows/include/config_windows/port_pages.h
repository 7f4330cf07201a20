// The pages the system view shows for a port or a unit's analogue extensions: the ten MSNs of
// an MSN port, the number, digit mode and digit targets of a direct-dial-in port, and the
// extension numbers of an internal S0 port or of a unit's analogue and door-intercom slots.
// They edit the unit's tables in place; ShowModulePage creates a port's table before its page.
#pragma once
#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"

inline constexpr int EVT_STELLIG_CHANGED = 15040;
// The digit mode last chosen in a "STELLIG" combo: 1 one digit, 2 two digits.
extern int g_StelligMode;

class CMsnPortPage : public UIW_GROUP {
 public:
  CMsnPortPage(int unitSel, int port, int left, int top, int width, int height, const char* title,
               const char* frameText);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void AddRow(int top, int unitSel, int port, int msn, const char* label);
};

// The digits 1-9 of a port in one-digit mode, each with its target number.
class CDdiTargetPanel : public UIW_GROUP {
 public:
  CDdiTargetPanel(int unitSel, int port);
};

// The operator digit: the record keeps it as one character that ZenRnrFlag ends, so the
// field edits a two-byte copy and puts the character back. The copy is a base, made before
// the field that shows it.
struct ZenRnrDigit {
  char Digit[2] = {};
};

class CZenRnrField : private ZenRnrDigit, public CMaskField {
 public:
  CZenRnrField(int left, int top, int width, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Shows the record's digit again, greyed in one-digit mode.
  void Reload(int digitMode);
  using ZenRnrDigit::Digit;
};

class CGroupAnlAnschl : public UIW_GROUP {
 public:
  CGroupAnlAnschl(int unitSel, int port, int left, int top, int width, int height, const char* title,
                  const char* frameText);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void ShowTargetPanel(int mode);

  int UnitSel;
  int Port;
  CDdiTargetPanel* TargetPanel = nullptr;
};

EVENT_TYPE StelligControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);

class CTlnRufPage : public UIW_GROUP {
 public:
  CTlnRufPage(int unitSel, int left, int top, int width, int height, int pageCode, const char* title,
              const char* frameText);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void AddRow(int top, int helpFlag, int slot, const char* label);
  // The first slot of the page's ten.
  int FirstSlot() const;
  // Whether a row's number or company was edited and stored while the page was shown.
  bool Edited() const;

  int PageCode;
  int UnitSel;
};

// The maker the system view calls for a port's or a unit's page (MEN 1, 2, 3 or 62).
UIW_GROUP* MakeModulePage(int unitSel, int pageCode, int kindMen, int left, int top, int width, int height,
                          const char* title, const char* frameText);
