// The port and connection dialog "COM_DLG": the transport mode, the serial port and speed and
// the own ISDN number. The constructor fills the controls from the settings, the destructor
// reads them back, drops a link the change makes stale and stores the port and speed for the
// CTI server. Each program says through g_ComDlgProgram which form it builds and what it adds.
#pragma once
#include "kit/kit.h"

struct ComDlgProgram {
  bool Tarvel = true;               // Tarvel98's form; false: Orlin98's
  int* ServiceMode = nullptr;       // Tarvel98: 1 offers the two ISDN listen modes
  void (*Opened)() = nullptr;       // an editing window is open from now on (g_DialogOpen)
  void (*Closed)() = nullptr;       // ... and closed again
  void (*HangUp)() = nullptr;       // Tarvel98: releases a pending ISDN call
  void (*MenuHook)() = nullptr;     // Tarvel98: refreshes the remote-maintenance items
  void (*ModeChanged)() = nullptr;  // Orlin98: the read-out state is dropped with the link
};
extern ComDlgProgram g_ComDlgProgram;
// 1 when the ISDN driver library can be bound. Binding opens the library and nothing else.
extern int (*g_CapiDriverPresent)();

// What closing the dialog does to a link that is up.
struct ComDlgLinkActions {
  bool Logoff = false;  // CtiLogoff, then 1000 ms for the frame to leave
  bool Close = false;   // g_LinkUp := 0 and CtiClose
  bool HangUp = false;  // the ISDN call is released
};
ComDlgLinkActions ComDlgActionsFor(bool tarvel, int oldMode, int newMode, bool linkUp);
// The "SPEED" value of a speed index.
int ComDlgSpeed(int baudIndex);

class CComDlg : public UIW_WINDOW {
 public:
  CComDlg();
  ~CComDlg() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;

 private:
  void Fill();
  void Apply();
};
