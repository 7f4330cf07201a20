// The remote-maintenance walk a person takes against the simulated exchange: the built Tarvel98
// program, played by a script, and the exchange-sim program started as scripts/run starts it
// (the demo state with its error log, the fake CAPI library, the firmware file the build
// makes). The program waits in an ISDN listen mode, the exchange calls it (told on its input,
// or by itself after --call-after), proves itself with its code, and the session carries the
// version query, the error log and a firmware download until it is ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kit_testing/child_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kit::test::ReadFile;

// The exchange-sim program with its standard input and output on pipes; what it says is kept,
// and when told to, it is told "call" as soon as it says that a program waits for its call.
class SimProcess {
 public:
  bool Start(const std::vector<std::string>& options, bool callWhenWaited) {
    std::vector<std::string> args{EXCHANGE_SIM_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    const bool ok = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    if (!ok) {
      close(out[0]);
      close(input_);
      input_ = -1;
      pid_ = -1;
      return false;
    }
    reader_ = std::thread([this, from = out[0], callWhenWaited] { Read(from, callWhenWaited); });
    return true;
  }
  // Stops it as Ctrl-C does; its exit code (-1 when it had to be killed after 10 s).
  int Stop() {
    if (pid_ < 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    bool killed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        killed = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int code = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    close(input_);
    input_ = -1;
    return code;
  }
  ~SimProcess() { Stop(); }
  std::string Said() {
    std::lock_guard lock(m_);
    return said_;
  }
  // Whether it has said text within 10 s (a guard against a program that hangs).
  bool HasSaid(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Said().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  void Read(int from, bool callWhenWaited) {
    std::string line;
    char c;
    while (read(from, &c, 1) == 1) {
      std::lock_guard lock(m_);
      said_ += c;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (callWhenWaited && line.find("a program waits for the exchange's call") != std::string::npos)
        (void)!write(input_, "call\n", 5);
      line.clear();
    }
    close(from);
  }
  pid_t pid_ = -1;
  int input_ = -1;
  std::thread reader_;
  std::mutex m_;
  std::string said_;
};

// The firmware file's image checksum, as the exchange reports it after the download: the
// 16-bit sum of the bytes behind the 128-byte head.
std::string FlashOkText(const std::string& firmware) {
  const std::string bytes = ReadFile(firmware);
  std::uint16_t sum = 0;
  for (std::size_t i = 128; i < bytes.size(); ++i) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(bytes[i]));
  char text[32];
  std::snprintf(text, sizeof text, "FLASH OK Crc = %04X", sum);
  return text;
}

struct WalkRow {
  const char* name;
  const char* callAfter;  // empty: the exchange is told "call"
  const char* listenButton;  // "ISDN Rückruf" (#25, raw download blocks) or "ISDN warten" (#24)
};

void PrintTo(const WalkRow& r, std::ostream* os) { *os << r.name; }

struct RemoteMaintenanceWalk : ::testing::TestWithParam<WalkRow> {
  void SetUp() override {
    dir = kit::test::MakeRunFolder("tarvel98walk");
    kit::test::PlaceProgram(TARVEL98_PROGRAM, dir, "Tarvel98");
    for (const char* f : {"TarvData.Dat", "Tarvel98.GER"}) fs::copy_file(std::string(CTI_PROGRAM_DIR) + "/" + f, dir + "/" + f);
    fs::copy_file(CTI_DEMO_STATE, dir + "/sim.state");
    // A first run's settings, as scripts/run writes them.
    std::ofstream(dir + "/Tarvel98.INI", std::ios::binary) << "[Init]\r\nDdeEin=0\r\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  int RunProgram(const std::string& script) {
    std::ofstream(dir + "/walk.script", std::ios::binary) << script;
    const std::map<std::string, std::string> set = {
        {"KIT_SCRIPT", dir + "/walk.script"},     {"KIT_SCRIPT_LOG", dir + "/walk.log"},
        {"KIT_SCRIPT_CLOCK", "fake"},             {"CTI_MASTER_PASSWORD", "Werkstatt"},
        {"CTI_CAPI_LIB", CTI_FAKE_CAPI_LIB},      {"CTI_FAKE_CAPI_SOCKET", dir + "/capi.sock"},
        {"CTI_DDE_DIR", dir},                     {"CTI_WININI", dir + "/win.ini"},
        {"PATH", "/usr/bin:/bin"}};
    std::string error;
    const pid_t pid = kit::test::SpawnChild(dir + "/Tarvel98", dir,
                                            kit::test::ChildEnvironment({"KIT_DISPLAY", "ZINC_PATH", "CTI_COM1"}, set),
                                            dir + "/run.err", &error);
    if (pid < 0) {
      ADD_FAILURE() << error;
      return -1000;
    }
    // The script's own waits are bounded; this only guards against a program that hangs.
    const kit::test::ChildEnd end = kit::test::WaitChild(pid, 180);
    if (end.hung) ADD_FAILURE() << "the program did not end";
    return end.code;
  }
  std::string Log() { return ReadFile(dir + "/walk.log"); }
  // What the log shows after its line "log MARK" up to the next such line.
  std::string After(const std::string& mark) {
    const std::string log = Log();
    const std::size_t at = log.find(mark + "\n");
    if (at == std::string::npos) return "";
    const std::size_t end = log.find("\nmark ", at + mark.size());
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }

  std::string dir;
};

// The walk as docs/remote-maintenance-walk.md tells it, step by step.
std::string WalkScript(const WalkRow& r) {
  return std::string(
             // The master password opens the service mode.
             "type #5 \"Werkstatt\"\n"
             "key return\n"
             // "Optionen" -> "Schnittstelle...": a listen mode.
             "menu 10530\n"
             "press ") +
         r.listenButton +
         "\n"
         "press #1\n"
         // "Service" -> "Fernwartung...": the code, then Start.
         "menu 10450\n"
         "type #7 \"4711\"\n"
         "press #2\n"
         // The call may come before the script looks again: only the open session is waited for.
         "wait \"Die Fernwartung ist aktiv.\" 20000\n"
         "log \"mark session\"\n"
         "dump\n"
         "close\n"
         // "Service" -> "Version abfragen".
         "menu 10410\n"
         "wait \"FLASH-Version\" 10000\n"
         "log \"mark version\"\n"
         "dump\n"
         "close\n"
         // "Service" -> "Fehlerprotokoll lesen": the demo log's rows.
         "menu 10440\n"
         "wait \"     08     0701        0400       3007\" 10000\n"
         "log \"mark error log\"\n"
         "dump\n"
         "close FEHLER_PROTO_DLG\n"
         // "Service" -> "Speicher und Firmware" -> "Firmware laden...": the build's file, and
         // no switch to the other bank.
         "file \"" CTI_DEMO_FIRMWARE "\"\n"
         "answer no\n"
         "menu 10182\n"
         "wait \"FLASH OK\" 120000\n"
         "log \"mark firmware\"\n"
         "dump\n"
         "close\n"
         // "Service" -> "Fernwartung beenden", at once: the download left nothing owed.
         "menu 10460\n"
         "wait \"Die Fernwartung ist beendet.\" 10000\n"
         "log \"mark ended\"\n"
         "dump\n"
         "close\n"
         "answer no\n"
         "close HAUPTMENUE\n";
}

TEST_P(RemoteMaintenanceWalk, AgainstTheExchangeSimProgram) {
  const WalkRow& r = GetParam();
  SimProcess sim;
  std::vector<std::string> options{"--capi", dir + "/capi.sock", "--state", dir + "/sim.state"};
  if (*r.callAfter) options.insert(options.end(), {"--call-after", r.callAfter});
  ASSERT_TRUE(sim.Start(options, !*r.callAfter));
  // The program finds CAPI installed only once the face listens on its socket.
  ASSERT_TRUE(sim.HasSaid("CAPI face on")) << sim.Said();

  EXPECT_EQ(RunProgram(WalkScript(r)), 0) << Log() << ReadFile(dir + "/run.err") << sim.Said();
  EXPECT_EQ(sim.Stop(), 0);

  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_NE(After("mark session").find("text=\"Tarvel98 - Fernwartung\""), std::string::npos) << Log();
  EXPECT_NE(After("mark version").find("text=\"FLASH-Version V3.20 Release 01020304\""), std::string::npos) << Log();
  // All 18 entries of the demo log, read in two answers, the first and the last in their place.
  const std::string errorLog = After("mark error log");
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = errorLog.find("UIW_STRING text=\"     ", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 18u) << errorLog;
  EXPECT_LT(errorLog.find("\"     01     0010        0101       0112\""),
            errorLog.find("\"     08     0701        0400       3007\""));
  // The whole image reached the flash: the exchange's sum over it is the file's.
  EXPECT_NE(After("mark firmware").find("text=\"" + FlashOkText(CTI_DEMO_FIRMWARE) + "\""), std::string::npos) << Log();
  EXPECT_NE(Log().find("box \"Info\" \"Die Firmware ist \xC3\xBC" "bertragen. Auf die andere Flash-Bank umschalten?\" -> no"),
            std::string::npos)
      << Log();
  EXPECT_NE(After("mark ended").find("text=\"Tarvel98\""), std::string::npos) << Log();

  // The exchange called once, and the call ended with the session.
  const std::string said = sim.Said();
  EXPECT_NE(said.find("the exchange calls the waiting program\nexchange-sim: the call is up\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("the exchange calls the waiting program"), said.rfind("the exchange calls the waiting program")) << said;
  EXPECT_NE(said.find("the call has ended"), std::string::npos) << said;
  // Read, the log was deleted in the exchange, and its saved state keeps it so.
  const std::string state = ReadFile(dir + "/sim.state");
  EXPECT_NE(state.find("model 0 742"), std::string::npos) << state;
  EXPECT_EQ(state.find("errlog"), std::string::npos) << state;
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoteMaintenanceWalk,
                         ::testing::Values(WalkRow{"ToldToCallListenMode8", "", "#25"},
                                           WalkRow{"CallingByItselfListenMode2", "0.5", "#24"}),
                         [](const ::testing::TestParamInfo<WalkRow>& p) { return std::string(p.param.name); });

}  // namespace
