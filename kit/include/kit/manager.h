// The event manager, the window manager, the display interface and the application shell.
//
// Offers: a FIFO event queue that also takes the messages posted to window handles (from
// any thread) in the order they arrive, and runs the timer service; the window manager,
// whose children are the top-level windows (front first), which closes, activates, centres
// and tears down windows and answers 1000 (exit) or -3 (no window left); the Display that
// draws the core and feeds it user input; and Application/WinMain, the start-up shell.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/controls.h"
#include "kit/services.h"

namespace kit {

class Storage;

// A display draws the core's top-level windows and turns user input into core operations
// (focus, press, typed text, chosen items, pages, rows, spins, close box, F1). The core tells
// it what changed. The headless display draws nothing.
class Display {
 public:
  virtual ~Display() = default;
  virtual void WindowShown(Window*) {}
  virtual void WindowHidden(Window*) {}
  virtual void ObjectChanged(Object*) {}    // state change or -17
  virtual void ObjectDeleted(Object*) {}
  virtual void SetBusy(bool) {}
  virtual int ScreenColumns() const { return 100; }  // in cells, for centring
  virtual int ScreenLines() const { return 37; }
  // The loop has nothing to do: wait for input, a posted message or the next timer
  // (timeoutMs -1: no limit). The headless display waits on the platform queue.
  virtual void WaitForWork(int timeoutMs);
  virtual MessageBoxService& MessageBoxes() = 0;
  virtual FileDialogService& FileDialogs() = 0;
  virtual PrintService& Printing() = 0;
  virtual HelpService& Help() = 0;
};

// Draws nothing; the services are the scripted and recording forms.
class HeadlessDisplay : public Display {
 public:
  MessageBoxService& MessageBoxes() override { return messageBoxes; }
  FileDialogService& FileDialogs() override { return fileDialogs; }
  PrintService& Printing() override { return printer; }
  HelpService& Help() override { return help; }
  void SetBusy(bool on) override { busy = on; }
  ScriptedMessageBoxes messageBoxes;
  ScriptedFileDialogs fileDialogs;
  RecordingPrinter printer;
  RecordingHelp help;
  bool busy = false;
};

class EventManager {
 public:
  explicit EventManager(int queueSize = 100);
  ~EventManager();

  // GUI thread. FIFO; the event is delivered later by the loop.
  void Put(const UIEvent& event);
  // Takes the next event: queued ones and posted messages in arrival order; runs due timers.
  // wait: block until there is one. Returns 0, or -1 when nothing is there (no wait).
  int Get(UIEvent& event, bool wait = true);
  bool Idle();  // nothing queued, posted or due

  // Input devices (keyboard, mouse, cursor) are the display's; the kit keeps their states.
  void AddDevice(int device) { devices_.push_back(device); }
  void DeviceState(int device, int state);  // 30: -1202 busy cursor, -1200 normal

  // Timer objects.
  void Add(Timer* timer) { timer->Start(); }
  void Subtract(Timer* timer) { timer->Stop(); }

  // Drops queued events for or from the object (it is being deleted).
  void Purge(const Object* object);
  // Drops queued expiries of that timer.
  void PurgeTimer(const Timer* timer);
  int Queued() const { return static_cast<int>(queue_.size()); }

 private:
  void TakePosted();
  std::deque<UIEvent> queue_;
  std::vector<int> devices_;
};

class WindowManager : public Container {
 public:
  WindowManager();
  ~WindowManager() override;  // DestroyAll

  // Shows the window in front and makes it current; WM_ACTIVATE and -204 follow from the
  // loop. Adding a window that is already there brings it to the front.
  Container& Add(Object* window) override;
  // Takes it off the screen (-20 to it and all its objects) and keeps it.
  Object* Subtract(Object* window) override;
  void Center(Window* window);
  void SetOwner(Window* window) { owner_ = window; }
  Window* Owner() const { return owner_; }
  // Asked before a close of the owner window ends the loop: false keeps the program running.
  // Null: the owner's close always ends it.
  bool (*exitQuery)() = nullptr;
  Window* Front() const;
  Window* Active() const { return active_; }

  // -11, a queued -20, WM_CLOSE: close the target (or the front window): subtract, delete;
  // the owner window answers 1000 instead (when exitQuery, if set, agrees; else nothing), any
  // other window only when its MayClose agrees. Other events go to their target, or the window of
  // a native handle, or the front window. Answers -3 when no window is left.
  EventCode Event(const UIEvent& event) override;
  EventCode Close(Window* window);
  // Escape in a window without a cancel button (CancelButton) closes it as its close box does,
  // so that it can be left from the keyboard; not the owner window, whose close ends the loop.
  bool ClosesOnEscape(Window* window) const;

  // Focus: makes obj current along its whole path; -13 to the old chain, -204 to the new one.
  bool Focus(Object* obj);  // false when obj cannot take the focus
  Object* FocusLeaf() const;  // the innermost current object of the active window
  // Help request from the focused object of the window (F1): WM_HELP to that object.
  void HelpRequest(Window* window);

  // Teardown: for each window WM_DESTROY, end of the native handle, delete; also windows
  // opened meanwhile.
  void DestroyAll();

  // Internal: the focus chain was changed by a container; deliver -13/-204.
  void UpdateFocus();
  void Forget(const Object* object);  // the object leaves the tree
  void Release(Window* window);       // a window being deleted leaves, without -20
  Window* WindowOfHandle(plat::HWND hwnd) const;
  void RegisterHandle(plat::HWND hwnd, Window* w);
  void UnregisterHandle(plat::HWND hwnd);
  bool OnFocusChain(const Object* obj) const;

 protected:
  void ChildRemoved(Object* child) override;

 private:
  void Activate(Window* window);
  std::vector<Object*> ComputeChain(Window* window);
  Window* owner_ = nullptr;
  Window* active_ = nullptr;
  std::vector<std::pair<Object*, std::uint64_t>> chain_;
  std::vector<std::pair<plat::HWND, Window*>> handles_;
  bool updating_ = false;
  bool again_ = false;
  bool tearingDown_ = false;
};

// Where storage files are found: the working directory, the program folder, then the
// folders of ZINC_PATH and PATH.
class SearchPath {
 public:
  SearchPath();  // from the environment
  explicit SearchPath(std::vector<std::string> dirs) : dirs_(std::move(dirs)) {}
  // The first existing file of that plain name, or "" (a name with '/' is taken as it is).
  std::string Find(const std::string& name) const;
  const std::vector<std::string>& Dirs() const { return dirs_; }

 private:
  std::vector<std::string> dirs_;
};

class Application {
 public:
  // display: the one to use (kept by the caller), nullptr for a headless one of its own.
  Application(int argc, char** argv, Display* display = nullptr);
  ~Application();  // destroys the windows still open

  EventManager& events() { return *events_; }
  WindowManager& windows() { return *windows_; }
  // nullptr while the application object is being ended.
  EventManager* eventsIfAny() { return events_.get(); }
  WindowManager* windowsIfAny() { return windows_.get(); }
  Display& display() { return *display_; }
  SearchPath& searchPath() { return searchPath_; }
  const std::vector<std::string>& args() const { return args_; }

  // Get -> window manager until 1000 or -3; returns that answer.
  EventCode Loop();
  // Delivers one event the way the loop does; the window manager's answer.
  EventCode Dispatch(const UIEvent& event);

 private:
  std::unique_ptr<HeadlessDisplay> ownDisplay_;
  Display* display_;
  std::unique_ptr<EventManager> events_;
  std::unique_ptr<WindowManager> windows_;
  SearchPath searchPath_;
  std::vector<std::string> args_;
  Application* previous_;
};

// The running application, or nullptr.
Application* App();

// Start-up shell: 1 at once when prevInstance is given; otherwise makes the application
// object, runs appMain, ends the application object and returns appMain's result.
int WinMain(void* instance, void* prevInstance, int argc, char** argv, int (*appMain)(),
            Display* display = nullptr);

}  // namespace kit
