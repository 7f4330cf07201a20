// Writes the converter's golden files: for each golden input its .wav and the .moh the
// oracle makes of it, into the folder given (configurator/tests/data/moh). Links nothing of
// the program: the golden files must not come from the code they check.
#include <cstdio>
#include <fstream>
#include <string>

#include "moh_oracle.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const mohoracle::Golden& g : mohoracle::kGolden) {
    const std::string wav = g.wav();
    const std::string moh = mohoracle::Moh(wav);
    if (moh.empty()) {
      std::fprintf(stderr, "%s: the oracle refused its own input\n", g.name);
      return 1;
    }
    for (const auto& [ext, bytes] : {std::pair{".wav", &wav}, std::pair{".moh", &moh}}) {
      const std::string path = std::string(argv[1]) + "/" + g.name + ext;
      std::ofstream f(path, std::ios::binary);
      f << *bytes;
      if (!f.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
