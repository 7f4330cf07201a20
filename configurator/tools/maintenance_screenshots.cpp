// Renders the error-log window with rows, the flash window filled in, the hand-over window
// and the remote-maintenance code dialog with the Qt display (offscreen) into PNG files, on
// the shipped storage files in German.
//   maintenance_screenshots OUT_DIR
// (configurator/screenshots/make-screenshots runs it.)
#include <QApplication>
#include <cstdio>
#include <functional>
#include <string>

#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "configurator/app.h"
#include "configurator/error_log.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "kit/kit.h"
#include "kit_qt/display.h"

namespace {

void Pump(kit::Application& app, kit::qt::QtDisplay& display) {
  kit::UIEvent e;
  while (app.events().Get(e, false) == 0) app.Dispatch(e);
  display.Settle();
}

void Set(UIW_WINDOW* w, const char* name, const char* text) {
  if (kit::Object* o = FindObjectByName(name, w)) o->SetText(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  kit::qt::QtDisplay display;
  kit::Application app(argc, argv, &display);
  RegisterShellUserFunctions();
  RegisterMaintenanceJobs();
  RegisterErrorLog();
  app.searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
  kit::Storage data("TarvData.Dat");
  if (!data.Ok()) return 1;
  g_MainWindow = g_ManagedMainWindow = LoadLanguage(10540);
  if (!g_MainWindow) return 1;

  bool ok = true;
  // after: run once the window is up, so that its text outlasts what opening it showed.
  auto shoot = [&](UIW_WINDOW* w, const char* name, const std::function<void()>& after = {}) {
    app.windows().Center(w);
    app.windows().Add(w);
    Pump(app, display);
    if (after) {
      after();
      Pump(app, display);
    }
    const std::string path = out + "/" + name + ".png";
    if (display.SaveImage(w, path.c_str())) std::printf("wrote %s\n", path.c_str());
    else ok = false;
    app.windows().Close(w);
    Pump(app, display);
  };

  auto* log = new CFehlerProtoDlg();
  log->AddLine(0x01, 0x0A3C, 0x0102, 17);
  log->AddLine(0x04, 0x0110, 0x0033, 245);
  log->AddLine(0x12, 0x2001, 0xBEEF, 9);
  shoot(log, "fehler_proto_dlg");

  auto* flash = new CJobWindow(JOB_FLASH_INFO);
  if (kit::Object* group = FindObjectByName("FLASH_AKTIV_TITEL", flash)) {
    group->SetText("Aktive Flash-Bank: 1");
    flash->FlashButton = new UIW_BUTTON(270, 45, 180, MsgItem(175), 0, kit::OF_MINICELL, FlashButtonCallback,
                                        FLASH_BUTTON_SWITCH);
    dynamic_cast<kit::Container*>(group)->Add(flash->FlashButton);
  }
  Set(flash, "FLASH_VER_STRING1", "V3.20");
  Set(flash, "FLASH_LAND_STRING1", "D");
  Set(flash, "FLASH_OEM_STRING1", "CTI");
  Set(flash, "FLASH_INTVER_STRING1", "01020304");
  Set(flash, "FLASH_CRC_STRING1", "a5c3");
  SetCloseText(flash, MsgItem(30));
  // No exchange is attached: the job's failed connect is replaced by the empty status line
  // that the filled-in window has.
  shoot(flash, "flash_status_dlg", [&] { SetJobStatusText(flash, ""); });
  g_JobState = JOB_IDLE;

  shoot(new UIW_WINDOW("FWZDOSDLG"), "fwzdosdlg");
  shoot(new CStoredDlg("FERNWART_KZ_DLG"), "fernwart_kz_dlg");
  return ok ? 0 : 1;
}
