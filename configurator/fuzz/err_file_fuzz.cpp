// Arbitrary .err files loaded into the error-log window: any bytes, line ends, lengths and a
// Ctrl-Z anywhere; a file with rows gives the window, one without gives none.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "configurator/error_log.h"
#include "kit/services.h"
#include "kit/storage.h"

namespace {

struct Setup {
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors{&boxes};
  std::string path;
  Setup() {
    // The stored window comes from the German language file.
    kit::Storage::defaultStorage = new kit::Storage((std::string(CTI_PROGRAM_DIR) + "/Tarvel98.GER").c_str());
    if (!kit::Storage::defaultStorage->Ok()) abort();
    char dir[] = "/tmp/err_file_fuzzXXXXXX";
    const char* d = mkdtemp(dir);
    if (!d) abort();
    path = std::string(d) + "/log.err";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* s = new Setup();  // never ended: the process exits with it
  std::FILE* f = std::fopen(s->path.c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
  CFehlerProtoDlg* w = LoadErrFileFrom(s->path.c_str());
  if (w && w->RowCount() == 0) abort();
  delete w;  // no window manager here: the window is the caller's
  s->boxes.shown.clear();
  return 0;
}
