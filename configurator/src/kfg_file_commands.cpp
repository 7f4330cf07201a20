#include "configurator/kfg_file_commands.h"

#include <cstring>
#include <string>

#include "common/file_check.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "configurator/job_state.h"
#include "configurator/kfg_file_dialog.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/encoding.h"
#include "platform/files.h"

namespace {

void UpdateTitle() {
  if (g_MainWindow) g_MainWindow->UpdateTitle();
}

// ".cfg" after a file-name part without a '.' (a '.' in a folder name does not count); false
// with a message when the name then does not fit.
bool AddCfgExtension(char (&name)[KFG_MAX_PATH]) {
  const std::string path(FieldText(name));
  if (plat::BaseName(path).find('.') != std::string::npos) return true;
  const std::string longer = path + ".cfg";
  if (longer.size() >= sizeof name) {
    ShowMessage(0, MSG_KIND_ERROR, ErrItem(923), kit::FileNameText(longer));
    return false;
  }
  SetText(name, longer);
  return true;
}

// The file chosen in the record's name: asks before replacing a file that is there (without
// removing it: the save replaces it only once the new file is complete), then saves.
int SaveUnderChosenName() {
  char (&name)[KFG_MAX_PATH] = g_KfgRecord->KfgFileName;
  if (!AddCfgExtension(name)) return KFG_SAVE_CANCELLED;
  if (!MayReplaceFile(std::string(FieldText(name)))) return KFG_SAVE_CANCELLED;
  if (!SaveKfgFile()) return KFG_SAVE_FAILED;
  UpdateTitle();
  return KFG_SAVE_DONE;
}

}  // namespace

void OpenKfgFileCommand() {
  if (!KfgFileDialog(FILEDLG_CFG | FILEDLG_OPEN, MsgItem(14), g_PathBuffer)) {
    if (g_KfgRecord) g_KfgRecord->KfgFileName[0] = '\0';
    UpdateTitle();  // the title follows the name
    return;
  }
  LoadKfgFile(g_PathBuffer);
  UpdateAktorMenuItem(g_MainWindow);
  UpdateTitle();
}

int SaveKfgFileCommand() {
  if (!g_KfgRecord) return KFG_SAVE_CANCELLED;
  const bool unnamed = g_KfgRecord->KfgFileName[0] == '\0';
  if (unnamed) {
    if (!KfgFileDialog(FILEDLG_CFG, MsgItem(15), g_KfgRecord->KfgFileName)) return KFG_SAVE_CANCELLED;
    // A file chosen here is not yet the configuration's own: it is replaced only when the
    // user agrees, and the configuration stays without a name when not.
    if (!MayReplaceFile(std::string(FieldText(g_KfgRecord->KfgFileName)))) {
      g_KfgRecord->KfgFileName[0] = '\0';
      return KFG_SAVE_CANCELLED;
    }
  }
  if (!SaveKfgFile()) {
    // A name that could not be written is not kept: the next save asks again.
    if (unnamed) g_KfgRecord->KfgFileName[0] = '\0';
    return KFG_SAVE_FAILED;
  }
  UpdateTitle();
  return KFG_SAVE_DONE;
}

int SaveKfgFileAs(int titleMsg) {
  if (!g_KfgRecord) return KFG_SAVE_CANCELLED;
  char (&name)[KFG_MAX_PATH] = g_KfgRecord->KfgFileName;
  const std::string previous(FieldText(name));
  SetText(name, "*.cfg");
  if (!KfgFileDialog(FILEDLG_CFG, MsgItem(titleMsg), name)) {
    // The dialog leaves the name empty; the title no longer names a file either.
    UpdateTitle();
    return KFG_SAVE_CANCELLED;
  }
  const int result = SaveUnderChosenName();
  // Not saved: the name and the title keep showing the file the configuration came from.
  if (result != KFG_SAVE_DONE) SetText(name, previous);
  return result;
}

bool ConfirmExit() {
  if (ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s\n%s", MsgItem(17), MsgItem(5)) != MSG_ANSWER_YES) return true;
  if (!g_KfgRecord) return true;
  char (&name)[KFG_MAX_PATH] = g_KfgRecord->KfgFileName;
  const std::string previous(FieldText(name));
  SetText(name, "*.cfg");
  // Until the configuration is saved or the user gives up; a failed save or a file not to be
  // replaced offers the dialog again, with the name chosen last.
  for (;;) {
    if (!KfgFileDialog(FILEDLG_CFG, MsgItem(15), name)) {
      SetText(name, previous);
      return false;
    }
    if (SaveUnderChosenName() == KFG_SAVE_DONE) return true;
  }
}
