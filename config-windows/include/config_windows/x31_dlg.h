// The X.31 window "X31DLG": one frame per present internal S0 port of unit 0 with its mode
// (shown only) and its four number pairs. A number already used in another pair of any of
// the four X.31 entries is refused when its field is left.
#pragma once
#include <optional>

#include "config_windows/bound_controls.h"
#include "configurator/job_state.h"

inline constexpr char X31_NAME[] = "X31DLG";

class CX31Field : public CMaskField {
 public:
  CX31Field(int left, int top, int width, int entry, int pair, int side);
  EVENT_TYPE Event(const UI_EVENT& event) override;

  int Entry;
  int Pair;
  int Side;  // 0 From, 1 To
};

class CX31Dlg : public UIW_WINDOW {
 public:
  CX31Dlg();
  // The frames added: one per present internal S0 port of unit 0.
  int FrameCount = 0;

 private:
  DialogOpenGuard guard_;
};

// Whether number is used in a pair of the X.31 entries other than pair of entry.
bool X31NumberUsedElsewhere(const char* number, int entry, int pair);

// Menu 10280: ERR 35 when unit 0 has no present internal S0 port.
void OpenX31Dlg();
