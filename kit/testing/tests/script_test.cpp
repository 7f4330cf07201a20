// The scripted user and the KIT_SCRIPT runner on stored windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/kit.h"
#include "kit_testing/script.h"
#include "kit_testing/user.h"
#include "platform/files.h"
#include "platform/timers.h"

using namespace kit;

namespace {
EventCode PwCheck(Object* o, const UIEvent&, EventCode ccode) {
  if (ccode != L_SELECT) return ccode;
  Window* w = o->TopWindow();
  auto* entry = static_cast<Object*>(w->FindChild(5));
  if (std::string(entry->Text()) == "geheim") {
    App()->events().Put(UIEvent(S_CLOSE, w));
  } else {
    StringTable* t = Storage::defaultStorage->LoadStringTable("MSG_TABELLE");
    ErrorSystem::Current()->Report("Fehler", t->Item(34), Buttons::OK, Icon::ERROR);
    delete t;
  }
  return ccode;
}
const UserFunctionEntry kFns[] = {{"PwCheck", &PwCheck}, {nullptr, nullptr}};

std::string ReadAll(const std::string& path) {
  std::string s;
  plat::ReadWholeFile(path, s);
  return s;
}
}  // namespace

TEST(Script, AStoredWindowDrivenByAScript) {
  RegisterUserFunctions(kFns);
  std::string log = testing::TempDir() + "/kit_script.log";
  setenv("KIT_SCRIPT", CTI_TEST_DATA_DIR "/password.script", 1);
  setenv("KIT_SCRIPT_LOG", log.c_str(), 1);
  std::unique_ptr<test::ScriptDisplay> display = test::DisplayFromEnvironment();
  unsetenv("KIT_SCRIPT");
  unsetenv("KIT_SCRIPT_LOG");
  ASSERT_TRUE(display);
  EventCode answer = 0;
  {
    Application app(0, nullptr, display.get());
    app.searchPath() = SearchPath({CTI_TEST_DATA_DIR});
    Storage storage("password.dat");
    ASSERT_TRUE(storage.Ok()) << storage.Error();
    Storage::defaultStorage = &storage;
    ErrorSystem errors;
    auto* w = new Window("WIN_PASS_WORT");
    static_cast<Object*>(w->FindChild(3))->SetStringId("OK_BUTTON");
    app.windows().Center(w);
    app.windows().Add(w);
    answer = app.Loop();
    Storage::defaultStorage = nullptr;
  }
  EXPECT_EQ(answer, S_NO_OBJECT);  // the window closed after the right entry
  EXPECT_TRUE(display->Ok()) << display->Error();
  std::string out = ReadAll(log);
  EXPECT_NE(out.find("box \"Fehler\" \"Falsches Passwort!\" -> ok\n"), std::string::npos) << out;
  // The password field shows masked in the dump; the check above read what was typed.
  EXPECT_NE(out.find("UIW_STRING #5 text=\"******\" password *"), std::string::npos) << out;
  EXPECT_EQ(out.find("geheim"), std::string::npos) << out;
}

TEST(Script, ErrorsStopTheScriptWithTheLine) {
  std::string script = testing::TempDir() + "/bad.script";
  std::ofstream(script) << "log \"start\"\npress NOTHING\nlog \"never\"\n";
  std::string log = testing::TempDir() + "/bad.log";
  test::ScriptDisplay display(script, log);
  {
    Application app(0, nullptr, &display);
    app.windows().Add(new Window(0, 0, 10, 5));
    EXPECT_EQ(app.Loop(), L_EXIT);
  }
  EXPECT_FALSE(display.Ok());
  EXPECT_EQ(ReadAll(log), "start\nerror: script:2: no object \"NOTHING\"\n");
}

TEST(Script, WaitLetsTheProgramRunUntilATextShows) {
  // A window whose field another thread fills through a posted message.
  struct W : Window {
    W() : Window(0, 0, 40, 5) { Add(field = new String(1, 1, 30, "Anmeldung ...", 30)); }
    EventCode Event(const UIEvent& e) override {
      if (e.type == E_NATIVE && e.message == NM_USER + 1) field->SetText("Anmeldung angenommen");
      return Window::Event(e);
    }
    String* field;
  };
  std::string script = testing::TempDir() + "/wait.script";
  std::ofstream(script) << "wait \"Anmeldung\"\nlog \"posting\"\nwait \"angenommen\" 5000\nlog \"seen\"\n"
                           "wait \"nie\" 50\nlog \"never\"\n";
  std::string log = testing::TempDir() + "/wait.log";
  test::ScriptDisplay display(script, log);
  std::thread poster;
  {
    Application app(0, nullptr, &display);
    auto* w = new W();
    app.windows().Add(w);
    plat::HWND h = w->NativeHandle();
    poster = std::thread([h] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      plat::PostMessage(h, NM_USER + 1, 0, 0);
    });
    EXPECT_EQ(app.Loop(), L_EXIT);
    poster.join();
  }
  EXPECT_FALSE(display.Ok());
  EXPECT_EQ(ReadAll(log), "posting\nseen\nerror: script:5: wait: no window shows \"nie\"\n");
}

namespace {
struct UserTest : ::testing::Test {
  UserTest() {
    plat::ResetTimers();
    plat::SetClock(&clock);
  }
  ~UserTest() override {
    app.reset();
    plat::SetClock(nullptr);
    plat::ResetTimers();
  }
  plat::FakeClock clock{0};
  std::unique_ptr<Application> app = std::make_unique<Application>(0, nullptr);
  test::User user{&clock};
  HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(app->display()); }
};

std::vector<std::string>& Calls() {
  static std::vector<std::string> c;
  return c;
}
EventCode Record(Object* o, const UIEvent&, EventCode ccode) {
  Calls().push_back(std::to_string(o->Value()) + "/" + std::to_string(ccode));
  return ccode;
}
}  // namespace

TEST_F(UserTest, ActionsReachTheCoreTheWayADisplayWould) {
  Calls().clear();
  auto* w = new Window(0, 0, 60, 20);
  w->SetStringId("MAIN");
  auto* menu = new Menu();
  menu->Add(new MenuItem("Datei", 10100));
  static_cast<Container*>(menu->Child(0))->Add(new MenuItem("Neu", 10110, &Record));
  auto* combo = new ComboBox(1, 1, 20, 4, 0, OF_VIEW_ONLY);
  combo->SetStringId("PORT");
  auto* i0 = new String(0, 0, 15, "COM1", -1, 0, &Record);
  i0->SetValue(1);
  auto* i1 = new String(0, 0, 15, "COM2", -1, 0, &Record);
  i1->SetValue(2);
  combo->Add(i0).Add(i1);
  auto* table = new Table(1, 3, 40, 4, 10);
  table->SetStringId("LIST");
  auto* rec = new TableRecord(40, 1, [](Object* o, const UIEvent&, EventCode c) {
    auto* f = static_cast<Object*>(static_cast<Container*>(o)->Child(0));
    if (c == S_FILL_ROW) f->SetText(("#" + std::to_string(o->Value())).c_str());
    if (c == S_CURRENT) Calls().push_back("row" + std::to_string(o->Value()));
    return 0;
  });
  rec->Add(new String(0, 0, 10, ""));
  table->SetRecord(rec);
  static const std::uint16_t rows[] = {10, 11, 12, 13, 14};
  table->SetRows(5, rows);
  auto* field = new String(1, 8, 10, "", 5);
  field->SetStringId("NAME");
  w->Add(menu).Add(combo).Add(table).Add(field);
  app->windows().Add(w);
  user.RunUntilIdle();

  EXPECT_TRUE(user.MenuValue(10110));
  EXPECT_TRUE(user.Choose(user.Find("port"), 1));
  EXPECT_FALSE(user.Type(user.Find("PORT"), "x"));  // a drop-down list
  EXPECT_TRUE(user.ChooseRow(user.Find("MAIN/LIST"), 2));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"10110/1002", "2/1002", "row12"}));
  EXPECT_EQ(user.VisibleRows(table), (std::vector<std::vector<std::string>>{{"#10"}, {"#11"}, {"#12"}, {"#13"}}));
  EXPECT_TRUE(user.Type(user.Find("NAME"), "abcdefgh"));
  EXPECT_STREQ(field->Text(), "abcde");
  EXPECT_EQ(user.Find("nothing"), nullptr);
  std::string tree = user.DumpTree();
  EXPECT_NE(tree.find("UIW_WINDOW name=\"MAIN\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("  UIW_STRING name=\"NAME\" text=\"abcde\" *"), std::string::npos) << tree;
  EXPECT_TRUE(user.CloseBox());
  EXPECT_EQ(user.lastAnswer, S_NO_OBJECT);
}

TEST_F(UserTest, GreyedObjectsRefuseTheUser) {
  auto* w = new Window(0, 0, 60, 20);
  auto* b = new Button(1, 1, 10, "Add", 0, OF_NON_SELECTABLE, &Record, 35);
  b->SetStringId("ADD");
  w->Add(new String(1, 2, 5, "")).Add(b);
  app->windows().Add(w);
  user.RunUntilIdle();
  Calls().clear();
  EXPECT_FALSE(user.Press(user.Find("ADD")));
  EXPECT_NE(user.lastError.find("not selectable"), std::string::npos);
  b->SetSelectable(true);
  EXPECT_TRUE(user.Press(b));
  EXPECT_EQ(Calls().back(), "35/1002");
}

TEST_F(UserTest, TimersAndQueuedAnswers) {
  struct W : Window {
    W() : Window(0, 0, 10, 5) {}
    EventCode Event(const UIEvent& e) override {
      if (e.code == E_TIMER) fired++;
      return Window::Event(e);
    }
    int fired = 0;
  };
  auto* w = new W();
  app->windows().Add(w);
  Timer t(w, 5000);
  t.Start();
  user.AdvanceClock(4999);
  EXPECT_EQ(w->fired, 0);
  user.AdvanceClock(1);
  EXPECT_EQ(w->fired, 1);
  user.AnswerMessageBox(Answer::YES);
  ErrorSystem es;
  EXPECT_EQ(es.Report("Info", "Speichern?", Buttons::YES_NO, Icon::QUESTION), Answer::YES);
  EXPECT_EQ(es.Report("Info", "Noch einmal?", Buttons::YES_NO, Icon::QUESTION), Answer::NO);  // nothing queued
  user.AnswerFileDialog("/tmp/a.cfg");
  std::string path;
  EXPECT_TRUE(display().FileDialogs().Choose(FileDialogRequest{}, path));
  EXPECT_EQ(path, "/tmp/a.cfg");
  EXPECT_FALSE(display().FileDialogs().Choose(FileDialogRequest{}, path));  // cancelled
}
