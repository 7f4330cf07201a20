/*
 * Returns item n of one of the four global string tables; a table that is still null yields an
 * empty text.
 */
#include "common/language_tables.h"

#include "kit/storage.h"

kit::StringTable* g_MenTable = nullptr;
kit::StringTable* g_MsgTable = nullptr;
kit::StringTable* g_ErrTable = nullptr;
kit::StringTable* g_PrnTable = nullptr;

namespace {
const char* ItemOf(kit::StringTable* t, int n) { return t ? t->Text(n) : ""; }
}  // namespace

const char* MenItem(int n) { return ItemOf(g_MenTable, n); }
const char* MsgItem(int n) { return ItemOf(g_MsgTable, n); }
const char* ErrItem(int n) { return ItemOf(g_ErrTable, n); }
const char* PrnItem(int n) { return ItemOf(g_PrnTable, n); }
