// The object tree: every kit object (Object) and the objects that hold children (Container).
//
// Offers: identity (number id, string id kept as the very pointer given, class search id),
// geometry, flags, text, value and user function; the base Event handling that derived
// classes call explicitly ("kit first, then own" or the reverse); information requests 1, 2,
// 18, 26 and 27; children in add order (display and tab order) with one current child.
//
// Base handling: -20 goes to every child before it returns, so a container's own code after
// its base call sees stored children; -13 and -204 are delivered by the kit to each object of
// the focus chain separately; other logical codes a container does not consume go down the
// current child; help requests (WM_HELP, 1009) go up to the parent, so every level can add
// its help context after its base call and the innermost one is asked last.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/event.h"

namespace kit {

class Container;

// Class search ids. Containers are above 1000.
enum SearchId : int {
  ID_OBJECT = 1, ID_BORDER = 2, ID_TITLE = 3, ID_PROMPT = 4, ID_STRING = 5, ID_INTEGER = 6,
  ID_DATE = 7, ID_TIME = 8, ID_TEXT = 9, ID_IMAGE = 10, ID_BUTTON = 11, ID_SCROLL_BAR = 12,
  ID_TIMER = 13,
  ID_CONTAINER = 1001, ID_WINDOW = 1002, ID_GROUP = 1003, ID_COMBO_BOX = 1004, ID_VT_LIST = 1005,
  ID_SPIN_CONTROL = 1006, ID_NOTEBOOK = 1007, ID_TABLE = 1008, ID_TABLE_RECORD = 1009,
  ID_TABLE_HEADER = 1010, ID_STATUS_BAR = 1011, ID_TOOL_BAR = 1012, ID_MENU = 1013,
  ID_MENU_ITEM = 1014, ID_WINDOW_MANAGER = 1015,
};

struct Geometry {
  int left = 0, top = 0, width = 0, height = 0;  // in cells, or tenths with OF_MINICELL
};

class Object {
 public:
  Object(int left, int top, int width, int height, unsigned flags = 0);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  virtual EventCode Event(const UIEvent& event);
  virtual void* Information(int request, void* data);

  // Identity. StringId() returns the pointer given to SetStringId (help compares pointers);
  // SetStoredName keeps a copy (objects loaded from storage).
  const char* StringId() const { return stringId_; }
  void SetStringId(const char* name) { stringId_ = name; }
  void SetStoredName(const std::string& name);
  int NumberId() const { return numberId_; }
  void SetNumberId(int n) { numberId_ = n; }
  int SearchId() const { return searchId_; }

  Container* Parent() const { return parent_; }
  Window* TopWindow() const;       // the top-level window holding it (itself for one)
  Window* EnclosingWindow() const; // the nearest window above it (nested windows count)
  bool IsDescendantOf(const Object* ancestor) const;

  Geometry GetGeometry() const { return geom_; }
  void SetGeometry(int left, int top, int width, int height);
  bool MiniCell() const { return (flags_ & OF_MINICELL) != 0; }

  unsigned Flags() const { return flags_; }
  void SetFlags(unsigned flags) { flags_ = flags; Changed(); }
  bool Selectable() const { return (flags_ & OF_NON_SELECTABLE) == 0; }
  void SetSelectable(bool on);
  bool IsCurrent() const { return current_; }  // in the focus chain

  virtual const char* Text() const { return nullptr; }
  virtual void SetText(const char*) {}

  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  UserFunction GetUserFunction() const { return userFunction_; }
  void SetUserFunction(UserFunction fn) { userFunction_ = fn; }
  EventCode CallUserFunction(const UIEvent& event, EventCode ccode);

  // Sends -17 to the object itself.
  void Redisplay();

  // Whether the user can focus it (display and test driver).
  virtual bool Focusable() const { return Selectable(); }

  std::uint64_t Serial() const { return serial_; }

 protected:
  void Changed();  // tells the display that the object's state changed
  int searchId_ = ID_OBJECT;

 private:
  friend class Container;
  friend class WindowManager;
  Container* parent_ = nullptr;
  int numberId_ = 0;
  const char* stringId_ = nullptr;
  std::string storedName_;
  Geometry geom_;
  unsigned flags_ = 0;
  int value_ = 0;
  UserFunction userFunction_ = nullptr;
  bool current_ = false;
  std::uint64_t serial_ = 0;
};

class Container : public Object {
 public:
  Container(int left, int top, int width, int height, unsigned flags = 0);
  ~Container() override;  // deletes the children, first added first

  EventCode Event(const UIEvent& event) override;
  void* Information(int request, void* data) override;

  // Appends (display and tab order); the child leaves a former parent without -20.
  virtual Container& Add(Object* child);
  // Takes a child off: -20 to its whole subtree, the object is kept. Returns it.
  virtual Object* Subtract(Object* child);
  // Subtracts and deletes every child.
  void Clear();

  const std::vector<Object*>& Children() const { return children_; }
  int Count() const { return static_cast<int>(children_.size()); }
  Object* Child(int index) const;
  int IndexOf(const Object* child) const;

  Object* Current() const { return currentChild_; }
  // Makes the child current; when this container is on the focus chain the old chain
  // gets -13 and the new one -204 before this returns.
  virtual void SetCurrent(Object* child);

  // Information requests 1 and 2: self, then the direct children; first match wins.
  Object* FindChild(const char* name) const;
  Object* FindChild(int number) const;

 protected:
  // Called when a child is detached (subtracted or deleted); keeps current valid.
  virtual void ChildRemoved(Object* child);

 private:
  friend class Object;
  friend class WindowManager;
  void Detach(Object* child);
  std::vector<Object*> children_;
  Object* currentChild_ = nullptr;
};

// True when an object with this serial still lives at this address.
bool Alive(const Object* object, std::uint64_t serial);

}  // namespace kit
