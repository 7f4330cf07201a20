// The exchange-sim program: the models and the prepared state it starts with, kept in its state
// file when it is stopped; the call it places to a program waiting on its CAPI face, when told
// on its input or by itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange_sim/capi_wire.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/prepared.h"

extern char** environ;

namespace {

struct SimProgram : ::testing::Test {
  void SetUp() override {
    program = std::string(CTI_PROGRAM_DIR) + "/exchange-sim";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "exchange-sim is not built";
    char tmpl[] = "/tmp/simprogramXXXXXX";
    dir = mkdtemp(tmpl);
    setenv("CTI_DDE_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    TearDownPipes();
    unsetenv("CTI_DDE_DIR");
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void TearDownPipes() {
    for (int* fd : {&input, &output})
      if (*fd >= 0) close(*fd), *fd = -1;
  }
  // With piped set, its standard input and output are pipes: input and output here.
  pid_t Start(std::vector<std::string> args, bool piped = false) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (piped) {
      EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
      EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (piped) {
      close(in[0]);
      close(out[1]);
      input = in[1];
      output = out[0];
    }
    return pid;
  }
  void Tell(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads its output until a line holding text comes; false when it does not come in 10 s
  // (a guard against a program that hangs, not a time the test measures).
  bool Says(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      for (std::size_t end; (end = said.find('\n')) != std::string::npos;) {
        const std::string line = said.substr(0, end);
        said.erase(0, end + 1);
        if (line.find(text) != std::string::npos) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{output, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = read(output, buf, sizeof buf);
      if (n <= 0) return false;
      said.append(buf, static_cast<std::size_t>(n));
    }
  }
  int input = -1, output = -1;
  std::string said;
  // Its exit code; -1 when it had to be ended after ten seconds.
  int Wait(pid_t pid) {
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string program, dir;
};

TEST_F(SimProgram, StartsPreparedAndKeepsItInItsStateFile) {
  const std::string state = dir + "/sim.state";
  pid_t pid = Start({"--dde", "--models", "742+520", "--prepared", "--state", state});
  // It serves once its socket is there.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(dir + "/CtiServer.Cti") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(dir + "/CtiServer.Cti"));
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0);

  sim::Exchange saved, expected;
  ASSERT_TRUE(saved.LoadState(state));
  ASSERT_TRUE(sim::Prepare(expected, 742, 520));
  EXPECT_EQ(saved.Model(0), 742);
  EXPECT_EQ(saved.Model(1), 520);
  EXPECT_TRUE(saved.Items() == expected.Items());
}

TEST_F(SimProgram, RefusesModelsTheFamilyDoesNotHave) {
  for (const char* models : {"743", "742+", "742+999", "742+520x", "x", ""})
    EXPECT_EQ(Wait(Start({"--dde", "--models", models})), 2) << models;
}

TEST_F(SimProgram, RefusesACallDelayItCannotKeep) {
  const std::string socket = dir + "/capi.sock";
  for (const char* delay : {"-1", "3601", "x", "", "2s"})
    EXPECT_EQ(Wait(Start({"--capi", socket, "--call-after", delay})), 2) << delay;
  EXPECT_EQ(Wait(Start({"--dde", "--call-after", "3"})), 2) << "no CAPI face to call on";
}

// A program on the CAPI face, as the fake CAPI library speaks for it: registered, and then
// waiting for calls.
struct CapiClient {
  int fd = -1;
  std::uint32_t appl = 0;
  std::uint16_t number = 1;
  ~CapiClient() {
    if (fd >= 0) close(fd);
  }
  bool Connect(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::uint8_t reg[13] = {sim::capiwire::kRegister};
    sim::capiwire::PutU32(reg + 1, 3072);
    sim::capiwire::PutU32(reg + 5, 2);
    sim::capiwire::PutU32(reg + 9, 7);
    send(fd, reg, sizeof reg, 0);
    const std::vector<std::uint8_t> r = Next();
    if (r.size() < 9 || r[0] != 'r' || sim::capiwire::GetU32(r.data() + 1) != 0) return false;
    appl = sim::capiwire::GetU32(r.data() + 5);
    return true;
  }
  // LISTEN_REQ for every call with unrestricted digital information.
  void Listen() {
    std::vector<std::uint8_t> m = {sim::capiwire::kPut, 0, 0, 0, 0};
    sim::capiwire::PutU32(m.data() + 1, appl);
    const std::uint8_t msg[] = {26, 0, static_cast<std::uint8_t>(appl), 0, 0x05, 0x80,
                                static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                1, 0, 0, 0, 0x10, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ++number;
    m.insert(m.end(), msg, msg + sizeof msg);
    send(fd, m.data(), m.size(), 0);
  }
  // The next packet from the face; empty when none comes in 10 s.
  std::vector<std::uint8_t> Next() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return {};
    std::vector<std::uint8_t> buf(70000);
    const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buf;
  }
  // The next CAPI message the face sends of its own accord (command, subcommand), skipping
  // the answers to puts.
  std::pair<int, int> NextMessage() {
    for (std::vector<std::uint8_t> p; !(p = Next()).empty();)
      if (p[0] == sim::capiwire::kMessage && p.size() >= 7) return {p[5], p[6]};
    return {-1, -1};
  }
};

constexpr std::pair<int, int> kListenConf{0x05, 0x81}, kConnectInd{0x02, 0x82}, kDisconnectInd{0x04, 0x82};

// Told "call" on its input, the exchange calls the program that waits, and says so; a call
// when nobody waits, a hang-up with no call and an unknown command are answered with what is
// the matter, and change nothing.
TEST_F(SimProgram, CallsTheWaitingProgramWhenToldOnItsInput) {
  const std::string socket = dir + "/capi.sock";
  const pid_t pid = Start({"--capi", socket}, true);
  ASSERT_TRUE(Says("CAPI face on " + socket));
  Tell("call");
  EXPECT_TRUE(Says("no program waits for the exchange's call"));
  Tell("hangup");
  EXPECT_TRUE(Says("the exchange is in no call"));
  Tell("dial 4711");
  EXPECT_TRUE(Says("unknown command \"dial 4711\""));

  CapiClient program;
  ASSERT_TRUE(program.Connect(socket));
  program.Listen();
  EXPECT_EQ(program.NextMessage(), kListenConf);
  EXPECT_TRUE(Says("a program waits for the exchange's call"));
  Tell("  call  ");
  EXPECT_EQ(program.NextMessage(), kConnectInd);
  EXPECT_TRUE(Says("the exchange calls the waiting program"));
  Tell("call");
  EXPECT_TRUE(Says("the exchange is in a call already"));
  Tell("hangup");
  EXPECT_EQ(program.NextMessage(), kDisconnectInd);
  EXPECT_TRUE(Says("the call has ended"));

  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0);
}

// With --call-after the exchange calls by itself, that long after each listen request and not
// before; with its input at its end it goes on serving.
TEST_F(SimProgram, CallsByItselfAfterEachListen) {
  const std::string socket = dir + "/capi.sock";
  const pid_t pid = Start({"--capi", socket, "--call-after", "0.3"}, true);
  close(input);
  input = -1;
  CapiClient program;
  ASSERT_TRUE(program.Connect(socket));
  for (int round = 0; round < 2; ++round) {
    const auto asked = std::chrono::steady_clock::now();
    program.Listen();
    EXPECT_EQ(program.NextMessage(), kListenConf) << round;
    EXPECT_TRUE(Says("a program waits for the exchange's call; the exchange calls in 0.3 s")) << round;
    EXPECT_EQ(program.NextMessage(), kConnectInd) << round;
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300)) << round;
    // The program refuses the call, as a DISCONNECT_REQ would end it: here it listens again
    // on a new registration.
    close(program.fd);
    program.fd = -1;
    ASSERT_TRUE(program.Connect(socket));
  }
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0);
}

}  // namespace
