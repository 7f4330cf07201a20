// Context help: the table of object names built in code and their help contexts, and the
// handler every window passes its help requests to with its own default context.
#pragma once
#include "kit/kit.h"

struct HelpPair {
  const char* Name;
  unsigned long Context;
};
inline constexpr int HELP_TABLE_SIZE = 54;
// 54 pairs and the end marker (no name).
extern HelpPair g_HelpTable[HELP_TABLE_SIZE + 1];
extern const char* const HELP_FILE;  // "Tarvel98.hlp"

// The default contexts of the windows built in code.
inline constexpr unsigned long HELP_CONTEXT_MAIN_WINDOW = 100186;
inline constexpr unsigned long HELP_CONTEXT_PASSWORD_WINDOW = 100203;

// Fills the table; the first eleven names are LVFV 20 to 30 once those are loaded.
void InitHelpTable();
// Handles WM_HELP and event 1009: the name's context when the table holds that very pointer,
// else the default. Returns the help call's result, or 0 for other events.
int HandleHelpEvent(const UI_EVENT& event, const char* name, unsigned long defaultContext);
