// What every shot list runs in: the Qt application in the Fusion style, the kit on the Qt
// display (offscreen), message boxes answered, and a window opened, photographed and closed.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "kit/kit.h"
#include "kit_qt/display.h"

namespace shots {

// A message box would wait for a person: while this lives, each one is reported and closed.
class BoxCloser {
 public:
  BoxCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        std::fprintf(stderr, "message box: %s\n", box->text().toStdString().c_str());
        box->reject();
      }
    });
    timer_.start(100);
  }

 private:
  QTimer timer_;
};

// The kit's queued events dispatched, then what they changed drawn.
inline void Pump(kit::Application& app, kit::qt::QtDisplay& display) {
  kit::UIEvent e;
  while (app.events().Get(e, false) == 0) app.Dispatch(e);
  display.Settle();
}

// Qt's events, the queued actions and the kit's queue, until nothing more happens (at most 50
// rounds).
template <class Display>
void RunUntilQuiet(kit::Application& app, Display& display) {
  for (int i = 0; i < 50; ++i) {
    display.Settle();
    bool any = false;
    kit::UIEvent e;
    while (app.events().Get(e, false) == 0) {
      app.Dispatch(e);
      any = true;
    }
    display.Settle();
    if (!any) break;
  }
}

// The folder a shot list writes into, its one argument; null (and the usage) when it is missing.
inline const char* OutDir(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return nullptr;
  }
  return argv[1];
}

class Session {
 public:
  // programDir: where the storage and language files are looked for.
  Session(int& argc, char** argv, const char* programDir)
      : qapp_(argc, argv), display_(), app_(argc, argv, &display_) {
    app_.searchPath() = kit::SearchPath({programDir});
  }

  kit::Application& app() { return app_; }
  kit::qt::QtDisplay& display() { return display_; }
  void Pump() { shots::Pump(app_, display_); }

  // Centred and added to the screen, for windows that do not open themselves.
  void Open(UIW_WINDOW* w) {
    app_.windows().Center(w);
    app_.windows().Add(w);
  }

  // The open window drawn, after (when given) run and drawn again, written to path as a PNG
  // file and closed; false (and a line on stderr) when the file could not be written.
  bool Shoot(UIW_WINDOW* w, const std::string& path, const std::function<void()>& after = {}) {
    Pump();
    if (after) {
      after();
      Pump();
    }
    const bool ok = display_.SaveImage(w, path.c_str());
    if (ok) std::printf("wrote %s\n", path.c_str());
    else std::fprintf(stderr, "could not write %s\n", path.c_str());
    app_.windows().Close(w);
    Pump();
    return ok;
  }

 private:
  // The style is set before any widget exists.
  struct Styled {
    Styled() { QApplication::setStyle("Fusion"); }
  };
  QApplication qapp_;
  Styled styled_;
  BoxCloser boxes_;
  kit::qt::QtDisplay display_;
  kit::Application app_;
};

// The main of a shot list: the folder it writes into is its one argument (without it, the
// usage and 2); shots takes the pictures, true when all of them were written (0), else 1.
inline int Main(int argc, char** argv, const char* programDir,
                const std::function<bool(Session& session, const std::string& out)>& shots) {
  const char* out = OutDir(argc, argv);
  if (!out) return 2;
  Session session(argc, argv, programDir);
  return shots(session, out) ? 0 : 1;
}

}  // namespace shots
