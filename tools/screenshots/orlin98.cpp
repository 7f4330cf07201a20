// Runs Orlin98 (its AppMain, on the Qt display) and photographs it: the main window "GEB_AUSW"
// with its menu "Anlage" open, then the read window "GEB_READ_DLG" of a call-list read (against
// the CTI server of CTI_DDE_DIR, which holds no calls) with its result line, then a charge read
// with its progress line and, after the link is reported lost while it waits for its answer,
// the long line that says so, then the same window of a system-data read that cannot connect.
//   orlin98_screenshots OUT_PREFIX
// writes OUT_PREFIX-main.png, OUT_PREFIX-read.png, OUT_PREFIX-read-progress.png,
// OUT_PREFIX-read-lost.png and OUT_PREFIX-read-system-data.png. Run it under QT_QPA_PLATFORM=offscreen in a scratch folder (see
// tools/screenshots/make-screenshots).
#include <QApplication>
#include <QLineEdit>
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
#include "charge_evaluation/off_requests.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_transport.h"
#include "platform/messages.h"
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
      const bool done = read && read->AbortButton && std::string(read->AbortButton->Text()) == MsgItem(MSG_DONE_BUTTON);
      if (step_ == READ && done) {
        Save(shots::Compose({WidgetOf(g_MainWindow), WidgetOf(read)}), "read");
        step_ = CHARGES;
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, read));
        return;
      }
      if (step_ == CHARGES && front == g_MainWindow) {
        step_ = PROGRESS;
        // The first request of the charge read is going out, its line naming the exchange it
        // reads: photographed then, and the link reported lost before the answer can come, so
        // that the read ends with its longest line.
        CtiSetSendTap([this](const unsigned char* f, int) {
          if (step_ != PROGRESS || f[CTI_OFS_TYPE] != CTI_GET_OFF || f[CTI_OFS_ITEM] != OFF_GEBUEHREN) return;
          step_ = LOST;
          if (CReadWindow* r = g_MainWindow->ReadWindow) {
            Settle();
            Save(shots::Compose({WidgetOf(g_MainWindow), WidgetOf(r)}), "read-progress");
          }
          plat::PostMessage(g_MainWindow->WindowHandle, WM_CTI_FRAME, CTI_WP_LINK_LOST, 0);
        });
        RunMenuCommand(104);
        return;
      }
      if (step_ == LOST && done) {
        // The read must have ended by the lost link, not by its answers, and its line must
        // show the whole text.
        if (std::string(read->StatusText->Text()).find(" 0 ") == std::string::npos) ok = false;
        if (!TextFits(WidgetOf(read))) ok = false;
        Save(shots::Compose({WidgetOf(g_MainWindow), WidgetOf(read)}), "read-lost");
        step_ = SYSTEM_DATA_START;
        CtiSetSendTap(nullptr);
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, read));
        return;
      }
      if (step_ == SYSTEM_DATA && done) {
        if (!TextFits(WidgetOf(read))) ok = false;
        Save(shots::Compose({WidgetOf(g_MainWindow), WidgetOf(read)}), "read-system-data");
        step_ = DONE;
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, read));
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, g_MainWindow));
        return;
      }
    }
    QtDisplay::WaitForWork(timeoutMs < 0 || timeoutMs > 50 ? 50 : timeoutMs);
  }

  bool ok = true;

 private:
  // The status line's text takes no more room than its field has.
  static bool TextFits(QWidget* window) {
    QLineEdit* line = window ? window->findChild<QLineEdit*>() : nullptr;
    if (!line) return false;
    const int need = line->fontMetrics().horizontalAdvance(line->text());
    if (need <= line->contentsRect().width() - 4) return true;
    std::fprintf(stderr, "the status line shows %d of %d pixels\n", line->contentsRect().width(), need);
    return false;
  }

  void Save(const QPixmap& pm, const std::string& what) {
    if (!shots::SavePng(pm, prefix_ + "-" + what + ".png")) ok = false;
  }

  enum Step { MAIN, READ, CHARGES, PROGRESS, LOST, SYSTEM_DATA_START, SYSTEM_DATA, DONE };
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
