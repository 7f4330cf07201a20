// The string tables of the language (or the charge program's storage) file: MEN, MSG, ERR
// and PRN items by number. The start-up code loads them; null before that and after a failed
// language switch.
#pragma once

namespace kit {
class StringTable;
}

extern kit::StringTable* g_MenTable;
extern kit::StringTable* g_MsgTable;
extern kit::StringTable* g_ErrTable;
extern kit::StringTable* g_PrnTable;

// The item's text, or "" when the table or the item is missing.
const char* MenItem(int n);
const char* MsgItem(int n);
const char* ErrItem(int n);
const char* PrnItem(int n);
