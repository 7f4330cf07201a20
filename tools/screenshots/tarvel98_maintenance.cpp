// Renders the error-log window with rows (complete, and incomplete after a read cut short),
// the flash window filled in, the hand-over window, the remote-maintenance code dialog, the
// session's window after the exchange hung up and the boxes of a download or upload cut short
// and of a job cancelled inside a session with the Qt display (offscreen) into PNG files, on the
// shipped storage files in German.
//   tarvel98_maintenance_screenshots OUT_DIR
// (tools/screenshots/make-screenshots runs it.)
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "configurator/app.h"
#include "configurator/error_log.h"
#include "configurator/job_state.h"
#include "configurator/fwz_session.h"
#include "configurator/job_window.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/maintenance_jobs.h"
#include "exchange_link/cti_transport.h"
#include "harness.h"
#include "tarvel98_german.h"
#include "kit/kit.h"

namespace {

void Set(UIW_WINDOW* w, const char* name, const char* text) {
  if (kit::Object* o = FindObjectByName(name, w)) o->SetText(text);
}

// A message box as the program shows it, grabbed once it is up, then closed.
bool ShootBox(const std::string& path, const std::function<void()>& show) {
  bool ok = false;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ok = box->grab().save(QString::fromStdString(path));
      box->accept();
    }
  });
  show();
  if (ok) std::printf("wrote %s\n", path.c_str());
  else std::fprintf(stderr, "could not write %s\n", path.c_str());
  return ok;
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

  // A read that stopped after its first answer: the window says the log is incomplete.
  auto* partial = new CFehlerProtoDlg();
  partial->StartRead();
  for (int i = 0; i < 16; ++i) partial->AddLine(0x01 + i % 3, 0x0A3C + i, 0x0102, 17 + i);
  partial->ReadProgress(40, false);
  shoot(partial, "fehler_proto_dlg_unvollstaendig");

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

  // The window that waited for the exchange's call, after the exchange hung up. Listening
  // without a connection record it waits without connecting, as before the call came.
  const unsigned char mode = g_CtiMode.load();
  g_CtiMode = CTI_MODE_CAPI_WAIT;
  auto* fwz = new CJobWindow(nullptr, JOB_FWZ_START);
  // Its start is refused here (no ISDN card): the texts are set as the session leaves them.
  shoot(fwz, "fwz_session_hung_up", [&] {
    EndJob(fwz, JobEnd::LastAnswer, MSG_FWZ_HUNG_UP, "OK");
    if (auto* b = dynamic_cast<kit::Button*>(fwz->CloseButton)) b->SetText("OK");
    SetJobStatusText(fwz, MsgItem(MSG_FWZ_HUNG_UP));
  });
  // The same window when the exchange's code was another, and 10460's when the exchange did
  // not answer the session's end.
  auto* code = new CJobWindow(nullptr, JOB_FWZ_START);
  shoot(code, "fwz_session_wrong_code", [&] {
    EndJob(code, JobEnd::AnswerTimeOut);
    SetJobStatusText(code, MsgItem(MSG_FWZ_WRONG_CODE));
  });
  auto* end = new CJobWindow(nullptr, JOB_FWZ_END);
  shoot(end, "fwz_end_unanswered", [&] {
    EndJob(end, JobEnd::AnswerTimeOut);
    SetJobStatusText(end, (std::string(MsgItem(43)) + " " + MsgItem(115)).c_str());
  });
  g_CtiMode = mode;
  g_JobState = JOB_IDLE;

  auto box = [&](const char* name, const std::function<void()>& show) {
    ok = ShootBox(out + "/" + name + ".png", show) && ok;
  };
  box("box_ld_cut_short_session", [] {
    ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", MsgItem(MSG_LD_WRITE_CUT_SHORT), MsgItem(MSG_FWZ_SESSION_GOES_ON));
  });
  box("box_moh_cut_short", [] { ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_MOH_WRITE_CUT_SHORT)); });
  box("box_job_cancelled_in_session", [] {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(148), MsgItem(MSG_FWZ_SESSION_GOES_ON));
  });
  box("box_fwz_already_active", [] { ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(MSG_FWZ_ALREADY_ACTIVE)); });
  box("box_fwz_end_refused", [] { ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(77), MsgItem(115)); });
  box("box_fwz_hung_up", [] { ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(MSG_FWZ_HUNG_UP)); });
  return ok;
}

int main(int argc, char** argv) { return shots::Main(argc, argv, CTI_PROGRAM_DIR, TakeShots); }
