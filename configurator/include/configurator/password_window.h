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
// What the OK button does with an entry; the window and its field stay the caller's.
enum class PasswordOutcome { Accepted, ServiceMode, Refused };
PasswordOutcome CheckPasswordEntry(const char* entry, bool startUp);
