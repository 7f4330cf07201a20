// Starting another program the way WinExec does, without a shell.
//
// The whole text names the program; nothing is split into words. A name without a '/' is
// looked up in the program folder, then the working directory, then each folder of PATH.
// The result follows WinExec: above 31 when the program started, 2 when it was not found,
// 5 when it may not be run, 11 for any other failure. The show mode is a hint only.
#pragma once
#include <string>
#include <vector>

namespace plat {

inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWMINNOACTIVE = 7;

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  virtual unsigned Start(const std::string& program, int showCmd) = 0;
};

// posix_spawn with the search order above; the started program is reaped in the background.
class SpawnProcessStarter : public ProcessStarter {
 public:
  unsigned Start(const std::string& program, int showCmd) override;
};

// Records what would have been started (tests).
class FakeProcessStarter : public ProcessStarter {
 public:
  unsigned Start(const std::string& program, int showCmd) override;
  std::vector<std::string> started;
  unsigned result = 33;
};

ProcessStarter& GetProcessStarter();
void SetProcessStarter(ProcessStarter* starter);  // nullptr restores the spawning one

inline unsigned WinExec(const std::string& program, int showCmd) {
  return GetProcessStarter().Start(program, showCmd);
}

// Where a bare program name is found, or "" (exposed for tests).
std::string FindProgram(const std::string& program);

}  // namespace plat
