/*
 * Shows and applies the connection settings dialog shared by two programs. The constructor fills
 * the controls from the global port, speed, number and mode settings, and the destructor reads
 * them back through Apply. Apply takes the new link mode from the radios and asks ComDlgActionsFor
 * which of logoff, close and hang-up the change needs. It performs them in that order, stores the
 * mode in g_CtiMode and g_DdeEin, and writes port and speed to the profile. g_ComDlgProgram's
 * Tarvel flag decides which controls exist and which id the number field has.
 */
#include "common/com_dlg.h"

#include <cstdio>

#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "platform/capi20.h"
#include "platform/clock.h"
#include "platform/ini.h"

// Every callback the dialog calls through this object is checked for null first, so a program can
// leave unwanted hooks empty.
ComDlgProgram g_ComDlgProgram;

namespace {

int BindCapiDriver() { return plat::CapiBind(); }

constexpr int ID_PORT = 3, ID_SPEED = 11, ID_DDE = 20, ID_SERIAL = 21, ID_CAPI_DIAL = 23,
              ID_CAPI_WAIT = 24, ID_CAPI_WAIT_2K = 25;
// The logoff frame needs this long to leave before the transport closes.
constexpr unsigned LOGOFF_PAUSE_MS = 1000;

// A null ServiceMode pointer counts as off, and only the value 1 switches it on.
bool ServiceMode() { return g_ComDlgProgram.ServiceMode && *g_ComDlgProgram.ServiceMode == 1; }
bool ListenModesShown() { return g_ComDlgProgram.Tarvel && ServiceMode(); }
// The Tarvel form uses 26 for the number field, the other form 24, which in the Tarvel form is the
// CAPI_WAIT radio's id.
int NumberField() { return g_ComDlgProgram.Tarvel ? 26 : 24; }

// Null when no object has the id or the object is no button, so every caller checks the result.
UIW_BUTTON* Radio(kit::Object* w, int id) { return dynamic_cast<UIW_BUTTON*>(FindObjectById(id, w)); }

void SetRadio(kit::Object* w, int id, bool selected) {
  if (UIW_BUTTON* b = Radio(w, id)) {
    b->SetSelected(selected);
    b->Redisplay();
  }
}

bool Selected(kit::Object* w, int id) {
  UIW_BUTTON* b = Radio(w, id);
  return b && b->IsSelected();
}

// An ISDN radio: selectable only with the driver, selected when it is the stored mode.
void SetIsdnRadio(kit::Object* w, int id, bool driver, int mode) {
  UIW_BUTTON* b = Radio(w, id);
  if (!b) return;
  // Without the driver the radio is also deselected, so Apply cannot read an ISDN mode from it.
  b->SetSelectable(driver);
  b->SetSelected(driver && g_DdeEin == mode);
  b->Redisplay();
}

}  // namespace

// Fill treats a null pointer, or any result other than 1, as no driver.
int (*g_CapiDriverPresent)() = BindCapiDriver;

// While the link is down nothing is needed. Modes below CTI_MODE_CAPI_WAIT end with logoff and
// close, and in the Tarvel form this happens even when the mode stays the same. For the other
// modes, Tarvel logs off and hangs up on any change, while the other program does so only when the
// old mode was CTI_MODE_CAPI_DIAL.
ComDlgLinkActions ComDlgActionsFor(bool tarvel, int oldMode, int newMode, bool linkUp) {
  ComDlgLinkActions a;
  if (!linkUp) return a;
  const bool changed = oldMode != newMode;
  // The charge program keeps a link the choice leaves as it was.
  if (!tarvel && !changed) return a;
  if (oldMode < CTI_MODE_CAPI_WAIT) {
    a.Logoff = a.Close = true;
  } else if (tarvel ? changed : oldMode == CTI_MODE_CAPI_DIAL) {
    a.Logoff = a.HangUp = true;
  }
  return a;
}

// Index 0 gives 2400, 1 gives 4800, and any other index 9600. The profile's SPEED key stores this
// number, not the index.
int ComDlgSpeed(int baudIndex) { return baudIndex == 0 ? 2400 : baudIndex == 1 ? 4800 : 9600; }

CComDlg::CComDlg() : UIW_WINDOW("COM_DLG") {
  if (g_ComDlgProgram.Opened) g_ComDlgProgram.Opened();
  Fill();
}

void CComDlg::Fill() {
  if (auto* port = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(ID_PORT, this))) {
    // Ports are stored from 1 and listed from index 0, so port 1 is entry 0.
    port->SetCurrentIndex(g_ComPort - 1);
    port->Redisplay();
  }
  if (auto* speed = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(ID_SPEED, this))) {
    speed->SetCurrentIndex(g_BaudIndex);
    speed->Redisplay();
  }
  if (!ListenModesShown()) {
    for (int id : {ID_CAPI_WAIT, ID_CAPI_WAIT_2K}) {
      // Only the Tarvel98 form knows these two; in Orlin98's window 24 is the number field.
      UIW_BUTTON* b = g_ComDlgProgram.Tarvel ? Radio(this, id) : nullptr;
      // The button is taken out of its parent and deleted, so later lookups of these ids find
      // nothing and Selected returns false.
      if (b && b->Parent()) delete b->Parent()->Subtract(b);
    }
  }
  if (auto* number = dynamic_cast<UIW_STRING*>(FindObjectById(NumberField(), this))) {
    // One byte of g_CapiRnr is kept for its terminating zero.
    number->SetMaxLength(static_cast<int>(sizeof g_CapiRnr) - 1);
    number->SetText(g_CapiRnr);
  }
  SetRadio(this, ID_DDE, g_DdeEin == CTI_MODE_DDE);
  SetRadio(this, ID_SERIAL, g_DdeEin == CTI_MODE_SERIAL);
  const bool driver = g_CapiDriverPresent && g_CapiDriverPresent() == 1;
  SetIsdnRadio(this, ID_CAPI_DIAL, driver, CTI_MODE_CAPI_DIAL);
  if (ListenModesShown()) {
    SetIsdnRadio(this, ID_CAPI_WAIT, driver, CTI_MODE_CAPI_WAIT);
    SetIsdnRadio(this, ID_CAPI_WAIT_2K, driver, CTI_MODE_CAPI_WAIT_2K);
  }
}

// Destroying the dialog always applies its controls to the globals and the profile.
CComDlg::~CComDlg() { Apply(); }

void CComDlg::Apply() {
  if (auto* port = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(ID_PORT, this))) {
    int i = port->CurrentIndex();
    // Only indexes 0 to 3 are taken, as ports 1 to 4; any other index, such as -1, leaves the
    // stored port as it was.
    if (i >= 0 && i < 4) g_ComPort = i + 1;
  }
  if (auto* speed = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(ID_SPEED, this))) {
    int i = speed->CurrentIndex();
    if (i >= 0 && i < 3) g_BaudIndex = i;
  }
  if (auto* number = dynamic_cast<UIW_STRING*>(FindObjectById(NumberField(), this))) {
    std::snprintf(g_CapiRnr, sizeof g_CapiRnr, "%s", number->Text());
    // Both programs dial with the connection record's number: it follows the change at once.
    if (g_CtiConn && g_CtiConn->OwnEntry)
      std::snprintf(g_CtiConn->OwnEntry->Rnr, sizeof g_CtiConn->OwnEntry->Rnr, "%s", g_CapiRnr);
  }

  // With no radio selected the mode is serial. The checks run in order, so the first selected
  // radio wins.
  int mode = CTI_MODE_SERIAL;
  if (Selected(this, ID_DDE)) mode = CTI_MODE_DDE;
  else if (Selected(this, ID_CAPI_DIAL)) mode = CTI_MODE_CAPI_DIAL;
  else if (ListenModesShown() && Selected(this, ID_CAPI_WAIT)) mode = CTI_MODE_CAPI_WAIT;
  else if (ListenModesShown() && Selected(this, ID_CAPI_WAIT_2K)) mode = CTI_MODE_CAPI_WAIT_2K;

  // The old mode is read before g_CtiMode is overwritten below, because the actions depend on it.
  const int oldMode = g_CtiMode.load();
  const ComDlgLinkActions act = ComDlgActionsFor(g_ComDlgProgram.Tarvel, oldMode, mode, g_LinkUp != 0);
  if (!g_ComDlgProgram.Tarvel && g_LinkUp && oldMode != mode && g_ComDlgProgram.ModeChanged)
    g_ComDlgProgram.ModeChanged();
  if (act.Logoff) {
    CtiLogoff();
    plat::Sleep(LOGOFF_PAUSE_MS);
  }
  if (act.Close) {
    g_LinkUp = 0;
    CtiClose();
  }
  if (act.HangUp) {
    if (g_ComDlgProgram.Tarvel) {
      if (g_ComDlgProgram.HangUp) g_ComDlgProgram.HangUp();
    } else if (g_CtiConn && g_CtiConn->ApplId != 0 && g_CapiOps.HangUp) {
      g_CapiOps.HangUp(g_CtiConn->ApplId, g_CtiConn->Ncci, g_CtiConn->Plci);
    }
  }
  // Both globals take the new mode, and the casts keep only its low byte.
  g_CtiMode = static_cast<unsigned char>(mode);
  g_DdeEin = static_cast<unsigned char>(mode);

  char value[16];
  std::snprintf(value, sizeof value, "%i", g_ComPort);
  plat::WriteProfileString("TTYDDE", "PORT", value);
  std::snprintf(value, sizeof value, "%i", ComDlgSpeed(g_BaudIndex));
  plat::WriteProfileString("TTYDDE", "SPEED", value);

  if (g_ComDlgProgram.Closed) g_ComDlgProgram.Closed();
  if (g_ComDlgProgram.MenuHook) g_ComDlgProgram.MenuHook();
}

// The window handles the event first. A help request then also opens the program's help file at a
// fixed context, and the window's result is returned unchanged.
EVENT_TYPE CComDlg::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if ((event.type == kit::E_NATIVE && event.message == kit::NM_HELP) ||
      (event.type == kit::E_LOGICAL && event.code == kit::L_HELP))
    kit::WinHelp(event.hwnd, g_ComDlgProgram.Tarvel ? "Tarvel98.hlp" : "Orlin98.hlp", kit::HELP_CONTEXT, 200072);
  return r;
}
