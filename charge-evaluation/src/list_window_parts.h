// What the two list windows build and do alike: the table's header buttons and row fields,
// the help event, the busy cursor around a sort and a print with the window disabled.
#pragma once
#include "common/print_list.h"
#include "kit/kit.h"

namespace listwin {

bool IsHelpEvent(const UI_EVENT& event);
void Busy(bool on);
UIW_BUTTON* AddHeaderButton(UIW_TABLE_HEADER* header, int left, int width, const char* text, kit::UserFunction fn,
                            int value);
UIW_STRING* AddRowField(UIW_TABLE_RECORD* record, const char* name, int left, int width);
void SetTextOf(UIW_WINDOW* window, const char* name, const char* text);
// Prints on the printer kept for the run; the window takes no input meanwhile.
void PrintFrom(UIW_WINDOW* window, PrintLineFn lineFn, PrintHeadFn headFn, int rows);
// The head's texts on the job.
template <class Lines>
void PrintHead(kit::PrintJob* job, const Lines& lines) {
  for (const auto& l : lines) job->TextOut(l.X, l.Y, l.Text);
}

}  // namespace listwin
