// Runs Tarvel98 (its AppMain, on the Qt display) in one language and photographs it: the
// main window with its first menu ("Datei") open, and with --question the start-up password
// window and the Yes/No question that "Beenden" asks. The start-up password window is passed with its OK button; every
// message box is photographed when asked for and answered No (or OK).
//   tarvel98_screenshots LANGUAGE_VALUE OUT_PREFIX [--question]
// writes OUT_PREFIX-menu.png (and OUT_PREFIX-password.png, OUT_PREFIX-question.png). Run it under
// QT_QPA_PLATFORM=offscreen with the settings file in CTI_WININI's folder (see the script).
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

namespace {

// The widgets as they stand on the screen, on a desktop colour. The offscreen platform draws
// no window frames: top-level windows (menus aside) get a plain frame and title bar here.
QPixmap Compose(const std::vector<QWidget*>& widgets) {
  QFontMetrics fm(QApplication::font());
  const int bar = fm.height() + 8;
  auto framed = [](QWidget* w) { return w->isWindow() && !qobject_cast<QMenu*>(w); };
  auto outer = [&](QWidget* w) {
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return framed(w) ? r.adjusted(-1, -bar - 1, 1, 1) : r;
  };
  QRect all;
  for (QWidget* w : widgets) all |= outer(w);
  all.adjust(-8, -8, 8, 8);
  QPixmap pm(all.size());
  pm.fill(QColor(0x5B, 0x6E, 0x87));
  QPainter p(&pm);
  for (QWidget* w : widgets) {
    QRect o = outer(w).translated(-all.topLeft());
    if (framed(w)) {
      p.fillRect(o, QColor(0x2B, 0x45, 0x66));
      p.setPen(Qt::white);
      p.setFont(QApplication::font());
      p.drawText(QRect(o.left() + 8, o.top() + 1, o.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                 w->windowTitle());
    }
    p.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - all.topLeft(), w->grab());
  }
  return pm;
}

class ShotDisplay : public kit::qt::QtDisplay {
 public:
  ShotDisplay(std::string prefix, bool question) : prefix_(std::move(prefix)), question_(question) {}

  void WaitForWork(int timeoutMs) override {
    Settle();
    kit::WindowManager& wm = kit::App()->windows();
    kit::Window* front = wm.Front();
    if (front && front->StringId() && std::string(front->StringId()) == "WIN_PASS_WORT" && !passed_) {
      passed_ = true;
      if (question_)
        if (QWidget* w = WidgetOf(front)) Save(Compose({w}), "password");
      if (kit::Button* ok = kit::DefaultButton(front)) {
        wm.Focus(ok);
        ok->Event(kit::UIEvent(kit::L_SELECT, nullptr, ok));
      }
      return;
    }
    if (front && front->StringId() && std::string(front->StringId()) == "HAUPTMENUE" && !shot_) {
      shot_ = true;
      ShootMenu(front);
      if (question_) {
        // The box is modal: it is photographed and answered from inside its own loop.
        QTimer::singleShot(300, [this, front] { AnswerBox(front); });
        if (kit::MenuItem* exit = FindItem(front, 10190)) exit->Event(kit::UIEvent(kit::L_SELECT, nullptr, exit));
      } else {
        kit::App()->events().Put(kit::UIEvent(kit::S_CLOSE, front));
      }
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
    std::string path = prefix_ + "-" + what + ".png";
    if (pm.isNull() || !pm.save(QString::fromStdString(path), "PNG")) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      ok = false;
      return;
    }
    std::printf("wrote %s\n", path.c_str());
  }

  void ShootMenu(kit::Window* main) {
    QWidget* top = WidgetOf(main);
    auto* bar = top ? top->findChild<QMenuBar*>() : nullptr;
    if (!bar || bar->actions().isEmpty() || !bar->actions().first()->menu()) {
      std::fprintf(stderr, "the main window has no menu\n");
      ok = false;
      return;
    }
    QAction* first = bar->actions().first();
    QMenu* menu = first->menu();
    bar->setActiveAction(first);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    if (!menu->isVisible()) menu->popup(bar->mapToGlobal(bar->actionGeometry(first).bottomLeft()));
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    Save(Compose({top, menu}), "menu");
    menu->hide();
    bar->setActiveAction(nullptr);
    QApplication::processEvents();
  }

  void AnswerBox(kit::Window* main) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      std::fprintf(stderr, "no question came up\n");
      ok = false;
      return;
    }
    QWidget* top = WidgetOf(main);
    Save(top ? Compose({top, box}) : box->grab(), "question");
    QAbstractButton* no = box->button(QMessageBox::No);
    if (!no) no = box->button(QMessageBox::Ok);
    if (no) no->click();
    else box->reject();
  }

  std::string prefix_;
  bool question_;
  bool passed_ = false;
  bool shot_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LANGUAGE_VALUE OUT_PREFIX [--question]\n", argv[0]);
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
  bool question = argc > 3 && std::string(argv[3]) == "--question";

  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  ShotDisplay display(argv[2], question);
  int code = kit::WinMain(nullptr, nullptr, argc, argv, AppMain, &display);
  if (code != 0) std::fprintf(stderr, "Tarvel98 ended with %d\n", code);
  return display.ok && code == 0 ? 0 : 1;
}
