// A built program run as a child process by the program tests: its environment made from
// this process's, started in a folder of its own with its stderr in a file, and waited for
// with a bound against a program that hangs.
#pragma once
#include <sys/types.h>

#include <initializer_list>
#include <map>
#include <string>

namespace kit::test {

// A fresh folder /tmp/<prefix>XXXXXX for one run.
std::string MakeRunFolder(const std::string& prefix);

// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The program linked into folder as name (copied where a link cannot be made), so that it
// finds only the storage files put beside it.
void PlaceProgram(const std::string& program, const std::string& folder, const std::string& name);

// This process's environment without the names in drop, with set laid over it; an empty value
// in set removes the name.
std::map<std::string, std::string> ChildEnvironment(std::initializer_list<const char*> drop,
                                                    const std::map<std::string, std::string>& set);

// Starts program (no arguments) in folder with env, its stderr going to errFile; the process
// id, or -1 with why in error.
pid_t SpawnChild(const std::string& program, const std::string& folder,
                 const std::map<std::string, std::string>& env, const std::string& errFile, std::string* error);

// How a child ended: its exit code, or -1000 when it did not end in time (then it was killed)
// or ended by a signal.
struct ChildEnd {
  int code = -1000;
  bool hung = false;
  int signal = 0;
};
ChildEnd WaitChild(pid_t pid, int seconds);

}  // namespace kit::test
