// The pattern every editing window shares: it counts as an open dialog for as long as it
// lives (the main menu then refuses the commands that replace the record), gives help with
// its own context, and puts its program events for itself. Notebook pages build their
// controls when shown and drop them (after they stored) when left. The windows register the
// menu values that open them with the main menu.
#pragma once
#include "configurator/job_state.h"
#include "kit/kit.h"

// -20 and -13: a bound control stores its value.
inline bool IsStoreEvent(const UI_EVENT& event) {
  return event.type == kit::E_LOGICAL && (event.code == kit::S_SUBTRACT || event.code == kit::S_NON_CURRENT);
}
// A window message other than WM_ACTIVATE, or the kit's help event: handed to HandleHelpEvent,
// which acts on the help requests only.
inline bool IsHelpRequest(const UI_EVENT& event) {
  return (event.type == kit::E_NATIVE && event.message != kit::NM_ACTIVATE) ||
         (event.type == kit::E_LOGICAL && event.code == kit::L_HELP);
}

class CEditWindow : public UIW_WINDOW {
 public:
  // Built in code, at a position and size (mini-cells with OF_MINICELL).
  CEditWindow(int left, int top, int width, int height, unsigned flags, unsigned long helpContext);
  // Loaded from the current storage file by its stored name.
  CEditWindow(const char* storedName, unsigned long helpContext);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Puts a program event (or -11, -17) for this window into the kit queue.
  void PutEvent(EVENT_TYPE code);

  unsigned long HelpContext;

 private:
  DialogOpenGuard guard_;
};

// A notebook page whose content exists only while it is the page shown; its title object
// holds the tab text.
class CNotebookPage : public UIW_WINDOW {
 public:
  CNotebookPage(int left, int top, int width, int height, const char* title);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  UI_WINDOW_OBJECT* Content() const { return content_; }
  // Builds the content now when the page has none (the page shown first).
  void BuildContentNow();

 protected:
  virtual UI_WINDOW_OBJECT* BuildContent() = 0;

 private:
  UI_WINDOW_OBJECT* content_ = nullptr;
};

// Centres the window and adds it to the window manager, which shows it.
void ShowEditWindow(UIW_WINDOW* window);
// The window of that object name in the window manager, or nullptr.
UIW_WINDOW* FindOpenWindow(const char* name);

// Registers the menu values of the editing windows with the main menu.
void RegisterConfigWindows();
