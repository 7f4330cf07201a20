// The number lists window "WIN_FREI_NR" (one of the three lists of twenty numbers, split in
// two frames when there are two companies) and the virtual extension window "WIN_VIRT_TLN"
// (its number and PIN; a number that another extension, a call group or a reservation holds
// is refused when the window closes).
#pragma once
#include <string>

#include "config_windows/editing_window.h"

inline constexpr char FREI_NR_NAME[] = "WIN_FREI_NR";
inline constexpr char VIRT_TLN_NAME[] = "WIN_VIRT_TLN";
// The PIN is five digits: the record keeps it as a text of six bytes with its NUL.
inline constexpr char VIRT_PIN_MASK[] = "NNNNN";

class CWinFreiNr : public CEditWindow {
 public:
  explicit CWinFreiNr(int list);
  int ListNo;
};

class CWinVirtTln : public CEditWindow {
 public:
  CWinVirtTln();
  EVENT_TYPE Event(const UI_EVENT& event) override;

 private:
  bool closingChecked_ = false;
  std::string openedNumber_;  // the number as the window found it: only a changed one is checked
};

// Whether the virtual extension's number is held by an extension, a call group or the
// reservation of 98 and 99.
bool VirtNumberTaken(const char* number);

// Menus 10250, 10260, 10270 and 10290.
void OpenFreiNr1();
void OpenFreiNr2();
void OpenFreiNr3();
void OpenWinVirtTln();
