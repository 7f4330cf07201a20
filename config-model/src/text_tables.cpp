/*
 * Looks up table texts through one replaceable function; a missing function or a null result gives
 * an empty string.
 */
#include "config_model/text_tables.h"

namespace {
TextLookupFn g_Lookup = nullptr;
}

TextLookupFn SetTextLookup(TextLookupFn fn) {
  TextLookupFn old = g_Lookup;
  g_Lookup = fn;
  return old;
}

const char* TableText(TextTableId table, int number) {
  if (g_Lookup == nullptr) return "";
  const char* text = g_Lookup(table, number);
  return text != nullptr ? text : "";
}
