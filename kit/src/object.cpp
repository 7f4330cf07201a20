/*
 * Gives every UI object a parent pointer, geometry, flags and a serial number. A global registry
 * maps each live object to its serial, so Alive(pointer, serial) detects an object deleted during
 * a call, even when a new object reuses its address. Destruction detaches the object from its
 * parent, purges its queued events and takes it off the focus chain. Container holds its children
 * in order and deletes them with itself. It forwards the events it does not handle to its current
 * child, and asks the window manager to update the focus when that child changes.
 */
#include "kit/object.h"

#include <algorithm>
#include <unordered_map>

#include "kit/controls.h"
#include "kit/manager.h"
#include "platform/text.h"

namespace kit {
namespace {

// Created on first use, so it exists for objects built during static initialisation.
std::unordered_map<const Object*, std::uint64_t>& Registry() {
  static std::unordered_map<const Object*, std::uint64_t> live;
  return live;
}
// Starts at 1 and is never reused.
std::uint64_t g_nextSerial = 1;

WindowManager* Wm() {
  Application* a = App();
  return a ? a->windowsIfAny() : nullptr;
}

bool NameMatches(const Object* o, const char* name) {
  return o->StringId() && name && plat::EqualNoCase(o->StringId(), name);
}

}  // namespace

// An object rebuilt at a freed address has a new serial, so the old pair gives false.
bool Alive(const Object* object, std::uint64_t serial) {
  auto it = Registry().find(object);
  return it != Registry().end() && it->second == serial;
}

Object::Object(int left, int top, int width, int height, unsigned flags)
    : geom_{left, top, width, height}, flags_(flags), serial_(g_nextSerial++) {
  Registry()[this] = serial_;
}

Object::~Object() {
  // Detaching first runs the parent's ChildRemoved and the window manager's Forget. The registry
  // entry is erased last, so the object still counts as alive during these calls.
  if (parent_) parent_->Detach(this);
  if (Application* a = App()) {
    if (EventManager* em = a->eventsIfAny()) em->Purge(this);
    if (WindowManager* wm = a->windowsIfAny(); wm && wm != this) wm->Forget(this);
    a->display().ObjectDeleted(this);
  }
  Registry().erase(this);
}

void Object::SetStoredName(const std::string& name) {
  storedName_ = name;
  // stringId_ points into storedName_, so it stays valid until the next call or the object's
  // deletion.
  stringId_ = storedName_.c_str();
}

// Climbs to the object just below the window manager, or to the root. The result is null when that
// object is not a Window.
Window* Object::TopWindow() const {
  const Object* o = this;
  while (o->parent_ && o->parent_->SearchId() != ID_WINDOW_MANAGER) o = o->parent_;
  return dynamic_cast<Window*>(const_cast<Object*>(o));
}

// The nearest Window, counting this object itself.
Window* Object::EnclosingWindow() const {
  for (const Object* o = this; o; o = o->parent_)
    if (auto* w = dynamic_cast<Window*>(const_cast<Object*>(o))) return w;
  return nullptr;
}

bool Object::IsDescendantOf(const Object* ancestor) const {
  for (const Object* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void Object::SetGeometry(int left, int top, int width, int height) {
  geom_ = {left, top, width, height};
  Changed();
}

void Object::SetSelectable(bool on) {
  if (on) flags_ &= ~OF_NON_SELECTABLE;
  else flags_ |= OF_NON_SELECTABLE;
  Changed();
}

EventCode Object::CallUserFunction(const UIEvent& event, EventCode ccode) {
  if (!userFunction_) return 0;
  return userFunction_(this, event, ccode);
}

void Object::Redisplay() { Event(UIEvent(S_REDISPLAY)); }

void Object::Changed() {
  if (Application* a = App()) a->display().ObjectChanged(this);
}

EventCode Object::Event(const UIEvent& event) {
  bool help = (event.type == E_NATIVE && event.message == NM_HELP) ||
              (event.type == E_LOGICAL && event.code == L_HELP);
  if (help) {
    // Up first, so that the parent's context is asked before this object's.
    if (parent_ && parent_->SearchId() != ID_WINDOW_MANAGER) return parent_->Event(event);
    return 0;
  }
  // Other native messages are ignored by plain objects.
  if (event.type == E_NATIVE) return 0;
  switch (event.code) {
    case S_CURRENT:
    case S_NON_CURRENT:
    case L_SELECT:
      // These reach the user function, if one is set, with the event's own code.
      return userFunction_ ? CallUserFunction(event, event.code) : 0;
    case S_REDISPLAY:
      Changed();
      return 0;
    case S_SUBTRACT:
    case S_DEINITIALIZE:
      return 0;
    default:
      return S_UNKNOWN;
  }
}

void* Object::Information(int request, void* data) {
  switch (request) {
    case I_FIND_NUMBER:
      // data points to an int. The object itself is returned on a match.
      return (data && numberId_ == *static_cast<const int*>(data)) ? this : nullptr;
    case I_FIND_NAME:
      return NameMatches(this, static_cast<const char*>(data)) ? this : nullptr;
    default:
      return nullptr;
  }
}

// ---- Container -----------------------------------------------------------------

Container::Container(int left, int top, int width, int height, unsigned flags)
    : Object(left, top, width, height, flags) {
  searchId_ = ID_CONTAINER;
}

// A child's parent_ is cleared before it is deleted, so its destructor does not detach it from
// this dying container.
Container::~Container() {
  // First added, first deleted. The list is taken over at once: erasing each child from the
  // front would move all the others every time, which a list of many rows cannot afford.
  std::vector<Object*> children;
  children.swap(children_);
  currentChild_ = nullptr;
  for (Object* c : children) {
    c->parent_ = nullptr;
    delete c;
  }
}

EventCode Container::Event(const UIEvent& event) {
  if (event.type == E_NATIVE) return Object::Event(event);
  switch (event.code) {
    case S_SUBTRACT: {
      // Every child (and so every descendant) first: the caller's code after this call
      // sees the stored values.
      std::vector<std::pair<Object*, std::uint64_t>> kids;
      for (Object* c : children_) kids.emplace_back(c, c->Serial());
      for (auto& [c, serial] : kids)
        if (Alive(c, serial) && c->parent_ == this) c->Event(event);
      return 0;
    }
    case S_CURRENT:
    case S_NON_CURRENT:
    case S_REDISPLAY:
    case L_SELECT:
    case L_HELP:
    case S_DEINITIALIZE:
      return Object::Event(event);
    // These are never passed to the current child.
    case E_TIMER:
    case S_CLOSE:
    case L_EXIT:
    case S_FILL_ROW:
      return S_UNKNOWN;
    default:
      // Any other logical event goes to the current child, or gives S_UNKNOWN when there is none.
      if (currentChild_) return currentChild_->Event(event);
      return S_UNKNOWN;
  }
}

void* Container::Information(int request, void* data) {
  switch (request) {
    case I_FIND_NUMBER:
      if (data) return FindChild(*static_cast<const int*>(data));
      return nullptr;
    case I_FIND_NAME:
      return FindChild(static_cast<const char*>(data));
    case I_CURRENT_CHILD:
      return currentChild_;
    default:
      return Object::Information(request, data);
  }
}

// Checks the container itself, then only its direct children, by case-insensitive name.
Object* Container::FindChild(const char* name) const {
  if (!name) return nullptr;
  if (NameMatches(this, name)) return const_cast<Container*>(this);
  for (Object* c : children_)
    if (NameMatches(c, name)) return c;
  return nullptr;
}

Object* Container::FindChild(int number) const {
  if (NumberId() == number) return const_cast<Container*>(this);
  for (Object* c : children_)
    if (c->NumberId() == number) return c;
  return nullptr;
}

// Appends at the end. A child of another container is moved, and a child already here moves to the
// end. Null and the container itself are ignored.
Container& Container::Add(Object* child) {
  if (!child || child == this) return *this;
  if (child->parent_) child->parent_->Detach(child);
  children_.push_back(child);
  child->parent_ = this;
  Changed();
  return *this;
}

// Sends S_SUBTRACT before detaching. The child is not deleted.
Object* Container::Subtract(Object* child) {
  if (!child || child->parent_ != this) return nullptr;
  std::uint64_t serial = child->Serial();
  child->Event(UIEvent(S_SUBTRACT));
  if (Alive(child, serial) && child->parent_ == this) Detach(child);
  Changed();
  return child;
}

// Deletes children last first, each after S_SUBTRACT.
void Container::Clear() {
  while (!children_.empty()) {
    Object* c = children_.back();
    Subtract(c);
    if (c->parent_ == this) Detach(c);
    delete c;
  }
}

// Returns null for an index out of range.
Object* Container::Child(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Container::IndexOf(const Object* child) const {
  auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

// Null clears the current child, and a non-child is ignored. Focus is updated only when this
// container is on the focus chain.
void Container::SetCurrent(Object* child) {
  if (child && child->parent_ != this) return;
  if (currentChild_ == child) return;
  currentChild_ = child;
  Changed();
  if (WindowManager* wm = Wm(); wm && wm->OnFocusChain(this)) wm->UpdateFocus();
}

void Container::ChildRemoved(Object*) {}

// Detaching sends no S_SUBTRACT and deletes nothing, and a child that is not here is a no-op. The
// check against the manager keeps it from forgetting itself.
void Container::Detach(Object* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parent_ = nullptr;
  if (currentChild_ == child) currentChild_ = nullptr;
  ChildRemoved(child);
  if (WindowManager* wm = Wm(); wm && wm != child) wm->Forget(child);
}

}  // namespace kit
