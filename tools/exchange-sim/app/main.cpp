// exchange-sim: the simulated exchange as a program. It serves the faces named on the command
// line until it is interrupted, then saves the item store when a state file was given.
//
//   exchange-sim --dde [--state FILE]
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "platform/files.h"

namespace {

struct Options {
  bool dde = false;
  std::string state;
};

void Usage(FILE* to) {
  std::fputs(
      "usage: exchange-sim --dde [--state FILE]\n"
      "  --dde         play the CTI server on the DDE stand-in socket\n"
      "  --state FILE  load the item store from FILE (when it exists) and save it there at the end\n",
      to);
}

// 0: go on, 1: stop with success (help), 2: stop with a usage error.
int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dde") {
      o.dde = true;
    } else if (a == "--state" && i + 1 < argc) {
      o.state = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 1;
    } else {
      std::fprintf(stderr, "exchange-sim: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (!o.dde) {
    std::fputs("exchange-sim: name a face to serve\n", stderr);
    Usage(stderr);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (int rc = ParseOptions(argc, argv, opt)) return rc == 1 ? 0 : 2;

  // Block the stop signals before any thread starts, so that only sigwait below sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  sim::Exchange exchange;
  std::string error;
  if (!opt.state.empty() && plat::FileExists(opt.state) && !exchange.LoadState(opt.state, &error)) {
    std::fprintf(stderr, "exchange-sim: %s\n", error.c_str());
    return 1;
  }

  std::unique_ptr<sim::DdeFace> dde;
  if (opt.dde) {
    dde = std::make_unique<sim::DdeFace>(exchange);
    if (!dde->Start(&error)) {
      std::fprintf(stderr, "exchange-sim: %s\n", error.c_str());
      return 1;
    }
    std::printf("exchange-sim: DDE server \"CtiServer\" topic \"Cti\" listening on %s\n", dde->Path().c_str());
  }
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop, &sig);

  if (dde) dde->Stop();
  if (!opt.state.empty()) {
    if (!exchange.SaveState(opt.state, &error)) {
      std::fprintf(stderr, "exchange-sim: %s\n", error.c_str());
      return 1;
    }
    std::printf("exchange-sim: state saved to %s\n", opt.state.c_str());
  }
  return 0;
}
