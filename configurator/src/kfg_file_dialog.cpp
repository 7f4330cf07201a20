/*
 * Maps a dialog kind to a filter and default extension and runs the application's file dialog,
 * starting from the caller's buffer and copying the chosen path back into it. The buffer holds
 * KFG_MAX_PATH bytes. KfgFileDialog returns 1 only when a non-empty path that fits was chosen, and
 * 0 otherwise.
 */
#include "configurator/kfg_file_dialog.h"

#include <cstring>
#include <string>

#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_types.h"
#include "kit/encoding.h"
#include "kit/kit.h"

KfgFileType KfgFileTypeOf(int type) {
  switch (type & ~FILEDLG_OPEN) {
    case FILEDLG_CFG: return {"Konfiguration|*.cfg|All|*.*", "cfg"};
    case FILEDLG_ERR: return {"Fehlerprotokoll|*.err|All|*.*", "err"};
    case FILEDLG_MOH: return {"Moh Files (*.Moh)|*.Moh", "moh"};
    case FILEDLG_LD: return {"Download Files (*.Ld)|*.Ld", "Ld"};
    case FILEDLG_WAV: return {"Wave Files (*.wav)|*.Wav", "wav"};
    default: return {"All|*.*", "*"};
  }
}

int KfgFileDialog(int type, const char* title, char* buffer) {
  kit::Application* app = kit::App();
  if (!app || !buffer) return 0;
  const KfgFileType t = KfgFileTypeOf(type);
  kit::FileDialogRequest request;
  request.save = (type & FILEDLG_OPEN) == 0;
  request.mustExist = !request.save;
  request.title = title ? title : "";
  request.filter = t.Filter;
  request.defaultExt = t.DefaultExt;
  request.initialPath.assign(buffer, strnlen(buffer, KFG_MAX_PATH));
  if (kit::WindowManager* wm = app->windowsIfAny())
    if (kit::Window* active = wm->Active()) request.owner = active->NativeHandle();
  std::string path;
  const bool chosen = app->display().FileDialogs().Choose(request, path);
  // The buffer is emptied before any check, so a cancel, an empty path or a path too long all
  // leave it as an empty string.
  buffer[0] = '\0';
  if (!chosen || path.empty()) return 0;
  // The terminating zero needs a byte too, so the longest path accepted has KFG_MAX_PATH - 1
  // characters; a longer one is reported and refused, not cut.
  if (path.size() >= static_cast<std::size_t>(KFG_MAX_PATH)) {
    ShowMessage(0, MSG_KIND_ERROR, ErrItem(923), kit::FileNameText(path));
    return 0;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}
