// The start-up password window "WIN_PASS_WORT" (with the main window as owner) and the
// change of password (menu, no owner). The master password, accepted in place of the stored
// one, switches service mode on.
#pragma once
#include <string>

#include "kit/kit.h"

class CWinPassWort : public UIW_WINDOW {
 public:
  explicit CWinPassWort(UIW_WINDOW* owner = nullptr);
  ~CWinPassWort() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  UIW_WINDOW* Owner() const { return owner_; }

 private:
  UIW_WINDOW* owner_;
};

// The OK button's user function.
EVENT_TYPE PwMenuControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);

// The master password: CTI_MASTER_PASSWORD when set and not empty, else the program's own.
std::string MasterPassword();
// What the OK button does with an entry; the window and its field stay the caller's. A new
// password that cannot be written is shown as an error at once: a change (NotStored) then
// leaves the old password in force; at start-up, with none stored before, the entry is still
// accepted for this run. When the stored password could not be read, the start-up takes only
// the master password.
enum class PasswordOutcome { Accepted, ServiceMode, Refused, NotStored };
PasswordOutcome CheckPasswordEntry(const char* entry, bool startUp);
