// Renders the port dialog (service mode, the ISDN driver present) and the phone-book dialog
// with a few entries with the Qt display (offscreen) into PNG files, on the shipped storage
// files in German.
//   tarvel98_telb_screenshots OUT_DIR
// (tools/screenshots/make-screenshots runs it.)
#include <cstdio>
#include <memory>
#include <string>

#include "common/com_dlg.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "common/telb_dlg.h"
#include "configurator/app.h"
#include "configurator/job_state.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/telb_commands.h"
#include "harness.h"
#include "tarvel98_german.h"
#include "kit/kit.h"

static bool TakeShots(shots::Session& session, const std::string& out) {
  RegisterShellUserFunctions();
  RegisterTelbCommands();
  shots::Tarvel98German tarvel(session.app());
  if (!tarvel.ok()) return false;

  g_ServiceMode = 1;
  g_DdeEin = 1;
  g_CapiDriverPresent = [] { return 1; };
  std::snprintf(g_CapiRnr, sizeof g_CapiRnr, "08912345");
  TelbBook& book = CreateTelbBook();
  ClearTelb(book);
  for (const TelbEntry& e : {MakeTelbEntry("Meier", "", "089", "1234567", 105), MakeTelbEntry("Schulz", "", "030", "555666", 0),
                             MakeTelbEntry("Wien B\xFCro", "0043", "01", "98765", 299), MakeTelbEntry("Zentrale", "", "089", "12**", 0)})
    TelbAppend(book, e);
  book.Loaded = 1;
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "/home/anwender/telefon.tlb");

  bool ok = true;
  auto shoot = [&](UIW_WINDOW* w, const char* name) {
    session.Open(w);
    ok = session.Shoot(w, out + "/" + name + ".png") && ok;
  };
  shoot(new CComDlg(), "com-dlg-service-mode");
  shoot(new CTelbDlg(g_MainWindow, 1), "telb-dlg");
  return ok;
}

int main(int argc, char** argv) { return shots::Main(argc, argv, CTI_PROGRAM_DIR, TakeShots); }
