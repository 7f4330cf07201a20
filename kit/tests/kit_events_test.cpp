// The delivery orders and lifetimes that window code relies on.
#include <thread>

#include "kit_fixture.h"
#include "platform/heap.h"

using namespace kit;
using V = std::vector<std::string>;

namespace {
struct Events : KitFixture {
  Events() { Log().clear(); }
};

// Logs "<string id or ?>:fn<code>" and always returns 77, so a caller can tell that an answer came
// from this user function.
EventCode LogFn(Object* o, const UIEvent&, EventCode ccode) {
  Log().push_back(std::string(o->StringId() ? o->StringId() : "?") + ":fn" + std::to_string(ccode));
  return 77;
}
}  // namespace

TEST_F(Events, FocusChangeCompletesBeforeThePressedButtonsSelect) {
  auto* w = new Window(0, 0, 40, 10);
  auto* group = new Logged<Group>("G", 1, 1, 20, 4, "radio");
  auto* a = new Button(1, 1, 5, "a", BF_RADIO_BUTTON);
  group->Add(a);
  auto* send = new Logged<Button>("B", 1, 6, 10, "Send", 0u, 0u, &LogFn, 11001);
  send->SetStringId("B");
  w->Add(group).Add(send);
  wm().Add(w);
  RunUntilIdle();
  // Adding the window makes the first field current, and that field is the radio button inside G.
  EXPECT_EQ(wm().FocusLeaf(), a);  // the first field is current
  Log().clear();
  // Moving the focus from a to send must finish first: G's -13 and B's -204 are logged before the
  // press runs B's function.
  ASSERT_TRUE(wm().Focus(send));
  // Press hands back the user function's answer, 77.
  EXPECT_EQ(send->Press(), 77);
  EXPECT_EQ(Only({"-13", "-204", "fn1002"}), (V{"G:-13", "B:-204", "B:fn1002"}));
}

TEST_F(Events, SubtractReachesTheWholeSubtreeBeforeOwnCodeAndDeletion) {
  auto* w = new Logged<Window>("W", 0, 0, 40, 10);
  auto* g = new Logged<Group>("G", 1, 1, 20, 4, "");
  auto* f = new Logged<String>("F", 1, 1, 10, "x");
  f->ownFirst = true;  // a bound field stores before the kit handles -20
  auto* f2 = new Logged<String>("F2", 1, 2, 10, "y");
  g->Add(f).Add(f2);
  w->Add(g);
  wm().Add(w);
  RunUntilIdle();
  Log().clear();
  // Closing W sends -20 to the whole subtree bottom-up, children before their container. Only then
  // do the destructors run top-down, W first. With no window left, the loop's last answer is
  // S_NO_OBJECT.
  em().Put(UIEvent(S_CLOSE, w));
  EXPECT_EQ(RunUntilIdle(), S_NO_OBJECT);
  EXPECT_EQ(Only({"-20", "dtor"}), (V{"F:-20", "F2:-20", "G:-20", "W:-20", "W:dtor", "G:dtor", "F:dtor", "F2:dtor"}));
}

TEST_F(Events, SubtractKeepsTheObjectAndItCanComeBack) {
  auto* w = new Window(0, 0, 40, 10);
  auto* g = new Logged<Group>("G", 1, 1, 20, 4, "");
  auto* back = new Button(1, 1, 8, "Back");
  g->Add(back);
  w->Add(g);
  wm().Add(w);
  RunUntilIdle();
  Log().clear();
  // Subtract hands back the removed group without deleting it, and only G's -20 is logged, with no
  // destructor. The group keeps its own children and can be added again.
  EXPECT_EQ(w->Subtract(g), g);
  EXPECT_EQ(g->Parent(), nullptr);
  EXPECT_EQ(back->Parent(), g);  // a group off the window keeps its controls
  w->Add(g);
  EXPECT_EQ(g->Parent(), w);
  EXPECT_EQ(Only({"-20"}), (V{"G:-20"}));
}

TEST_F(Events, QueuedEventsForDeletedObjectsAreDropped) {
  auto* a = new Logged<Window>("A", 0, 0, 10, 5);
  auto* b = new Logged<Window>("B", 0, 0, 10, 5);
  wm().Add(a);
  wm().Add(b);
  RunUntilIdle();
  Log().clear();
  em().Put(UIEvent(5050, a));
  em().Put(UIEvent(5051, b));
  // Deleting a removes its queued 5050, so only b's event is delivered.
  delete a;
  RunUntilIdle();
  EXPECT_EQ(Only({"5050", "5051"}), (V{"B:5051"}));
}

TEST_F(Events, UntargetedEventsGoToTheFrontWindowAndDownTheCurrentChain) {
  auto* back = new Logged<Window>("back", 0, 0, 10, 5);
  auto* front = new Logged<Window>("front", 0, 0, 40, 10);
  auto* page = new Logged<Group>("page", 0, 0, 30, 5, "");
  page->Add(new String(1, 1, 5, ""));
  front->Add(page);
  wm().Add(back);
  wm().Add(front);
  RunUntilIdle();
  Log().clear();
  // An event with no target goes to the front window, which is the last added. It reaches the
  // current child page before front, and back receives nothing.
  em().Put(UIEvent(15040));
  RunUntilIdle();
  EXPECT_EQ(Only({"15040"}), (V{"page:15040", "front:15040"}));
}

namespace {
// Opens another window while it is taken off the screen, like an owner window does.
struct Opener : Logged<Window> {
  Opener() : Logged<Window>("opener", 0, 0, 20, 5) {}
  EventCode Event(const UIEvent& e) override {
    EventCode r = Logged<Window>::Event(e);
    // Opens the new window only after the base class has handled the removal.
    if (e.type == E_LOGICAL && e.code == S_SUBTRACT) App()->windows().Add(new Logged<Window>("opened", 0, 0, 20, 5));
    return r;
  }
};
// Opens a window from its destructor.
struct DtorOpener : Window {
  DtorOpener() : Window(0, 0, 20, 5) {}
  ~DtorOpener() override { App()->windows().Add(new Logged<Window>("fromDtor", 0, 0, 20, 5)); }
};
// Puts its own close from the constructor, before anyone adds it.
struct SelfClosing : Logged<Window> {
  // Queues its own close before it is added or centred, so the close waits in the queue for the
  // window to exist.
  SelfClosing() : Logged<Window>("self", 0, 0, 20, 5) { App()->events().Put(UIEvent(S_CLOSE, this)); }
};
}  // namespace

TEST_F(Events, WindowsMayBeCreatedAndDeletedInsideHandling) {
  wm().Add(new Opener());
  RunUntilIdle();
  // Closing the opener makes it open "opened" while being removed. After the queue drains, exactly
  // that window is left.
  em().Put(UIEvent(S_CLOSE, wm().Front()));
  RunUntilIdle();
  ASSERT_EQ(wm().Count(), 1);
  EXPECT_EQ(static_cast<Logged<Window>*>(wm().Front())->tag_, "opened");

  wm().Add(new DtorOpener());
  RunUntilIdle();
  em().Put(UIEvent(S_CLOSE, wm().Front()));
  RunUntilIdle();
  // The window opened from DtorOpener's destructor survives and becomes the front window.
  EXPECT_EQ(static_cast<Logged<Window>*>(wm().Front())->tag_, "fromDtor");

  // A window that was never added can be deleted directly.
  delete new Window(0, 0, 5, 5);  // built and never added

  auto* self = new SelfClosing();
  wm().Center(self);
  wm().Add(self);
  // Adding puts self in front at once, although its close is already queued. The close acts only
  // when RunUntilIdle reaches it.
  EXPECT_EQ(wm().Front(), self);  // opened, and closed when the queue reaches its close
  Log().clear();
  RunUntilIdle();
  EXPECT_NE(wm().Front(), self);
  EXPECT_EQ(Only({"dtor"}), (V{"self:dtor"}));
}

TEST_F(Events, WindowManagerAnswersAndTeardown) {
  auto* owner = new Logged<Window>("main", 0, 0, 20, 5);
  auto* other = new Logged<Window>("other", 0, 0, 20, 5);
  wm().Add(owner);
  wm().SetOwner(owner);
  wm().Add(other);
  RunUntilIdle();
  em().Put(UIEvent(S_CLOSE, owner));
  // Closing the owner window answers L_EXIT and keeps it with the manager instead of deleting it.
  EXPECT_EQ(RunUntilIdle(), L_EXIT);
  EXPECT_EQ(owner->Parent(), &wm());  // not deleted
  Log().clear();
  wm().DestroyAll();
  // WM_DESTROY reaches each window before its destructor.
  V got = Only({"msg2", "dtor"});
  // Teardown runs in reverse order of adding: other, the last added, goes before main.
  EXPECT_EQ(got, (V{"other:msg2", "other:dtor", "main:msg2", "main:dtor"}));
  EXPECT_EQ(wm().Count(), 0);
}

TEST_F(Events, ClosingTheLastWindowAnswersNoObject) {
  auto* w = new Window(0, 0, 20, 5);
  auto* close = new Button(1, 1, 10, "OK", 0, 0, nullptr, S_CLOSE);  // value -11 closes without a flag
  w->Add(close);
  wm().Add(w);
  RunUntilIdle();
  close->Event(UIEvent(L_SELECT));
  // The button's value is the close code, so selecting it closes its window. As that was the only
  // window, the loop answers S_NO_OBJECT.
  EXPECT_EQ(RunUntilIdle(), S_NO_OBJECT);
  EXPECT_EQ(wm().Count(), 0);
}

TEST_F(Events, SendMessageButtonsPutTheirValueToTheirWindow) {
  auto* w = new Logged<Window>("W", 0, 0, 20, 5);
  auto* ok = new Button(1, 1, 10, "OK", BF_SEND_MESSAGE | 0x821, 5, nullptr, 11999);
  w->Add(ok);
  wm().Add(w);
  RunUntilIdle();
  Log().clear();
  ok->Press();
  RunUntilIdle();
  // BF_SEND_MESSAGE makes a press put the button's value, 11999, to its window as a queued event.
  // The window sees it only once the queue runs.
  EXPECT_EQ(Only({"11999"}), (V{"W:11999"}));
}

TEST_F(Events, AButtonMayRemoveItselfInItsUserFunction) {
  auto* w = new Window(0, 0, 20, 5);
  auto* back = new Button(1, 1, 10, "Back", BF_SEND_MESSAGE, 0,
                          [](Object* o, const UIEvent&, EventCode ccode) {
                            // The button unlinks itself while its own select is being handled. It
                            // survives without a parent, so the test must delete it.
                            if (ccode == L_SELECT) o->Parent()->Subtract(o);
                            return 0;
                          },
                          10501);
  w->Add(back);
  wm().Add(w);
  RunUntilIdle();
  back->Press();
  RunUntilIdle();
  EXPECT_EQ(back->Parent(), nullptr);
  delete back;
}

TEST_F(Events, HelpBubblesAndTheInnermostContextWins) {
  static const char* kSlot = "20002";
  struct HelpWindow : Window {
    HelpWindow() : Window(0, 0, 40, 10) {}
    EventCode Event(const UIEvent& e) override {
      EventCode r = Window::Event(e);
      if (e.type == E_NATIVE && e.message == NM_HELP) WinHelp(e.hwnd, "t.hlp", HELP_CONTEXT, 100218);
      return r;
    }
  };
  struct HelpGroup : Group {
    HelpGroup() : Group(1, 1, 30, 5, "") {}
    EventCode Event(const UIEvent& e) override {
      EventCode r = Group::Event(e);
      if (e.type == E_NATIVE && e.message == NM_HELP) {
        auto* cur = static_cast<Object*>(Information(I_CURRENT_CHILD, nullptr));
        // The id is compared by pointer, not by text, so only the very kSlot pointer selects
        // context 100157.
        WinHelp(e.hwnd, "t.hlp", HELP_CONTEXT, cur && cur->StringId() == kSlot ? 100157 : 100218);
      }
      return r;
    }
  };
  auto* w = new HelpWindow();
  auto* g = new HelpGroup();
  auto* other = new Button(1, 1, 5, "1");
  auto* slot = new Button(7, 1, 5, "2");
  slot->SetStringId(kSlot);
  g->Add(other).Add(slot);
  w->Add(g);
  wm().Add(w);
  RunUntilIdle();
  wm().Focus(slot);
  // The native help message is posted to the window's handle. With slot focused, only one help
  // display is recorded, and it carries the group's context.
  plat::PostMessage(w->NativeHandle(), plat::WM_HELP, 0, 0);
  RunUntilIdle();
  ASSERT_EQ(display().help.shown.size(), 1u);
  EXPECT_EQ(display().help.shown[0].context, 100157u);
  // Same text, another pointer: the group's table does not match it.
  std::string copy = kSlot;
  slot->SetStringId(copy.c_str());
  wm().HelpRequest(w);
  // HelpRequest asks for help directly, without a posted message. The copy's different pointer
  // makes the group fall back to 100218.
  EXPECT_EQ(display().help.shown.back().context, 100218u);
}

TEST_F(Events, NotebookShowsPageMinus600MinusNAndTellsOnlyThePages) {
  auto* w = new Window(0, 0, 60, 20);
  auto* nb = new Notebook(0, 0, 50, 15);
  auto* p0 = new Logged<Window>("p0", 0, 0, 48, 13);
  auto* p1 = new Logged<Window>("p1", 0, 0, 48, 13);
  p0->SetTitle("Eins");
  p1->SetTitle("Zwei");
  p0->Add(new String(1, 1, 5, ""));
  nb->Add(p0).Add(p1);
  auto* other = new String(1, 17, 5, "");
  w->Add(nb).Add(other);
  wm().Add(w);
  RunUntilIdle();
  // The first page added is shown first.
  EXPECT_EQ(nb->CurrentPage(), 0);
  EXPECT_STREQ(Notebook::TabText(p1), "Zwei");
  Log().clear();
  wm().Focus(other);  // focus leaving the notebook does not hide its page
  wm().Focus(nb);
  // S_PAGE_BASE minus n asks for page n, so minus 1 shows p1. Each page is told once, p0 on
  // leaving and p1 on arriving.
  em().Put(UIEvent(S_PAGE_BASE - 1, w));
  em().Put(UIEvent(S_PAGE_BASE - 1, w));  // shown already: nothing
  RunUntilIdle();
  EXPECT_EQ(nb->CurrentPage(), 1);
  EXPECT_EQ(Only({"-13", "-204"}), (V{"p0:-13", "p1:-204"}));
}

TEST_F(Events, TableFillsRowsWithTheirValuesAndReportsTheChosenRow) {
  // The vector is static so the lambda, which has no captures, can still reach it.
  static std::vector<std::pair<int, int>> calls;  // (ccode, value)
  calls.clear();
  auto* w = new Window(0, 0, 60, 20);
  auto* t = new Table(1, 1, 50, 6, 950);
  auto* header = new TableHeader(50, 1);
  header->Add(new Button(0, 0, 10, "Name", 0, 0, nullptr, 5110));
  t->SetHeader(header);
  // The row function gets each row's value both as the object's Value and as e.data. On S_FILL_ROW
  // it writes "row<value>" into the NAME field.
  auto* rec = new TableRecord(50, 1, [](Object* o, const UIEvent& e, EventCode c) {
    calls.emplace_back(c, o->Value());
    EXPECT_EQ(e.data, o->Value());
    if (c == S_FILL_ROW) {
      auto* f = static_cast<Object*>(static_cast<Container*>(o)->FindChild("NAME"));
      f->SetText(("row" + std::to_string(o->Value())).c_str());
    }
    return 0;
  });
  auto* name = new String(1, 0, 30, "");
  name->SetStringId("NAME");
  rec->Add(name);
  t->SetRecord(rec);
  static const std::uint16_t u16[] = {7, 3, 0xFFFF};
  // Only the first 2 values, 7 and 3, are taken as rows.
  t->SetRows(2, u16);
  w->Add(t);
  wm().Add(w);
  RunUntilIdle();
  // Row 1 holds value 3, so filling it yields "row3" and records the call (S_FILL_ROW, 3).
  EXPECT_EQ(t->FillRow(1), (V{"row3"}));
  EXPECT_EQ(t->VisibleRowCount(), 5);
  t->ChooseRow(0);
  // Choosing row 0 reports S_CURRENT with that row's value, 7, after the earlier fill call.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{S_FILL_ROW, 3}, {S_CURRENT, 7}}));
  static const std::uint8_t u8[] = {127, 5};
  // New rows from an 8-bit array replace the old ones: index 1 now holds 5.
  t->SetRows(2, u8);
  EXPECT_EQ(t->RowValueAt(1), 5);
  // Index 2 lies past the two rows, so nothing is filled.
  EXPECT_TRUE(t->FillRow(2).empty());  // beyond the rows
}

TEST_F(Events, SpinControlAsksItsFieldWithRequests26And27) {
  struct Field : String {
    Field() : String(0, 0, 3, "5") {}
    void* Information(int request, void* data) override {
      if (request == I_SPIN_UP || request == I_SPIN_DOWN)
        Log().push_back(std::to_string(request) + "/" + std::to_string(*static_cast<int*>(data)));
      return String::Information(request, data);
    }
  };
  auto* f = new Field();
  // The step of 1 reaches the field as the data of each request. Up sends I_SPIN_UP and Down sends
  // I_SPIN_DOWN, logged as 26 and 27.
  SpinControl spin(1, 1, 10, f, 1);
  spin.Up();
  spin.Down();
  EXPECT_EQ(Log(), (V{"26/1", "27/1"}));
  EXPECT_EQ(spin.Field(), f);
}

TEST_F(Events, TimersSend70ToTheirWindowOnTheVirtualClock) {
  auto* w = new Logged<Window>("W", 0, 0, 20, 5);
  wm().Add(w);
  RunUntilIdle();
  struct Catch : Logged<Window> {
    using Logged<Window>::Logged;
    EventCode Event(const UIEvent& e) override {
      if (e.code == E_TIMER) sources.push_back(e.source);
      return Logged<Window>::Event(e);
    }
    std::vector<Object*> sources;
  };
  auto* c = new Catch("C", 0, 0, 20, 5);
  wm().Add(c);
  RunUntilIdle();
  Timer login(c, 5000), never(c, 0xFFFFFFFF);
  em().Add(&login);
  never.Start();
  Advance(4999);
  EXPECT_TRUE(c->sources.empty());
  // After 4999 of 5000 ms without firing, Restart resets the count. Another 4999 ms fire nothing,
  // and the 5000th ms fires once.
  login.Restart();  // a restart counts from now
  Advance(4999);
  EXPECT_TRUE(c->sources.empty());
  Advance(1);
  EXPECT_EQ(c->sources, (std::vector<Object*>{&login}));
  // The timer stops after firing, while never, with its very long interval, is still running.
  EXPECT_FALSE(login.Running());
  EXPECT_TRUE(never.Running());
  // An expiry already queued is dropped by Stop.
  login.Start();
  // Advancing the platform clock directly only queues the expiry. Stop runs before the queue is
  // read, so the expiry is never delivered.
  plat::AdvanceTime(clock, 5000);
  plat::RunDueTimers();
  login.Stop();
  RunUntilIdle();
  EXPECT_EQ(c->sources.size(), 1u);
  // ... and by deleting the timer.
  auto* t2 = new Timer(c, 100);
  t2->Start();
  plat::AdvanceTime(clock, 100);
  plat::RunDueTimers();
  // Deleting a timer whose expiry is already queued drops that expiry too. Even 100000 further ms
  // add no source.
  delete t2;
  Advance(100000);
  EXPECT_EQ(c->sources.size(), 1u);
}

TEST_F(Events, PostedMessagesComeInOrderWithPutEvents) {
  auto* w = new Logged<Window>("W", 0, 0, 20, 5);
  wm().Add(w);
  RunUntilIdle();
  plat::HWND h = w->NativeHandle();
  Log().clear();
  em().Put(UIEvent(5000, w));
  // join makes sure the post has happened before the second Put. The native message then lands
  // between the two kit events.
  std::thread([h] { plat::PostMessage(h, plat::WM_USER, 1, 0); }).join();
  em().Put(UIEvent(5001, w));
  RunUntilIdle();
  EXPECT_EQ(Only({"5000", "msg1024", "5001"}), (V{"W:5000", "W:msg1024", "W:5001"}));
}

TEST_F(Events, ActivateCarriesTheHandleAndCloseMessageClosesTheWindow) {
  struct H : Window {
    H() : Window(0, 0, 20, 5) {}
    EventCode Event(const UIEvent& e) override {
      if (e.type == E_NATIVE && e.message == NM_ACTIVATE) seen = e.hwnd;
      return Window::Event(e);
    }
    plat::HWND seen = 0;
  };
  auto* w = new H();
  auto* other = new Window(0, 0, 20, 5);
  wm().Add(other);
  wm().Add(w);
  RunUntilIdle();
  // The activation message carries the handle of the window being activated, which is the last one
  // added.
  EXPECT_NE(w->seen, 0u);
  EXPECT_EQ(w->seen, w->NativeHandle());
  // A native close removes the window and leaves the other one in front.
  plat::PostMessage(w->seen, plat::WM_CLOSE, 0, 0);
  RunUntilIdle();
  EXPECT_EQ(wm().Count(), 1);
  EXPECT_EQ(wm().Front(), other);
}

TEST_F(Events, FramesPostedToAWindowThatGoesAwayAreFreed) {
  // The disposer frees the block carried in the lParam of any WM_USER message that is dropped
  // undelivered.
  plat::SetDisposer(plat::WM_USER, [](const plat::MSG& m) { plat::LocalFree(reinterpret_cast<void*>(m.lParam)); });
  long before = plat::LocalBlocksInUse();
  auto* w = new Window(0, 0, 20, 5);
  wm().Add(w);
  RunUntilIdle();
  plat::HWND h = w->NativeHandle();
  plat::PostMessage(h, plat::WM_USER, 0, reinterpret_cast<plat::LPARAM>(plat::LocalAlloc(16)));
  em().Put(UIEvent(5000, w));  // takes the posted frame into the kit's queue
  plat::PostMessage(h, plat::WM_USER, 0, reinterpret_cast<plat::LPARAM>(plat::LocalAlloc(16)));
  // Deleting the window leaves two frames behind: one already in the kit's queue and one still
  // posted. Both blocks must come back.
  delete w;
  RunUntilIdle();
  EXPECT_EQ(plat::LocalBlocksInUse(), before);
  // A post to the dead handle fails, and its block is freed as well, so the count stays as it was.
  EXPECT_FALSE(plat::PostMessage(h, plat::WM_USER, 0, reinterpret_cast<plat::LPARAM>(plat::LocalAlloc(16))));
  EXPECT_EQ(plat::LocalBlocksInUse(), before);
}

TEST_F(Events, UserFunctionsSeeCurrentAndNonCurrent) {
  auto* w = new Window(0, 0, 20, 5);
  auto* a = new String(1, 1, 5, "", -1, 0, &LogFn);
  a->SetStringId("a");
  auto* b = new String(1, 2, 5, "");
  w->Add(a).Add(b);
  wm().Add(w);
  RunUntilIdle();
  wm().Focus(b);
  // a became current when the window was added and lost that when b took the focus. Its user
  // function saw both, in that order.
  EXPECT_EQ(Log(), (V{"a:fn-204", "a:fn-13"}));
}

namespace {
int g_seenInMain = 0;
int FakeAppMain() {
  // Stores 1 if an application exists while the app main runs.
  g_seenInMain = App() != nullptr;
  App()->windows().Add(new Window(0, 0, 5, 5));  // left open: the shell's teardown ends it
  return 7;
}
}  // namespace

TEST(Shell, WinMainRunsAppMainOnceAndRefusesAPreviousInstance) {
  int dummy = 0;
  // A non-null previous instance makes WinMain return 1 without calling the app main. The second
  // call runs it once, returns its 7, and leaves no application behind.
  EXPECT_EQ(WinMain(nullptr, &dummy, 0, nullptr, &FakeAppMain), 1);
  EXPECT_EQ(g_seenInMain, 0);
  EXPECT_EQ(WinMain(nullptr, nullptr, 0, nullptr, &FakeAppMain), 7);
  EXPECT_EQ(g_seenInMain, 1);
  EXPECT_EQ(App(), nullptr);
}

TEST_F(Events, ACloseAimedAtAnObjectClosesItsWindow) {
  auto* w = new Window(0, 0, 20, 5);
  auto* field = new String(1, 1, 5, "");
  w->Add(field);
  wm().Add(w);
  RunUntilIdle();
  em().Put(UIEvent(S_CLOSE, field));
  // The close is aimed at a field, but it closes the field's window; that was the last one, so the
  // loop answers S_NO_OBJECT.
  EXPECT_EQ(RunUntilIdle(), S_NO_OBJECT);
}

// A window that refuses its close stays through the close box, S_CLOSE and the manager's Close;
// once it agrees the same close removes it. Teardown does not ask.
TEST_F(Events, AWindowThatRefusesItsCloseStaysOpen) {
  struct Guarded : Window {
    Guarded() : Window(0, 0, 20, 5) {}
    // Counts every time the window is asked and answers with agree.
    bool MayClose() override {
      ++asked;
      return agree;
    }
    int asked = 0;
    bool agree = false;
  };
  auto* keep = new Window(0, 0, 10, 3);  // so that closing the guarded one leaves a window
  wm().Add(keep);
  auto* w = new Guarded();
  wm().Add(w);
  RunUntilIdle();
  em().Put(UIEvent(S_CLOSE, w));
  RunUntilIdle();
  plat::PostMessage(w->NativeHandle(), plat::WM_CLOSE, 0, 0);
  RunUntilIdle();
  EXPECT_EQ(wm().Close(w), 0);
  // Each of the three routes (queued S_CLOSE, native close, manager Close returning 0) asked
  // exactly once, and both windows are still there.
  EXPECT_EQ(w->asked, 3);
  ASSERT_EQ(wm().Count(), 2);
  w->agree = true;
  em().Put(UIEvent(S_CLOSE, w));
  RunUntilIdle();
  EXPECT_EQ(wm().Count(), 1);
  auto* late = new Guarded();
  wm().Add(late);
  // late refuses to close, yet DestroyAll still empties the manager.
  wm().DestroyAll();
  EXPECT_EQ(wm().Count(), 0);
}
