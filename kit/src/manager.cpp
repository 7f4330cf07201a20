/*
 * Runs the event loop of a windowed application. Application installs itself as the global App()
 * and owns an EventManager and a WindowManager. The EventManager merges posted platform messages,
 * watched descriptors and due timers into one queue. Loop takes each event and hands it to the
 * WindowManager, which routes it by native handle, target or front window. The WindowManager also
 * keeps the focus chain, the objects from the active window down through each container's current
 * child, and sends S_CURRENT and S_NON_CURRENT as it changes. Because handlers may delete objects,
 * every call into one is followed by an Alive check on its saved serial. SearchPath finds files
 * along a list of directories.
 */
#include "kit/manager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/fdwatch.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/worker_box.h"

namespace kit {
namespace {
// Set by the Application constructor and restored to the previous application by its destructor,
// so applications nest.
Application* g_app = nullptr;

// Pages change their current flag on the focus chain but get no S_CURRENT or S_NON_CURRENT event.
bool IsNotebookPage(const Object* o) {
  return o->Parent() && o->Parent()->SearchId() == ID_NOTEBOOK;
}

// Used when a container has no current child, to choose the first child that may take the focus.
bool NeverFocused(const Object* o) {
  switch (o->SearchId()) {
    case ID_BORDER: case ID_TITLE: case ID_PROMPT: case ID_IMAGE: case ID_SCROLL_BAR:
    case ID_TIMER: case ID_MENU: case ID_MENU_ITEM: case ID_TABLE_HEADER:
      return true;
    default:
      return !o->Focusable();
  }
}

// The chain goes on below these; combos, lists, tables and menus are leaves of it.
bool ChainDescends(const Object* o) {
  // ComputeChain casts to Container whenever this is true.
  switch (o->SearchId()) {
    case ID_WINDOW: case ID_GROUP: case ID_CONTAINER: case ID_SPIN_CONTROL: case ID_NOTEBOOK:
    case ID_STATUS_BAR: case ID_TOOL_BAR:
      return true;
    default:
      return false;
  }
}
}  // namespace

Application* App() { return g_app; }

void Display::WaitForWork(int timeoutMs) { plat::WaitForWork(timeoutMs); }

// ---- EventManager ---------------------------------------------------------------

EventManager::EventManager(int) {}

EventManager::~EventManager() {
  // Posted messages still queued are handed back to the platform layer's disposers.
  for (const UIEvent& e : queue_)
    if (e.type == E_NATIVE && !plat::IsWindow(e.hwnd)) plat::PostMessage(e.hwnd, e.message, e.wParam, e.lParam);
}

// Drains every posted message into the queue, so posted messages keep their order ahead of
// anything put later.
void EventManager::TakePosted() {
  plat::MSG msg;
  while (plat::PeekMessage(msg)) queue_.push_back(UIEvent::Native(msg.hwnd, msg.message, msg.wParam, msg.lParam));
}

void EventManager::Put(const UIEvent& event) {
  TakePosted();  // what was posted before this put comes first
  queue_.push_back(event);
}

// Returns 0 with an event, or -1 when wait is false and nothing is ready. With wait true it only
// returns once an event exists.
int EventManager::Get(UIEvent& event, bool wait) {
  for (;;) {
    // Watched descriptors (the CTI server conversation) post what they receive, and boxes of
    // worker threads are shown here, whatever display draws the windows.
    plat::PollWatchedFds();
    plat::ShowWorkerBoxes();
    TakePosted();
    if (!queue_.empty()) {
      event = queue_.front();
      queue_.pop_front();
      return 0;
    }
    // Timer callbacks may have queued events, so the queue is checked again before waiting.
    if (plat::RunDueTimers() > 0) continue;
    if (!wait) return -1;
    std::int64_t due = plat::NextTimerDueMs();
    // A negative due time means no timer, and the wait has no bound. A due time of 5000000000 ms
    // is clamped to INT_MAX.
    int timeout = due < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(due, INT_MAX));
    if (g_app) g_app->display().WaitForWork(timeout);
    else plat::WaitForWork(timeout);
  }
}

bool EventManager::Idle() {
  TakePosted();
  // NextTimerDueMs returns 0 when a timer is due now, so either no timer or a future one counts as
  // idle.
  return queue_.empty() && plat::NextTimerDueMs() != 0;
}

void EventManager::DeviceState(int device, int state) {
  // Only the mouse is handled: DM_WAIT turns the busy state on, and any other state turns it off.
  if (device == D_MOUSE && g_app) g_app->display().SetBusy(state == DM_WAIT);
}

// Events aimed at the object are dropped, and so are a timer's own events. Other events keep
// running with their source cleared, so no handler reaches the deleted object through it.
void EventManager::Purge(const Object* object) {
  bool isTimer = object->SearchId() == ID_TIMER;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->target == object || (isTimer && it->source == object)) {
      it = queue_.erase(it);
      continue;
    }
    if (it->source == object) it->source = nullptr;
    ++it;
  }
  if (auto* w = dynamic_cast<const Window*>(object); w && w->HandleIfAny()) {
    plat::HWND h = w->HandleIfAny();
    std::vector<UIEvent> dead;
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->type == E_NATIVE && it->hwnd == h) {
        dead.push_back(*it);
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    // The handle is gone, so posting again hands each message to its disposer.
    for (const UIEvent& e : dead) plat::PostMessage(e.hwnd, e.message, e.wParam, e.lParam);
  }
}

void EventManager::PurgeTimer(const Timer* timer) {
  for (auto it = queue_.begin(); it != queue_.end();) {
    // Only E_TIMER events from this timer are removed. Its other events stay queued.
    if (it->code == E_TIMER && it->source == timer) it = queue_.erase(it);
    else ++it;
  }
}

// ---- WindowManager --------------------------------------------------------------

WindowManager::WindowManager() : Container(0, 0, 0, 0) { searchId_ = ID_WINDOW_MANAGER; }

WindowManager::~WindowManager() { DestroyAll(); }

// Index 0 is the front window, because Add and Focus insert at the beginning.
Window* WindowManager::Front() const {
  return Count() ? static_cast<Window*>(Child(0)) : nullptr;
}

Container& WindowManager::Add(Object* object) {
  auto* w = dynamic_cast<Window*>(object);
  // Only windows are managed, and anything else is ignored.
  if (!w) return *this;
  // Adding a window again only brings it to the front.
  if (w->Parent() == this) {
    auto it = std::find(children_.begin(), children_.end(), w);
    children_.erase(it);
    children_.insert(children_.begin(), w);
  } else {
    if (w->Parent()) w->Parent()->Detach(w);
    children_.insert(children_.begin(), w);
    w->parent_ = this;
    // Called for its effect of creating the native handle before the display is told.
    w->NativeHandle();
    if (g_app) g_app->display().WindowShown(w);
  }
  // The S_CURRENT event with this manager as source is what Event turns into Activate, so
  // activation waits for the queue.
  if (g_app && g_app->eventsIfAny()) g_app->events().Put(UIEvent(S_CURRENT, w, this));
  return *this;
}

Object* WindowManager::Subtract(Object* object) {
  auto* w = dynamic_cast<Window*>(object);
  if (!w || w->Parent() != this) return nullptr;
  std::uint64_t serial = w->Serial();
  // The window sees S_SUBTRACT first and may delete itself. The serial check keeps Detach off a
  // dead pointer.
  w->Event(UIEvent(S_SUBTRACT));
  if (Alive(w, serial) && w->Parent() == this) Detach(w);
  return w;
}

// Called by Detach. When the active window leaves, the chain is cleared and the new front window
// is queued to become current. This is skipped during DestroyAll.
void WindowManager::ChildRemoved(Object* child) {
  if (g_app) g_app->display().WindowHidden(static_cast<Window*>(child));
  if (active_ == child) {
    active_ = nullptr;
    chain_.clear();
    if (Window* f = Front(); f && !tearingDown_ && g_app && g_app->eventsIfAny())
      g_app->events().Put(UIEvent(S_CURRENT, f, this));
  }
}

// Detaches without S_SUBTRACT and without deleting, so the caller keeps the window.
void WindowManager::Release(Window* w) {
  if (w && w->Parent() == this) Detach(w);
}

void WindowManager::Center(Window* w) {
  if (!w) return;
  Geometry g = w->GetGeometry();
  int cols = g_app ? g_app->display().ScreenColumns() : 100;
  int lines = g_app ? g_app->display().ScreenLines() : 37;
  // With mini cells, a 100-column screen is 1000 units wide, so a window 400 wide gets left 300. A
  // window wider than the screen gets 0.
  int scale = w->MiniCell() ? 10 : 1;
  int left = std::max(0, (cols * scale - g.width) / 2);
  int top = std::max(0, (lines * scale - g.height) / 2);
  w->SetGeometry(left, top, g.width, g.height);
}

EventCode WindowManager::Close(Window* w) {
  if (!w) return Count() ? 0 : S_NO_OBJECT;
  // Closing the owner window never deletes it. It returns L_EXIT when no exitQuery is set or the
  // query agrees, and 0 otherwise.
  if (w == owner_) return !exitQuery || exitQuery() ? L_EXIT : 0;
  if (!w->MayClose()) return 0;
  if (w->Parent() == this) Subtract(w);
  delete w;
  // S_NO_OBJECT after the last window closes is what ends Loop.
  return Count() ? 0 : S_NO_OBJECT;
}

bool WindowManager::ClosesOnEscape(Window* w) const {
  return w && w != owner_ && w->Parent() == this && !CancelButton(w);
}

EventCode WindowManager::Event(const UIEvent& event) {
  EventCode r = 0;
  if (event.type == E_NATIVE) {
    Window* w = WindowOfHandle(event.hwnd);
    if (!w) {
      // Its window is gone: the platform layer disposes of what it carries.
      if (!plat::IsWindow(event.hwnd)) plat::PostMessage(event.hwnd, event.message, event.wParam, event.lParam);
    } else if (event.message == NM_HELP) {
      HelpRequest(w);
    } else if (event.message == NM_CLOSE) {
      std::uint64_t serial = w->Serial();
      // The window sees NM_CLOSE first, and is closed only if it survived it.
      w->Event(event);
      if (Alive(w, serial)) r = Close(w);
    } else {
      r = w->Event(event);
    }
  } else {
    Window* target = nullptr;
    if (event.target) target = event.target->TopWindow();
    switch (event.code) {
      case L_EXIT:
        // Returned before the window count check, so an exit always reaches Loop.
        return L_EXIT;
      case S_CLOSE:
      case S_SUBTRACT: {
        Window* w = event.target ? event.target->TopWindow() : Front();
        if (w && w->Parent() == this) r = Close(w);
        break;
      }
      case S_CURRENT:
        if (event.source == this) {
          // Purge drops events aimed at deleted objects, so a queued target is still live. It is
          // activated only if it still belongs here.
          if (auto* w = dynamic_cast<Window*>(event.target); w && w->Parent() == this) Activate(w);
          break;
        }
        // S_CURRENT from any other source is routed like an ordinary event.
        [[fallthrough]];
      default:
        if (event.code == L_HELP) {
          if (Window* w = target ? target : Front()) HelpRequest(w);
        } else if (event.target) {
          r = event.target->Event(event);
        } else if (Window* f = Front()) {
          r = f->Event(event);
        }
        break;
    }
  }
  // Overrides the handler's result whenever no window remains.
  if (Count() == 0) return S_NO_OBJECT;
  return r;
}

void WindowManager::Activate(Window* w) {
  // active_ is set before the event, so a handler can see the window as active. Focus is updated
  // only if the window survived and no handler activated another.
  active_ = w;
  std::uint64_t serial = w->Serial();
  w->Event(UIEvent::Native(w->NativeHandle(), NM_ACTIVATE, 1, 0));
  if (Alive(w, serial) && active_ == w) UpdateFocus();
}

std::vector<Object*> WindowManager::ComputeChain(Window* w) {
  std::vector<Object*> chain;
  if (!w) return chain;
  chain.push_back(w);
  Object* o = w;
  while (ChainDescends(o)) {
    auto* c = static_cast<Container*>(o);
    Object* cur = c->Current();
    // A container with no current child gets its first child that may take the focus, stored as
    // current. A notebook without a current page ends the chain instead. For a window whose group
    // holds a title and then an edit field, the chain is window, group, edit field.
    if (!cur && o->SearchId() != ID_NOTEBOOK) {
      for (Object* child : c->Children())
        if (!NeverFocused(child)) { cur = child; break; }
      c->currentChild_ = cur;
    }
    if (!cur) break;
    chain.push_back(cur);
    o = cur;
  }
  return chain;
}

bool WindowManager::OnFocusChain(const Object* obj) const {
  for (auto& [o, s] : chain_)
    if (o == obj) return true;
  return false;
}

Object* WindowManager::FocusLeaf() const { return chain_.empty() ? nullptr : chain_.back().first; }

void WindowManager::UpdateFocus() {
  // A call made from inside an S_CURRENT or S_NON_CURRENT handler only asks for another round, so
  // events are never sent from nested calls. At most 16 rounds run.
  if (updating_) {
    again_ = true;
    return;
  }
  updating_ = true;
  int rounds = 0;
  do {
    again_ = false;
    std::vector<std::pair<Object*, std::uint64_t>> old;
    for (auto& e : chain_)
      if (Alive(e.first, e.second)) old.push_back(e);
    std::vector<Object*> fresh = (active_ && active_->Parent() == this) ? ComputeChain(active_) : std::vector<Object*>{};
    size_t p = 0;
    while (p < old.size() && p < fresh.size() && old[p].first == fresh[p]) ++p;
    // The new chain is stored before any event, so handlers see the new focus.
    chain_.clear();
    for (Object* o : fresh) chain_.emplace_back(o, o->Serial());
    // Objects leaving the chain lose their flag deepest first.
    for (size_t i = old.size(); i-- > p;) {
      Object* o = old[i].first;
      o->current_ = false;
      if (!IsNotebookPage(o)) {
        o->Event(UIEvent(S_NON_CURRENT));
        if (!Alive(o, old[i].second)) continue;
      }
    }
    for (size_t i = p; i < fresh.size(); ++i) {
      Object* o = fresh[i];
      std::uint64_t serial = chain_[i].second;
      // Skips objects that a handler deleted or that left the chain through Forget.
      if (!Alive(o, serial) || !OnFocusChain(o)) continue;
      o->current_ = true;
      if (!IsNotebookPage(o)) o->Event(UIEvent(S_CURRENT));
    }
  } while (again_ && ++rounds < 16);
  updating_ = false;
}

// Called when an object is detached or deleted. It cuts the chain at the object and clears the
// current flag of that object and of every live object below it.
void WindowManager::Forget(const Object* object) {
  for (size_t i = 0; i < chain_.size(); ++i) {
    if (chain_[i].first == object) {
      for (size_t j = i; j < chain_.size(); ++j)
        if (Alive(chain_[j].first, chain_[j].second)) chain_[j].first->current_ = false;
      chain_.resize(i);
      break;
    }
  }
  if (owner_ == object) owner_ = nullptr;
  if (active_ == object) active_ = nullptr;
}

bool WindowManager::Focus(Object* obj) {
  if (!obj) return false;
  Window* top = obj->TopWindow();
  if (!top || top->Parent() != this) return false;
  // Objects on a page that is not shown cannot take the focus.
  for (Object* o = obj; o != top; o = o->Parent())
    if (IsNotebookPage(o) && o->Parent()->Current() != o) return false;
  // Sets each container's current child directly, without SetCurrent, so no nested focus update
  // runs before the one below.
  for (Object* o = obj; o != top; o = o->Parent()) o->Parent()->currentChild_ = o;
  if (Front() != top) {
    auto it = std::find(children_.begin(), children_.end(), top);
    children_.erase(it);
    children_.insert(children_.begin(), top);
  }
  if (active_ != top) Activate(top);
  else UpdateFocus();
  return true;
}

void WindowManager::HelpRequest(Window* w) {
  Object* leaf = nullptr;
  // For another window, the chain is computed without changing chain_, although ComputeChain may
  // still choose a current child.
  if (w == active_ && !chain_.empty()) leaf = chain_.back().first;
  else {
    std::vector<Object*> c = ComputeChain(w);
    leaf = c.back();
  }
  BeginHelpDispatch();
  UIEvent e = UIEvent::Native(w->NativeHandle(), NM_HELP);
  e.source = leaf;
  // The leaf sends help up through its parents first, as Object::Event does.
  leaf->Event(e);
  EndHelpDispatch();
}

void WindowManager::DestroyAll() {
  // Keeps ChildRemoved from queueing S_CURRENT for each next window while all are being destroyed.
  tearingDown_ = true;
  while (Count()) {
    auto* w = static_cast<Window*>(Child(0));
    std::uint64_t serial = w->Serial();
    w->Event(UIEvent::Native(w->NativeHandle(), NM_DESTROY));
    // A window that deleted itself on NM_DESTROY is already gone, and the loop moves on to the new
    // front window.
    if (!Alive(w, serial)) continue;
    if (w->Parent() == this) Detach(w);
    delete w;
  }
  owner_ = nullptr;
  active_ = nullptr;
  chain_.clear();
  tearingDown_ = false;
}

Window* WindowManager::WindowOfHandle(plat::HWND hwnd) const {
  for (auto& [h, w] : handles_)
    if (h == hwnd) return w;
  return nullptr;
}

void WindowManager::RegisterHandle(plat::HWND hwnd, Window* w) { handles_.emplace_back(hwnd, w); }

void WindowManager::UnregisterHandle(plat::HWND hwnd) {
  // Removes every entry for the handle.
  handles_.erase(std::remove_if(handles_.begin(), handles_.end(), [&](auto& p) { return p.first == hwnd; }),
                 handles_.end());
}

// ---- SearchPath ------------------------------------------------------------------

namespace {
// Splits on ':' and ';' both and drops empty parts, so "a::b;c" gives a, b and c.
void AddDirs(std::vector<std::string>& dirs, const char* list) {
  if (!list) return;
  std::string s(list), cur;
  for (char c : s) {
    if (c == ':' || c == ';') {
      if (!cur.empty()) dirs.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) dirs.push_back(cur);
}
}  // namespace

// Searched in this order: working directory, program directory, ZINC_PATH, then PATH.
SearchPath::SearchPath() {
  dirs_.push_back(plat::WorkingDir());
  dirs_.push_back(plat::ProgramDir());
  AddDirs(dirs_, std::getenv("ZINC_PATH"));
  AddDirs(dirs_, std::getenv("PATH"));
}

std::string SearchPath::Find(const std::string& name) const {
  if (name.empty()) return std::string();
  // A name containing '/' is checked only as given, and a directory there also counts. An empty
  // string means not found.
  if (name.find('/') != std::string::npos) return plat::FileExists(name) ? name : std::string();
  for (const std::string& d : dirs_) {
    std::string p = d + "/" + name;
    // The first existing file that is not a directory wins.
    if (plat::FileExists(p) && !plat::IsDirectory(p)) return p;
  }
  return std::string();
}

// ---- Application ----------------------------------------------------------------

Application::Application(int argc, char** argv, Display* display) : previous_(g_app) {
  if (!display) {
    // Without a display given, the application owns a headless one.
    ownDisplay_ = std::make_unique<HeadlessDisplay>();
    display = ownDisplay_.get();
  }
  display_ = display;
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
  // args_ always has at least one entry, so args_[0] is the program path when argc is 0.
  if (args_.empty()) args_.push_back(plat::ProgramPath());
  g_app = this;
  events_ = std::make_unique<EventManager>(100);
  windows_ = std::make_unique<WindowManager>();
}

Application::~Application() {
  // Windows are deleted while the event manager still exists, so each deleted object's queued
  // events are purged.
  windows_->DestroyAll();
  windows_.reset();
  events_.reset();
  g_app = previous_;
}

EventCode Application::Dispatch(const UIEvent& event) { return windows_->Event(event); }

EventCode Application::Loop() {
  for (;;) {
    // Returns at once when there are no windows, because otherwise Get could wait forever.
    if (windows_->Count() == 0) return S_NO_OBJECT;
    UIEvent e;
    events_->Get(e, true);
    EventCode r = windows_->Event(e);
    if (r == L_EXIT || r == S_NO_OBJECT) return r;
  }
}

int WinMain(void*, void* prevInstance, int argc, char** argv, int (*appMain)(), Display* display) {
  // A non-null previous instance refuses to start and returns 1. The application exists only while
  // appMain runs.
  if (prevInstance) return 1;
  Application app(argc, argv, display);
  return appMain();
}

}  // namespace kit
