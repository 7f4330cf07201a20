// What both programs' screenshot tools share: the widgets of kit windows composed on a
// desktop colour with a plain frame and title bar (the offscreen platform draws none), and a
// menu of a window's menu bar opened for the picture.
#pragma once
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <string>
#include <vector>

namespace shots {

// The widgets as they stand on the screen, on a desktop colour. The offscreen platform draws
// no window frames: top-level windows (menus aside) get a plain frame and title bar here.
inline QPixmap Compose(const std::vector<QWidget*>& widgets) {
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

// Writes the picture as a PNG file; false (and a line on stderr) when that fails.
inline bool SavePng(const QPixmap& pm, const std::string& path) {
  if (pm.isNull() || !pm.save(QString::fromStdString(path), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

// Opens the menu-bar menu at index under the top-level widget: the menu, or null when there is none.
inline QMenu* OpenMenu(QWidget* top, int index) {
  auto* bar = top ? top->findChild<QMenuBar*>() : nullptr;
  if (!bar || bar->actions().size() <= index || !bar->actions()[index]->menu()) return nullptr;
  QAction* action = bar->actions()[index];
  QMenu* menu = action->menu();
  bar->setActiveAction(action);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  if (!menu->isVisible()) menu->popup(bar->mapToGlobal(bar->actionGeometry(action).bottomLeft()));
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  return menu;
}
inline void CloseMenu(QWidget* top, QMenu* menu) {
  menu->hide();
  if (auto* bar = top->findChild<QMenuBar*>()) bar->setActiveAction(nullptr);
  QApplication::processEvents();
}

}  // namespace shots
