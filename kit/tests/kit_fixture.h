// A headless application on a fake clock, and objects that log what reaches them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/timers.h"

struct KitFixture : ::testing::Test {
  KitFixture() {
    plat::ResetTimers();
    plat::ResetMessageQueue();
    plat::SetClock(&clock);
  }
  ~KitFixture() override {
    app.reset();
    plat::SetClock(nullptr);
    plat::ResetTimers();
    plat::ResetMessageQueue();
  }
  kit::WindowManager& wm() { return app->windows(); }
  kit::EventManager& em() { return app->events(); }
  kit::HeadlessDisplay& display() { return static_cast<kit::HeadlessDisplay&>(app->display()); }
  // Delivers queued events until none is left; returns the last answer.
  kit::EventCode RunUntilIdle() {
    kit::EventCode last = 0;
    kit::UIEvent e;
    for (int guard = 0; guard < 10000 && em().Get(e, false) == 0; ++guard) last = app->Dispatch(e);
    return last;
  }
  void Advance(long ms) {
    plat::AdvanceTime(clock, ms);
    RunUntilIdle();
  }

  plat::FakeClock clock{0};
  std::unique_ptr<kit::Application> app = std::make_unique<kit::Application>(0, nullptr);
};

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline std::string Code(const kit::UIEvent& e) {
  if (e.type == kit::E_NATIVE) return "msg" + std::to_string(e.message);
  return std::to_string(e.code);
}

// Logs "<tag>:<code>" after the kit's handling (or before, with ownFirst).
template <class Base>
struct Logged : Base {
  template <class... A>
  explicit Logged(std::string tag, A&&... a) : Base(std::forward<A>(a)...), tag_(std::move(tag)) {}
  ~Logged() override { Log().push_back(tag_ + ":dtor"); }
  kit::EventCode Event(const kit::UIEvent& e) override {
    if (ownFirst) Log().push_back(tag_ + ":" + Code(e));
    kit::EventCode r = Base::Event(e);
    if (!ownFirst) Log().push_back(tag_ + ":" + Code(e));
    return r;
  }
  std::string tag_;
  bool ownFirst = false;
};

// Only the entries whose code is one of these.
inline std::vector<std::string> Only(std::initializer_list<const char*> codes) {
  std::vector<std::string> out;
  for (const std::string& s : Log()) {
    std::string c = s.substr(s.find(':') + 1);
    for (const char* w : codes)
      if (c == w) out.push_back(s);
  }
  return out;
}
