// The KIT_SCRIPT runner: a headless display that, whenever the program's event loop is idle,
// performs the next action of a script file and writes what the program showed (message
// boxes, file dialogs, help topics, printed pages, tree dumps) to a log. When the script is
// done it ends the loop with 1000 (each loop the program runs again).
//
// The script is UTF-8 text, read whole before the program starts; quoted texts are CP1252 once
// read ("vollständig" and "vollst\xE4ndig" are the same text). One action a line; a line
// starting with # is a comment; TARGET as User::Find. example.script beside this header shows
// a whole run.
//   focus TARGET | press TARGET | type TARGET "text" (the field's whole text)
//   keys "text" (typed where the focus is: replaces the field's selected text, else goes on at
//   its end) | choose TARGET N|"text"
//   row TARGET N | page TARGET N | spin TARGET up|down | help TARGET | close [TARGET]
//   key return|escape (presses the front window's default or cancel button; escape closes a
//   window without a cancel button as its close box does, never the program's main window)
//   menu VALUE | answer yes|no|cancel|ok | file "path"|cancel | print yes|no
//   (an answer is for the next message box, and must be one of its buttons: cancel on a Yes/No
//   question is a script error, not its No)
//   advance MS (fake clock) | sleep MS (real clock) | idle | dump | log "text" | end
//   wait "text" [MS]: lets the program run until an open window shows the text (what another
//   process or thread sends arrives meanwhile); an error after MS real milliseconds (10000)
// A script fails on a malformed line (found when it is read), an action that cannot be done
// (an unknown object, a wait that times out) and when the program ends before its last line:
// the log and stderr say "script:N: why", and ExitCode turns the program's 0 into 2.
#pragma once
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit_testing/user.h"

namespace kit::test {

// One action of a script: its line number and words, quoted texts without quotes, in CP1252;
// quoted[k] tells whether words[k] was written in quotes ("24" is a text, 24 a number).
struct ScriptLine {
  int number = 0;
  std::vector<std::string> words;
  std::vector<bool> quoted;
};
// Reads script text into its actions; false and "script:N: why" when a line is not UTF-8
// (or holds a character CP1252 lacks), is malformed, names an unknown action or gives an
// action the wrong arguments.
bool ParseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error);

// The exit code of a program whose script failed.
inline constexpr int SCRIPT_FAILED = 2;

class ScriptDisplay : public HeadlessDisplay {
 public:
  // Reads the script; the log goes to logPath ("" or "-": standard output).
  ScriptDisplay(const std::string& scriptPath, const std::string& logPath, plat::FakeClock* clock = nullptr);
  ~ScriptDisplay() override;

  void WaitForWork(int timeoutMs) override;
  MessageBoxService& MessageBoxes() override { return boxes_; }
  FileDialogService& FileDialogs() override { return files_; }
  HelpService& Help() override { return helpLog_; }

  bool Ok() const { return ok_; }         // the script could be read and has no error so far
  const std::string& Error() const { return error_; }
  bool Finished() const { return next_ >= lines_.size(); }
  void Write(const std::string& line);    // one line of program text (CP1252) into the log
  void WriteUtf8(const std::string& line);  // one line already in the log's UTF-8
  // The code the program ends with, given what its main routine returned: that code when the
  // script ran to its end; otherwise the failure goes to stderr and a 0 becomes SCRIPT_FAILED.
  int ExitCode(int programCode);
  // Keeps the fake clock the display runs the program on (installed with plat::SetClock).
  void AdoptClock(std::unique_ptr<plat::FakeClock> clock);

 private:
  struct LoggedBoxes : MessageBoxService {
    ScriptDisplay* owner;
    Answer Show(const MessageBoxRequest& r) override;
  };
  struct LoggedFiles : FileDialogService {
    ScriptDisplay* owner;
    bool Choose(const FileDialogRequest& r, std::string& path) override;
  };
  struct LoggedHelp : HelpService {
    ScriptDisplay* owner;
    void ShowContext(plat::HWND, const std::string& file, unsigned long context) override;
    void ShowTopic(plat::HWND, const std::string& file, const std::string& topic) override;
  };
  bool RunLine(const ScriptLine& line);
  void Stop(const std::string& why);

  struct QueuedAnswer {
    Answer answer;
    int line;  // the script line that gave it
  };
  std::deque<QueuedAnswer> answers_;

  std::vector<ScriptLine> lines_;
  size_t next_ = 0;
  long sleepUntil_ = -1;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point waitDeadline_;
  bool ok_ = true;
  std::string error_;
  std::FILE* log_ = nullptr;
  bool ownLog_ = false;
  plat::FakeClock* clock_;
  std::unique_ptr<plat::FakeClock> ownedClock_;
  User user_;
  LoggedBoxes boxes_;
  LoggedFiles files_;
  LoggedHelp helpLog_;
  size_t printedDocs_ = 0;
};

// A ScriptDisplay when KIT_SCRIPT names a script (log: KIT_SCRIPT_LOG; KIT_SCRIPT_CLOCK=fake
// runs the program on a fake clock moved by "advance"), else nullptr.
std::unique_ptr<ScriptDisplay> DisplayFromEnvironment();

}  // namespace kit::test
