// Runs Tarvel98 (its AppMain, on the Qt display) in German and photographs the open dialog of
// "Konfiguration öffnen" (menu 10120) over the main window, in a folder holding two
// configuration files and a file the filter leaves out. The password window is passed with its
// OK button, the question whether to save the configuration first and the exit question
// answered No, the dialog cancelled.
//   tarvel98_file_dialog_screenshot OUT.png
// Run it under QT_QPA_PLATFORM=offscreen in a scratch folder with the settings file in
// CTI_WININI's folder (see tools/screenshots/make-screenshots).
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "configurator/app.h"
#include "configurator/main_window.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "shots.h"

namespace {

class ShotDisplay : public kit::qt::QtDisplay {
 public:
  explicit ShotDisplay(std::string out) : out_(std::move(out)) {
    // The dialog and the boxes are modal: photographed and answered from inside their loops.
    QObject::connect(&modal_, &QTimer::timeout, [this] { AnswerModal(); });
    modal_.start(100);
  }

  void WaitForWork(int timeoutMs) override {
    Settle();
    kit::WindowManager& wm = kit::App()->windows();
    kit::Window* front = wm.Front();
    const std::string name = front && front->StringId() ? front->StringId() : "";
    if (front && !QApplication::activeModalWidget()) {
      if (step_ == PASSWORD && name == "WIN_PASS_WORT") {
        step_ = OPEN;
        if (kit::Button* ok = kit::DefaultButton(front)) {
          wm.Focus(ok);
          ok->Event(kit::UIEvent(kit::L_SELECT, nullptr, ok));
        }
        return;
      }
      if (step_ == OPEN && name == "HAUPTMENUE") {
        main_ = front;
        step_ = CLOSE;
        if (kit::MenuItem* item = FindMenuItem(front, 10120)) item->Event(kit::UIEvent(kit::L_SELECT, nullptr, item));
        else ok = false;
        return;
      }
      if (step_ == CLOSE && front == main_) {
        step_ = DONE;
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, front));
        return;
      }
    }
    QtDisplay::WaitForWork(timeoutMs < 0 || timeoutMs > 50 ? 50 : timeoutMs);
  }

  bool ok = true;
  bool shot = false;

 private:
  void AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dlg = qobject_cast<QFileDialog*>(modal)) {
      for (int i = 0; i < 20; ++i) QApplication::processEvents();
      std::vector<QWidget*> widgets;
      if (QWidget* top = main_ ? WidgetOf(main_) : nullptr) widgets.push_back(top);
      widgets.push_back(dlg);
      shot = shots::SavePng(shots::Compose(widgets), out_);
      ok = ok && shot;
      dlg->reject();
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QAbstractButton* no = box->button(QMessageBox::No);
      if (!no) no = box->button(QMessageBox::Ok);
      if (no) no->click();
      else box->reject();
    }
  }

  enum Step { PASSWORD, OPEN, CLOSE, DONE };
  std::string out_;
  Step step_ = PASSWORD;
  kit::Window* main_ = nullptr;
  QTimer modal_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const char* winini = std::getenv("CTI_WININI");
  if (!winini) {
    std::fprintf(stderr, "CTI_WININI must name a settings file in a scratch folder\n");
    return 2;
  }
  std::string dir = winini;
  dir = dir.substr(0, dir.rfind('/'));
  g_IniFileOverride = dir + "/Tarvel98.INI";
  std::ofstream(g_IniFileOverride, std::ios::binary) << "[Init]\r\nDdeEin=0\r\nLanguage=10540\r\n";
  // What the dialog lists: the folder it starts in is the working folder.
  for (const char* f : {"Buero.cfg", "Filiale.cfg", "Notizen.txt"}) std::ofstream(dir + "/" + f) << "x";

  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  ShotDisplay display(argv[1]);
  const int code = kit::WinMain(nullptr, nullptr, argc, argv, AppMain, &display);
  if (code != 0) std::fprintf(stderr, "Tarvel98 ended with %d\n", code);
  if (!display.shot) std::fprintf(stderr, "the open dialog did not come up\n");
  return display.ok && display.shot && code == 0 ? 0 : 1;
}
