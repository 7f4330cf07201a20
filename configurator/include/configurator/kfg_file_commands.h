// The configuration-file commands of the main menu: open (10120), save (10130), save as
// (10140, and before a read-out 10151), and the exit question (10190, also asked by the main
// window's close box).
#pragma once

// 10120: the open dialog (MSG 14); a chosen file is loaded and the title and the actor item
// follow it. A cancelled dialog leaves the configuration without a file name.
void OpenKfgFileCommand();
// 10130: saves under the configuration's file name, asking for one first when it has none.
// KFG_SAVE_DONE, KFG_SAVE_FAILED or KFG_SAVE_CANCELLED (main_menu.h).
int SaveKfgFileCommand();
// 10140 (title MSG 15) and 10151 (title MSG 3): asks for a new name ("*.cfg" offered, ".cfg"
// added to a name without extension), asks before replacing a file that is there, saves and
// shows the new name in the title. The file that was there stays until the new one replaces
// it; a save that does not happen keeps the name the configuration had (a cancelled dialog
// leaves it without one).
int SaveKfgFileAs(int titleMsg);
// 10190's question, whether to save first: true when the program may end (not saving, or
// saved); false when the user cancelled the save dialog.
bool ConfirmExit();
