/*
 * Starts programs through a replaceable starter. GetProcessStarter returns the one installed by
 * SetProcessStarter, or by default one based on posix_spawn. FakeProcessStarter records each name
 * and returns its fixed result. FindProgram resolves a bare name through the running program's
 * folder, the working folder and then PATH.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/files.h"

extern char** environ;

namespace plat {

namespace {
bool Runnable(const std::string& path) { return FileExists(path) && access(path.c_str(), X_OK) == 0; }
}  // namespace

std::string FindProgram(const std::string& program) {
  if (program.empty()) return std::string();
  // A name with a slash is used as given if it exists; Start checks later whether it is runnable.
  if (program.find('/') != std::string::npos) return FileExists(program) ? program : std::string();
  std::string dir = ProgramDir();
  if (!dir.empty() && Runnable(dir + "/" + program)) return dir + "/" + program;
  std::string here = WorkingDir() + "/" + program;
  if (Runnable(here)) return here;
  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  std::string list = path;
  std::size_t start = 0;
  // The <= lets a final empty PATH entry be reached. Empty entries are skipped rather than taken
  // as the working folder.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    if (!folder.empty() && Runnable(folder + "/" + program)) return folder + "/" + program;
    start = end + 1;
  }
  return std::string();
}

unsigned SpawnProcessStarter::Start(const std::string& program, int /*showCmd*/) {
  std::string file = FindProgram(program);
  // Start returns 2 for a program not found, 5 for one not runnable, 11 for any other spawn
  // failure, and 33 once the program has started.
  if (file.empty()) return 2;
  if (access(file.c_str(), X_OK) != 0) return 5;
  char* argv[] = {const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ);
  if (rc == ENOENT) return 2;
  if (rc == EACCES) return 5;
  if (rc != 0) return 11;
  // The program runs on by itself; a thread collects its exit so that no zombie is left.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 33;
}

unsigned FakeProcessStarter::Start(const std::string& program, int /*showCmd*/) {
  started.push_back(program);
  return result;
}

namespace {
SpawnProcessStarter g_spawner;
std::atomic<ProcessStarter*> g_starter{nullptr};
}  // namespace

ProcessStarter& GetProcessStarter() {
  ProcessStarter* s = g_starter.load();
  return s ? *s : g_spawner;
}

// A null pointer brings back the default spawner. The starter is not owned and must outlive its
// use.
void SetProcessStarter(ProcessStarter* starter) { g_starter.store(starter); }

}  // namespace plat
