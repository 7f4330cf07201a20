// Arbitrary .wav files through the converter: the header reader, the refusals and the
// resampler. Whatever the file holds, the converter reads only what it has, writes either a
// whole .moh file or none, and never crashes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "configurator/wave_moh.h"
#include "kit/services.h"

namespace {

struct Setup {
  kit::ScriptedMessageBoxes boxes;
  kit::ErrorSystem errors{&boxes};
  std::string in, out;
  Setup() {
    char dir[] = "/tmp/wave_moh_fuzzXXXXXX";
    const char* d = mkdtemp(dir);
    if (!d) abort();
    in = std::string(d) + "/in.wav";
    out = std::string(d) + "/in.moh";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* s = new Setup();  // never ended: the process exits with it
  std::FILE* f = std::fopen(s->in.c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
  const int done = ConvertWavToMoh(s->in.c_str());
  std::FILE* o = std::fopen(s->out.c_str(), "rb");
  if (done != (o != nullptr)) abort();  // a .moh file exactly when it says it converted
  if (o) {
    std::fseek(o, 0, SEEK_END);
    if (std::ftell(o) != MOH_HEADER_SIZE + static_cast<long>(MOH_SAMPLES)) abort();
    std::rewind(o);
    if (CheckWaveStream(o, "fuzz.moh") != 1) abort();  // what it writes, it can send
    std::fclose(o);
    std::remove(s->out.c_str());
  }
  s->boxes.shown.clear();
  return 0;
}
