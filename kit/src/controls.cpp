/*
 * Builds the kit's controls: windows and their decorations, text, number, date and time fields,
 * buttons, lists, notebooks, tables, menus and timers. Each setter stores its value and calls
 * Changed() so the display can refresh. Where user code or event handlers may run and delete
 * objects, the object's Serial is taken first and Alive is checked afterwards. Combo boxes and
 * lists count every child except scroll bars as an item. Tables pull rows on demand: a value
 * function maps a row to a value, and the record's user function fills the record's children for
 * that value.
 */
#include "kit/controls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/manager.h"
#include "kit/storage.h"
#include "platform/timers.h"

namespace kit {
namespace {
// Null becomes empty and a negative maxLength means no limit; the cut is in bytes, so "abcdef"
// with 3 gives "abc".
std::string Cut(const char* text, int maxLength) {
  std::string s = text ? text : "";
  if (maxLength >= 0 && static_cast<int>(s.size()) > maxLength) s.resize(static_cast<size_t>(maxLength));
  return s;
}
// Scroll bars sit among the children of lists and combo boxes but are never counted, indexed or
// made current as items.
bool IsItem(const Object* o) { return o->SearchId() != ID_SCROLL_BAR; }
// Both return null when there is no application; the callers here test the result and skip posting
// or unregistering.
EventManager* Em() {
  Application* a = App();
  return a ? a->eventsIfAny() : nullptr;
}
WindowManager* Wm() {
  Application* a = App();
  return a ? a->windowsIfAny() : nullptr;
}
// True only when the top window is a direct child of the window manager; Table::SetCurrentRow uses
// it to hold back row callbacks for tables not yet shown.
bool OnScreen(const Object* o) {
  Window* top = o->TopWindow();
  WindowManager* wm = Wm();
  return top && wm && top->Parent() == wm;
}
}  // namespace

// ---- Window -------------------------------------------------------------------------

Window::Window(int left, int top, int width, int height, unsigned flags)
    : Container(left, top, width, height, flags) {
  searchId_ = ID_WINDOW;
}

// A null storage falls back to Storage::defaultStorage. On any failure the window stays empty with
// zero size, and the reason is kept in storageError_ and printed to stderr, so callers test
// StorageError() rather than catch anything.
Window::Window(const char* storedName, Storage* storage) : Container(0, 0, 0, 0, 0) {
  searchId_ = ID_WINDOW;
  if (!storage) storage = Storage::defaultStorage;
  std::string error;
  if (!storage) {
    storageError_ = std::string("no storage file to load \"") + (storedName ? storedName : "") + "\" from";
  } else if (!storage->LoadWindow(storedName, this, &error)) {
    storageError_ = error;
  }
  if (!storageError_.empty()) std::fprintf(stderr, "kit: %s\n", storageError_.c_str());
}

// A top-level window is released from its manager first. Then its native handle is unregistered,
// its timers are stopped, the handle is destroyed and queued events aimed at this window are
// purged, so none reaches the freed object.
Window::~Window() {
  if (IsTopLevel()) static_cast<WindowManager*>(Parent())->Release(this);
  if (hwnd_) {
    plat::HWND h = hwnd_;
    if (WindowManager* wm = Wm()) wm->UnregisterHandle(h);
    plat::StopTimersOf(h);
    plat::DestroyWindowHandle(h);
    if (EventManager* em = Em()) em->Purge(this);
    hwnd_ = 0;
  }
}

EventCode Window::Event(const UIEvent& event) { return Container::Event(event); }

// The title is an ID_TITLE child; the first one found is used.
Title* Window::TitleObject() const {
  for (Object* c : Children())
    if (c->SearchId() == ID_TITLE) return static_cast<Title*>(c);
  return nullptr;
}

// An existing title is reused, so repeated calls never add a second Title child.
void Window::SetTitle(const char* text) {
  if (Title* t = TitleObject()) t->SetText(text);
  else Add(new Title(text));
}

const char* Window::Text() const {
  Title* t = TitleObject();
  return t ? t->Text() : "";
}

bool Window::IsTopLevel() const { return Parent() && Parent()->SearchId() == ID_WINDOW_MANAGER; }

// The handle is created on first request and registered so the manager can map platform messages
// back to this window; the destructor undoes both.
plat::HWND Window::NativeHandle() {
  if (!hwnd_) {
    hwnd_ = plat::CreateWindowHandle();
    if (WindowManager* wm = Wm()) wm->RegisterHandle(hwnd_, this);
  }
  return hwnd_;
}

// ---- decorations ------------------------------------------------------------------

Border::Border(unsigned flags) : Object(0, 0, 0, 0, flags) { searchId_ = ID_BORDER; }

Title::Title(const char* text, unsigned flags) : Object(0, 0, 0, 0, flags), text_(text ? text : "") {
  searchId_ = ID_TITLE;
  SetNumberId(-5);
}
void Title::SetText(const char* text) {
  text_ = text ? text : "";
  Changed();
}

// The width defaults to the text's byte length; null text gives width 0.
Prompt::Prompt(int left, int top, const char* text, unsigned flags)
    : Prompt(left, top, text ? static_cast<int>(std::strlen(text)) : 0, text, flags) {}
Prompt::Prompt(int left, int top, int width, const char* text, unsigned flags)
    : Object(left, top, width, 1, flags), text_(text ? text : "") {
  searchId_ = ID_PROMPT;
}
void Prompt::SetText(const char* text) {
  text_ = text ? text : "";
  Changed();
}

Image::Image(int left, int top, int width, int height, const char* pictureName, unsigned flags)
    : Object(left, top, width, height, flags), picture_(pictureName ? pictureName : "") {
  searchId_ = ID_IMAGE;
}

// Its ID_SCROLL_BAR search id is what makes IsItem skip it in lists and combo boxes.
ScrollBar::ScrollBar(Kind kind, unsigned flags) : Object(0, 0, 0, 0, flags), kind_(kind) {
  searchId_ = ID_SCROLL_BAR;
}

// ---- text fields ----------------------------------------------------------------

String::String(int left, int top, int width, const char* text, int maxLength, unsigned flags, UserFunction fn)
    : String(ID_STRING, left, top, width, text, maxLength, flags) {
  SetUserFunction(fn);
}

// With OF_NO_ALLOCATE and non-null text, the field edits the caller's buffer in place, and a
// negative maxLength becomes the buffer's current length, so later text is cut to that length.
// Otherwise the text is copied and cut to maxLength.
String::String(int searchId, int left, int top, int width, const char* text, int maxLength, unsigned flags)
    : Object(left, top, width, 1, flags), maxLength_(maxLength) {
  searchId_ = searchId;
  if ((flags & OF_NO_ALLOCATE) && text) {
    buffer_ = const_cast<char*>(text);
    if (maxLength_ < 0) maxLength_ = static_cast<int>(std::strlen(buffer_));
  } else {
    text_ = Cut(text, maxLength_);
  }
}

const char* String::Text() const { return buffer_ ? buffer_ : text_.c_str(); }

// Clears any select-all. Into a bound buffer the cut text and its terminator are copied, so the
// buffer must hold maxLength_ + 1 bytes.
void String::SetText(const char* text) {
  allSelected_ = false;
  std::string s = Cut(text, maxLength_);
  if (buffer_) {
    std::memcpy(buffer_, s.c_str(), s.size() + 1);
  } else {
    text_ = s;
  }
  Changed();
}

// The counter grows on each call, so a repeated request differs from the last one even while
// allSelected_ is already true.
void String::SelectAll() {
  allSelected_ = true;
  ++selectRequests_;
  Changed();
}

// After SelectAll the keys replace the text; otherwise they are appended. With maxLength 5, text
// "abc" and keys "defg", room is 2 and the result is "abcde". When nothing fits and nothing is
// selected, it returns without calling Changed.
void String::TypeKeys(const char* keys) {
  std::string typed = allSelected_ ? std::string() : std::string(Text());
  std::string added = keys ? keys : "";
  // Keys past the length are not taken; a longer text the program wrote stays whole.
  if (maxLength_ >= 0) {
    const std::size_t room = typed.size() < static_cast<std::size_t>(maxLength_) ? maxLength_ - typed.size() : 0;
    if (added.size() > room) added.resize(room);
    if (added.empty() && !allSelected_) return;
  }
  typed += added;
  SetText(typed.c_str());
}

EventCode String::Event(const UIEvent& event) {
  // Leaving the field drops a pending select-all, so later typing appends instead of replacing.
  if (event.type == E_LOGICAL && event.code == S_NON_CURRENT) allSelected_ = false;
  return Object::Event(event);
}

void String::SetStringFlags(unsigned flags) {
  stringFlags_ = flags;
  Changed();
}

// A password shows one '*' per byte of the text.
std::string String::ShownText() const {
  const char* t = Text();
  return IsPassword() ? std::string(std::strlen(t), '*') : std::string(t);
}

// Copied text is cut at once; a bound buffer is only cut on the next SetText.
void String::SetMaxLength(int n) {
  maxLength_ = n;
  if (!buffer_) text_ = Cut(text_.c_str(), n);
}

// A null buffer is ignored. The earlier copied text_ is kept but no longer read, since Text()
// prefers the buffer.
void String::BindBuffer(char* buffer, int maxLength) {
  if (!buffer) return;
  buffer_ = buffer;
  maxLength_ = maxLength;
  SetFlags(Flags() | OF_NO_ALLOCATE);
}

// String fixes the height at 1, so the real height is set afterwards.
Text::Text(int left, int top, int width, int height, const char* text, int maxLength, unsigned flags)
    : String(ID_TEXT, left, top, width, text, maxLength, flags) {
  SetGeometry(left, top, width, height);
}

Integer::Integer(int left, int top, int width, int value, unsigned flags) : Object(left, top, width, 1, flags) {
  searchId_ = ID_INTEGER;
  Set(value);
}
// The number and its decimal text are always set together.
void Integer::Set(int v) {
  number_ = v;
  shown_ = std::to_string(v);
  Changed();
}
// strtol takes leading digits: "12abc" gives 12, and non-numeric or null text gives 0.
void Integer::SetText(const char* text) { Set(text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0); }

Date::Date(int left, int top, int width, unsigned flags) : Object(left, top, width, 1, flags) {
  searchId_ = ID_DATE;
  Set(1, 1, 1996);
}
void Date::Get(int& day, int& month, int& year) const {
  day = d_;
  month = m_;
  year = y_;
}
void Date::Set(int day, int month, int year) {
  d_ = day;
  m_ = month;
  y_ = year;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d_, m_, y_);
  shown_ = buf;
  Changed();
}
// Accepts only "d.m.y" with day 1 to 31 and month 1 to 12, with any year, so "31.02.2000" passes.
// Other text leaves the date unchanged without any error.
void Date::SetText(const char* text) {
  int d = 0, m = 0, y = 0;
  if (text && std::sscanf(text, "%d.%d.%d", &d, &m, &y) == 3 && d >= 1 && d <= 31 && m >= 1 && m <= 12)
    Set(d, m, y);
}

Time::Time(int left, int top, int width, unsigned flags) : Object(left, top, width, 1, flags) {
  searchId_ = ID_TIME;
  Set(0, 0);
}
void Time::Get(int& hour, int& minute) const {
  hour = h_;
  minute = m_;
}
void Time::Set(int hour, int minute) {
  h_ = hour;
  m_ = minute;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", h_, m_);
  shown_ = buf;
  Changed();
}
// Accepts only "h:m" with hour 0 to 23 and minute 0 to 59; other text leaves the time unchanged.
void Time::SetText(const char* text) {
  int h = 0, m = 0;
  if (text && std::sscanf(text, "%d:%d", &h, &m) == 2 && h >= 0 && h <= 23 && m >= 0 && m <= 59) Set(h, m);
}

// ---- buttons ----------------------------------------------------------------------

Button::Button(int left, int top, int width, const char* text, unsigned buttonFlags, unsigned flags,
               UserFunction fn, int value)
    : Object(left, top, width, 1, flags), text_(text ? text : ""), buttonFlags_(buttonFlags) {
  searchId_ = ID_BUTTON;
  SetUserFunction(fn);
  SetValue(value);
}

void Button::SetText(const char* text) {
  text_ = text ? text : "";
  Changed();
}

void Button::SetSelected(bool on) {
  selected_ = on;
  Changed();
}

EventCode Button::Event(const UIEvent& event) {
  if (event.type == E_LOGICAL && event.code == L_SELECT) return Press();
  return Object::Event(event);
}

// The top window and its serial are taken before the user function runs, because it may close or
// delete that window; the value event is posted only if the window still lives. A button posts
// when it has BF_SEND_MESSAGE or its value is S_CLOSE.
EventCode Button::Press() {
  Window* top = TopWindow();
  std::uint64_t topSerial = top ? top->Serial() : 0;
  int value = Value();
  bool send = (buttonFlags_ & BF_SEND_MESSAGE) || value == S_CLOSE;
  if (IsCheckBox()) {
    SetSelected(!selected_);
  } else if (IsRadio()) {
    // Only direct siblings in the same parent are cleared, so radio groups are bounded by their
    // container.
    if (Container* p = Parent())
      for (Object* o : p->Children())
        if (auto* b = dynamic_cast<Button*>(o); b && b != this && b->IsRadio() && b->IsSelected()) b->SetSelected(false);
    SetSelected(true);
  }
  EventCode r = CallUserFunction(UIEvent(L_SELECT, nullptr, this), L_SELECT);
  if (send && top && Alive(top, topSerial))
    if (EventManager* em = Em()) em->Put(UIEvent(value, top, this));
  return r;
}

namespace {
// The search is depth-first in child order; a container's own match is tested before its children.
// Only selectable buttons count.
template <class Pred>
Button* FirstButton(Object* o, Pred pred) {
  if (auto* b = dynamic_cast<Button*>(o); b && b->Selectable() && pred(*b)) return b;
  if (auto* c = dynamic_cast<Container*>(o))
    for (Object* k : c->Children())
      if (Button* b = FirstButton(k, pred)) return b;
  return nullptr;
}
}  // namespace

// A null window gives null.
Button* DefaultButton(Object* window) {
  return window ? FirstButton(window, [](const Button& b) { return b.IsDefault(); }) : nullptr;
}

// Check boxes and radio buttons are skipped even when their value is S_CLOSE.
Button* CancelButton(Object* window) {
  return window ? FirstButton(window, [](const Button& b) {
    return !b.IsCheckBox() && !b.IsRadio() && b.Value() == S_CLOSE;
  }) : nullptr;
}

// ---- containers ---------------------------------------------------------------------

Group::Group(int left, int top, int width, int height, const char* caption, unsigned flags)
    : Container(left, top, width, height, flags), caption_(caption ? caption : "") {
  searchId_ = ID_GROUP;
}
void Group::SetText(const char* text) {
  caption_ = text ? text : "";
  Changed();
}

// The box itself is always one row high; listHeight_ keeps the height for the dropped list.
ComboBox::ComboBox(int left, int top, int width, int listHeight, unsigned listFlags, unsigned flags)
    : Container(left, top, width, 1, flags), listHeight_(listHeight), listFlags_(listFlags) {
  searchId_ = ID_COMBO_BOX;
}

// Only the first item added becomes current and sets the shown text; later items change neither.
Container& ComboBox::Add(Object* child) {
  Container::Add(child);
  if (child && IsItem(child) && !Current()) {
    Container::SetCurrent(child);
    text_ = child->Text() ? child->Text() : "";
  }
  return *this;
}

int ComboBox::ItemCount() const {
  int n = 0;
  for (Object* c : Children()) n += IsItem(c);
  return n;
}

// Counts items only: with children [item, scroll bar, item], Item(1) is the third child. Out of
// range gives null.
Object* ComboBox::Item(int index) const {
  for (Object* c : Children())
    if (IsItem(c) && index-- == 0) return c;
  return nullptr;
}

// Returns -1 when there is no current item.
int ComboBox::CurrentIndex() const {
  int i = 0;
  for (Object* c : Children()) {
    if (!IsItem(c)) continue;
    if (c == Current()) return i;
    ++i;
  }
  return -1;
}

Object* ComboBox::CurrentItem() const { return Current(); }

// An index out of range clears the current item but keeps the shown text; an item with null text
// shows "".
void ComboBox::SetCurrentIndex(int index) {
  Object* item = Item(index);
  Container::SetCurrent(item);
  text_ = item && item->Text() ? item->Text() : (item ? "" : text_);
  Changed();
}

// An invalid index changes nothing and returns 0; otherwise the box is marked user-changed and the
// item gets L_SELECT.
EventCode ComboBox::ChooseItem(int index) {
  Object* item = Item(index);
  if (!item) return 0;
  userChanged_ = true;
  SetCurrentIndex(index);
  return item->Event(UIEvent(L_SELECT, nullptr, item));
}

// Any text can be shown; the first item with exactly that text becomes current, or none does.
void ComboBox::SetText(const char* text) {
  text_ = text ? text : "";
  Object* match = nullptr;
  for (Object* c : Children())
    if (IsItem(c) && c->Text() && text_ == c->Text()) {
      match = c;
      break;
    }
  Container::SetCurrent(match);
  Changed();
}

// A view-only box ignores typing.
void ComboBox::TypeText(const char* text) {
  if (ViewOnly()) return;
  userChanged_ = true;
  SetText(text);
}

// Items are gathered first because Subtract changes the child list while it is walked. Scroll bars
// stay.
void ComboBox::ClearItems() {
  std::vector<Object*> items;
  for (Object* c : Children())
    if (IsItem(c)) items.push_back(c);
  for (Object* c : items) {
    Subtract(c);
    delete c;
  }
  text_.clear();
  Changed();
}

void ComboBox::ChildRemoved(Object*) {}

VtList::VtList(int left, int top, int width, int height, unsigned listFlags, unsigned flags)
    : Container(left, top, width, height, flags), listFlags_(listFlags) {
  searchId_ = ID_VT_LIST;
}

Container& VtList::Add(Object* child) {
  Container::Add(child);
  if (child && IsItem(child) && !Current()) Container::SetCurrent(child);
  return *this;
}

int VtList::ItemCount() const {
  int n = 0;
  for (Object* c : Children()) n += IsItem(c);
  return n;
}

Object* VtList::Item(int index) const {
  for (Object* c : Children())
    if (IsItem(c) && index-- == 0) return c;
  return nullptr;
}

Object* VtList::CurrentItem() const { return Current(); }

int VtList::CurrentIndex() const {
  int i = 0;
  for (Object* c : Children()) {
    if (!IsItem(c)) continue;
    if (c == Current()) return i;
    ++i;
  }
  return -1;
}

EventCode VtList::ChooseItem(int index) {
  Object* item = Item(index);
  if (!item) return 0;
  Container::SetCurrent(item);
  return item->Event(UIEvent(L_SELECT, nullptr, item));
}

// A non-null field becomes the control's child.
SpinControl::SpinControl(int left, int top, int width, Object* field, int step, unsigned flags)
    : Container(left, top, width, 1, flags), step_(step) {
  searchId_ = ID_SPIN_CONTROL;
  if (field) Add(field);
}

// The step goes through a local copy, so the field can change what it receives without touching
// step_.
void SpinControl::Up() {
  if (Object* f = Field()) {
    int step = step_;
    f->Information(I_SPIN_UP, &step);
    f->Redisplay();
  }
}

void SpinControl::Down() {
  if (Object* f = Field()) {
    int step = step_;
    f->Information(I_SPIN_DOWN, &step);
    f->Redisplay();
  }
}

Notebook::Notebook(int left, int top, int width, int height, unsigned flags)
    : Container(left, top, width, height, flags) {
  searchId_ = ID_NOTEBOOK;
}

// The first page added becomes the current one.
Container& Notebook::Add(Object* page) {
  bool first = Count() == 0;
  Container::Add(page);
  if (first && page) Container::SetCurrent(page);
  return *this;
}

int Notebook::CurrentPage() const { return Current() ? IndexOf(Current()) : -1; }

// An invalid index or the current page does nothing. Serials are kept because the S_NON_CURRENT
// and S_CURRENT handlers may delete pages or switch again. S_CURRENT is sent only if the page
// still lives, is still a child and is still current, and focus is updated only when the notebook
// is on the focus chain.
void Notebook::ShowPage(int k) {
  Object* page = Child(k);
  Object* old = Current();
  if (!page || page == old) return;
  std::uint64_t oldSerial = old ? old->Serial() : 0;
  std::uint64_t pageSerial = page->Serial();
  Container::SetCurrent(page);
  if (old && Alive(old, oldSerial)) old->Event(UIEvent(S_NON_CURRENT));
  if (Alive(page, pageSerial) && page->Parent() == this && Current() == page) {
    page->Event(UIEvent(S_CURRENT));
    if (WindowManager* wm = Wm(); wm && wm->OnFocusChain(this)) wm->UpdateFocus();
  }
  Changed();
}

EventCode Notebook::Event(const UIEvent& event) {
  // Codes from S_PAGE_BASE down to just above S_FILL_ROW pick pages counting downward: S_PAGE_BASE
  // shows page 0 and S_PAGE_BASE - 1 shows page 1.
  if (event.type == E_LOGICAL && event.code <= S_PAGE_BASE && event.code > S_FILL_ROW) {
    ShowPage(S_PAGE_BASE - event.code);
    return 0;
  }
  return Container::Event(event);
}

// A window page shows its title; other pages show their text, or "" for null.
const char* Notebook::TabText(Object* page) {
  if (!page) return "";
  if (auto* w = dynamic_cast<Window*>(page)) return w->Text();
  return page->Text() ? page->Text() : "";
}

TableRecord::TableRecord(int width, int height, UserFunction fn, unsigned flags)
    : Container(0, 0, width, height, flags) {
  searchId_ = ID_TABLE_RECORD;
  SetUserFunction(fn);
}

TableHeader::TableHeader(int width, int height, unsigned flags) : Container(0, 0, width, height, flags) {
  searchId_ = ID_TABLE_HEADER;
}

Table::Table(int left, int top, int width, int height, int maxRows, unsigned flags)
    : Container(left, top, width, height, flags), maxRows_(maxRows) {
  searchId_ = ID_TABLE;
}

// A TableHeader is used as is. Any other container has its children moved into a new one-row
// TableHeader of the same width and is then deleted, so the caller must not use it afterwards.
void Table::SetHeader(Container* header) {
  if (auto* h = dynamic_cast<TableHeader*>(header)) {
    header_ = h;
  } else if (header) {
    // Any container serves as a header: wrap its children.
    auto* h2 = new TableHeader(header->GetGeometry().width, 1);
    // The loop ends only when Add takes c out of header, so Child(0) moves on to the next child.
    while (header->Count()) {
      Object* c = header->Child(0);
      h2->Add(c);
    }
    delete header;
    header_ = h2;
  }
  if (header_) Add(header_);
}

void Table::SetRecord(TableRecord* record) {
  record_ = record;
  if (record_) Add(record_);
}

// A negative count becomes 0, and a positive maxRows_ caps it, so 0 means no cap. The current row
// is pulled back to the last row, which is -1 when there are no rows; the top row goes back to the
// last row or 0.
void Table::SetRows(int count, std::function<int(int row)> value) {
  if (count < 0) count = 0;
  if (maxRows_ > 0 && count > maxRows_) count = maxRows_;
  rowCount_ = count;
  value_ = std::move(value);
  if (currentRow_ >= rowCount_) currentRow_ = rowCount_ - 1;
  if (topRow_ > 0 && topRow_ >= rowCount_) topRow_ = rowCount_ > 0 ? rowCount_ - 1 : 0;
  Changed();
}

// Returns -1 for a row out of range or when no value function is set.
int Table::RowValueAt(int row) const {
  if (row < 0 || row >= rowCount_ || !value_) return -1;
  return value_(row);
}

// Scrolls as little as needed to show the row: with top 0 and 7 visible rows, row 10 makes the top
// row 4. The record is told only when the table is on screen.
void Table::SetCurrentRow(int row) {
  if (row < 0 || row >= rowCount_) return;
  currentRow_ = row;
  if (row < topRow_) topRow_ = row;
  else if (row >= topRow_ + VisibleRowCount()) topRow_ = row - VisibleRowCount() + 1;
  Changed();
  if (OnScreen(this) && record_) {
    int v = RowValueAt(row);
    record_->SetValue(v);
    UIEvent e(S_CURRENT, nullptr, record_);
    e.data = v;
    record_->CallUserFunction(e, S_CURRENT);
  }
}

// Unlike SetCurrentRow, this does not scroll and calls the record's function even when off screen,
// returning its result.
EventCode Table::ChooseRow(int row) {
  if (row < 0 || row >= rowCount_) return 0;
  currentRow_ = row;
  Changed();
  if (!record_) return 0;
  int v = RowValueAt(row);
  record_->SetValue(v);
  UIEvent e(S_CURRENT, nullptr, record_);
  e.data = v;
  return record_->CallUserFunction(e, S_CURRENT);
}

// One record is shared by all rows, so each row's texts are copied out in child order right after
// the user function fills it. An empty vector means no record or a row out of range.
std::vector<std::string> Table::FillRow(int row) {
  std::vector<std::string> texts;
  if (!record_ || row < 0 || row >= rowCount_) return texts;
  int v = RowValueAt(row);
  record_->SetValue(v);
  UIEvent e(S_FILL_ROW, nullptr, record_);
  e.data = v;
  record_->CallUserFunction(e, S_FILL_ROW);
  for (Object* c : record_->Children()) texts.emplace_back(c->Text() ? c->Text() : "");
  return texts;
}

void Table::SetTopRow(int row) {
  if (row < 0) row = 0;
  if (row >= rowCount_) row = rowCount_ > 0 ? rowCount_ - 1 : 0;
  topRow_ = row;
  Changed();
}

// With a header, height 8 gives 7 rows; a mini-cell height is divided by 10 first. The result is
// never below 1.
int Table::VisibleRowCount() const {
  int h = GetGeometry().height;
  if (MiniCell()) h /= 10;
  if (header_) --h;
  return h < 1 ? 1 : h;
}

StatusBar::StatusBar(int height, unsigned flags) : Container(0, 0, 0, height, flags) { searchId_ = ID_STATUS_BAR; }

ToolBar::ToolBar(int left, int top, int width, int height, unsigned flags)
    : Container(left, top, width, height, flags) {
  searchId_ = ID_TOOL_BAR;
}

// ---- menus -------------------------------------------------------------------------

MenuItem::MenuItem(const char* text, int value, UserFunction fn, unsigned flags)
    : Container(0, 0, 0, 0, flags), text_(text ? text : "") {
  searchId_ = ID_MENU_ITEM;
  SetValue(value);
  SetUserFunction(fn);
}

void MenuItem::SetText(const char* text) {
  text_ = text ? text : "";
  Changed();
}

EventCode MenuItem::Event(const UIEvent& event) {
  if (event.type == E_LOGICAL && event.code == L_SELECT) return Choose();
  return Container::Event(event);
}

// An unselectable item, or one that holds submenu items, returns 0 without calling its user
// function.
EventCode MenuItem::Choose() {
  if (!Selectable()) return 0;
  for (Object* c : Children())
    if (c->SearchId() == ID_MENU_ITEM) return 0;  // it opens its submenu
  return CallUserFunction(UIEvent(L_SELECT, nullptr, this), L_SELECT);
}

Menu::Menu(unsigned flags) : Container(0, 0, 0, 0, flags) { searchId_ = ID_MENU; }

namespace {
// Depth-first search through container children only; a matching item wins before its own subitems
// are searched.
MenuItem* FindItem(const Container* c, int value) {
  for (Object* o : c->Children()) {
    auto* cont = dynamic_cast<Container*>(o);
    if (!cont) continue;
    if (auto* item = dynamic_cast<MenuItem*>(o); item && item->Value() == value) return item;
    if (MenuItem* hit = FindItem(cont, value)) return hit;
  }
  return nullptr;
}
}  // namespace

MenuItem* Menu::FindByValue(int value) const { return FindItem(this, value); }

// ---- timers -------------------------------------------------------------------------

Timer::Timer(Object* receiver, unsigned long ms)
    : Object(0, 0, 0, 0), receiver_(receiver), receiverSerial_(receiver ? receiver->Serial() : 0), ms_(ms) {
  searchId_ = ID_TIMER;
}

// The platform timer is keyed by this object's address, the same key that Start and Stop use.
Timer::~Timer() { plat::StopTimer({reinterpret_cast<std::uintptr_t>(this), 0}); }

// Events queued by an earlier run are purged first. For 0 and 0xFFFFFFFF the timer is marked
// running, but only a pending platform timer is stopped and no new one is set.
void Timer::Start() {
  if (EventManager* em = Em()) em->PurgeTimer(this);
  running_ = true;
  if (ms_ == 0 || ms_ == 0xFFFFFFFFul) {
    plat::StopTimer({reinterpret_cast<std::uintptr_t>(this), 0});
    return;
  }
  std::uint64_t serial = Serial();
  plat::StartTimer({reinterpret_cast<std::uintptr_t>(this), 0}, static_cast<std::int64_t>(ms_),
                   [this, serial](std::uint64_t) {
                     if (!Alive(this, serial)) return;
                     running_ = false;
                     if (!receiver_ || !Alive(receiver_, receiverSerial_)) return;
                     if (EventManager* em = Em()) em->Put(UIEvent(E_TIMER, receiver_, this));
                   });
}

// Also purges an E_TIMER already queued, so none is delivered after Stop.
void Timer::Stop() {
  running_ = false;
  plat::StopTimer({reinterpret_cast<std::uintptr_t>(this), 0});
  if (EventManager* em = Em()) em->PurgeTimer(this);
}

}  // namespace kit
