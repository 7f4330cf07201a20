// Tests of the editing windows: the configuration program's shell (storage files, language
// tables, record, main window) on the headless display, the scripted user, and the window
// commands registered with the main menu.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_model/kfg_messages.h"
#include "config_model/lvfv.h"
#include "config_model_testing/record_dump.h"
#include "config_windows/editing_window.h"
#include "config_windows/win_anlage.h"
#include "configurator/app.h"
#include "configurator/main_menu.h"
#include "kit_testing/user.h"
#include "shell_fixture.h"

namespace wintest {

// The objects of class T in the tree below o, o included.
template <class T>
int CountOf(kit::Object* o) {
  int n = dynamic_cast<T*>(o) ? 1 : 0;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children()) n += CountOf<T>(k);
  return n;
}

// The objects of class T in the tree below o, o included, depth-first.
template <class T>
std::vector<T*> AllOf(kit::Object* o) {
  std::vector<T*> found;
  if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      for (T* t : AllOf<T>(k)) found.push_back(t);
  return found;
}

struct WindowTest : shelltest::ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    LoadShell();
    previousSink = SetKfgMessageSink(ShowKfgMessage);
    RegisterConfigWindows();
  }
  void TearDown() override {
    for (kit::Object* w : std::vector<kit::Object*>(app->windows().Children()))
      if (w != g_MainWindow) app->windows().Close(static_cast<kit::Window*>(w));
    SetKfgMessageSink(previousSink);
    ShellTest::TearDown();
    EXPECT_EQ(g_DialogOpen, 0);
    g_DialogOpen = 0;
  }

  // A fresh record: a single unit of the model, or a pair of the two models.
  void NewRecord(int model0Lvfv, int model1Lvfv = 0) {
    ReplaceRecordByDefault();
    g_KfgRecord->KfgSystemBlock.Anlagenart = model1Lvfv ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
    g_KfgRecord->NewConfiguration(Lvfv(model0Lvfv), model1Lvfv ? Lvfv(model1Lvfv) : nullptr);
  }

  CWinAnlage* OpenView() {
    RunMenuCommand(10210);
    user.RunUntilIdle();
    return g_WinAnlage;
  }
  kit::Object* Find(const std::string& path) { return user.Find("WINANLAGE/" + path); }
  const char* TextOf(const std::string& path) {
    kit::Object* o = Find(path);
    return o && o->Text() ? o->Text() : "<none>";
  }
  void Choose(const std::string& path, const std::string& text) {
    kit::Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(user.ChooseText(o, text)) << path << " " << text << ": " << user.lastError;
  }
  void Press(const std::string& path) {
    kit::Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(user.Press(o)) << path << ": " << user.lastError;
  }
  // The texts of a combo's items, in list order.
  std::vector<std::string> Items(const std::string& path) {
    std::vector<std::string> t;
    auto* combo = dynamic_cast<kit::ComboBox*>(Find(path));
    if (!combo) return {"<no combo " + path + ">"};
    for (int i = 0; i < combo->ItemCount(); ++i) t.push_back(combo->Item(i)->Text() ? combo->Item(i)->Text() : "");
    return t;
  }
  // The object of that value in the view (the unnamed view buttons), depth-first.
  static kit::Object* ByValue(kit::Object* o, int value) {
    if (o->Value() == value && dynamic_cast<kit::Button*>(o)) return o;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        if (kit::Object* f = ByValue(k, value)) return f;
    return nullptr;
  }
  kit::Object* FindByValue(int value) { return g_WinAnlage ? ByValue(g_WinAnlage, value) : nullptr; }
  bool PressValue(int value) {
    kit::Object* o = FindByValue(value);
    return o && user.Press(o);
  }
  void PressOk() {
    for (kit::Object* o : g_WinAnlage->Children())
      if (o->Value() == EVT_ANLAGE_OK) {
        ASSERT_TRUE(user.Press(o));
        return;
      }
    FAIL() << "no OK button";
  }
  std::vector<std::string> Dump() { return recdump::DumpRecord(*g_KfgRecord); }
  // The paths of the fields that differ from the dump taken before.
  std::vector<std::string> Changed(const std::vector<std::string>& before) {
    std::vector<std::string> paths;
    for (const std::string& d : recdump::DiffDumps(before, Dump())) paths.push_back(d.substr(0, d.find(':')));
    return paths;
  }

  kit::test::User user{&clock};
  KfgMessageFn previousSink = nullptr;
};

}  // namespace wintest
