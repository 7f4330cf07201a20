// Windows, decorations and controls of the kit.
//
// Offers: Window (code-built or loaded from a storage file by name), Border, Title (number
// id -5), Prompt, String (own text or the caller's buffer with OF_NO_ALLOCATE), Integer,
// Date, Time, Text, Image, Button (plain, check box, radio, send-message), Group, ScrollBar,
// ComboBox, VtList, SpinControl, Notebook, Table with header and row record, StatusBar,
// ToolBar, menus and menu items, and Timer objects that send event 70 to their window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kit/object.h"

namespace kit {

class Storage;

class Window : public Container {
 public:
  Window(int left, int top, int width, int height, unsigned flags = 0);
  // Loads the stored window of that name from storage (the default storage when null).
  // A missing window or storage leaves an empty window and StorageError() says why.
  explicit Window(const char* storedName, Storage* storage = nullptr);
  ~Window() override;

  EventCode Event(const UIEvent& event) override;

  class Title* TitleObject() const;   // the child with number id -5, or nullptr
  void SetTitle(const char* text);    // text of the title object (made when missing)
  const char* Text() const override;  // the title text
  void SetText(const char* text) override { SetTitle(text); }

  bool IsTopLevel() const;            // held by the window manager
  // Asked before the window manager closes this window (not the owner window, which has the
  // manager's exitQuery): false keeps it open. Teardown (DestroyAll) does not ask.
  virtual bool MayClose() { return true; }
  // The native handle of a top-level window: made on first use, ended with the window.
  plat::HWND NativeHandle();
  plat::HWND HandleIfAny() const { return hwnd_; }

  const std::string& StorageError() const { return storageError_; }
  void SetStorageError(const std::string& e) { storageError_ = e; }

 private:
  plat::HWND hwnd_ = 0;
  std::string storageError_;
};

class Border : public Object {
 public:
  explicit Border(unsigned flags = 0);
  bool Focusable() const override { return false; }
};

class Title : public Object {
 public:
  explicit Title(const char* text, unsigned flags = 0);
  const char* Text() const override { return text_.c_str(); }
  void SetText(const char* text) override;
  bool Focusable() const override { return false; }

 private:
  std::string text_;
};

class Prompt : public Object {
 public:
  Prompt(int left, int top, const char* text, unsigned flags = 0);
  Prompt(int left, int top, int width, const char* text, unsigned flags = 0);
  const char* Text() const override { return text_.c_str(); }
  void SetText(const char* text) override;
  bool Focusable() const override { return false; }

 private:
  std::string text_;
};

// A text field. maxLength < 0: unlimited. With OF_NO_ALLOCATE the text is the caller's
// buffer (maxLength characters and a NUL), edited in place.
class String : public Object {
 public:
  String(int left, int top, int width, const char* text, int maxLength = -1, unsigned flags = 0,
         UserFunction fn = nullptr);
  const char* Text() const override;
  void SetText(const char* text) override;  // cut to maxLength
  char* DataGet() { return const_cast<char*>(Text()); }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  // Binds the field to an outside buffer (no-allocate), keeping its capacity maxLength + 1.
  void BindBuffer(char* buffer, int maxLength);
  char* Buffer() const { return buffer_; }
  bool ViewOnly() const { return (Flags() & OF_VIEW_ONLY) != 0; }
  unsigned StringFlags() const { return stringFlags_; }
  void SetStringFlags(unsigned flags);
  bool IsPassword() const { return (stringFlags_ & STF_PASSWORD) != 0; }
  // What a display shows of the text: one '*' per character of a password field.
  std::string ShownText() const;
  // Selects the whole text, as a display shows it, so that what is typed next replaces it. A
  // new text and the loss of the focus end the selection.
  void SelectAll();
  bool AllSelected() const { return allSelected_; }
  // Counts the SelectAll calls, so that a display carries out each one once.
  unsigned SelectRequests() const { return selectRequests_; }
  // What a person types into the field: it replaces the selected text, else it goes on at the
  // end; keys past maxLength are not taken, and a longer text already there stays whole.
  void TypeKeys(const char* keys);
  EventCode Event(const UIEvent& event) override;

 protected:
  String(int searchId, int left, int top, int width, const char* text, int maxLength, unsigned flags);

 private:
  std::string text_;
  char* buffer_ = nullptr;
  int maxLength_ = -1;
  unsigned stringFlags_ = 0;
  bool allSelected_ = false;
  unsigned selectRequests_ = 0;
};

class Text : public String {
 public:
  Text(int left, int top, int width, int height, const char* text, int maxLength = -1,
       unsigned flags = 0);
};

class Integer : public Object {
 public:
  Integer(int left, int top, int width, int value = 0, unsigned flags = 0);
  int Get() const { return number_; }
  void Set(int v);
  const char* Text() const override { return shown_.c_str(); }
  void SetText(const char* text) override;  // decimal; anything else reads as 0

 private:
  int number_ = 0;
  std::string shown_;
};

class Date : public Object {
 public:
  Date(int left, int top, int width, unsigned flags = 0);
  void Get(int& day, int& month, int& year) const;
  void Set(int day, int month, int year);  // four-digit year
  const char* Text() const override { return shown_.c_str(); }
  void SetText(const char* text) override;  // "d.m.yyyy"

 private:
  int d_ = 1, m_ = 1, y_ = 1996;
  std::string shown_;
};

class Time : public Object {
 public:
  Time(int left, int top, int width, unsigned flags = 0);
  void Get(int& hour, int& minute) const;
  void Set(int hour, int minute);
  const char* Text() const override { return shown_.c_str(); }
  void SetText(const char* text) override;  // "h:mm"

 private:
  int h_ = 0, m_ = 0;
  std::string shown_;
};

class Image : public Object {
 public:
  Image(int left, int top, int width, int height, const char* pictureName, unsigned flags = 0);
  const char* Text() const override { return picture_.c_str(); }
  void SetText(const char* name) override { picture_ = name ? name : ""; }
  bool Focusable() const override { return false; }

 private:
  std::string picture_;
};

class Button : public Object {
 public:
  Button(int left, int top, int width, const char* text, unsigned buttonFlags = 0,
         unsigned flags = 0, UserFunction fn = nullptr, int value = 0);
  EventCode Event(const UIEvent& event) override;

  const char* Text() const override { return text_.c_str(); }
  void SetText(const char* text) override;
  unsigned ButtonFlags() const { return buttonFlags_; }
  void SetButtonFlags(unsigned f) { buttonFlags_ = f; }
  bool IsCheckBox() const { return (buttonFlags_ & BF_CHECK_BOX) != 0; }
  bool IsRadio() const { return (buttonFlags_ & BF_RADIO_BUTTON) != 0; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool on);  // no effect on other buttons
  // The window's default button: Return presses it (see DefaultButton).
  bool IsDefault() const { return default_; }
  void SetDefault(bool on) { default_ = on; }
  // The press (== Event(1002)): a check box toggles, a radio button is selected and its
  // sibling radio buttons cleared; the user function gets 1002; a send-message button (or one
  // with value -11) then puts its value for its top-level window. Returns the user
  // function's result.
  EventCode Press();

 private:
  std::string text_;
  unsigned buttonFlags_ = 0;
  bool selected_ = false;
  bool default_ = false;
};

// What the keys of a dialog press: Return the selectable button marked default, Escape the
// first selectable plain button of value -11 (the one that closes the window); depth-first in
// tab order, nullptr when the window has none.
Button* DefaultButton(Object* window);
Button* CancelButton(Object* window);

class Group : public Container {
 public:
  Group(int left, int top, int width, int height, const char* caption, unsigned flags = 0);
  const char* Text() const override { return caption_.c_str(); }
  void SetText(const char* text) override;

 private:
  std::string caption_;
};

class ScrollBar : public Object {
 public:
  enum Kind { VERTICAL, HORIZONTAL };
  explicit ScrollBar(Kind kind = VERTICAL, unsigned flags = 0);
  Kind GetKind() const { return kind_; }
  void SetKind(Kind k) { kind_ = k; }
  bool Focusable() const override { return false; }

 private:
  Kind kind_;
};

// Items are its children (text items and any other object, scroll bars included; only
// non-scroll-bar children count as items).
class ComboBox : public Container {
 public:
  ComboBox(int left, int top, int width, int listHeight, unsigned listFlags = 0,
           unsigned flags = 0);
  Container& Add(Object* child) override;  // the first item becomes current
  int ItemCount() const;
  Object* Item(int index) const;
  int CurrentIndex() const;                // -1: none
  Object* CurrentItem() const;
  void SetCurrentIndex(int index);         // shows the item's text; -1 clears
  // The user picks an item: it becomes current and its user function gets 1002.
  EventCode ChooseItem(int index);
  const char* Text() const override { return text_.c_str(); }
  void SetText(const char* text) override;  // also makes the first matching item current
  // Typed text (not for view-only combos); the matching item, if any, becomes current.
  void TypeText(const char* text);
  // Whether the user chose an item or typed (ChooseItem, TypeText) since the combo was made;
  // what the program sets (Add, SetText, SetCurrentIndex) leaves it as it is.
  bool UserChanged() const { return userChanged_; }
  void ClearItems();                        // subtracts and deletes every item
  bool ViewOnly() const { return (Flags() & OF_VIEW_ONLY) != 0; }
  int ListHeight() const { return listHeight_; }
  void SetListHeight(int h) { listHeight_ = h; }
  unsigned ListFlags() const { return listFlags_; }

 protected:
  void ChildRemoved(Object* child) override;

 private:
  std::string text_;
  int listHeight_;
  unsigned listFlags_;
  bool userChanged_ = false;
};

class VtList : public Container {
 public:
  VtList(int left, int top, int width, int height, unsigned listFlags = 0, unsigned flags = 0);
  Container& Add(Object* child) override;
  int ItemCount() const;
  Object* Item(int index) const;
  Object* CurrentItem() const;
  int CurrentIndex() const;
  EventCode ChooseItem(int index);  // current + the item's user function with 1002

 private:
  unsigned listFlags_;
};

// Holds one field; up and down become information requests 26 and 27 on it.
class SpinControl : public Container {
 public:
  SpinControl(int left, int top, int width, Object* field, int step = 1, unsigned flags = 0);
  Object* Field() const { return Count() ? Child(0) : nullptr; }
  int Step() const { return step_; }
  void Up();
  void Down();

 private:
  int step_;
};

// Pages are its children (windows with a title object as tab text, or groups).
class Notebook : public Container {
 public:
  Notebook(int left, int top, int width, int height, unsigned flags = 0);
  EventCode Event(const UIEvent& event) override;  // consumes -600 - k
  Container& Add(Object* page) override;             // the first page is shown
  int CurrentPage() const;
  int PageCount() const { return Count(); }
  Object* Page(int k) const { return Child(k); }
  void ShowPage(int k);            // old page -13, new page -204; nothing when shown already
  static const char* TabText(Object* page);
};

// The row record: named fields that the row function fills for each row (-700) and reads
// when a row is chosen (-204). Its Value() is the value of that row.
class TableRecord : public Container {
 public:
  TableRecord(int width, int height, UserFunction fn = nullptr, unsigned flags = 0);
};

class TableHeader : public Container {
 public:
  TableHeader(int width, int height, unsigned flags = 0);
};

class Table : public Container {
 public:
  Table(int left, int top, int width, int height, int maxRows, unsigned flags = 0);
  void SetHeader(Container* header);
  void SetRecord(TableRecord* record);
  TableHeader* Header() const { return header_; }
  TableRecord* Record() const { return record_; }
  // count rows; row r shows the record filled for value(r).
  void SetRows(int count, std::function<int(int row)> value);
  template <class T>
  void SetRows(int count, const T* list) {
    SetRows(count, [list](int r) { return static_cast<int>(list[r]); });
  }
  int RowCount() const { return rowCount_; }
  int MaxRows() const { return maxRows_; }
  int RowValueAt(int row) const;
  int CurrentRow() const { return currentRow_; }
  // Makes the row current; when the table is on screen the row function gets -204.
  void SetCurrentRow(int row);
  EventCode ChooseRow(int row);          // the user picks it: current + -204
  // Runs -700 for the row and returns the texts of the record's fields.
  std::vector<std::string> FillRow(int row);
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int VisibleRowCount() const;           // rows that fit the table's height

 private:
  TableHeader* header_ = nullptr;
  TableRecord* record_ = nullptr;
  std::function<int(int)> value_;
  int rowCount_ = 0;
  int maxRows_;
  int currentRow_ = -1;
  int topRow_ = 0;
};

class StatusBar : public Container {
 public:
  explicit StatusBar(int height = 1, unsigned flags = 0);
};

class ToolBar : public Container {
 public:
  ToolBar(int left, int top, int width, int height, unsigned flags = 0);
};

// A pull-down or pop-up menu item; its children form its submenu.
class MenuItem : public Container {
 public:
  MenuItem(const char* text, int value = 0, UserFunction fn = nullptr, unsigned flags = 0);
  const char* Text() const override { return text_.c_str(); }
  void SetText(const char* text) override;
  EventCode Event(const UIEvent& event) override;
  // The user picks it: a selectable item without submenu notifies its user function (1002).
  EventCode Choose();
  bool Focusable() const override { return false; }

 private:
  std::string text_;
};

// A menu bar (pull-down menu) or a pop-up menu; its children are MenuItems.
class Menu : public Container {
 public:
  explicit Menu(unsigned flags = 0);
  MenuItem* FindByValue(int value) const;  // anywhere below
  bool Focusable() const override { return false; }
};

// Sends event 70 to its window when it expires. An interval of 0 or 0xFFFFFFFF never
// expires. One-shot: Start and Restart arm it again. Stopping, restarting and deleting drop
// an expiry that is still queued.
class Timer : public Object {
 public:
  Timer(Object* receiver, unsigned long ms);
  ~Timer() override;
  void Start();
  void Restart() { Start(); }
  void Stop();
  bool Running() const { return running_; }
  unsigned long Interval() const { return ms_; }
  void SetInterval(unsigned long ms) { ms_ = ms; }
  Object* Receiver() const { return receiver_; }
  bool Focusable() const override { return false; }

 private:
  Object* receiver_;
  std::uint64_t receiverSerial_;
  unsigned long ms_;
  bool running_ = false;
};

}  // namespace kit
