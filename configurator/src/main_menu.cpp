#include "configurator/main_menu.h"

#include <cstring>
#include <functional>
#include <map>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "common/telb_dlg.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "configurator/app.h"
#include "configurator/job_window.h"
#include "configurator/kfg_file_commands.h"
#include "configurator/kfg_listing_commands.h"
#include "configurator/main_window.h"
#include "configurator/password_window.h"
#include "configurator/storage_check.h"
#include "exchange_link/cti_transport.h"
#include "kit/storage.h"
#include "platform/text.h"

using MenuCommandFn = std::function<void()>;

CStoredDlg* g_FwzCodeDlg = nullptr;
int (*g_KfgSaveAsFn)(int titleMsg) = SaveKfgFileAs;

namespace {

kit::WindowManager* Wm() { return kit::App() ? kit::App()->windowsIfAny() : nullptr; }

void Show(UIW_WINDOW* w) {
  if (kit::WindowManager* wm = Wm()) {
    wm->Center(w);
    wm->Add(w);
  }
}

bool Ask(const std::string& text) {
  return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s", text) == MSG_ANSWER_YES;
}

bool WindowOpen(const char* name) {
  kit::WindowManager* wm = Wm();
  if (!wm) return false;
  for (kit::Object* w : wm->Children())
    if (w->StringId() && plat::EqualNoCase(w->StringId(), name)) return true;
  return false;
}

// The save offered before a command replaces the configuration (title MSG 3). A save dialog
// cancelled there changes nothing: the configuration keeps its file name and the title.
int SaveBeforeReplace() {
  if (!g_KfgSaveAsFn) return KFG_SAVE_CANCELLED;
  CKfgRecord* const record = g_KfgRecord;
  const std::string name = record ? std::string(FieldText(record->KfgFileName)) : std::string();
  const int result = g_KfgSaveAsFn(3);
  if (result == KFG_SAVE_CANCELLED && record && record == g_KfgRecord) {
    SetText(record->KfgFileName, name);
    if (g_MainWindow) g_MainWindow->UpdateTitle();
  }
  return result;
}

// Before a command replaces the current configuration: when it holds something that would be
// lost (changed since it was last loaded, saved, read out completely or made new), the user may
// save it first (Yes), drop it (No) or keep it and stop (Cancel). True when the command goes on.
bool OfferSaveBeforeReplace(int whatMsg) {
  if (!KfgChangedSinceNoted()) return true;
  const int answer = ShowMessage(MSG_FLAG_YES_NO_CANCEL, MSG_KIND_INFO, "%s\n%s", MsgItem(whatMsg), MsgItem(5));
  if (answer == MSG_ANSWER_CANCEL) return false;
  // Yes: unless it was saved, the configuration stays (a cancelled dialog, a file not to be
  // replaced, a failed save).
  if (answer == MSG_ANSWER_YES) return SaveBeforeReplace() == KFG_SAVE_DONE;
  return true;
}

void NewConfiguration() {
  ReplaceRecordByDefault();
  if (g_KfgRecord) g_KfgRecord->KfgFileName[0] = '\0';
  if (g_MainWindow) g_MainWindow->UpdateTitle();
}

}  // namespace

int X31PortPresent() {
  if (!g_KfgRecord || !g_KfgRecord->Units[0]) return 0;
  for (int port = 0; port < 4; ++port) {
    const CAnlUnit* u = g_KfgRecord->Units[0];
    if (u->Ports[port].Present && std::strcmp(u->GetPortKindText(port), MenItem(3)) == 0) return 1;
  }
  return 0;
}

namespace {

// command: HELP_CONTENTS or HELP_FINDER, the file's contents or index page.
void ShowHelpFile(const char* file, unsigned command) {
  if (!kit::App()) return;
  kit::WinHelp(g_MainWindow ? g_MainWindow->WindowHandle : 0, file, command, 0);
}

void OpenFwzCodeDialog() {
  if (g_CtiMode.load() == CTI_MODE_CAPI_DIAL || WindowOpen("FERNWART_KZ_DLG")) return;
  g_FwzCodeDlg = new CStoredDlg("FERNWART_KZ_DLG");
  if (auto* field = dynamic_cast<UIW_STRING*>(FindObjectById(7, g_FwzCodeDlg)); field && g_KfgRecord)
    field->BindBuffer(g_KfgRecord->KfgSystemBlock.FwzCode, 4);
  Show(g_FwzCodeDlg);
  g_FwzCodeDlg->ReleaseDialogGuard();
}

void StartFwzSession() {
  const char* code = g_KfgRecord ? g_KfgRecord->KfgSystemBlock.FwzCode : "";
  if (std::strlen(code) < 4) {
    ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(12), MsgItem(13));
    return;
  }
  if (g_JobState >= 2) return;
  if (!OpenJobWindow(JOB_FWZ_START)) return;
  if (g_FwzCodeDlg && Wm() && g_FwzCodeDlg->Parent() == Wm())
    kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, g_FwzCodeDlg));
  g_FwzCodeDlg = nullptr;
}

void SetBusy(bool busy) {
  if (kit::App()) kit::App()->events().DeviceState(kit::D_MOUSE, busy ? kit::DM_WAIT : kit::DM_VIEW);
}

// Menu 10151: the current configuration may be saved first; then a bare record takes the
// read-out.
void ReadConfiguration() {
  if (Ask(FormatChecked("%s\n%s", {FmtArg(MsgItem(2)), FmtArg(MsgItem(5))}))) {
    // The user asked to keep this configuration: unless it was saved, it stays and no
    // read-out starts (a cancelled dialog, a file not to be replaced, a failed save).
    if (SaveBeforeReplace() != KFG_SAVE_DONE) return;
  }
  SetBusy(true);
  delete g_KfgRecord;
  g_KfgRecord = new CKfgRecord();  // no defaults, empty password: the read-out fills it
  OpenJobWindow(JOB_KFG_READ);
  g_KfgRecord->KfgFileName[0] = '\0';
  if (g_MainWindow) g_MainWindow->UpdateTitle();
  SetBusy(false);
}

void Exit() {
  if (!ConfirmExit()) return;
  OfferTelbSave();  // a speed-dial read changes the book too
  if (kit::App()) {
    // Answered: the closes that end the program do not ask again.
    if (kit::WindowManager* wm = Wm()) wm->exitQuery = nullptr;
    kit::App()->events().Put(UI_EVENT(kit::S_CLOSE));
    kit::App()->events().Put(UI_EVENT(kit::S_CLOSE));
  }
}

}  // namespace

void ShowNotAvailable() {
  ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(800));
}

CJobWindow* OpenJobWindow(int mode) {
  if (!JobAvailable(mode)) {
    ShowNotAvailable();
    return nullptr;
  }
  return new CJobWindow(nullptr, mode);
}

void ReplaceRecordByDefault() {
  char password[sizeof(CKfgRecord::StartPassword)] = {};
  if (g_KfgRecord) std::memcpy(password, g_KfgRecord->StartPassword, sizeof password);
  delete g_KfgRecord;
  g_KfgRecord = new CKfgRecord();
  g_KfgRecord->KfgSystemBlock.Anlagenart = ANLAGENART_SINGLE;
  g_KfgRecord->NewConfiguration(Lvfv(9), nullptr);
  std::memcpy(g_KfgRecord->StartPassword, password, sizeof password);
  KfgNoteUnchanged();
}

void UpdateAktorMenuItem(CHauptmenue* window) {
  if (!window) return;
  UI_WINDOW_OBJECT* menu = window->Menu(10300);
  kit::MenuItem* item = menu ? FindMenuItem(menu, 10312) : nullptr;
  if (!item) return;
  bool on = false;
  const char* remote = MenItem(11);
  if (g_KfgRecord && remote[0]) {
    const CAnlUnit* u0 = g_KfgRecord->Units[0];
    const CAnlUnit* u1 = g_KfgRecord->Units[1];
    if (u0) {
      on = KfgTextIs(u0->AktorFunction[0], remote);
      if (!on && CKfgRecord::AuxCountOfModel(u0->GetModelText()) > 1) on = KfgTextIs(u0->AktorFunction[1], remote);
    }
    if (!on && g_KfgRecord->KfgSystemBlock.Anlagenart == ANLAGENART_PAIR && u1)
      on = KfgTextIs(u1->AktorFunction[0], remote) || KfgTextIs(u1->AktorFunction[1], remote);
  }
  item->SetSelectable(on);
  item->Redisplay();
}

CStoredDlg::CStoredDlg(const char* name) : UIW_WINDOW(name) { guard_.emplace(); }
CStoredDlg::~CStoredDlg() {
  if (g_FwzCodeDlg == this) g_FwzCodeDlg = nullptr;
}

const char* LanguageFileOf(int value) {
  switch (value) {
    case 10540: return "Tarvel98.GER";
    case 10550: return "Tarvel98.FRA";
    case 10560: return "Tarvel98.ITA";
    case 10570: return "Tarvel97.GB";
    case 10580: return "Tarvel98.NL";
    default: return "";
  }
}

void CHauptmenue::PruneMenu() {
  RemoveMenuItem(10100, 10180);
  RemoveMenuItem(10100, 10175);
  if (g_ServiceMode == 0) {
    for (int v : {10440, 10480, 10450, 10460, 81}) RemoveMenuItem(10400, v);
  }
  if (Lvfv(49)[0] == '*') RemoveMenuItem(10200, 10226);
  if (Lvfv(50)[0] == '*') RemoveMenuItem(10200, 10240);
  if (UI_WINDOW_OBJECT* languages = Menu(10500)) {
    int count = 0;
    for (int v : {10540, 10570, 10550, 10560, 10580}) {
      if (!FindMenuItem(languages, v)) continue;
      if (LanguageFileComplete(LanguageFileOf(v))) ++count;
      else RemoveMenuItem(10500, v);
    }
    if (count < 2) {
      RemoveMenuItem(10500, 84);
      for (int v : {10540, 10570, 10550, 10560, 10580}) RemoveMenuItem(10500, v);
    }
  }
  UpdateFwzMenuItems();
}

void CHauptmenue::UpdateFwzMenuItems() {
  if (!g_ServiceMode) return;
  UI_WINDOW_OBJECT* menu = Menu(10400);
  if (!menu) return;
  bool on = g_DdeEin == 2 || g_DdeEin == 8;
  for (int v : {10450, 10460, 81}) {
    if (kit::MenuItem* item = FindMenuItem(menu, v)) {
      item->SetSelectable(on);
      item->Redisplay();
    }
  }
}

EVENT_TYPE MenuControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object) return ccode;
  return RunMenuCommand(object->Value());
}

namespace {

std::map<int, MenuWindowOpener>& MenuWindows() {
  static std::map<int, MenuWindowOpener> openers;
  return openers;
}

// The command of a menu value: what a module registered for it, else the shell's own; null
// for a value that has none.
MenuCommandFn MenuCommand(int value) {
  if (auto it = MenuWindows().find(value); it != MenuWindows().end() && it->second)
    return [open = it->second] { open(); };
  switch (value) {
    case 10101:
      return [] {
        if (OfferSaveBeforeReplace(895)) NewConfiguration();
      };
    case 10110:
      return [] {
        if (Ask(FormatChecked("%s\n%s", {FmtArg(MsgItem(0)), FmtArg(MsgItem(1))}))) OpenJobWindow(JOB_ANL_ITEM0C);
      };
    case 10152: case 10162:
      return [value] {
        int mode = value == 10152 ? JOB_ORG_RNR_FA_READ : JOB_ORG_RNR_FA_WRITE;
        if (g_TelbBook && g_TelbBook->Loaded) OpenJobWindow(mode);
        else ShowMessage(0, MSG_KIND_INFO, "%s\n%s\n%s", MsgItem(value == 10152 ? 8 : 11), MsgItem(9), MsgItem(10));
      };
    case 10161:
      return [] { OpenJobWindow(JOB_KFG_WRITE); };
    case 10120:
      return [] {
        if (OfferSaveBeforeReplace(896)) OpenKfgFileCommand();
      };
    case 10130:
      return [] { SaveKfgFileCommand(); };
    case 10140:
      return [] { g_KfgSaveAsFn(15); };
    case 10151:
      return [] { ReadConfiguration(); };
    case 10172:
      return [] { PrintKfgCommand(); };
    case 10176:
      return [] {
        if (OfferSaveBeforeReplace(897)) ImportListingCommand();
      };
    case 10510:
      return [] { PrintSetupCommand(); };
    case 10186: case 10188:
      return [value] {
        int mode = value == 10186 ? JOB_LD_ERASE : JOB_MOH_ERASE;
        if (Ask(MsgItem(value == 10186 ? 156 : 155))) OpenJobWindow(mode);
      };
    case 10187:
      return [] { new CJobWindow(JOB_FLASH_INFO); };
    case 10190:
      return [] { Exit(); };
    case 10410: return [] { OpenJobWindow(JOB_ANL_VERSION); };
    case 10420: return [] { OpenJobWindow(JOB_ANL_CRC); };
    case 10430: return [] { OpenJobWindow(JOB_ANL_CHECK); };
    case 10450:
      return [] {
        // One session at a time: a second would leave the first without its end.
        if (g_FwzSessionActive) ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(MSG_FWZ_ALREADY_ACTIVE));
        else OpenFwzCodeDialog();
      };
    case 10460:
      return [] {
        if (g_KfgRecord) g_KfgRecord->KfgSystemBlock.FwzCode[0] = '\0';
        OpenJobWindow(JOB_FWZ_END);
      };
    case 10520:
      return [] {
        if (g_KfgRecord) g_KfgRecord->StartPassword[0] = '\0';
        Show(new CWinPassWort());
      };
    case 10540: case 10550: case 10560: case 10570: case 10580:
      return [value] { SwitchLanguage(value); };
    case 10610: return [] { ShowHelpFile("WINHELP.HLP", kit::HELP_CONTENTS); };
    case 10620: return [] { ShowHelpFile("Tarvel98.hlp", kit::HELP_CONTENTS); };
    case 10630: return [] { ShowHelpFile("Tarvel98.hlp", kit::HELP_FINDER); };
    case 10640:
      return [] { Show(new CStoredDlg("INFO_UEBER")); };
    case 11001:
      return [] { OpenJobWindow(JOB_AKTOR_MANUELL); };
    case 11002:
      return [] { StartFwzSession(); };
    default:
      return nullptr;
  }
}

// While a job runs or an editing window is open, commands wait (the actor window's send button
// only for the job).
bool RefusedNow(int value) {
  const bool refused = value == 11001 ? g_JobState >= 2 : (g_JobState >= 2 || g_DialogOpen > 0);
  if (refused) ShowMessage(0, MSG_KIND_INFO, "%s", MsgItem(145));
  return refused;
}

}  // namespace

void RegisterMenuWindow(int value, MenuWindowOpener open) { MenuWindows()[value] = open; }

int RunMenuCommand(int value) {
  // A value without a command is the kit's, whatever runs: it is never refused.
  const MenuCommandFn command = MenuCommand(value);
  if (!command) return kit::L_SELECT;
  if (RefusedNow(value)) return 0;
  command();
  return 0;
}

bool ConfirmCloseBox() {
  // The close box is exit by another way: refused when the menu would refuse 10190.
  if (RefusedNow(10190) || !ConfirmExit()) return false;
  OfferTelbSave();
  return true;
}
