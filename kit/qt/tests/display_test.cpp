/*
 * Google Test cases on QtFixture that build kit windows and check both the Qt widgets the display
 * makes for them and the kit events that Qt input produces. Each test builds its objects, adds its
 * window to wm(), and calls Run() between each change and its checks. QtLogged objects write their
 * events into QtLog(), which Has and IndexOf search, so the order of events across objects can be
 * asserted. Widget<T> and display->WidgetOf lead from a kit object to its widget. User functions
 * report into file-level or static variables, because the lambdas passed as UserFunction capture
 * nothing.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <thread>
#include <unistd.h>

#include "platform/fdwatch.h"

#include "qt_fixture.h"

using namespace kit;

namespace {

// Set by Pick; each test resets it before the action it checks.
int g_pickedValue = 0;
// Records the object's value only on L_SELECT and ignores every other code.
EventCode Pick(Object* o, const UIEvent&, EventCode ccode) {
  if (ccode == L_SELECT) g_pickedValue = o->Value();
  return 0;
}

// UTF-8, as storage files are.
const char* kProbeStorage =
    "window \"PROBE\" {\n"
    "  at 0 0 60 17\n"
    "  UIW_TITLE { text \"Einstellungen f\xC3\xBCr Geb\xC3\xBChren\" }\n"
    "  UIW_PULL_DOWN_MENU {\n"
    "    UIW_PULL_DOWN_ITEM { text \"&Datei\"\n"
    "      UIW_POP_UP_ITEM { text \"\xC3\x96""ffnen\" value 10120 function Pick }\n"
    "      UIW_POP_UP_ITEM { text \"Schlie\xC3\x9F""en\" value 10130 function Pick flags 16384 }\n"
    "    }\n"
    "  }\n"
    "  UIW_PROMPT { at 1 0 10 1 text \"Gr\xC3\xB6\xC3\x9F""e:\" }\n"
    "  UIW_STRING { id 5 name \"NAME\" at 12 0 20 1 text \"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xC3\x84\xC3\x96\xC3\x9C\" max 20 }\n"
    "  UIW_COMBO_BOX { id 3 at 12 1 20 1 list 4 flags 16\n"
    "    UIW_STRING { text \"\xC3\x84mter\" }\n"
    "    UIW_STRING { text \"\xC3\x9C""bersicht\" }\n"
    "  }\n"
    "  UIW_BUTTON { id 7 at 36 0 18 1 text \"Z\xC3\xA4hler\" bflags 128 }\n"
    "  UIW_NOTEBOOK { id 9 at 1 3 56 12\n"
    "    UIW_WINDOW { UIW_TITLE { text \"Rufnummern\" } }\n"
    "    UIW_WINDOW { UIW_TITLE { text \"Gr\xC3\xBC""\xC3\x9F""e\" } }\n"
    "  }\n"
    "}\n";

// The names are CP1252 bytes, as program texts are, and rows cycle through the three by r % 3.
const char* Cell(int r) {
  static const char* names[] = {"B\xFCro M\xFCller", ("K\xFC" "che"), "Empfang"};
  return names[r % 3];
}

// e.data carries the row's value from SetRows. With MakeTable's r*2 mapping, row 5 has value 10,
// so it shows Cell(10), which is names[1], and "10".
EventCode FillRow(Object* o, const UIEvent& e, EventCode ccode) {
  if (ccode != S_FILL_ROW) return 0;
  auto* rec = static_cast<Container*>(o);
  rec->Child(0)->SetText(Cell(static_cast<int>(e.data)));
  rec->Child(1)->SetText(std::to_string(e.data).c_str());
  return 0;
}

// A 40-column table whose header holds two buttons; the first reaches Pick with value 5110. The
// record's two Strings are the template that fn fills for each row.
Table* MakeTable(int left, int top, int rows, UserFunction fn) {
  auto* t = new Table(left, top, 40, 8, 0);
  auto* h = new TableHeader(40, 1);
  h->Add(new Button(0, 0, 20, "Name", 0, 0, Pick, 5110));
  h->Add(new Button(21, 0, 10, "Nummer"));
  t->SetHeader(h);
  auto* rec = new TableRecord(40, 1, fn);
  rec->Add(new String(0, 0, 20, ""));
  rec->Add(new String(21, 0, 10, ""));
  t->SetRecord(rec);
  // Row r gets the value 2r, which FillRow shows as the number column.
  t->SetRows(rows, [](int r) { return r * 2; });
  return t;
}

// Types text as a keyboard would (QTest only types ASCII).
void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace

TEST_F(QtFixture, RendersStoredWindowWithUmlautsMenuComboCheckBoxNotebookAndTable) {
  static const UserFunctionEntry fns[] = {{"Pick", Pick}, {nullptr, nullptr}};
  // Registered before the storage is read and the window built, so entries with "function Pick"
  // can find it by name.
  RegisterUserFunctions(fns);
  auto storage = Storage::FromText(kProbeStorage, "probe.dat");
  ASSERT_TRUE(storage->Ok()) << storage->Error();
  auto* w = new Window("PROBE", storage.get());
  ASSERT_TRUE(w->StorageError().empty()) << w->StorageError();
  auto* nb = static_cast<Notebook*>(w->FindChild(9));
  // The table is added to the loaded window's first notebook page after loading.
  static_cast<Container*>(nb->Page(0))->Add(MakeTable(1, 0, 3, FillRow));
  wm().Add(w);
  Run();

  auto* top = display->WidgetOf(w);
  ASSERT_NE(top, nullptr);
  // The UTF-8 storage text must show as the same characters.
  EXPECT_EQ(top->windowTitle(), QString::fromUtf8("Einstellungen für Gebühren"));
  EXPECT_EQ(top->findChild<QLabel*>()->text(), QString::fromUtf8("Größe:"));
  EXPECT_EQ(Widget<QLineEdit>(w->FindChild(5))->text(), QString::fromUtf8("äöüß ÄÖÜ"));
  auto* combo = Widget<QComboBox>(w->FindChild(3));
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());  // view-only: choose only
  EXPECT_EQ(combo->itemText(0), QString::fromUtf8("Ämter"));
  EXPECT_EQ(combo->itemText(1), QString::fromUtf8("Übersicht"));
  // A button whose bflags are 128 shows as a check box.
  EXPECT_EQ(Widget<QCheckBox>(w->FindChild(7))->text(), QString::fromUtf8("Zähler"));
  auto* tabs = Widget<QTabWidget>(nb);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("Grüße"));
  auto* view = top->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  // Row 0 has value 0, which gives Cell(0).
  EXPECT_EQ(view->model()->index(0, 0).data().toString(), QString::fromUtf8("Büro Müller"));
  EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "Nummer");

  // The menu: texts, a greyed item, and a chosen item reaching its user function.
  auto* bar = top->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text(), "&Datei");
  QMenu* sub = bar->actions()[0]->menu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->actions().size(), 2);
  EXPECT_EQ(sub->actions()[0]->text(), QString::fromUtf8("Öffnen"));
  // The second item's flags make it greyed.
  EXPECT_FALSE(sub->actions()[1]->isEnabled());
  g_pickedValue = 0;
  sub->actions()[0]->trigger();
  Run();
  // The item's stored value reaches Pick through the kit after Run.
  EXPECT_EQ(g_pickedValue, 10120);

  const std::string probe = Scratch() + "/probe.png";
  ASSERT_TRUE(display->SaveImage(w, probe));
  QImage img(QString::fromStdString(probe));
  ASSERT_FALSE(img.isNull());
  // The window is 60 cells wide, so the saved image must be wider than 50 cells.
  EXPECT_GT(img.width(), 50 * display->CellWidth());
  // The corner and the centre differ, a rough check that something was drawn.
  EXPECT_NE(img.pixel(5, 5), img.pixel(img.width() / 2, img.height() / 2));
  // Removes the registration so later tests do not find Pick.
  ClearUserFunctions();
}

TEST_F(QtFixture, TypingClickingAndTheCloseBoxReachTheKit) {
  QtLog().clear();
  auto* w = new QtLogged<Window>("win", 0, 0, 40, 8);
  w->SetTitle("Eingabe");
  auto* field = new QtLogged<String>("field", 1, 1, 20, "", 10);
  auto* other = new QtLogged<String>("other", 1, 2, 20, "");
  // Static because the captureless lambda given as the user function cannot capture a local.
  static bool ran;
  ran = false;
  auto* ok = new QtLogged<Button>("ok", 1, 4, 10, "OK", 0u, 0u, [](Object*, const UIEvent&, EventCode c) -> EventCode {
    if (c == L_SELECT) {
      ran = true;
      QtLog().push_back("okfn:1002");
    }
    return 0;
  });
  w->Add(field);
  w->Add(other);
  w->Add(ok);
  wm().Add(w);
  Run();
  ASSERT_EQ(wm().FocusLeaf(), field);

  auto* edit = Widget<QLineEdit>(field);
  ASSERT_NE(edit, nullptr);
  // The field's limit of 10 carries over to the widget.
  EXPECT_EQ(edit->maxLength(), 10);
  Type(edit, QString::fromUtf8("Grüße€"));
  Run();
  // The kit text holds CP1252 bytes, so the euro sign is stored as a single byte.
  EXPECT_STREQ(field->Text(), "Gr\xFC\xDF" "e\x80");

  // A click on the button: the field is left (-13) before the button's 1002.
  QtLog().clear();
  QTest::mouseClick(Widget<QPushButton>(ok), Qt::LeftButton);
  Run();
  EXPECT_TRUE(ran);
  // IndexOf gives a negative value when the entry is missing, hence the checks that follow.
  int left = IndexOf("field:-13"), pressed = IndexOf("okfn:1002");
  ASSERT_GE(left, 0);
  ASSERT_GE(pressed, 0);
  EXPECT_LT(left, pressed);
  EXPECT_EQ(wm().FocusLeaf(), ok);

  // Focus moved by the person into another field arrives as -204 there.
  QtLog().clear();
  Widget<QLineEdit>(other)->setFocus(Qt::TabFocusReason);
  Run();
  EXPECT_TRUE(Has("other:-204"));
  EXPECT_EQ(wm().FocusLeaf(), other);

  // The close box: -11 to the window, -20 to its controls, the window goes.
  QtLog().clear();
  display->WidgetOf(w)->close();
  Run();
  EXPECT_TRUE(Has("field:-20"));
  EXPECT_TRUE(Has("ok:-20"));
  EXPECT_TRUE(Has("win:-20"));
  EXPECT_EQ(wm().Count(), 0);
}

// A field that edits a buffer in place takes no more keys than its length, wherever the
// cursor is ("07:30", Home, 0730 stays "07:30"), and a longer text the program put into its
// buffer shows whole.
TEST_F(QtFixture, AFullFieldTakesNoMoreKeysAndALongerProgramTextShowsWhole) {
  auto* w = new Window(0, 0, 40, 8);
  char time[10] = "07:30";
  char number[10] = "--:--";
  // OF_NO_ALLOCATE fields edit the caller's arrays time and number directly, with limits of 5 and
  // 3.
  auto* timeField = new String(1, 1, 10, time, 5, OF_NO_ALLOCATE);
  // The buffer already holds five characters, more than the limit of 3.
  auto* numberField = new String(1, 2, 10, number, 3, OF_NO_ALLOCATE);
  w->Add(timeField);
  w->Add(numberField);
  wm().Add(w);
  Run();
  auto* edit = Widget<QLineEdit>(timeField);
  ASSERT_NE(edit, nullptr);
  edit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(edit, Qt::Key_Home);
  // Typing at Home into a field that is already full replaces nothing, so the widget and the
  // buffer both stay "07:30".
  QTest::keyClicks(edit, "0730");
  Run();
  EXPECT_EQ(edit->text(), "07:30");
  EXPECT_STREQ(time, "07:30");
  EXPECT_EQ(Widget<QLineEdit>(numberField)->text(), "--:--");
  EXPECT_STREQ(number, "--:--");
  wm().Close(w);
  Run();
}

TEST_F(QtFixture, PasswordFieldEchoesMaskedAndKeepsTheText) {
  auto* w = new Window(0, 0, 40, 6);
  auto* field = new String(1, 1, 20, "", 20);
  field->SetStringFlags(STF_PASSWORD);
  auto* plain = new String(1, 2, 20, "", 20);
  w->Add(field);
  w->Add(plain);
  wm().Add(w);
  Run();
  auto* edit = Widget<QLineEdit>(field);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Widget<QLineEdit>(plain)->echoMode(), QLineEdit::Normal);
  Type(edit, QString::fromUtf8("geheim"));
  Run();
  EXPECT_STREQ(field->Text(), "geheim");
  // What is shown is masked, while the kit text above keeps the real characters.
  EXPECT_NE(edit->displayText(), QString::fromUtf8("geheim"));
  field->SetStringFlags(0);
  Run();
  // Clearing the flag switches the widget back to plain echo.
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
}

TEST_F(QtFixture, TableOfManyRowsFillsOnlyTheVisibleRows) {
  static int fills;
  static std::vector<long> chosen;
  fills = 0;
  chosen.clear();
  auto* w = new Window(0, 0, 50, 14);
  // fills counts every S_FILL_ROW and chosen collects the values from S_CURRENT, while FillRow
  // still fills the cells.
  Table* t = MakeTable(1, 1, 100000, [](Object* o, const UIEvent& e, EventCode c) -> EventCode {
    if (c == S_FILL_ROW) ++fills;
    if (c == S_CURRENT) chosen.push_back(e.data);
    return FillRow(o, e, c);
  });
  w->Add(t);
  wm().Add(w);
  Run();
  auto* view = Widget<QTableView>(t);
  ASSERT_NE(view, nullptr);
  int ch = display->CellHeight();
  // Rounded up: a 170 px viewport with 20 px cells gives 9 rows.
  int visible = (view->viewport()->height() + ch - 1) / ch;  // partly shown rows count
  EXPECT_GT(fills, 0);
  EXPECT_LE(fills, visible);

  int before = fills;
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  Run();
  EXPECT_GT(fills, before);
  // Jumping to the end fills at most two screens of rows, not the 100000 rows in between.
  EXPECT_LE(fills - before, 2 * visible);
  // The last row, 99999, has value 2 × 99999 = 199998.
  EXPECT_EQ(view->model()->index(99999, 1).data().toString(), "199998");

  // Choosing a row: -204 with the row's value.
  view->selectionModel()->setCurrentIndex(view->model()->index(99998, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Run();
  ASSERT_FALSE(chosen.empty());
  // Row 99998 has value 199996.
  EXPECT_EQ(chosen.back(), 199996);
  EXPECT_EQ(t->CurrentRow(), 99998);
  EXPECT_LE(fills, 4 * visible);

  // A header button reaches its user function with its value.
  g_pickedValue = 0;
  // Header section 0 is the "Name" button with value 5110.
  emit view->horizontalHeader()->sectionClicked(0);
  Run();
  EXPECT_EQ(g_pickedValue, 5110);
}

namespace {
// Logs each spin request with the step that data points to, then changes its own value by one and
// returns nullptr.
struct SpinField : Integer {
  using Integer::Integer;
  void* Information(int request, void* data) override {
    if (request == I_SPIN_UP || request == I_SPIN_DOWN) {
      QtLog().push_back("info:" + std::to_string(request) + ":" + std::to_string(*static_cast<int*>(data)));
      Set(Get() + (request == I_SPIN_UP ? 1 : -1));
      return nullptr;
    }
    return Integer::Information(request, data);
  }
};
}  // namespace

TEST_F(QtFixture, CombosPagesSpinsHelpAndStates) {
  QtLog().clear();
  auto* w = new QtLogged<Window>("win", 0, 0, 60, 20);
  auto* combo = new ComboBox(1, 1, 20, 4);
  auto* a = new String(0, 0, 20, "eins");
  auto* b = new String(0, 0, 20, "zwei");
  b->SetUserFunction([](Object*, const UIEvent&, EventCode c) -> EventCode {
    QtLog().push_back("item2:" + std::to_string(c));
    return 0;
  });
  combo->Add(a);
  combo->Add(b);
  auto* spinField = new SpinField(0, 0, 4, 5);
  // The field is wrapped in a spin control, whose up and down buttons send their requests to it.
  auto* spin = new SpinControl(25, 1, 8, spinField);
  auto* nb = new Notebook(1, 3, 50, 8);
  auto* p0 = new QtLogged<Window>("page0", 0, 0, 48, 6);
  p0->SetTitle("Eins");
  auto* p1 = new QtLogged<Window>("page1", 0, 0, 48, 6);
  p1->SetTitle("Zwei");
  nb->Add(p0);
  nb->Add(p1);
  auto* greyed = new String(1, 12, 10, "grau", -1, OF_NON_SELECTABLE);
  auto* viewOnly = new String(1, 13, 10, "nur", -1, OF_VIEW_ONLY);
  // Its coordinates are in mini-cells: the check below expects 100, 150 and 200 to become 10, 15
  // and 20 cells.
  auto* mini = new String(100, 150, 200, "", -1, OF_MINICELL);
  auto* group = new Group(30, 12, 20, 4, "&Gruppe");
  auto* inGroup = new QtLogged<String>("ingroup", 1, 1, 10, "");
  group->Add(inGroup);
  for (Object* o : std::initializer_list<Object*>{combo, spin, nb, greyed, viewOnly, mini, group}) w->Add(o);
  wm().Add(w);
  Run();

  // A chosen combo item becomes current and its user function gets 1002.
  auto* qc = Widget<QComboBox>(combo);
  ASSERT_NE(qc, nullptr);
  EXPECT_TRUE(qc->isEditable());
  // Emitting activated stands in for the person choosing the second item.
  emit qc->activated(1);
  Run();
  EXPECT_EQ(combo->CurrentIndex(), 1);
  EXPECT_STREQ(combo->Text(), "zwei");
  EXPECT_TRUE(Has("item2:1002"));
  // The first typing adds to "zwei". Selecting all and typing again replaces it with "eins", which
  // equals the first item, so that item becomes current.
  QTest::keyClicks(qc->lineEdit(), "eins", Qt::NoModifier);
  qc->lineEdit()->selectAll();
  QTest::keyClicks(qc->lineEdit(), "eins");
  Run();
  EXPECT_STREQ(combo->Text(), "eins");
  EXPECT_EQ(combo->CurrentIndex(), 0);

  // A tab: -13 to the old page, -204 to the new one.
  QtLog().clear();
  auto* tabs = Widget<QTabWidget>(nb);
  // A click at the centre of the second tab.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
  Run();
  EXPECT_EQ(nb->CurrentPage(), 1);
  EXPECT_TRUE(Has("page0:-13"));
  EXPECT_TRUE(Has("page1:-204"));

  // Spin buttons arrive as requests 26 and 27 with step 1 on the field.
  QtLog().clear();
  QWidget* spinBox = display->WidgetOf(spin);
  // The spin buttons are found by their object names.
  spinBox->findChild<QToolButton*>("spinUp")->click();
  Run();
  spinBox->findChild<QToolButton*>("spinDown")->click();
  spinBox->findChild<QToolButton*>("spinDown")->click();
  Run();
  EXPECT_EQ(QtLog(), (std::vector<std::string>{"info:26:1", "info:27:1", "info:27:1"}));
  // One step up and two down leave the field one below its start.
  EXPECT_EQ(spinField->Get(), 4);
  EXPECT_EQ(Widget<QLineEdit>(spinField)->text(), "4");

  // F1 goes as help to the focused object, then up through its parents.
  wm().Focus(inGroup);
  Run();
  QtLog().clear();
  QTest::keyClick(Widget<QLineEdit>(inGroup), Qt::Key_F1);
  Run();
  int own = IndexOf("ingroup:msg83"), win = IndexOf("win:msg83");
  ASSERT_GE(own, 0);
  ASSERT_GE(win, 0);
  EXPECT_LT(win, own);  // the parent's handling ran inside the object's base call

  // Greyed, view-only, and geometry in cells and mini-cells.
  EXPECT_FALSE(display->WidgetOf(greyed)->isEnabled());
  EXPECT_TRUE(Widget<QLineEdit>(viewOnly)->isReadOnly());
  greyed->SetSelectable(true);
  Run();
  EXPECT_TRUE(display->WidgetOf(greyed)->isEnabled());
  int cw = display->CellWidth(), ch = display->CellHeight();
  // Cell positions and sizes scale by the cell width and height.
  EXPECT_EQ(display->WidgetOf(greyed)->geometry(), QRect(1 * cw, 12 * ch, 10 * cw, ch));
  EXPECT_EQ(display->WidgetOf(mini)->geometry(), QRect(10 * cw, 15 * ch, 20 * cw, ch));
  EXPECT_EQ(Widget<QGroupBox>(group)->title(), "&Gruppe");
  // A group's child is placed relative to the group, not to the window.
  EXPECT_EQ(display->WidgetOf(inGroup)->geometry().topLeft(), QPoint(cw, ch));

  // Objects added, changed and removed by window code show at once.
  auto* late = new Prompt(1, 14, "sp\xE4t");
  w->Add(late);
  Run();
  ASSERT_NE(Widget<QLabel>(late), nullptr);
  EXPECT_EQ(Widget<QLabel>(late)->text(), QString::fromUtf8("spät"));
  // Subtracting removes the widget; the test then deletes the object, since the window no longer
  // holds it.
  w->Subtract(late);
  Run();
  EXPECT_EQ(display->WidgetOf(late), nullptr);
  delete late;
}

namespace {
// On NM_USER it stores wParam and queues S_CLOSE for itself, so the loop ends once it has handled
// the message.
struct Receiver : Window {
  using Window::Window;
  EventCode Event(const UIEvent& e) override {
    if (e.type == E_NATIVE && e.message == NM_USER) {
      received = static_cast<int>(e.wParam);
      App()->events().Put(UIEvent(S_CLOSE, this));
      return 0;
    }
    return Window::Event(e);
  }
  // Static so the test can read the value after the window is gone.
  static inline int received = 0;
};
}  // namespace

TEST_F(QtFixture, LoopWakesForPostedMessagesFromOtherThreadsAndForQtInput) {
  auto* w = new Receiver(0, 0, 20, 5);
  wm().Add(w);
  plat::HWND h = w->NativeHandle();
  // Posted from another thread while Loop waits, so the wake-up from outside the Qt thread is what
  // is tested.
  std::thread poster([h] { plat::PostMessage(h, NM_USER, 42, 0); });
  // Each Loop below returns S_NO_OBJECT once its window has closed.
  EXPECT_EQ(app->Loop(), S_NO_OBJECT);
  poster.join();
  EXPECT_EQ(Receiver::received, 42);

  // A watched descriptor that becomes readable wakes the loop and runs its callback.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto* w3 = new Window(0, 0, 20, 5);
  wm().Add(w3);
  // The callback reads the byte so the descriptor is not left readable, then closes w3.
  plat::WatchFd(fds[0], [w3](int fd) {
    char c;
    [[maybe_unused]] ssize_t n = read(fd, &c, 1);
    App()->events().Put(UIEvent(S_CLOSE, w3));
  });
  std::thread writer([fd = fds[1]] { [[maybe_unused]] ssize_t n = write(fd, "x", 1); });
  EXPECT_EQ(app->Loop(), S_NO_OBJECT);
  writer.join();
  // Unwatched before the descriptors are closed.
  plat::UnwatchFd(fds[0]);
  close(fds[0]);
  close(fds[1]);

  // The close box pressed while the loop waits ends it too.
  auto* w2 = new Window(0, 0, 20, 5);
  wm().Add(w2);
  // The timer fires only once Loop is running Qt's events, so the close happens while it waits.
  QTimer::singleShot(0, [&] { display->WidgetOf(w2)->close(); });
  EXPECT_EQ(app->Loop(), S_NO_OBJECT);
}

TEST_F(QtFixture, ReturnPressesTheDefaultButtonAndEscapeTheCancelButton) {
  static std::vector<std::string> pressed;
  pressed.clear();
  // Records the caption of each button pressed.
  auto note = [](Object* o, const UIEvent&, EventCode c) -> EventCode {
    if (c == L_SELECT) pressed.push_back(o->Text());
    return 0;
  };
  auto* w = new Window(0, 0, 40, 6);
  auto* field = new String(1, 1, 20, "", 20);
  auto* ok = new Button(1, 3, 10, "OK", 0, 0, note, 3);
  ok->SetDefault(true);
  auto* other = new Button(12, 3, 10, "Hilfe", 0, 0, note, 5);
  // A button whose value is S_CLOSE counts as the cancel button.
  auto* cancel = new Button(24, 3, 10, "Abbruch", 0, 0, note, S_CLOSE);
  auto* combo = new ComboBox(22, 1, 12, 4, 0, OF_VIEW_ONLY);
  combo->Add(new String(0, 0, 12, "COM1"));
  combo->Add(new String(0, 0, 12, "COM2"));
  w->Add(field);
  w->Add(combo);
  w->Add(ok);
  w->Add(other);
  w->Add(cancel);
  wm().Add(w);
  Run();
  ASSERT_EQ(wm().FocusLeaf(), field);
  EXPECT_TRUE(Widget<QPushButton>(ok)->isDefault());
  QTest::keyClick(Widget<QLineEdit>(field), Qt::Key_Return);
  Run();
  // Return in a field presses the default button, even though the field has the focus.
  EXPECT_EQ(pressed, (std::vector<std::string>{"OK"}));
  // Return in an open drop-down list chooses there.
  auto* qc = Widget<QComboBox>(combo);
  qc->showPopup();
  QApplication::processEvents();
  ASSERT_TRUE(qc->view()->isVisible());
  QTest::keyClick(qc->view(), Qt::Key_Down);
  QTest::keyClick(qc->view(), Qt::Key_Return);
  Run();
  // Return in the open list chose COM2 there and did not press OK again.
  EXPECT_EQ(pressed.size(), 1u);
  EXPECT_EQ(combo->CurrentIndex(), 1);
  // On a focused button Return presses that button.
  Widget<QPushButton>(other)->setFocus(Qt::TabFocusReason);
  Run();
  // Enter on the keypad counts as Return.
  QTest::keyClick(Widget<QPushButton>(other), Qt::Key_Enter, Qt::KeypadModifier);
  Run();
  EXPECT_EQ(pressed.back(), "Hilfe");
  QTest::keyClick(Widget<QPushButton>(other), Qt::Key_Escape);
  Run();
  // Escape presses the cancel button, which closes the window.
  EXPECT_EQ(pressed.back(), "Abbruch");
  EXPECT_EQ(wm().Count(), 0);
}

// A window without a cancel button closes on Escape as by its close box; the owner window
// (whose close would end the program) does not.
TEST_F(QtFixture, EscapeClosesAWindowWithoutCancelButtonButNotTheOwner) {
  auto* owner = new Window(0, 0, 40, 6);
  auto* ownerField = new String(1, 1, 20, "", 20);
  owner->Add(ownerField);
  wm().Add(owner);
  // This window becomes the owner, whose closing would end the program.
  wm().SetOwner(owner);
  auto* editing = new Window(2, 2, 30, 5);
  auto* field = new String(1, 1, 20, "", 20);
  editing->Add(field);
  editing->Add(new Button(1, 3, 10, "OK", 0, 0, nullptr, 3));
  wm().Add(editing);
  Run();
  ASSERT_EQ(wm().FocusLeaf(), field);
  QTest::keyClick(Widget<QLineEdit>(field), Qt::Key_Escape);
  Run();
  // Escape closed the window that has no cancel button.
  ASSERT_EQ(wm().Count(), 1);
  EXPECT_EQ(wm().Front(), owner);
  QTest::keyClick(Widget<QLineEdit>(ownerField), Qt::Key_Escape);
  Run();
  // On the owner, Escape is ignored.
  EXPECT_EQ(wm().Count(), 1);
  // Cleared so later tests start without an owner.
  wm().SetOwner(nullptr);
}

TEST_F(QtFixture, CaptionsFitAndPicturesAreSizedInPixels) {
  auto* w = new Window(0, 0, 40, 6);
  auto* narrow = new Button(1, 1, 3, "Abbrechen", 0, 0, nullptr, S_CLOSE);
  auto* prompt = new Prompt(1, 4, 2, "Verbindungsaufbau");  // below the picture: it pushes nothing
  auto* picture = new Image(20, 0, 70, 70, "");
  w->Add(narrow);
  w->Add(prompt);
  w->Add(picture);
  wm().Add(w);
  Run();
  auto* b = Widget<QPushButton>(narrow);
  EXPECT_GE(b->width(), b->sizeHint().width());
  // The 3-cell button grows to fit its caption.
  EXPECT_GT(b->width(), 3 * display->CellWidth());
  auto* l = Widget<QLabel>(prompt);
  EXPECT_GE(l->width(), l->sizeHint().width());
  // Picture sizes are in pixels, while the position is still in cells.
  EXPECT_EQ(display->WidgetOf(picture)->size(), QSize(70, 70));
  EXPECT_EQ(display->WidgetOf(picture)->x(), 20 * display->CellWidth());
}

// A notebook page taller than its tab area, with a vertical scroll bar of its own, is sized to
// that area and scrolls as a whole, so what sits side by side on it (row captions beside a
// table) moves together; also when the notebook comes into a window already shown and a page
// other than the first is turned to.
TEST_F(QtFixture, NotebookPageTallerThanItsTabAreaScrollsAsAWhole) {
  // Runs once with the notebook built into the window and once with it added to a window already
  // shown.
  for (bool later : {false, true}) {
    SCOPED_TRACE(later ? "notebook added to a shown window" : "notebook built with the window");
    auto* w = new Window(0, 0, 84, 22);
    auto* nb = new Notebook(0, 0, 82, 12);
    for (const char* title : {"Eins", "Zwei"}) {
      auto* page = new Window(1, 1, 80, 19);
      page->SetTitle(title);
      page->Add(new Prompt(1, 17, "unten"));
      // The vertical scroll bar belongs to the page itself.
      page->Add(new ScrollBar(ScrollBar::VERTICAL));
      nb->Add(page);
    }
    if (!later) w->Add(nb);
    wm().Add(w);
    Run();
    if (later) {
      w->Add(nb);
      Run();
    }
    // The second page is turned to, so the page that is not first is the one checked.
    nb->ShowPage(1);
    Run();
    auto* tabs = Widget<QTabWidget>(nb);
    ASSERT_NE(tabs, nullptr);
    for (int k = 0; k < 2; ++k) {
      auto* sa = Widget<QScrollArea>(nb->Page(k));
      ASSERT_NE(sa, nullptr);
      // Only the current page is checked for size and scrolling.
      if (k == nb->CurrentPage()) {
        EXPECT_LE(sa->height(), tabs->height());
        EXPECT_GT(sa->verticalScrollBar()->maximum(), 0);
      }
    }
    wm().Close(w);
    Run();
  }
}
