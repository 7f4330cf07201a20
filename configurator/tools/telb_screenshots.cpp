// Renders the port dialog (service mode, the ISDN driver present) and the phone-book dialog
// with a few entries with the Qt display (offscreen) into PNG files, on the shipped storage
// files in German.
//   telb_screenshots OUT_DIR
// (common/screenshots/make-screenshots runs it.)
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
#include "kit/kit.h"
#include "kit_qt/display.h"

namespace {

// Dispatches queued events until Get stops returning 0, then settles the display, so a window is
// drawn in full before its image is saved.
void Pump(kit::Application& app, kit::qt::QtDisplay& display) {
  kit::UIEvent e;
  while (app.events().Get(e, false) == 0) app.Dispatch(e);
  display.Settle();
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
  // Every 100 ms this rejects whatever modal message box is active, so a box raised while a dialog
  // opens cannot stop the run.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
  });
  boxes.start(100);
  RegisterShellUserFunctions();
  RegisterTelbCommands();
  app.searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
  kit::Storage data("TarvData.Dat");
  if (!data.Ok()) return 1;
  g_MainWindow = g_ManagedMainWindow = LoadLanguage(10540);
  if (!g_MainWindow) return 1;

  g_ServiceMode = 1;
  g_DdeEin = 1;
  // The callback reports the driver as present for every query, so the port dialog shows its
  // service-mode form with the ISDN driver.
  g_CapiDriverPresent = [] { return 1; };
  std::snprintf(g_CapiRnr, sizeof g_CapiRnr, "08912345");
  TelbBook& book = CreateTelbBook();
  // Cleared first, so the phone book holds just the four entries appended below.
  ClearTelb(book);
  for (const TelbEntry& e : {MakeTelbEntry("Meier", "", "089", "1234567", 105), MakeTelbEntry("Schulz", "", "030", "555666", 0),
                             MakeTelbEntry("Wien B\xFCro", "0043", "01", "98765", 299), MakeTelbEntry("Zentrale", "", "089", "12**", 0)})
    TelbAppend(book, e);
  book.Loaded = 1;
  std::snprintf(g_TelbookPath, sizeof g_TelbookPath, "/home/anwender/telefon.tlb");

  bool ok = true;
  // A failed save only clears ok: the window is still closed, the next one is still shot, and main
  // returns 1 at the end.
  auto shoot = [&](UIW_WINDOW* w, const char* name) {
    app.windows().Center(w);
    app.windows().Add(w);
    Pump(app, display);
    const std::string path = out + "/" + name + ".png";
    if (display.SaveImage(w, path.c_str())) std::printf("wrote %s\n", path.c_str());
    else ok = false;
    app.windows().Close(w);
    Pump(app, display);
  };
  shoot(new CComDlg(), "com-dlg-service-mode");
  shoot(new CTelbDlg(g_MainWindow, 1), "telb-dlg");
  // The windows go before the main window is deleted, and both globals are reset to null so
  // nothing points at the freed window.
  app.windows().DestroyAll();
  delete g_MainWindow;
  g_MainWindow = g_ManagedMainWindow = nullptr;
  return ok ? 0 : 1;
}
