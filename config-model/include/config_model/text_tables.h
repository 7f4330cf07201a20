// Texts of the language tables (MEN, MSG, ERR, PRN items by number). The configuration
// model only reads them; whoever loads the language files installs the lookup.
#pragma once

enum TextTableId { TEXT_MEN, TEXT_MSG, TEXT_ERR, TEXT_PRN };

// Returns the item's text, or null when the table has no such item.
using TextLookupFn = const char* (*)(TextTableId table, int number);

// Installs the lookup (null removes it); returns the one installed before.
TextLookupFn SetTextLookup(TextLookupFn fn);

// The item's text; never null: the empty text without a lookup or for a missing item.
const char* TableText(TextTableId table, int number);

inline const char* MenText(int n) { return TableText(TEXT_MEN, n); }
inline const char* MsgText(int n) { return TableText(TEXT_MSG, n); }
inline const char* ErrText(int n) { return TableText(TEXT_ERR, n); }
inline const char* PrnText(int n) { return TableText(TEXT_PRN, n); }
