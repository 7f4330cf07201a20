// Paginated printing of a list: the caller gives a page head and one text line per row; the
// pages are laid out from the printer's metrics, the head repeats on every page.
#pragma once
#include "kit/services.h"

namespace kit { class Window; }

// Size of the line buffer handed to the line function. On entry its first 4 bytes hold the
// number of characters that fit on a line (an int).
inline constexpr int PRINT_LINE_SIZE = 200;

// Writes row `row` (counted from 0 over the whole print) into buffer as a NUL-terminated text;
// 0 goes on, 1 stops the print. An empty text means there are no more rows.
using PrintLineFn = int (*)(char* buffer, int row);
// Prints the page head on the job and returns the number of lines it used; called with a null
// job and 0 it only returns that number.
using PrintHeadFn = int (*)(kit::PrintJob* job, int lineHeight);

// The configuration program's form: every call starts the print dialog afresh from `base` (the
// printer chosen in the print set-up) with one copy, collated, pages 1 to 0xFFFF.
// Returns true when the document was printed to its end.
bool PrintList(PrintLineFn lineFn, PrintHeadFn headFn, int rows, kit::Window* window,
               const kit::PrintSetup& base);

// The charge program's form: the dialog starts from `kept` and what is chosen there stays in it
// for the next print of the run.
bool PrintListKept(PrintLineFn lineFn, PrintHeadFn headFn, int rows, kit::Window* window,
                   kit::PrintSetup& kept);
