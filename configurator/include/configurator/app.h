// Start-up, language tables and shut-down of the configuration program.
#pragma once
#include <string>

#include "config_model/text_tables.h"

class CHauptmenue;
struct KfgMessage;
namespace kit {
class StringTable;
}

// The main routine: 0 after a run (also when the password window closed without success),
// -1 when "TarvData.Dat" or the language file cannot be opened.
int AppMain();
// Loads the language file of a menu value (10540 ... 10580) with its four tables; on the first
// call also makes the configuration record and the phone book. The new main window, or nullptr.
CHauptmenue* LoadLanguage(int value);
// The loaded language tables as the configuration model reads them (its text lookup).
const char* LanguageTableText(TextTableId table, int n);
// The main menu's language commands.
void SwitchLanguage(int value);
// Main windows of earlier languages are not used again; they go at the end.
void DeleteRetiredMainWindows();
// The program's end, first step: a job window still open ends its job as a user's close of it
// does (EndJob), and what that close sends goes out before the link closes; a dial-out call
// still up is released.
void EndJobAndCallAtExit();

// Shows a message of the configuration's checks as a message box (installed at start-up).
void ShowKfgMessage(const KfgMessage& message);

extern kit::StringTable* g_LvfvTable;
extern std::string g_DruckTxtPath;
// Tests: the settings file to use instead of the one beside the program.
extern std::string g_IniFileOverride;
