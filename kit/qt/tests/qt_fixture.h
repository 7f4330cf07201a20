// A kit application on the Qt display under the offscreen platform.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit_qt/display.h"
#include "kit_testing/child_program.h"
#include "platform/messages.h"
#include "platform/timers.h"

// Creates one QApplication per process on the first call and returns it afterwards.
// QT_QPA_PLATFORM is set to offscreen only when it is unset, so a platform chosen by the caller
// wins. argc and argv are static because QApplication keeps references to them for its whole life.
inline QApplication* TestQApp() {
  static int argc = 1;
  static char name[] = "kit_qt_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);  // lives for the whole test program
    QApplication::setStyle("Fusion");
  }
  return static_cast<QApplication*>(QApplication::instance());
}

// The order matters: the QApplication must exist before any widget, timers and the message queue
// are cleared, and the display is made before the application that receives its raw pointer.
struct QtFixture : ::testing::Test {
  QtFixture() {
    TestQApp();
    plat::ResetTimers();
    plat::ResetMessageQueue();
    display = std::make_unique<kit::qt::QtDisplay>();
    app = std::make_unique<kit::Application>(0, nullptr, display.get());
  }
  // Teardown runs in reverse: the application goes before the display it points to. Settle and the
  // DeferredDelete flush delete the widgets queued with deleteLater before the timers and queue
  // are reset for the next test.
  ~QtFixture() override {
    app.reset();
    display->Settle();
    display.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plat::ResetTimers();
    plat::ResetMessageQueue();
    std::error_code ec;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
  }
  // The test's own folder for what it writes, made on first use and removed with the fixture.
  const std::string& Scratch() {
    if (scratch_.empty()) scratch_ = kit::test::MakeRunFolder("kit-qt-");
    EXPECT_FALSE(scratch_.empty()) << "no scratch folder";
    return scratch_;
  }
  // What the loop does while a person acts: Qt's events, the queued actions, the kit's queue.
  void Run() {
    // At most 50 rounds. A round stops the loop when the kit's queue gave no event, because
    // nothing then can have posted more work. Get returning 0 means an event was taken and
    // dispatched.
    for (int i = 0; i < 50; ++i) {
      display->Settle();
      bool any = false;
      kit::UIEvent e;
      while (app->events().Get(e, false) == 0) {
        app->Dispatch(e);
        any = true;
      }
      display->Settle();
      if (!any) break;
    }
  }
  template <class W>
  W* Widget(const kit::Object* o) {
    return dynamic_cast<W*>(display->WidgetOf(o));
  }
  kit::WindowManager& wm() { return app->windows(); }

  std::unique_ptr<kit::qt::QtDisplay> display;
  std::unique_ptr<kit::Application> app;

 private:
  std::string scratch_;
};

// One log is shared by every QtLogged object in the process, as a function-local static.
inline std::vector<std::string>& QtLog() {
  static std::vector<std::string> log;
  return log;
}

// Logs "<tag>:<code>" after the kit's handling.
template <class Base>
struct QtLogged : Base {
  template <class... A>
  explicit QtLogged(std::string tag, A&&... a) : Base(std::forward<A>(a)...), tag_(std::move(tag)) {}
  kit::EventCode Event(const kit::UIEvent& e) override {
    kit::EventCode r = Base::Event(e);
    // Native events log their message number as "msg<n>"; all others log their code, for example
    // "ok:12".
    QtLog().push_back(tag_ + ":" + (e.type == kit::E_NATIVE ? "msg" + std::to_string(e.message) : std::to_string(e.code)));
    return r;
  }
  std::string tag_;
};

inline bool Has(const std::string& entry) {
  for (const std::string& s : QtLog())
    if (s == entry) return true;
  return false;
}

// Gives the first position of the entry, or -1, so tests can compare the order of two entries.
inline int IndexOf(const std::string& entry) {
  for (size_t i = 0; i < QtLog().size(); ++i)
    if (QtLog()[i] == entry) return static_cast<int>(i);
  return -1;
}
