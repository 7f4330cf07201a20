// The actor window: the switching state of each remotely switched actor (function MEN 11)
// of unit 0 and, on a pair, unit 1, and the button that sends the states to the exchange.
#pragma once
#include "config_windows/editing_window.h"

class CWinAktor : public CEditWindow {
 public:
  CWinAktor(int left, int top, int width, int height);
  ~CWinAktor() override;
  // A row on state when function is MEN 11: 1, else nothing and 0.
  int AddAktorRow(UIW_GROUP* group, const char* function, int* state, int top);

  int RowCount = 0;
};

extern CWinAktor* g_WinAktor;
// Menu 10312.
void OpenWinAktor();
