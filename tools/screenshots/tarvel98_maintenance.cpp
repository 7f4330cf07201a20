// Renders the error-log window with rows, the flash window filled in, the hand-over window
// and the remote-maintenance code dialog with the Qt display (offscreen) into PNG files, on
// the shipped storage files in German.
//   tarvel98_maintenance_screenshots OUT_DIR
// (tools/screenshots/make-screenshots runs it.)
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
#include "harness.h"
#include "tarvel98_german.h"
#include "kit/kit.h"

namespace {

void Set(UIW_WINDOW* w, const char* name, const char* text) {
  if (kit::Object* o = FindObjectByName(name, w)) o->SetText(text);
}

}  // namespace

static bool TakeShots(shots::Session& session, const std::string& out) {
  RegisterShellUserFunctions();
  RegisterMaintenanceJobs();
  RegisterErrorLog();
  shots::Tarvel98German tarvel(session.app());
  if (!tarvel.ok()) return false;

  bool ok = true;
  // after: run once the window is up, so that its text outlasts what opening it showed.
  auto shoot = [&](UIW_WINDOW* w, const char* name, const std::function<void()>& after = {}) {
    session.Open(w);
    ok = session.Shoot(w, out + "/" + name + ".png", after) && ok;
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
  EndJob(flash, JobEnd::LastAnswer);
  // No exchange is attached: the job's failed connect is replaced by the empty status line
  // that the filled-in window has.
  shoot(flash, "flash_status_dlg", [&] { SetJobStatusText(flash, ""); });
  g_JobState = JOB_IDLE;

  shoot(new UIW_WINDOW("FWZDOSDLG"), "fwzdosdlg");
  shoot(new CStoredDlg("FERNWART_KZ_DLG"), "fernwart_kz_dlg");
  return ok;
}

int main(int argc, char** argv) { return shots::Main(argc, argv, CTI_PROGRAM_DIR, TakeShots); }
