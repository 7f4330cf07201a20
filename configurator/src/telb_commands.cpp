/*
 * Ties the phone book and COM dialogs to the main menu. RegisterTelbCommands fills both dialogs'
 * program hooks, so that each counts itself in g_DialogOpen. It also ties four menu values to the
 * functions that open or print. Every window is handed to the window manager through Show.
 */
#include "configurator/telb_commands.h"

#include "common/com_dlg.h"
#include "common/telb_dlg.h"
#include "configurator/job_state.h"
#include "configurator/kfg_listing_commands.h"
#include "configurator/kwz_jobs.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "platform/text.h"

namespace {

void DialogOpened() { ++g_DialogOpen; }
void DialogClosed() {
  // The count stops at zero, so an extra close cannot drive it negative.
  if (g_DialogOpen > 0) --g_DialogOpen;
}
void UpdateMenu() {
  if (g_MainWindow) g_MainWindow->UpdateFwzMenuItems();
}

void Show(UIW_WINDOW* w) {
  kit::WindowManager* wm = kit::App() ? kit::App()->windowsIfAny() : nullptr;
  if (!wm) {
    // With no window manager the new window would have no owner, so it is deleted here.
    delete w;
    return;
  }
  wm->Center(w);
  wm->Add(w);
}

bool WindowOpen(const char* name) {
  kit::WindowManager* wm = kit::App() ? kit::App()->windowsIfAny() : nullptr;
  if (!wm) return false;
  for (kit::Object* w : wm->Children())
    if (w->StringId() && plat::EqualNoCase(w->StringId(), name)) return true;
  return false;
}

void OpenComDlg() {
  // Only one COM dialog at a time: an open one is found by its string id, ignoring case.
  if (!WindowOpen("COM_DLG")) Show(new CComDlg());
}

void OpenTelbDlg() { Show(new CTelbDlg(g_MainWindow, 1)); }

// Another book: the changed one is offered for saving first, and a cancelled choice keeps it.
void OpenOtherTelb() {
  OfferTelbSave();
  if (TelbOpenOther()) Show(new CTelbDlg(g_MainWindow, 0));
}

void PrintTelbCommand() {
  // This dialog exists only to print from and is never shown; the mouse shows the wait state while
  // printing runs.
  auto* dlg = new CTelbDlg(g_MainWindow, 1);
  kit::Application* app = kit::App();
  if (app) app->events().DeviceState(kit::D_MOUSE, kit::DM_WAIT);
  PrintTelb(dlg);
  if (app) app->events().DeviceState(kit::D_MOUSE, kit::DM_VIEW);
  delete dlg;
}

}  // namespace

void RegisterTelbCommands() {
  // Reset to defaults first, so that no hook from an earlier registration remains.
  g_ComDlgProgram = ComDlgProgram{};
  g_ComDlgProgram.Tarvel = true;
  g_ComDlgProgram.ServiceMode = &g_ServiceMode;
  g_ComDlgProgram.Opened = DialogOpened;
  g_ComDlgProgram.Closed = DialogClosed;
  g_ComDlgProgram.HangUp = HangUpIfPending;
  g_ComDlgProgram.MenuHook = UpdateMenu;
  g_TelbDlgProgram.Opened = DialogOpened;
  g_TelbDlgProgram.Closed = DialogClosed;
  g_TelbDlgProgram.Print = &g_PrintSetup;
  g_TelbDlgProgram.KeepPrintSetup = false;
  RegisterTelbDlgFunctions();
  RegisterMenuWindow(10530, OpenComDlg);
  RegisterMenuWindow(10320, OpenTelbDlg);
  RegisterMenuWindow(10330, OpenOtherTelb);
  RegisterMenuWindow(10171, PrintTelbCommand);
  RegisterKwzJobs();
}
