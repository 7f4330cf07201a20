#include "common/print_list.h"

#include <cstring>
#include <memory>
#include <string>

#include "kit/controls.h"
#include "kit/manager.h"

namespace {

// Prints the rows of one page from row `first`; returns the row after the last one printed, or
// -1 when the print must stop at once (a page failure or the line function's 1). `last` is set
// when the page ended the list (an empty text or the last row).
int PrintPage(kit::PrintJob& job, PrintLineFn lineFn, PrintHeadFn headFn, int rows, int first,
              int lines, int lineHeight, int charsPerLine, bool& last) {
  if (!job.StartPage()) return -1;
  int head = headFn(&job, lineHeight);
  if (head < 0) head = 0;
  char buffer[PRINT_LINE_SIZE];
  int row = first;
  for (int j = head; j < lines && row < rows; ++j, ++row) {
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, &charsPerLine, sizeof charsPerLine);
    if (lineFn(buffer, row) == 1) return -1;
    buffer[PRINT_LINE_SIZE - 1] = '\0';
    if (buffer[0] == '\0') {
      last = true;
      break;
    }
    job.TextOut(0, j * lineHeight + head, buffer);
  }
  if (row >= rows) last = true;
  if (!job.EndPage()) return -1;
  return row;
}

bool Print(PrintLineFn lineFn, PrintHeadFn headFn, int rows, kit::Window* window,
           kit::PrintSetup& setup) {
  kit::Application* app = kit::App();
  if (!app || !lineFn || !headFn) return false;
  kit::PrintService& printing = app->display().Printing();
  if (!printing.PrintDialog(setup)) return false;

  std::string name;
  if (window && window->Text()) name = std::string(window->Text()).substr(0, 3);
  kit::PrintJob* job = printing.StartDocument(setup, name);
  if (!job) return false;

  const int lineHeight = job->LineHeight();
  const int lines = job->LinesPerPage();
  const int charsPerLine = job->CharsPerLine() > 0 ? job->CharsPerLine() : 0;
  // A page that cannot hold one row below its head would print heads for ever.
  const int headLines = headFn(nullptr, 0);
  if (lineHeight <= 0 || lines - headLines <= 0) {
    job->Abort();
    return false;
  }
  const int copies = setup.copies > 0 ? setup.copies : 1;

  // Pages start at the row after the previous page's last one; none starts after the last row.
  if (setup.collate) {
    for (int copy = 0; copy < copies; ++copy) {
      int row = 0;
      bool last = false;
      while (!last && row < rows) {
        row = PrintPage(*job, lineFn, headFn, rows, row, lines, lineHeight, charsPerLine, last);
        if (row < 0) {
          job->Abort();
          return false;
        }
      }
    }
  } else {
    int row = 0;
    bool last = false;
    while (!last && row < rows) {
      int next = row;
      for (int copy = 0; copy < copies; ++copy) {
        bool pageLast = false;
        next = PrintPage(*job, lineFn, headFn, rows, row, lines, lineHeight, charsPerLine, pageLast);
        if (next < 0) {
          job->Abort();
          return false;
        }
        last = pageLast;
      }
      row = next;
    }
  }
  return job->End();
}

}  // namespace

bool PrintList(PrintLineFn lineFn, PrintHeadFn headFn, int rows, kit::Window* window,
               const kit::PrintSetup& base) {
  kit::PrintSetup setup = base;
  setup.copies = 1;
  setup.collate = true;
  setup.fromPage = 1;
  setup.toPage = 0xFFFF;
  return Print(lineFn, headFn, rows, window, setup);
}

bool PrintListKept(PrintLineFn lineFn, PrintHeadFn headFn, int rows, kit::Window* window,
                   kit::PrintSetup& kept) {
  return Print(lineFn, headFn, rows, window, kept);
}
