/*
 * Drives the widget tree the way a person at the screen would, for tests: it finds objects by a
 * slash path or by shown text, then focuses, presses, types into, chooses in or spins them by
 * calling the widgets directly. Each action returns false and leaves a message in lastError
 * through Fail when the object is missing, greyed or of the wrong kind. When autoRun is set,
 * Settle drains the application's event queue after an action. Compound actions clear autoRun
 * while their inner Focus runs, so the queue is drained once, after the whole action. Describe and
 * DumpTree render objects as one-line summaries for logs and failure messages, and answers for
 * message boxes and file and print dialogs are queued on a headless display.
 */
#include "kit_testing/user.h"

#include <sstream>

#include "platform/text.h"
#include "platform/timers.h"

namespace kit::test {
namespace {

// Gives the class label that starts each Describe line; any search id not listed shows as
// "OBJECT".
const char* ClassName(const Object* o) {
  switch (o->SearchId()) {
    case ID_BORDER: return "UIW_BORDER";
    case ID_TITLE: return "UIW_TITLE";
    case ID_PROMPT: return "UIW_PROMPT";
    case ID_STRING: return "UIW_STRING";
    case ID_INTEGER: return "UIW_INTEGER";
    case ID_DATE: return "UIW_DATE";
    case ID_TIME: return "UIW_TIME";
    case ID_TEXT: return "UIW_TEXT";
    case ID_IMAGE: return "UIW_IMAGE";
    case ID_BUTTON: return "UIW_BUTTON";
    case ID_SCROLL_BAR: return "UIW_SCROLL_BAR";
    case ID_TIMER: return "UIW_TIMER";
    case ID_WINDOW: return "UIW_WINDOW";
    case ID_GROUP: return "UIW_GROUP";
    case ID_COMBO_BOX: return "UIW_COMBO_BOX";
    case ID_VT_LIST: return "UIW_VT_LIST";
    case ID_SPIN_CONTROL: return "UIW_SPIN_CONTROL";
    case ID_NOTEBOOK: return "UIW_NOTEBOOK";
    case ID_TABLE: return "UIW_TABLE";
    case ID_TABLE_RECORD: return "UIW_TABLE_RECORD";
    case ID_TABLE_HEADER: return "UIW_TABLE_HEADER";
    case ID_STATUS_BAR: return "UIW_STATUS_BAR";
    case ID_TOOL_BAR: return "UIW_TOOL_BAR";
    case ID_MENU: return "UIW_MENU";
    case ID_MENU_ITEM: return "UIW_MENU_ITEM";
    default: return "OBJECT";
  }
}

// A step "#7" matches NumberId 7, and any other step matches StringId without regard to case.
// Direct children are all tried before any recursion, so a direct child wins over a deeper object
// with the same name; after that the search goes depth-first through each child in turn.
Object* FindIn(Object* root, const std::string& step) {
  if (!root) return nullptr;
  // A lone "#" is a single character, so it is looked up as a name and not as a number.
  bool byNumber = step.size() > 1 && step[0] == '#';
  int number = byNumber ? std::atoi(step.c_str() + 1) : 0;
  auto matches = [&](Object* o) {
    if (byNumber) return o->NumberId() == number;
    return o->StringId() && plat::EqualNoCase(o->StringId(), step);
  };
  // The root itself is never tested, only what lies below it, so a leaf root always yields null.
  auto* c = dynamic_cast<Container*>(root);
  if (!c) return nullptr;
  for (Object* child : c->Children())
    if (matches(child)) return child;
  for (Object* child : c->Children())
    if (Object* hit = FindIn(child, step)) return hit;
  return nullptr;
}

// Yields null when there is no application or no window manager, and callers then fail their
// lookup instead of dereferencing.
WindowManager* Wm() { return App() ? App()->windowsIfAny() : nullptr; }

// Indents two spaces per level and writes each object before its children, so the result is a
// pre-order listing of the tree.
void Dump(const Object* o, int depth, std::ostringstream& out) {
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << Describe(o) << "\n";
  if (auto* c = dynamic_cast<const Container*>(o))
    for (Object* child : c->Children()) Dump(child, depth + 1, out);
}

}  // namespace

// Fields appear in a fixed order and empty ones are left out; a focused password field with number
// 5, for example, gives `UIW_STRING #5 text="******" password *`.
std::string Describe(const Object* o) {
  std::ostringstream out;
  out << ClassName(o);
  if (o->NumberId()) out << " #" << o->NumberId();
  if (o->StringId() && *o->StringId()) out << " name=\"" << o->StringId() << "\"";
  // Window texts are skipped. For a String the shown text is used, so a password field shows its
  // mask and never the typed text.
  if (const char* t = o->Text(); t && *t && o->SearchId() != ID_WINDOW) {
    auto* str = dynamic_cast<const String*>(o);
    out << " text=\"" << (str ? str->ShownText() : std::string(t)) << "\"";
  }
  if (auto* str = dynamic_cast<const String*>(o); str && str->IsPassword()) out << " password";
  // A value of zero is not written.
  if (o->Value()) out << " value=" << o->Value();
  if (auto* b = dynamic_cast<const Button*>(o); b && (b->IsCheckBox() || b->IsRadio()))
    out << (b->IsSelected() ? " [x]" : " [ ]");
  if (auto* c = dynamic_cast<const ComboBox*>(o)) out << " current=" << c->CurrentIndex();
  if (auto* t = dynamic_cast<const Table*>(o)) out << " rows=" << t->RowCount() << " current=" << t->CurrentRow();
  if (auto* n = dynamic_cast<const Notebook*>(o)) out << " page=" << n->CurrentPage();
  if (!o->Selectable()) out << " greyed";
  if (o->IsCurrent()) out << " *";
  return out.str();
}

namespace {
// Matches a substring of the shown text and tests the object before its children, depth-first, so
// the outermost match in tree order is returned.
Object* FindTextBelow(Object* o, const std::string& text) {
  std::string shown;
  if (auto* str = dynamic_cast<const String*>(o)) shown = str->ShownText();
  else if (const char* t = o->Text()) shown = t;
  if (shown.find(text) != std::string::npos) return o;
  if (auto* c = dynamic_cast<Container*>(o))
    for (Object* child : c->Children())
      if (Object* found = FindTextBelow(child, text)) return found;
  return nullptr;
}
}  // namespace

// Searches the windows in the window manager's child order and returns the first hit; empty text
// returns null rather than matching every object.
Object* User::FindText(const std::string& text) const {
  WindowManager* wm = Wm();
  if (!wm || text.empty()) return nullptr;
  for (Object* w : wm->Children())
    if (Object* found = FindTextBelow(w, text)) return found;
  return nullptr;
}

// Always returns false, so that actions can end with `return Fail(...)`.
bool User::Fail(const std::string& why) {
  lastError = why;
  return false;
}

void User::Settle() {
  if (autoRun) RunUntilIdle();
}

// Splits on '/', so "MAIN/LIST" gives the steps "MAIN" and "LIST". When the first step names a
// top-level window, that window becomes the start and the search continues from step two.
// Otherwise every step is searched for below the front window, which is why a bare "PORT" finds a
// field in the front window.
Object* User::Find(const std::string& what) const {
  WindowManager* wm = Wm();
  if (!wm || what.empty()) return nullptr;
  std::vector<std::string> steps;
  std::string cur;
  for (char c : what) {
    if (c == '/') {
      steps.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  steps.push_back(cur);
  Object* at = nullptr;
  size_t i = 0;
  for (Object* w : wm->Children()) {
    // A first step written as "#n" never names a top-level window, so the search falls through to
    // the front window.
    bool byNumber = steps[0].size() > 1 && steps[0][0] == '#';
    if (!byNumber && w->StringId() && plat::EqualNoCase(w->StringId(), steps[0])) {
      at = w;
      i = 1;
      break;
    }
  }
  if (!at) {
    at = wm->Front();
    // A single step that names the front window itself returns that window rather than searching
    // among its children.
    if (at && steps.size() == 1 && at->StringId() && plat::EqualNoCase(at->StringId(), steps[0])) return at;
  }
  // Each step searches below the previous hit; a miss sets `at` to null, which ends the loop and
  // the result is null.
  for (; i < steps.size() && at; ++i) at = FindIn(at, steps[i]);
  return at;
}

// Checks Selectable before asking the window manager, so a greyed object fails with its
// description and never reaches the focus logic.
bool User::Focus(Object* obj) {
  WindowManager* wm = Wm();
  if (!obj || !wm) return Fail("no such object");
  if (!obj->Selectable()) return Fail("not selectable: " + Describe(obj));
  if (!wm->Focus(obj)) return Fail("cannot take the focus: " + Describe(obj));
  Settle();
  return true;
}

// Menu items are chosen without taking the focus. Buttons are focused first with autoRun off, so
// no queued event runs between focusing and pressing; the queue is drained once, after Press.
bool User::Press(Object* obj) {
  if (!obj) return Fail("no such object");
  if (!obj->Selectable()) return Fail("not selectable: " + Describe(obj));
  if (auto* item = dynamic_cast<MenuItem*>(obj)) {
    item->Choose();
    Settle();
    return true;
  }
  auto* b = dynamic_cast<Button*>(obj);
  if (!b) return Fail("not a button: " + Describe(obj));
  bool saved = autoRun;
  autoRun = false;
  bool ok = Focus(b);
  autoRun = saved;
  if (!ok) return false;
  b->Press();
  Settle();
  return true;
}

// The focus has already moved when the kind check below fails. Combo boxes take the text as
// typing, and Strings replace their whole text; any limit on length is applied by the String
// itself.
bool User::Type(Object* obj, const std::string& text) {
  if (!obj) return Fail("no such object");
  bool saved = autoRun;
  autoRun = false;
  bool ok = Focus(obj);
  autoRun = saved;
  if (!ok) return false;
  if (auto* c = dynamic_cast<ComboBox*>(obj)) {
    if (c->ViewOnly()) return Fail("a drop-down list takes no typed text: " + Describe(obj));
    c->TypeText(text.c_str());
  } else if (auto* s = dynamic_cast<String*>(obj)) {
    if (s->ViewOnly()) return Fail("view-only: " + Describe(obj));
    s->SetText(text.c_str());
  } else if (obj->SearchId() == ID_INTEGER || obj->SearchId() == ID_DATE || obj->SearchId() == ID_TIME) {
    obj->SetText(text.c_str());
  } else {
    return Fail("takes no text: " + Describe(obj));
  }
  Settle();
  return true;
}

// Sends the text as keystrokes to whatever leaf holds the focus, and does not move the focus
// first.
bool User::TypeKeys(const std::string& text) {
  WindowManager* wm = Wm();
  Object* leaf = wm ? wm->FocusLeaf() : nullptr;
  if (!leaf) return Fail("nothing has the focus");
  auto* s = dynamic_cast<String*>(leaf);
  if (!s) return Fail("the focus is on no text field: " + Describe(leaf));
  if (s->ViewOnly()) return Fail("view-only: " + Describe(leaf));
  s->TypeKeys(text.c_str());
  Settle();
  return true;
}

// The index is checked with Item before ChooseItem, so an index out of range fails with a message
// and nothing is chosen.
bool User::Choose(Object* obj, int index) {
  if (!obj) return Fail("no such object");
  bool saved = autoRun;
  autoRun = false;
  bool ok = Focus(obj);
  autoRun = saved;
  if (!ok) return false;
  if (auto* c = dynamic_cast<ComboBox*>(obj)) {
    if (!c->Item(index)) return Fail("no item " + std::to_string(index) + " in " + Describe(obj));
    c->ChooseItem(index);
  } else if (auto* l = dynamic_cast<VtList*>(obj)) {
    if (!l->Item(index)) return Fail("no item " + std::to_string(index) + " in " + Describe(obj));
    l->ChooseItem(index);
  } else {
    return Fail("not a combo box or list: " + Describe(obj));
  }
  Settle();
  return true;
}

// Counts children while skipping scroll bars, so the index agrees with what Choose expects.
// Matching is exact and case-sensitive, and the first match wins: with items "24", "abc" and "1",
// the text "1" gives index 2.
bool User::ChooseText(Object* obj, const std::string& text) {
  auto* c = dynamic_cast<Container*>(obj);
  if (!c) return Fail("not a combo box or list");
  int index = 0;
  for (Object* child : c->Children()) {
    if (child->SearchId() == ID_SCROLL_BAR) continue;
    if (child->Text() && text == child->Text()) return Choose(obj, index);
    ++index;
  }
  return Fail("no item \"" + text + "\" in " + Describe(obj));
}

bool User::ChooseRow(Object* obj, int row) {
  auto* t = dynamic_cast<Table*>(obj);
  if (!t) return Fail("not a table");
  // A valid row lies between 0 and RowCount minus one.
  if (row < 0 || row >= t->RowCount()) return Fail("no row " + std::to_string(row));
  bool saved = autoRun;
  autoRun = false;
  bool ok = Focus(t);
  autoRun = saved;
  if (!ok) return false;
  t->ChooseRow(row);
  Settle();
  return true;
}

// Switches the page without taking the focus.
bool User::SelectPage(Object* obj, int page) {
  auto* n = dynamic_cast<Notebook*>(obj);
  if (!n) return Fail("not a notebook");
  if (page < 0 || page >= n->PageCount()) return Fail("no page " + std::to_string(page));
  n->ShowPage(page);
  Settle();
  return true;
}

// Focuses the control's field when it has one, and the control itself otherwise, before stepping.
bool User::Spin(Object* obj, bool up) {
  auto* s = dynamic_cast<SpinControl*>(obj);
  if (!s) return Fail("not a spin control");
  bool saved = autoRun;
  autoRun = false;
  bool ok = Focus(s->Field() ? s->Field() : s);
  autoRun = saved;
  if (!ok) return false;
  if (up) s->Up();
  else s->Down();
  Settle();
  return true;
}

// Return presses the default button and Escape the cancel button; Press still refuses a greyed
// button.
bool User::Key(bool enter) {
  Window* front = Wm() ? Wm()->Front() : nullptr;
  if (!front) return Fail("no window open");
  Button* b = enter ? DefaultButton(front) : CancelButton(front);
  // Escape without a cancel button does what the close box does, as on the Qt display.
  if (!b && !enter && Wm()->ClosesOnEscape(front)) return CloseBox(front);
  if (!b) return Fail(std::string("the front window has no ") + (enter ? "default" : "cancel") + " button");
  return Press(b);
}

bool User::Help(Object* obj) {
  if (!obj) return Fail("no such object");
  Window* top = obj->TopWindow();
  if (!top || !Wm() || top->Parent() != Wm()) return Fail("not in an open window");
  bool saved = autoRun;
  autoRun = false;
  // A window needs no focus to receive its own help request.
  bool ok = obj == top ? true : Focus(obj);
  autoRun = saved;
  if (!ok) return false;
  App()->events().Put(UIEvent::Native(top->NativeHandle(), NM_HELP));
  Settle();
  return true;
}

// A null window means the front window. The close request is queued as S_CLOSE rather than carried
// out directly, so the window's own handling of it runs.
bool User::CloseBox(Window* w) {
  WindowManager* wm = Wm();
  if (!wm) return Fail("no window manager");
  if (!w) w = wm->Front();
  if (!w || w->Parent() != wm) return Fail("no open window to close");
  App()->events().Put(UIEvent(S_CLOSE, w));
  Settle();
  return true;
}

// Searches only the Menu objects that are direct children of the front window; the first menu
// holding the value wins.
bool User::MenuValue(int value) {
  WindowManager* wm = Wm();
  Window* w = wm ? wm->Front() : nullptr;
  if (!w) return Fail("no open window");
  MenuItem* item = nullptr;
  for (Object* c : w->Children())
    if (auto* m = dynamic_cast<Menu*>(c))
      if ((item = m->FindByValue(value))) break;
  if (!item) return Fail("no menu item " + std::to_string(value));
  return Press(item);
}

// Only a HeadlessDisplay keeps queued answers; with any other display, or with no application, the
// call does nothing.
void User::AnswerMessageBox(Answer a) {
  if (auto* d = dynamic_cast<HeadlessDisplay*>(App() ? &App()->display() : nullptr)) d->messageBoxes.QueueAnswer(a);
}

void User::AnswerFileDialog(const std::string& path) {
  if (auto* d = dynamic_cast<HeadlessDisplay*>(App() ? &App()->display() : nullptr)) d->fileDialogs.QueuePath(path);
}

void User::AnswerPrintDialog(bool print) {
  if (auto* d = dynamic_cast<HeadlessDisplay*>(App() ? &App()->display() : nullptr))
    d->printer.dialogAnswers.push_back(print);
}

// Without a clock nothing happens, not even settling. Settle then lets the timer events that the
// advance produced be dispatched.
void User::AdvanceClock(long ms) {
  if (!clock_) return;
  plat::AdvanceTime(*clock_, ms);
  Settle();
}

// Get does not wait for events. The loop ends when the queue is empty, at L_EXIT or S_NO_OBJECT,
// or after 100000 events so that an endless stream of events cannot hang a test. With an empty
// queue, the previous lastAnswer is returned again.
EventCode User::RunUntilIdle() {
  Application* a = App();
  if (!a) return 0;
  UIEvent e;
  for (int guard = 0; guard < 100000 && a->events().Get(e, false) == 0; ++guard) {
    lastAnswer = a->Dispatch(e);
    if (lastAnswer == L_EXIT || lastAnswer == S_NO_OBJECT) break;
  }
  return lastAnswer;
}

// Covers the rows from TopRow for VisibleRowCount rows, cut off at RowCount. Five rows with four
// visible and top row 0 give rows 0 to 3, each filled through FillRow.
std::vector<std::vector<std::string>> User::VisibleRows(Object* obj) {
  std::vector<std::vector<std::string>> rows;
  auto* t = dynamic_cast<Table*>(obj);
  if (!t) return rows;
  for (int r = t->TopRow(); r < t->RowCount() && r < t->TopRow() + t->VisibleRowCount(); ++r)
    rows.push_back(t->FillRow(r));
  return rows;
}

// Lists every open window in window-manager order, each followed by its indented subtree.
std::string User::DumpTree() const {
  std::ostringstream out;
  if (WindowManager* wm = Wm())
    for (Object* w : wm->Children()) Dump(w, 0, out);
  return out.str();
}

}  // namespace kit::test
