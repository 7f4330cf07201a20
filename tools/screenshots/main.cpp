// Runs Tarvel98 (its AppMain, on the Qt display) in one language and photographs it: the
// main window with its first menu ("Datei") open; with --more also the start-up password
// window, the job window of a read-out (against the CTI server of CTI_DDE_DIR) and the
// Yes/No question that "Beenden" asks. The password window is passed with its OK button,
// every message box is answered No (or OK).
//   tarvel98_screenshots LANGUAGE_VALUE OUT_PREFIX [--more]
// writes OUT_PREFIX-menu.png (and OUT_PREFIX-password.png, -job.png, -question.png). Run it
// under QT_QPA_PLATFORM=offscreen with the settings file in CTI_WININI's folder (see
// tools/screenshots/make-screenshots).
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "configurator/app.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "shots.h"

namespace {

using shots::Compose;

class ShotDisplay : public kit::qt::QtDisplay {
 public:
  ShotDisplay(std::string prefix, bool more) : prefix_(std::move(prefix)), more_(more) {
    // Boxes are modal: they are photographed and answered from inside their own loop.
    QObject::connect(&boxes_, &QTimer::timeout, [this] { AnswerBox(); });
    boxes_.start(100);
  }

  void WaitForWork(int timeoutMs) override {
    Settle();
    kit::WindowManager& wm = kit::App()->windows();
    kit::Window* front = wm.Front();
    std::string name = front && front->StringId() ? front->StringId() : "";
    if (!front || QApplication::activeModalWidget()) {
      QtDisplay::WaitForWork(timeoutMs < 0 || timeoutMs > 50 ? 50 : timeoutMs);
      return;
    }
    if (step_ == PASSWORD && name == "WIN_PASS_WORT") {
      step_ = MENU;
      if (more_) Shoot({front}, "password");
      if (kit::Button* ok = kit::DefaultButton(front)) {
        wm.Focus(ok);
        ok->Event(kit::UIEvent(kit::L_SELECT, nullptr, ok));
      }
      return;
    }
    if (step_ == MENU && name == "HAUPTMENUE") {
      main_ = front;
      ShootMenu(front);
      step_ = more_ ? JOB : CLOSE;
      // The read-out asks first whether to save; the answer No starts its job window.
      if (more_) Choose(10151);
      return;
    }
    if (step_ == JOB && front != main_) {
      Shoot({main_, front}, "job");
      step_ = QUESTION;
      kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, front));
      return;
    }
    if (step_ == QUESTION && front == main_) {
      step_ = CLOSE;
      question_ = true;
      Choose(10190);  // "Beenden" asks whether to save; No ends the program
      return;
    }
    if (step_ == CLOSE && front == main_ && !more_) {
      step_ = DONE;
      kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, front));
      return;
    }
    QtDisplay::WaitForWork(timeoutMs < 0 || timeoutMs > 50 ? 50 : timeoutMs);
  }

  bool ok = true;

 private:
  static kit::MenuItem* FindItem(kit::Object* o, int value) {
    if (auto* mi = dynamic_cast<kit::MenuItem*>(o); mi && mi->Value() == value) return mi;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        if (kit::MenuItem* m = FindItem(k, value)) return m;
    return nullptr;
  }

  void Save(const QPixmap& pm, const std::string& what) {
    if (!shots::SavePng(pm, prefix_ + "-" + what + ".png")) ok = false;
  }

  void ShootMenu(kit::Window* main) {
    QWidget* top = WidgetOf(main);
    QMenu* menu = shots::OpenMenu(top, 0);
    if (!menu) {
      std::fprintf(stderr, "the main window has no menu\n");
      ok = false;
      return;
    }
    Save(Compose({top, menu}), "menu");
    shots::CloseMenu(top, menu);
  }

  void Choose(int value) {
    if (kit::MenuItem* item = FindItem(main_, value)) item->Event(kit::UIEvent(kit::L_SELECT, nullptr, item));
    else ok = false;
  }

  void Shoot(const std::vector<kit::Window*>& windows, const std::string& what) {
    std::vector<QWidget*> widgets;
    for (kit::Window* w : windows)
      if (QWidget* q = WidgetOf(w)) widgets.push_back(q);
    Save(Compose(widgets), what);
  }

  void AnswerBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (question_ && box->button(QMessageBox::No)) {
      question_ = false;
      std::vector<QWidget*> widgets;
      if (QWidget* top = main_ ? WidgetOf(main_) : nullptr) widgets.push_back(top);
      widgets.push_back(box);
      Save(Compose(widgets), "question");
    }
    QAbstractButton* no = box->button(QMessageBox::No);
    if (!no) no = box->button(QMessageBox::Ok);
    if (no) no->click();
    else box->reject();
  }

  enum Step { PASSWORD, MENU, JOB, QUESTION, CLOSE, DONE };
  std::string prefix_;
  bool more_;
  Step step_ = PASSWORD;
  bool question_ = false;
  kit::Window* main_ = nullptr;
  QTimer boxes_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LANGUAGE_VALUE OUT_PREFIX [--more]\n", argv[0]);
    return 2;
  }
  const char* wininiDir = std::getenv("CTI_WININI");
  if (!wininiDir) {
    std::fprintf(stderr, "CTI_WININI must name a settings file in a scratch folder\n");
    return 2;
  }
  std::string dir = wininiDir;
  dir = dir.substr(0, dir.rfind('/'));
  g_IniFileOverride = dir + "/Tarvel98.INI";
  std::ofstream(g_IniFileOverride, std::ios::binary) << "[Init]\r\nDdeEin=0\r\nLanguage=" << argv[1] << "\r\n";
  bool more = argc > 3 && std::string(argv[3]) == "--more";

  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  ShotDisplay display(argv[2], more);
  int code = kit::WinMain(nullptr, nullptr, argc, argv, AppMain, &display);
  if (code != 0) std::fprintf(stderr, "Tarvel98 ended with %d\n", code);
  return display.ok && code == 0 ? 0 : 1;
}
