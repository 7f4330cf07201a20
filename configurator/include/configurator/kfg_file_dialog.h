// The common open and save dialog of the main menu and the error-log window, for every file
// type the program reads or writes, over the display's file-dialog service.
#pragma once

inline constexpr int FILEDLG_CFG = 1;
inline constexpr int FILEDLG_ERR = 2;
inline constexpr int FILEDLG_MOH = 3;
inline constexpr int FILEDLG_LD = 4;
inline constexpr int FILEDLG_WAV = 5;
// Added to the type for an open dialog: the chosen file and its folder must exist.
inline constexpr int FILEDLG_OPEN = 0x80;

// The filter ("description|pattern|..." pairs) and the default extension of a type (without
// FILEDLG_OPEN); any other type offers all files.
struct KfgFileType {
  const char* Filter;
  const char* DefaultExt;
};
KfgFileType KfgFileTypeOf(int type);

// Shows the dialog owned by the active window with the caller's text as title; buffer
// (KFG_MAX_PATH characters) holds the initial name. 1 when a file was chosen: its full path
// is then in buffer. 0 when the dialog was cancelled, or the path does not fit the buffer (the
// user is told): buffer is emptied then, so no stale path is used.
int KfgFileDialog(int type, const char* title, char* buffer);
