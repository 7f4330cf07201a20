// The exchange-sim program: the models and the prepared state it starts with, kept in its state
// file when it is stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
    unsetenv("CTI_DDE_DIR");
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  pid_t Start(std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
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

}  // namespace
