/*
 * Connects help requests to the help file: a table pairs field names with help contexts, and the
 * handler opens the help file at the context of the field the request came from. The first eleven
 * names are filled in at run time by InitHelpTable, which must run after the LVFV table is loaded;
 * the rest are fixed.
 */
#include "configurator/help.h"

#include "config_model/lvfv.h"

const char* const HELP_FILE = "Tarvel98.hlp";

// Several names share one context: RUF1 and RUF2 both give 100055. The closing entry with no name
// marks the end and lies past the HELP_TABLE_SIZE entries that are searched.
HelpPair g_HelpTable[HELP_TABLE_SIZE + 1] = {
    {nullptr, 100186}, {nullptr, 100186}, {nullptr, 100218}, {nullptr, 100227},
    {nullptr, 100186}, {nullptr, 100242}, {nullptr, 100216}, {nullptr, 100231},
    {nullptr, 100223}, {nullptr, 100243}, {nullptr, 100210},
    {"ANLAGENART", 100100}, {"LKZ", 100129}, {"OKZ", 100143}, {"MUSIC", 100134},
    {"FERNAKTOR", 100269}, {"GEBUEHRERF", 100266}, {"PTT", 100153}, {"FIRMEN", 100270},
    {"FIRMA1", 100180}, {"UUS1", 100172}, {"FIRMA1L98", 100286}, {"RUF1", 100055},
    {"RUF2", 100055}, {"FIRMA2", 100181}, {"UUS2", 100173}, {"FIRMA2L98", 100287},
    {"RUFRHYT", 100293}, {"RUFRHYT0", 100293}, {"RUFRHYT1", 100293}, {"RUFRHYT2", 100293},
    {"RUFRHYT3", 100293}, {"RUFRHYT4", 100293}, {"MSNRUF", 100136},
    {"10000", 100130}, {"10001", 100157}, {"10002", 100157}, {"10003", 100157},
    {"10004", 100157}, {"10005", 100157}, {"10006", 100157}, {"10007", 100157},
    {"10008", 100157}, {"10009", 100217},
    {"20000", 100130}, {"20001", 100157}, {"20002", 100157}, {"20003", 100157},
    {"20004", 100157}, {"20005", 100157}, {"20006", 100157}, {"20007", 100157},
    {"20008", 100157}, {"20009", 100217},
    {nullptr, 0},
};

void InitHelpTable() {
  // Until the LVFV table is loaded these stay without a name and match nothing.
  for (int i = 0; i < 11; ++i) g_HelpTable[i].Name = g_Lvfv[19 + i];
}

int HandleHelpEvent(const UI_EVENT& event, const char* name, unsigned long defaultContext) {
  bool help = (event.type == kit::E_NATIVE && event.message == kit::NM_HELP) ||
              (event.type == kit::E_LOGICAL && event.code == kit::L_HELP);
  if (!help) return 0;
  unsigned long context = defaultContext;
  if (name) {
    // The LVFV names may be missing; the constant names follow them, so walk the whole table.
    for (int i = 0; i < HELP_TABLE_SIZE; ++i) {
      // Names are compared as pointers, so only the very pointer held in the table matches, not
      // another copy of the same text; the first match wins.
      if (g_HelpTable[i].Name && g_HelpTable[i].Name == name) {
        context = g_HelpTable[i].Context;
        break;
      }
    }
  }
  return kit::WinHelp(event.hwnd, HELP_FILE, kit::HELP_CONTEXT, context);
}
