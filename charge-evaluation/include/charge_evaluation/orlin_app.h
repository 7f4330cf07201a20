// The charge program's start-up and shut-down, its menu callback and the single-instance
// lock that lets a second start raise the running copy.
#pragma once
#include <cstdint>
#include <string>

#include "kit/kit.h"

// The main routine: 0 after a normal run or when another copy runs, -1 without "ORLIN98.DAT".
int AppMain();
// The kit's display draws every window of the program with its one variable-pitch dialog
// font: there are no separate font slots to fill.
void SetDefaultFonts();
// The main menu's user function: acts on 1002 with the chosen item's value.
EVENT_TYPE CbMenu(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// Runs one menu command (tests).
void RunMenuCommand(int value);
void RegisterOrlinUserFunctions();

// Every way the program ends asks this first. With cancel, a read still running is asked about
// before it is stopped (the records it got so far: save, discard, or cancel, which lets it read
// on); without cancel it is stopped first (it keeps what it got). Then unsaved charges and
// calls are offered for saving, each with a question that names them (save, discard, and
// cancel when cancellable). True: the program may end (saved, or given up by the user); false:
// cancelled, the program goes on and nothing is lost. Without cancel the records are saved or
// given up, never dropped unasked.
bool OfferUnsavedAtExit(bool cancellable);
// The same with cancel: the window manager's exit question for the main window's close box.
bool MayEndProgram();
inline constexpr int MSG_EXIT_UNSAVED_GEB = 951;  // %d charges unsaved at the end: save?
inline constexpr int MSG_EXIT_UNSAVED_ANR = 952;
// The program ends while a read runs: %d charges (calls) read so far, save them first?
inline constexpr int MSG_EXIT_READING_GEB = 962;
inline constexpr int MSG_EXIT_READING_ANR = 963;

// Tests put the settings file elsewhere ("" = beside the program).
extern std::string g_OrlinIniOverride;

// Single instance: the lock and the raise socket live in $XDG_RUNTIME_DIR (else /tmp), or in
// CTI_INSTANCE_DIR when that is set.
class SingleInstance {
 public:
  // True when this process holds the lock; otherwise the running copy has been asked to
  // come to the front.
  bool Acquire();
  // Watches the raise socket on the GUI thread; raise runs for each request.
  void Listen(void (*raise)());
  ~SingleInstance();

 private:
  std::string Dir() const;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string socketPath_;
};
