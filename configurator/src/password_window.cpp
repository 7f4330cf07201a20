/*
 * The password window and the check of what is typed into it. The constructor clears g_PasswordOk
 * and hides the entry in field 5. PwMenuControl reacts to selecting the object with value 3: it
 * runs CheckPasswordEntry on that field and either refuses with a message or closes the window.
 * CheckPasswordEntry stores a first password in g_KfgRecord and the settings file, and sets
 * g_PasswordOk and g_ServiceMode. If a change was abandoned, the destructor reads the stored
 * password back.
 */
#include "configurator/password_window.h"

#include <cstdlib>
#include <cstring>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "config_model/kfg_record.h"
#include "configurator/help.h"
#include "configurator/job_state.h"
#include "kit/encoding.h"

namespace {
// Bounds both the typed entry and the environment override of the master password.
constexpr int PASSWORD_MAX = 20;

// Stores the password; says so when it cannot, with the file and the reason.
bool StorePassword(const char* field) {
  std::string reason;
  if (WriteIniPassword(field, &reason)) return true;
  // The error names the settings file and the reason WriteIniPassword gave.
  ShowErrorBox(MsgItem(103), FormatChecked(ErrItem(921), {FmtArg(kit::FileNameText(g_IniFileName)), FmtArg(reason)}));
  return false;
}
}  // namespace

std::string MasterPassword() {
  const char* v = std::getenv("CTI_MASTER_PASSWORD");
  // A set, non-empty variable wins and is cut to 20 characters; otherwise the built-in text is
  // used.
  if (v && *v) return std::string(v).substr(0, PASSWORD_MAX);
  return "Gute Wander";
}

CWinPassWort::CWinPassWort(UIW_WINDOW* owner) : UIW_WINDOW("WIN_PASS_WORT"), owner_(owner) {
  g_PasswordOk = 0;
  // The entry is never shown, whatever the language file says of the field.
  if (auto* field = dynamic_cast<UIW_STRING*>(FindObjectById(5, this)))
    field->SetStringFlags(field->StringFlags() | kit::STF_PASSWORD);
}

CWinPassWort::~CWinPassWort() {
  // An abandoned change leaves the stored password as it was.
  if (g_KfgRecord && g_KfgRecord->StartPassword[0] == '\0') ReadIniPassword(g_KfgRecord->StartPassword);
}

EVENT_TYPE CWinPassWort::Event(const UI_EVENT& event) {
  // The base window handles the event first. Help is shown for native events other than activation
  // and for the logical help event.
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if ((event.type == kit::E_NATIVE && event.message != kit::NM_ACTIVATE) ||
      (event.type == kit::E_LOGICAL && event.code == kit::L_HELP))
    HandleHelpEvent(event, nullptr, HELP_CONTEXT_PASSWORD_WINDOW);
  return r;
}

PasswordOutcome CheckPasswordEntry(const char* text, bool startUp) {
  char entry[PASSWORD_MAX + 1] = {};
  // The entry is cut to 20 characters and always NUL-terminated, since entry has room for 21.
  std::strncpy(entry, text ? text : "", PASSWORD_MAX);
  if (entry[0] == '\0') std::strcpy(entry, "ladu");
  if (!g_KfgRecord) return PasswordOutcome::Refused;
  char* stored = g_KfgRecord->StartPassword;
  // An unreadable settings file may hold any password: it never counts as none stored.
  if (startUp && StoredPasswordUnknown()) {
    if (MasterPassword() != entry) return PasswordOutcome::Refused;
    g_ServiceMode = 1;
    g_PasswordOk = 1;
    return PasswordOutcome::ServiceMode;
  }
  bool written = false;
  // With nothing stored, the entry becomes the password and is written at once.
  if (stored[0] == '\0') {
    std::strncpy(stored, entry, sizeof(g_KfgRecord->StartPassword) - 1);
    written = StorePassword(stored);
    if (!written && !startUp) {
      stored[0] = '\0';  // the window's destructor reads the old password back
      return PasswordOutcome::NotStored;
    }
  }
  // Outside start-up, the result depends only on writing the stored password: Accepted once it is
  // written, NotStored otherwise.
  if (!startUp) {
    if (!written && !StorePassword(stored)) {
      stored[0] = '\0';
      return PasswordOutcome::NotStored;
    }
    g_PasswordOk = 1;
    return PasswordOutcome::Accepted;
  }
  // The master text gives service mode only when it differs from the stored password. If nothing
  // was stored at start-up, the copy above makes them equal, so the result is Accepted.
  if (MasterPassword() == entry && std::strcmp(entry, stored) != 0) {
    g_ServiceMode = 1;
    g_PasswordOk = 1;
    return PasswordOutcome::ServiceMode;
  }
  if (std::strcmp(entry, stored) != 0) return PasswordOutcome::Refused;
  g_PasswordOk = 1;
  return PasswordOutcome::Accepted;
}

EVENT_TYPE PwMenuControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  // Any other command or object passes through unchanged.
  if (ccode != kit::L_SELECT || !object || object->Value() != 3) return ccode;
  UI_WINDOW_OBJECT* found = FindObjectByNameUp("WIN_PASS_WORT", object);
  auto* window = dynamic_cast<CWinPassWort*>(found);
  if (!window) window = dynamic_cast<CWinPassWort*>(object->TopWindow());
  if (!window) return ccode;
  UI_WINDOW_OBJECT* field = FindObjectById(5, window);
  // A window with an owner counts as start-up.
  PasswordOutcome outcome = CheckPasswordEntry(field ? field->Text() : "", window->Owner() != nullptr);
  if (outcome == PasswordOutcome::Refused) {
    ShowMessage(0, MSG_KIND_ERROR, "%s", ErrItem(34));
    // The next try replaces the wrong entry: Return would otherwise send it again.
    if (auto* entry = dynamic_cast<UIW_STRING*>(field); entry && kit::App()) {
      kit::App()->windows().Focus(entry);
      entry->SelectAll();
    }
    return 0;
  }
  if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, window));
  // Service mode passes the select on; otherwise the event is consumed.
  return outcome == PasswordOutcome::ServiceMode ? kit::L_SELECT : 0;
}
