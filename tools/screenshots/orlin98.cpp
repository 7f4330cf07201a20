// Runs Orlin98 (its AppMain, on the Qt display) and photographs it: the main window "GEB_AUSW"
// with its menu "Anlage" open, then the read window "GEB_READ_DLG" of a call-list read (against
// the CTI server of CTI_DDE_DIR, which holds no calls) with its result line, then the same
// window of a system-data read that cannot connect.
//   orlin98_screenshots OUT_PREFIX
// writes OUT_PREFIX-main.png, OUT_PREFIX-read.png and OUT_PREFIX-read-system-data.png. Run it under QT_QPA_PLATFORM=offscreen in
// a scratch folder (see tools/screenshots/make-screenshots).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/read_windows.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_transport.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "shots.h"

namespace {

class ShotDisplay : public kit::qt::QtDisplay {
 public:
  explicit ShotDisplay(std::string prefix) : prefix_(std::move(prefix)) {}

  void WaitForWork(int timeoutMs) override {
    Settle();
    kit::WindowManager& wm = kit::App()->windows();
    kit::Window* front = wm.Front();
    if (front && !QApplication::activeModalWidget()) {
      if (step_ == MAIN && front == g_MainWindow) {
        QWidget* top = WidgetOf(front);
        QMenu* menu = shots::OpenMenu(top, 1);
        if (menu) {
          Save(shots::Compose({top, menu}), "main");
          shots::CloseMenu(top, menu);
        } else {
          ok = false;
        }
        step_ = READ;
        RunMenuCommand(106);
        return;
      }
      if (step_ == SYSTEM_DATA_START && front == g_MainWindow) {
        // The link given up and the port pointed at nothing: the system-data read cannot
        // connect, and says so.
        CtiClose();
        g_LinkUp = 0;
        g_MainWindow->SessionLinkId = 0;
        g_CtiMode = CTI_MODE_SERIAL;
        g_ComPort = 1;
        setenv("CTI_COM1", "/nonexistent/tty", 1);
        step_ = SYSTEM_DATA;
        RunMenuCommand(406);
        return;
      }
      auto* read = dynamic_cast<CReadWindow*>(front);
      if ((step_ == READ || step_ == SYSTEM_DATA) && read && read->AbortButton &&
          std::string(read->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON)) {
        Save(shots::Compose({WidgetOf(g_MainWindow), WidgetOf(read)}), step_ == READ ? "read" : "read-system-data");
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, read));
        if (step_ == READ) {
          step_ = SYSTEM_DATA_START;
          return;
        }
        step_ = DONE;
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, g_MainWindow));
        return;
      }
    }
    QtDisplay::WaitForWork(timeoutMs < 0 || timeoutMs > 50 ? 50 : timeoutMs);
  }

  bool ok = true;

 private:
  void Save(const QPixmap& pm, const std::string& what) {
    if (!shots::SavePng(pm, prefix_ + "-" + what + ".png")) ok = false;
  }

  enum Step { MAIN, READ, SYSTEM_DATA_START, SYSTEM_DATA, DONE };
  std::string prefix_;
  Step step_ = MAIN;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_PREFIX\n", argv[0]);
    return 2;
  }
  g_OrlinIniOverride = "Orlin98.INI";
  std::ofstream(g_OrlinIniOverride, std::ios::binary) << "[Init]\r\nDdeEin=0\r\n";
  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  ShotDisplay display(argv[1]);
  int code = kit::WinMain(nullptr, nullptr, argc, argv, AppMain, &display);
  if (code != 0) std::fprintf(stderr, "Orlin98 ended with %d\n", code);
  return display.ok && code == 0 ? 0 : 1;
}
