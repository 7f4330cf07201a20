// The listing commands of the main menu: print the configuration (10172), import a listing
// (10176) and the printer set-up (10510) whose printer every later print starts from.
#pragma once
#include "config_model/kfg_listing.h"
#include "kit/services.h"

// The printer chosen in the print set-up; each print dialog starts from it.
extern kit::PrintSetup g_PrintSetup;
// The listing being printed (10172), read by PrintKfgLine.
extern CListingFile* g_PrintFile;

// 10172: writes the listing to g_DruckTxtPath and prints it; a listing that cannot be written
// or read again is reported and nothing is printed.
void PrintKfgCommand();
// 10176: a listing chosen in the file dialog becomes the configuration; a listing that is
// refused (with its message) leaves the configuration as it was.
void ImportListingCommand();
// 10510: the printer set-up dialog.
void PrintSetupCommand();

// The callbacks of the listing's print: the next line of g_PrintFile without its newline (an
// empty text at the end), and a head of a blank line 0 and a blank line 3.
int PrintKfgLine(char* buffer, int row);
int PrintKfgPage(kit::PrintJob* job, int lineHeight);
