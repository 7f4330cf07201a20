// exchange-sim: the simulated exchange as a program. It serves the faces named on the command
// line until it is interrupted, then saves the item store when a state file was given. With the
// CAPI face it takes commands on standard input (the exchange calls, hangs up).
//
//   exchange-sim [--dde] [--serial [DEVICE] [--baud N] [--pace]] [--capi SOCKET [--call-after S]]
//                [--models M[+S] [--prepared]] [--strict] [--state FILE]
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "exchange_sim/capi_face.h"
#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/prepared.h"
#include "exchange_sim/serial_face.h"
#include "platform/files.h"

namespace {

// Filled by ParseOptions and read once by main; a field keeps its default here when its option is
// absent, so a run with only --dde serves a factory-state model 742 at 9600 baud.
struct Options {
  bool dde = false;
  bool serial = false;
  std::string serialDevice;  // empty: a new pseudo-terminal
  int baud = 9600;
  bool pace = false;
  // slave stays 0 when --models names no "+S" part, since ParseModels then passes its initial 0.
  int master = 742, slave = 0;
  bool prepared = false;
  bool strict = false;
  std::string capi;  // the CAPI face's socket; empty: none
  int callAfterMs = -1;  // the exchange calls a listening program this late (-1: only when told)
  std::string state;
};

// "742" or "742+520": the models of unit 0 and of a slave.
bool ParseModels(const std::string& text, int& master, int& slave) {
  // strtol stops at the first non-digit and leaves end there, so the character after the master
  // number decides the case. For "742+520" that is '+', the slave is read from "520", and end
  // lands on the terminator; master and slave are written only after both checks pass, so a
  // rejected text leaves the defaults.
  char* end = nullptr;
  long m = std::strtol(text.c_str(), &end, 10);
  long s = 0;
  // end == at rejects "742+" and "742+x", where no slave digit follows the plus.
  if (*end == '+') {
    const char* at = end + 1;
    s = std::strtol(at, &end, 10);
    if (end == at || !sim::ModelKnown(static_cast<int>(s))) return false;
  }
  // Any leftover character fails the parse: "742x" stops with end on 'x', and "742+520x" on the
  // 'x' after the slave.
  if (*end || !sim::ModelKnown(static_cast<int>(m))) return false;
  master = static_cast<int>(m);
  slave = static_cast<int>(s);
  return true;
}

void Usage(FILE* to) {
  std::fputs(
      "usage: exchange-sim [--dde] [--serial [DEVICE] [--baud N] [--pace]] [--capi SOCKET [--call-after S]]\n"
      "                    [--models M[+S] [--prepared]] [--strict] [--state FILE]\n"
      "  --dde         play the CTI server on the DDE stand-in socket\n"
      "  --serial      play the exchange on a serial line: a new pseudo-terminal (its path is\n"
      "                printed), or DEVICE when given\n"
      "  --baud N      line speed (default 9600)\n"
      "  --pace        send at most N / 10 bytes per second, as the line would\n"
      "  --capi SOCKET play the ISDN network and the exchange's B channel for programs that load\n"
      "                the fake CAPI library with CTI_FAKE_CAPI_SOCKET=SOCKET; then these commands\n"
      "                are read from standard input, one a line:\n"
      "                  call    the exchange calls the program that waits for its call (an ISDN\n"
      "                          listen mode, as for remote maintenance)\n"
      "                  hangup  the exchange ends its call\n"
      "                  help    lists these commands\n"
      "  --call-after S the exchange calls a waiting program by itself S seconds (0 to 3600)\n"
      "                after the program starts waiting, each time it does\n"
      "  --models M[+S] the models of the unit and of a slave (310, 520, 521, 522, 740, 741, 742;\n"
      "                default 742), in their factory state\n"
      "  --prepared    a configuration in every item, other than the factory's\n"
      "  --strict      configuration items only inside a session, SETs only in its data phase\n"
      "  --state FILE  load the exchange's state (its models, items, stored charges and error\n"
      "                log) from FILE when it exists, instead of --models, and save it there at\n"
      "                the end\n",
      to);
}

// 0: go on, 1: stop with success (help), 2: stop with a usage error.
int ParseOptions(int argc, char** argv, Options& o) {
  // The options that take a value match only when a value follows (i + 1 < argc). A trailing
  // "--baud" with nothing after it falls through to the unknown-option branch.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dde") {
      o.dde = true;
    } else if (a == "--serial") {
      o.serial = true;
      // The device is optional and taken only when the next argument does not start with '-'. So
      // "--serial --baud 19200" opens a new pseudo-terminal instead of treating "--baud" as a
      // path.
      if (i + 1 < argc && argv[i + 1][0] != '-') o.serialDevice = argv[++i];
    } else if (a == "--baud" && i + 1 < argc) {
      char* end = nullptr;
      long b = std::strtol(argv[++i], &end, 10);
      // The whole argument must be digits within 1 to 1000000: "96O0" stops on 'O' and fails the
      // *end test, and "0" fails the range.
      if (!end || *end || b <= 0 || b > 1000000) {
        std::fprintf(stderr, "exchange-sim: bad baud rate %s\n", argv[i]);
        return 2;
      }
      o.baud = static_cast<int>(b);
    } else if (a == "--pace") {
      o.pace = true;
    } else if (a == "--models" && i + 1 < argc) {
      if (!ParseModels(argv[++i], o.master, o.slave)) {
        std::fprintf(stderr, "exchange-sim: bad models %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--prepared") {
      o.prepared = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--capi" && i + 1 < argc) {
      o.capi = argv[++i];
    } else if (a == "--call-after" && i + 1 < argc) {
      char* end = nullptr;
      const double seconds = std::strtod(argv[++i], &end);
      // The negated range test also rejects NaN, for which both comparisons are false.
      if (end == argv[i] || *end || !(seconds >= 0 && seconds <= 3600)) {
        std::fprintf(stderr, "exchange-sim: bad call delay %s (seconds, 0 to 3600)\n", argv[i]);
        return 2;
      }
      // Seconds are rounded to the nearest millisecond: "1.5" gives 1500, and "0.0004" gives 0.4 +
      // 0.5 truncated to 0, an immediate call.
      o.callAfterMs = static_cast<int>(seconds * 1000 + 0.5);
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
  // These checks run after the loop, so option order does not matter; "--call-after 5 --capi S" is
  // accepted.
  if (!o.dde && !o.serial && o.capi.empty()) {
    std::fputs("exchange-sim: name a face to serve\n", stderr);
    Usage(stderr);
    return 2;
  }
  if (o.callAfterMs >= 0 && o.capi.empty()) {
    std::fputs("exchange-sim: --call-after needs --capi\n", stderr);
    return 2;
  }
  return 0;
}

// The flush makes each message appear at once even when standard output is a pipe, and so fully
// buffered.
void Say(const char* text) {
  std::printf("exchange-sim: %s\n", text);
  std::fflush(stdout);
}

// Values outside the listed cases give an empty text rather than a null pointer, so the printf
// callers stay valid.
const char* NoticeText(sim::CapiNotice n) {
  switch (n) {
    case sim::CapiNotice::Listening: return "a program waits for the exchange's call";
    case sim::CapiNotice::Calling: return "the exchange calls the waiting program";
    case sim::CapiNotice::NotListening: return "no program waits for the exchange's call";
    case sim::CapiNotice::LineBusy: return "the exchange is in a call already";
    case sim::CapiNotice::CallUp: return "the call is up";
    case sim::CapiNotice::CallEnded: return "the call has ended";
    case sim::CapiNotice::NoCall: return "the exchange is in no call";
  }
  return "";
}

// Leading and trailing spaces, tabs and carriage returns are trimmed, so lines ending in CR LF
// work and blank lines do nothing. The rest is compared whole: "call now" is an unknown command.
void Command(const std::string& line, sim::CapiFace& capi) {
  std::string word = line;
  const auto first = word.find_first_not_of(" \t\r");
  if (first == std::string::npos) return;
  word = word.substr(first, word.find_last_not_of(" \t\r") - first + 1);
  if (word == "call") {
    capi.Call();
  } else if (word == "hangup") {
    capi.HangUp();
  } else if (word == "help") {
    Say("commands: call (the exchange calls the waiting program), hangup (it ends its call)");
  } else {
    std::printf("exchange-sim: unknown command \"%s\" (call, hangup, help)\n", word.c_str());
    std::fflush(stdout);
  }
}

// Until a stop signal: the commands that come on standard input, when there is a CAPI face.
void Serve(const sigset_t& stop, sim::CapiFace* capi) {
  // signalfd turns the blocked stop signals into a readable descriptor, so one poll can wait on
  // them and on standard input together. If it cannot be made, sigwait waits for a stop signal
  // alone and no commands are read.
  const int signals = signalfd(-1, &stop, SFD_CLOEXEC);
  if (signals < 0) {
    int sig = 0;
    sigwait(&stop, &sig);
    return;
  }
  bool input = capi != nullptr;
  std::string pending;
  for (;;) {
    // A descriptor of -1 makes poll ignore the entry, so without a CAPI face, or after input has
    // ended, only a stop signal wakes the loop.
    pollfd p[2] = {{signals, POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
    // An interrupted poll is retried; any other poll failure ends serving as if a stop signal had
    // come.
    if (poll(p, 2, -1) < 0 && errno != EINTR) break;
    // A stop signal wins over input that arrived at the same moment; unread commands are dropped.
    if (p[0].revents & POLLIN) break;
    // Hang-up and error are sent on to read so that it returns 0 or fails and input is switched
    // off; skipping them would make poll return at once on every pass.
    if (!(p[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[512];
    const ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      input = false;  // the end of the input (or a terminal it may not read): only signals now
      continue;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    // Each complete line runs in order and only the unfinished tail is kept. A read of "call\nhan"
    // runs call and keeps "han" until a later read brings "gup\n".
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      Command(pending.substr(0, end), *capi);
    if (pending.size() > 4096) pending.clear();  // no command is that long
  }
  close(signals);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // Help exits 0 and a usage error exits 2; nothing has been started yet either way.
  if (int rc = ParseOptions(argc, argv, opt)) return rc == 1 ? 0 : 2;

  // Block the stop signals before any thread starts, so that only sigwait below sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Run in the background of a terminal, it may not read from it: the read fails, and the
  // commands are off, rather than the program being stopped.
  signal(SIGTTIN, SIG_IGN);

  sim::Exchange exchange;
  // Either the prepared configuration or the factory state is set up first. A state file loaded
  // below then replaces it, as the usage text says.
  if (opt.prepared) sim::Prepare(exchange, opt.master, opt.slave);
  else exchange.Reset(opt.master, opt.slave);
  exchange.SetStrictSessions(opt.strict);
  std::string error;
  // A missing state file is not an error: the exchange keeps the models chosen above, and
  // SaveState writes the file at the end.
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
  std::unique_ptr<sim::SerialFace> serial;
  if (opt.serial) {
    sim::SerialFaceOptions so;
    so.baud = opt.baud;
    so.pace = opt.pace;
    serial = std::make_unique<sim::SerialFace>(exchange, so);
    // Without a device path a new pseudo-terminal is made, and its path is printed below for the
    // program under test.
    bool ok = opt.serialDevice.empty() ? serial->CreatePty(&error) : serial->OpenDevice(opt.serialDevice, &error);
    if (!ok || !serial->Start(&error)) {
      std::fprintf(stderr, "exchange-sim: %s\n", error.c_str());
      return 1;
    }
    std::printf("exchange-sim: serial line on %s (%d baud%s)\n", serial->DevicePath().c_str(), opt.baud,
                opt.pace ? ", paced" : "");
  }
  std::unique_ptr<sim::CapiFace> capi;
  if (!opt.capi.empty()) {
    capi = std::make_unique<sim::CapiFace>(exchange);
    capi->SetCallAfterListen(opt.callAfterMs);
    // The delay is copied into the lambda so the notice callback needs nothing from opt.
    const int callAfterMs = opt.callAfterMs;
    capi->SetNotices([callAfterMs](sim::CapiNotice n) {
      if (n == sim::CapiNotice::Listening && callAfterMs >= 0) {
        // The delay is printed in seconds, so 1500 ms shows as "1.5 s".
        std::printf("exchange-sim: %s; the exchange calls in %g s\n", NoticeText(n), callAfterMs / 1000.0);
        std::fflush(stdout);
      } else {
        Say(NoticeText(n));
      }
    });
    if (!capi->Start(opt.capi, &error)) {
      std::fprintf(stderr, "exchange-sim: %s\n", error.c_str());
      return 1;
    }
    std::printf("exchange-sim: CAPI face on %s (commands: call, hangup, help)\n", opt.capi.c_str());
  }
  // The flush makes the printed paths visible before Serve blocks, for a script reading them
  // through a pipe.
  std::fflush(stdout);

  // Serve blocks until SIGINT, SIGTERM or SIGHUP arrives, or poll fails.
  Serve(stop, capi.get());

  if (dde) dde->Stop();
  if (serial) serial->Stop();
  if (capi) capi->Stop();
  // The state is saved whether or not it was loaded at the start, and only after every started
  // face has been stopped; a failed save exits 1.
  if (!opt.state.empty()) {
    if (!exchange.SaveState(opt.state, &error)) {
      std::fprintf(stderr, "exchange-sim: %s\n", error.c_str());
      return 1;
    }
    std::printf("exchange-sim: state saved to %s\n", opt.state.c_str());
  }
  return 0;
}
