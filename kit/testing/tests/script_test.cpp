// The scripted user and the KIT_SCRIPT runner on stored windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "kit_testing/script.h"
#include "kit_testing/user.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"
#include "platform/timers.h"

using namespace kit;

namespace {
// Acts only on L_SELECT. The right entry in field 5 queues S_CLOSE for the window; a wrong one
// reports a text from the stored string table, which the first test expects to find in the log.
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
// The pair of nulls ends the table for RegisterUserFunctions.
const UserFunctionEntry kFns[] = {{"PwCheck", &PwCheck}, {nullptr, nullptr}};

std::string ReadAll(const std::string& path) {
  std::string s;
  plat::ReadWholeFile(path, s);
  return s;
}
// This test program's own folder: a second run beside it writes its scripts and logs elsewhere.
const std::string& Scratch() {
  // Function-local static, so the folder is made once per process and shared by every test that
  // calls this.
  static const std::string dir = plat::MakeScratchDir("kit-script");
  return dir;
}
}  // namespace

// The display reads its script and log paths from the environment. They are unset right after, so
// later displays do not pick them up. defaultStorage is cleared before the Storage object leaves
// scope.
TEST(Script, AStoredWindowDrivenByAScript) {
  RegisterUserFunctions(kFns);
  std::string log = Scratch() + "/kit_script.log";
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
    // Gives child 3 a name that a script can look the object up by.
    static_cast<Object*>(w->FindChild(3))->SetStringId("OK_BUTTON");
    app.windows().Center(w);
    app.windows().Add(w);
    // The loop runs the script's actions against the stored window until the program ends.
    answer = app.Loop();
    Storage::defaultStorage = nullptr;
  }
  EXPECT_EQ(answer, S_NO_OBJECT);  // the window closed after the right entry (Return: OK)
  EXPECT_TRUE(display->Ok()) << display->Error();
  std::string out = ReadAll(log);
  // The box logged with an ok answer shows that a wrong entry was tried before the right one.
  EXPECT_NE(out.find("box \"Fehler\" \"Falsches Passwort!\" -> ok\n"), std::string::npos) << out;
  // The password field shows masked in the dump; the check above read what was typed.
  EXPECT_NE(out.find("UIW_STRING #5 text=\"******\" password *"), std::string::npos) << out;
  // What was typed into the password field reaches the log neither in the dump nor elsewhere.
  EXPECT_EQ(out.find("geheim"), std::string::npos) << out;
}

// The log is UTF-8: a program text shows as its CP1252 characters (a user's "Gruß“", bytes
// DF 93, stays two characters), a file name the program put into it as text shows as typed, and
// so does the path a file dialog gave, in the file system's own bytes.
TEST(Script, TheLogShowsTextsAsCp1252AndFileNamesAsTyped) {
  // A script with nothing to run: the display is used directly, and a box and a file dialog are
  // logged without any application loop.
  const std::string script = Scratch() + "/names.script";
  std::ofstream(script) << "# nothing to run\n";
  const std::string log = Scratch() + "/names.log";
  {
    test::ScriptDisplay display(script, log);
    // A path whose bytes are not plain ASCII, kept as the file system has them.
    const std::string path = "/tmp/G\xC3\xBCltig.cfg";
    display.MessageBoxes().Show({"Info", "Gru\xDF\x93 " + FileNameText(path), Buttons::OK, Icon::INFORMATION});
    display.fileDialogs.QueuePath(path);
    std::string chosen;
    FileDialogRequest request;
    // The literal is split so that the hex escape stops after two digits; written as one piece,
    // "\xD6ffnen" would continue the escape into the letters that follow it.
    request.title = "\xD6" "ffnen";
    ASSERT_TRUE(display.FileDialogs().Choose(request, chosen));
    EXPECT_EQ(chosen, path);  // the path itself as the file system has it
  }
  // The block has closed the display before the log is read.
  EXPECT_EQ(ReadAll(log), "box \"Info\" \"Gru\xC3\x9F\xE2\x80\x9C /tmp/G\xC3\xBCltig.cfg\" -> ok\n"
                          "open dialog \"\xC3\x96" "ffnen\" -> \"/tmp/G\xC3\xBCltig.cfg\"\n");
}

TEST(Script, ErrorsStopTheScriptWithTheLine) {
  std::string script = Scratch() + "/bad.script";
  std::ofstream(script) << "log \"start\"\npress NOTHING\nlog \"never\"\n";
  std::string log = Scratch() + "/bad.log";
  test::ScriptDisplay display(script, log);
  {
    Application app(0, nullptr, &display);
    // An open window gives the loop something to run while the script acts.
    app.windows().Add(new Window(0, 0, 10, 5));
    EXPECT_EQ(app.Loop(), L_EXIT);
  }
  EXPECT_FALSE(display.Ok());
  EXPECT_EQ(ReadAll(log), "start\nerror: script:2: no object \"NOTHING\"\n");
  EXPECT_EQ(display.ExitCode(0), test::SCRIPT_FAILED);
  // ExitCode turns a clean 0 into SCRIPT_FAILED and passes any other code through unchanged.
  EXPECT_EQ(display.ExitCode(255), 255);  // the program's own failure stays
}

TEST(Script, MalformedLinesAreFoundWhenTheScriptIsRead) {
  struct Case {
    const char* text;
    const char* error;  // "" = accepted
  } cases[] = {
      {"# comment\n\npress OK\n", ""},
      {"\xEF\xBB\xBFlog \"bom\"\r\n", ""},
      {"log \"a\"\nlog \"open\n", "script:2: text without closing quote"},
      {"jump OK\n", "script:1: unknown action 'jump'"},
      {"press\n", "script:1: 'press' takes 1 argument(s)"},
      {"press A B\n", "script:1: 'press' takes 1 argument(s)"},
      {"close A B\n", "script:1: 'close' takes 0 to 1 argument(s)"},
      {"menu zehn\n", "script:1: 'menu': \"zehn\" is not a number"},
      {"advance 99999999999\n", "script:1: 'advance': \"99999999999\" is not a number"},
      {"menu 10151\nadvance -5\n", "script:2: 'advance': \"-5\" is not a number"},
      {"wait \"x\" soon\n", "script:1: 'wait': \"soon\" is not a number"},
      {"answer vielleicht\n", "script:1: 'answer': \"vielleicht\" is not one of yes|no|cancel|ok"},
      {"key tab\n", "script:1: 'key': \"tab\" is not one of return|escape"},
      {"log \"\\xZ1\"\n", "script:1: \\x needs two hex digits"},
      {"log \"\xE4\"\n", "script:1: not UTF-8, or a character CP1252 lacks (write it as \\xHH)"},
      {"log \"\xE2\x82\xAC \xE2\x88\x9E\"\n", "script:1: not UTF-8, or a character CP1252 lacks (write it as \\xHH)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<test::ScriptLine> lines;
    std::string error;
    // ParseScript returns true exactly when the case expects no error.
    EXPECT_EQ(test::ParseScript(c.text, lines, error), *c.error == 0);
    EXPECT_EQ(error, c.error);
  }
  // UTF-8 and \xHH give the same CP1252 bytes; comments and blank lines are no actions.
  std::vector<test::ScriptLine> lines;
  std::string error;
  ASSERT_TRUE(test::ParseScript("# x\nwait \"vollst\xC3\xA4ndig \xE2\x82\xAC\" 50\n\ntype #5 \"vollst\\xE4ndig\"\n", lines, error));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].number, 2);
  // A quoted text becomes one word without its quotes and is stored in CP1252 bytes, and the
  // number after it becomes its own word.
  EXPECT_EQ(lines[0].words, (std::vector<std::string>{"wait", "vollst\xE4ndig \x80", "50"}));
  EXPECT_EQ(lines[1].number, 4);
  EXPECT_EQ(lines[1].words[2], "vollst\xE4ndig");
}

TEST(Script, AScriptTheProgramDidNotFinishFails) {
  std::string script = Scratch() + "/early.script";
  std::ofstream(script) << "log \"start\"\nclose\n# the window is gone\nlog \"never\"\n";
  std::string log = Scratch() + "/early.log";
  test::ScriptDisplay display(script, log);
  {
    Application app(0, nullptr, &display);
    app.windows().Add(new Window(0, 0, 10, 5));
    EXPECT_EQ(app.Loop(), S_NO_OBJECT);  // the program would end here
  }
  EXPECT_TRUE(display.Ok());
  EXPECT_EQ(display.ExitCode(0), test::SCRIPT_FAILED);
  EXPECT_EQ(ReadAll(log), "start\nerror: script:4: the program ended before this line\n");
}

TEST(Script, WaitLetsTheProgramRunUntilATextShows) {
  // A window whose field another thread fills through a posted message.
  struct W : Window {
    W() : Window(0, 0, 40, 5) { Add(field = new String(1, 1, 30, "Anmeldung ...", 30)); }
    EventCode Event(const UIEvent& e) override {
      // The posted native message changes the field's text, which is what the waiting script looks
      // for.
      if (e.type == E_NATIVE && e.message == NM_USER + 1) field->SetText("Anmeldung angenommen");
      return Window::Event(e);
    }
    String* field;
  };
  std::string script = Scratch() + "/wait.script";
  std::ofstream(script) << "wait \"Anmeldung\"\nlog \"posting\"\nwait \"angenommen\" 5000\nlog \"seen\"\n"
                           "wait \"nie\" 50\nlog \"never\"\n";
  std::string log = Scratch() + "/wait.log";
  test::ScriptDisplay display(script, log);
  std::thread poster;
  {
    Application app(0, nullptr, &display);
    auto* w = new W();
    app.windows().Add(w);
    plat::HWND h = w->NativeHandle();
    // Sleeps 30 ms, then posts to the window's native handle from a thread other than the loop's.
    poster = std::thread([h] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      plat::PostMessage(h, NM_USER + 1, 0, 0);
    });
    EXPECT_EQ(app.Loop(), L_EXIT);
    // A std::thread still joinable when destroyed calls std::terminate. Joining inside the block
    // also ends the thread before the Application goes away.
    poster.join();
  }
  EXPECT_FALSE(display.Ok());
  EXPECT_EQ(ReadAll(log), "posting\nseen\nerror: script:5: wait: no window shows \"nie\"\n");
  EXPECT_EQ(display.ExitCode(0), test::SCRIPT_FAILED);
}

// The prompt's text is in CP1252. Both the UTF-8 spelling and the \xE4 escape match it, and the
// third wait fails because its text is not a substring of the prompt.
TEST(Script, WaitTextsWrittenInUtf8MatchTheProgramsTexts) {
  std::string script = Scratch() + "/utf8.script";
  std::ofstream(script) << "wait \"vollst\xC3\xA4ndig gelesen\" 100\nlog \"utf-8\"\n"
                           "wait \"vollst\\xE4ndig\" 100\nlog \"escape\"\nwait \"unvollst\xC3\xA4ndig\" 50\n";
  std::string log = Scratch() + "/utf8.log";
  test::ScriptDisplay display(script, log);
  {
    Application app(0, nullptr, &display);
    auto* w = new Window(0, 0, 60, 5);
    w->Add(new Prompt(1, 1, "Die Konfiguration wurde vollst\xE4ndig gelesen."));
    app.windows().Add(w);
    EXPECT_EQ(app.Loop(), L_EXIT);
  }
  EXPECT_EQ(ReadAll(log), "utf-8\nescape\nerror: script:5: wait: no window shows \"unvollst\xC3\xA4ndig\"\n");
  EXPECT_EQ(display.ExitCode(0), test::SCRIPT_FAILED);
}

namespace {
// The fake clock starts at 0. It is declared first, so it exists when user takes its address, but
// the Application member is built before the constructor body installs the clock.
struct UserTest : ::testing::Test {
  UserTest() {
    plat::ResetTimers();
    plat::SetClock(&clock);
  }
  ~UserTest() override {
    // The application is destroyed before the clock is removed and the timers are reset.
    app.reset();
    plat::SetClock(nullptr);
    plat::ResetTimers();
  }
  plat::FakeClock clock{0};
  std::unique_ptr<Application> app = std::make_unique<Application>(0, nullptr);
  test::User user{&clock};
  // Casts without a check, relying on the fixture's application having a HeadlessDisplay.
  HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(app->display()); }
};

// Shared by every test in the process, so each test clears it before it counts calls.
std::vector<std::string>& Calls() {
  static std::vector<std::string> c;
  return c;
}
// Records the object's value and the event code it received, for example "35/1002" for a button
// with value 35.
EventCode Record(Object* o, const UIEvent&, EventCode ccode) {
  Calls().push_back(std::to_string(o->Value()) + "/" + std::to_string(ccode));
  return ccode;
}
}  // namespace

// Builds a main window holding a menu, a view-only combo box with two items, a five-row table and
// a field limited to 5 characters, then drives each through the user.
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
  // Fills the row's first field with "#" and the row value on S_FILL_ROW, and records "row" plus
  // the value when the row becomes current.
  auto* rec = new TableRecord(40, 1, [](Object* o, const UIEvent&, EventCode c) {
    auto* f = static_cast<Object*>(static_cast<Container*>(o)->Child(0));
    if (c == S_FILL_ROW) f->SetText(("#" + std::to_string(o->Value())).c_str());
    if (c == S_CURRENT) Calls().push_back("row" + std::to_string(o->Value()));
    return 0;
  });
  rec->Add(new String(0, 0, 10, ""));
  table->SetRecord(rec);
  // Row index 2 carries value 12, which is why choosing row 2 records "row12".
  static const std::uint16_t rows[] = {10, 11, 12, 13, 14};
  table->SetRows(5, rows);
  auto* field = new String(1, 8, 10, "", 5);
  field->SetStringId("NAME");
  w->Add(menu).Add(combo).Add(table).Add(field);
  app->windows().Add(w);
  // Drains the events from opening the window before the first action.
  user.RunUntilIdle();

  EXPECT_TRUE(user.MenuValue(10110));
  // Lookup ignores case, so "port" finds PORT. Index 1 is COM2 with value 2, which records
  // "2/1002".
  EXPECT_TRUE(user.Choose(user.Find("port"), 1));
  EXPECT_FALSE(user.Type(user.Find("PORT"), "x"));  // a drop-down list
  EXPECT_TRUE(user.ChooseRow(user.Find("MAIN/LIST"), 2));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"10110/1002", "2/1002", "row12"}));
  // Only four of the five rows are visible, so only four are returned.
  EXPECT_EQ(user.VisibleRows(table), (std::vector<std::vector<std::string>>{{"#10"}, {"#11"}, {"#12"}, {"#13"}}));
  // Eight characters typed into a field of length 5 leave "abcde".
  EXPECT_TRUE(user.Type(user.Find("NAME"), "abcdefgh"));
  EXPECT_STREQ(field->Text(), "abcde");
  EXPECT_EQ(user.Find("nothing"), nullptr);
  std::string tree = user.DumpTree();
  EXPECT_NE(tree.find("UIW_WINDOW name=\"MAIN\""), std::string::npos) << tree;
  // Two spaces mean depth 1 below the window, and the trailing "*" marks the focused object.
  EXPECT_NE(tree.find("  UIW_STRING name=\"NAME\" text=\"abcde\" *"), std::string::npos) << tree;
  EXPECT_TRUE(user.CloseBox());
  // Closing the only window leaves none, so the drained queue ends with S_NO_OBJECT.
  EXPECT_EQ(user.lastAnswer, S_NO_OBJECT);
}

// The greyed button is refused with a message; once made selectable, the same button presses and
// records its value 35.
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

TEST_F(UserTest, ReturnAndEscapePressTheDefaultAndTheCancelButton) {
  Calls().clear();
  auto* w = new Window(0, 0, 40, 6);
  auto* check = new Button(1, 1, 10, "Immer", BF_CHECK_BOX, 0, &Record, -11);  // no cancel button
  auto* greyed = new Button(1, 2, 10, "Alt", 0, OF_NON_SELECTABLE, &Record, 7);
  greyed->SetDefault(true);  // greyed: not pressed
  auto* group = new Group(1, 3, 30, 3, "");
  auto* ok = new Button(1, 1, 10, "OK", 0, 0, &Record, 3);
  ok->SetDefault(true);
  auto* cancel = new Button(12, 1, 10, "Abbruch", 0, 0, &Record, S_CLOSE);
  group->Add(ok).Add(cancel);
  w->Add(check).Add(greyed).Add(group);
  app->windows().Add(w);
  user.RunUntilIdle();
  // The greyed button marked as default is passed over, and the OK button inside the group is
  // found.
  EXPECT_EQ(DefaultButton(w), ok);
  EXPECT_EQ(CancelButton(w), cancel);
  EXPECT_TRUE(user.Key(true));
  EXPECT_EQ(Calls().back(), "3/1002");
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "7/1002"), 0);
  EXPECT_TRUE(user.Key(false));
  EXPECT_EQ(Calls().back(), "-11/1002");
  EXPECT_EQ(app->windows().Count(), 0);  // the cancel button closed the window
  // With no window left, Return has nothing to press.
  EXPECT_FALSE(user.Key(true));
}

// Escape closes a window that has no cancel button, but not the main window that was set as owner.
TEST_F(UserTest, EscapeClosesAWindowWithoutCancelButtonButNotTheMainWindow) {
  auto* main = new Window(0, 0, 40, 10);
  app->windows().Add(main);
  app->windows().SetOwner(main);
  auto* editing = new Window(0, 0, 30, 6);
  editing->Add(new Button(1, 1, 10, "OK", 0, 0, &Record, 3));
  app->windows().Add(editing);
  user.RunUntilIdle();
  EXPECT_TRUE(user.Key(false));
  EXPECT_EQ(app->windows().Count(), 1);
  EXPECT_EQ(app->windows().Front(), main);
  EXPECT_FALSE(user.Key(false));  // the main window stays
  EXPECT_EQ(app->windows().Count(), 1);
  // Clears the owner set above before the fixture tears the application down.
  app->windows().SetOwner(nullptr);
}

// The 5000 ms timer fires only on the last millisecond, because each AdvanceClock settles the
// queue. Each queued answer is used once: the second box gets NO and the second file dialog is
// cancelled.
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

// A quoted text of digits names an item by its text; only a bare number is an index.
TEST(Script, ChooseTakesQuotedDigitsAsTextAndABareNumberAsIndex) {
  Calls().clear();
  const std::string dir = plat::MakeScratchDir("kit-script-choose");
  std::ofstream(dir + "/choose.script") << "choose C \"24\"\nchoose C \"1\"\nchoose C 1\nchoose C \"9\"\n";
  test::ScriptDisplay display(dir + "/choose.script", dir + "/choose.log");
  {
    Application app(0, nullptr, &display);
    auto* w = new Window(0, 0, 40, 8);
    auto* combo = new ComboBox(1, 1, 20, 4, 0, OF_VIEW_ONLY);
    combo->SetStringId("C");
    int value = 10;
    for (const char* text : {"24", "abc", "1"}) {
      auto* item = new String(0, 0, 15, text, -1, 0, &Record);
      item->SetValue(value);
      value += 10;
      combo->Add(item);
    }
    w->Add(combo);
    app.windows().Add(w);
    EXPECT_EQ(app.Loop(), L_EXIT);
  }
  EXPECT_EQ(Calls(), (std::vector<std::string>{"10/1002", "30/1002", "20/1002"}));
  EXPECT_FALSE(display.Ok());
  EXPECT_NE(display.Error().find("script:4: choose: no item \"9\""), std::string::npos) << display.Error();
}

// A script answers what the box offers: an answer it lacks (cancel on a Yes/No question would
// become its No, the answer that drops work) stops the script at that answer's line.
TEST(Script, AnAnswerTheBoxDoesNotOfferIsAScriptError) {
  // Each case writes a script that queues an answer and then presses the button that asks; the
  // answer must be one the box offers.
  struct Case {
    Buttons buttons;
    const char* answer;
    const char* given;  // what the box returned
    const char* error;  // "" = the script runs on
  } cases[] = {
      {Buttons::YES_NO, "cancel", "no", "script:2: answer cancel: the box \"Frage\" \"Verwerfen?\" offers only yes|no"},
      {Buttons::YES_NO, "ok", "no", "script:2: answer ok: the box \"Frage\" \"Verwerfen?\" offers only yes|no"},
      {Buttons::YES_NO_CANCEL, "ok", "cancel",
       "script:2: answer ok: the box \"Frage\" \"Verwerfen?\" offers only yes|no|cancel"},
      {Buttons::OK, "yes", "ok", "script:2: answer yes: the box \"Frage\" \"Verwerfen?\" offers only ok"},
      {Buttons::YES_NO, "no", "no", ""},
      {Buttons::YES_NO, "yes", "yes", ""},
      {Buttons::YES_NO_CANCEL, "cancel", "cancel", ""},
      {Buttons::OK, "ok", "ok", ""},
  };
  const std::string dir = plat::MakeScratchDir("kit-script-answers");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::ofstream(dir + "/answer.script") << "log \"start\"\nanswer " << c.answer << "\npress ASK\nlog \"asked\"\n";
    test::ScriptDisplay display(dir + "/answer.script", dir + "/answer.log");
    // Static, because the captureless lambda below can read a static local but not a non-static
    // one.
    static Buttons buttons;
    buttons = c.buttons;
    static const UserFunction ask = [](Object*, const UIEvent&, EventCode ccode) -> EventCode {
      if (ccode == L_SELECT) ErrorSystem::Current()->Report("Frage", "Verwerfen?", buttons, Icon::QUESTION);
      return ccode;
    };
    {
      Application app(0, nullptr, &display);
      ErrorSystem errors;
      auto* w = new Window(0, 0, 40, 8);
      auto* b = new Button(1, 1, 10, "Fragen", 0, 0, ask);
      b->SetStringId("ASK");
      w->Add(b);
      app.windows().Add(w);
      app.Loop();
    }
    // The box is logged with what it returned even when the script rejects the answer.
    const std::string box = std::string("box \"Frage\" \"Verwerfen?\" -> ") + c.given + "\n";
    if (*c.error) {
      EXPECT_FALSE(display.Ok());
      EXPECT_EQ(ReadAll(dir + "/answer.log"), "start\n" + box + "error: " + c.error + "\n");
      EXPECT_EQ(display.ExitCode(0), test::SCRIPT_FAILED);
    } else {
      EXPECT_TRUE(display.Ok()) << display.Error();
      EXPECT_EQ(ReadAll(dir + "/answer.log"), "start\n" + box + "asked\n");
    }
  }
}
