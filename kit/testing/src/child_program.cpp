/*
 * Builds the child-process helpers on POSIX calls. MakeRunFolder uses mkdtemp, PlaceProgram a hard
 * link or a copy, ChildEnvironment reads environ into a map, SpawnChild uses posix_spawn with a
 * change of folder and a stderr redirect, and WaitChild polls waitpid against a deadline.
 * SpawnChild changes into folder, so that folder must already exist. WaitChild accepts the -1 of a
 * failed spawn and returns the default ChildEnd.
 */
#include "kit_testing/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; ChildEnvironment walks it up to its null entry.
extern char** environ;

namespace kit::test {

std::string MakeRunFolder(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp rewrites the six X's in place, so the template needs the writable buffer of tmpl; a
  // failure gives "".
  const char* made = mkdtemp(tmpl.data());
  return made ? made : "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  // When the file cannot be opened, inserting its null buffer only sets failbit on s, so the
  // result is empty.
  s << f.rdbuf();
  return s.str();
}

void PlaceProgram(const std::string& program, const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_hard_link(program, folder + "/" + name, ec);
  // A hard link fails across file systems or onto an existing name; the copy made then throws
  // std::filesystem::filesystem_error if it also fails.
  if (ec) std::filesystem::copy_file(program, folder + "/" + name);
}

std::map<std::string, std::string> ChildEnvironment(std::initializer_list<const char*> drop,
                                                    const std::map<std::string, std::string>& set) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    size_t eq = v.find('=');
    // The split is at the first '=', so a value holding '=' stays whole; an entry without '=' is
    // skipped.
    if (eq != std::string::npos) vars[v.substr(0, eq)] = v.substr(eq + 1);
  }
  for (const char* name : drop) vars.erase(name);
  // set is applied after drop, so a name in both ends up with set's value.
  for (const auto& [k, v] : set) {
    if (v.empty()) vars.erase(k);
    else vars[k] = v;
  }
  return vars;
}

pid_t SpawnChild(const std::string& program, const std::string& folder,
                 const std::map<std::string, std::string>& env, const std::string& errFile, std::string* error) {
  std::vector<std::string> flat;
  // The map hands the child its variables sorted by name; flat must live until posix_spawn, as
  // envp points into it.
  for (const auto& [k, v] : env) flat.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : flat) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The chdir action is a GNU extension; the child changes into folder and opens errFile on fd 2,
  // truncated, mode 0644, before the program starts.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

ChildEnd WaitChild(pid_t pid, int seconds) {
  ChildEnd end;
  if (pid <= 0) return end;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // A waitpid error is handled like a passed deadline: the child is killed and reaped, hung is
    // set and code stays -1000.
    if (r < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      end.hung = true;
      return end;
    }
    // A 20 ms poll, so a child is noticed at most about 20 ms after it ends or after the deadline
    // passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
  else end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

}  // namespace kit::test
