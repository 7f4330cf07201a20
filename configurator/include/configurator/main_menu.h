// The main menu: the command of every item value (MenuControl), the rule that refuses
// commands while a job runs or an editing window is open, the pruning of the stored menu and
// the two menu-state updates, and the small stored dialogs.
#pragma once
#include <optional>

#include "configurator/job_state.h"
#include "kit/kit.h"

class CHauptmenue;

// The user function of every item of "HAUPTMENUE".
EVENT_TYPE MenuControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// The command of a value, as MenuControl runs it for event 1002: 0, or 1002 when the value is
// not a command.
int RunMenuCommand(int value);
// The main window's close box: asks what 10190 asks, and is refused when 10190 would be.
bool ConfirmCloseBox();
// The editing windows live in a library above this one: it registers the menu values that
// open them. A registered value runs its opener (under the refusal rule).
using MenuWindowOpener = void (*)();
void RegisterMenuWindow(int value, MenuWindowOpener open);
// Item 10312 (actors) is selectable when an actor is remotely switched.
void UpdateAktorMenuItem(CHauptmenue* window);
// The current record is replaced by a new default one that keeps the start-up password.
void ReplaceRecordByDefault();
// A clear note that a job has no handler in this program (OpenJobWindow refuses such a mode).
void ShowNotAvailable();
// 1 when unit 0 has a present internal S0 port (X.31 is set there), else 0.
int X31PortPresent();

// Save as, as 10151 runs it before a read-out (SaveKfgFileAs; tests put their own here). It
// asks for a file name in a dialog titled MSG titleMsg, saves the record and updates the title.
inline constexpr int KFG_SAVE_FAILED = -1;    // the save failed and said so
inline constexpr int KFG_SAVE_CANCELLED = 0;  // the dialog was cancelled
inline constexpr int KFG_SAVE_DONE = 1;
extern int (*g_KfgSaveAsFn)(int titleMsg);

// Opens a job window of that mode without owner; a mode this build cannot run gets the note
// instead. Returns the window or nullptr.
class CJobWindow;
CJobWindow* OpenJobWindow(int mode);

// A window loaded by name; counts as an open dialog while it lives.
class CStoredDlg : public UIW_WINDOW {
 public:
  explicit CStoredDlg(const char* name);
  ~CStoredDlg() override;
  // The dialog no longer blocks the menu (the remote-maintenance code dialog).
  void ReleaseDialogGuard() { guard_.reset(); }

 private:
  std::optional<DialogOpenGuard> guard_;
};
extern CStoredDlg* g_FwzCodeDlg;

// The language value of a menu item (10540 ... 10580) and its file; "" for any other value.
const char* LanguageFileOf(int value);

// The registration of the program's user functions with the kit (MenuControl, PwMenuControl).
void RegisterShellUserFunctions();
