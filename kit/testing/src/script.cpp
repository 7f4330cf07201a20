/*
 * Parses a script into checked lines and plays it from the headless display's idle hook. Each
 * WaitForWork call logs the print jobs that have ended, holds back while a real-clock sleep is
 * pending, then runs one line through RunLine; once the lines run out it posts L_EXIT on every
 * call. Message-box answers are queued with their line and checked against the box's buttons in
 * LoggedBoxes::Show; file and print answers go straight into the base display's queues. Stop marks
 * the failure, logs it and moves next_ to the end, so the next idle call ends the loop and
 * ExitCode later maps the failure to the process's code.
 */
#include "kit_testing/script.h"

#include <cctype>
#include <cstdlib>

#include "kit/encoding.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace kit::test {
namespace {

// Splits a script line (CP1252) into words and quoted texts (\n, \t, \", \\ and \xHH escapes).
bool Split(const std::string& line, std::vector<std::string>& out, std::vector<bool>& quoted, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Carriage returns count as blanks, so lines of a CRLF file lose their trailing \r.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#' && out.empty()) break;  // a comment line ("#5" later on names a number)
    std::string word;
    const bool inQuotes = c == '"';
    if (inQuotes) {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // A backslash as the line's last character falls through as a plain character, and the
        // text then counts as unclosed.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          if (e == 'n') word += '\n';
          else if (e == 't') word += '\t';
          else if (e == 'x') {
            if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
              error = "\\x needs two hex digits";
              return false;
            }
            // The two digits become one byte of the CP1252 text, e.g. \x41 adds the byte 0x41; the
            // escapes are read after the UTF-8 conversion, so they bypass it.
            word += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
            i += 2;
          } else word += e;
          continue;
        }
        word += d;
      }
      if (!closed) {
        error = "text without closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    out.push_back(word);
    quoted.push_back(inQuotes);
  }
  return true;
}

std::string Quote(const std::string& s) {
  // Only the newline and the double quote are escaped; a backslash or a tab goes out unchanged.
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out + "\"";
}

// Counts, times and values are not negative; up to nine digits, so that each fits an int.
bool IsNumber(const std::string& w) {
  // Nine digits reach at most 999,999,999, below the int limit of 2,147,483,647, so the atoi and
  // atol calls on checked arguments cannot overflow.
  return !w.empty() && w.size() <= 9 && w.find_first_not_of("0123456789") == std::string::npos;
}

// The actions: name, least and most arguments, and what the arguments must look like
// ("n" a number of 0 or more, "w:a|b" one of the words, "" anything).
struct ActionShape {
  const char* name;
  size_t least, most;
  const char* forms[2];
};
// Names are matched exactly, case included; forms covers the first two arguments, and no action
// takes more than two.
const ActionShape kActions[] = {
    {"focus", 1, 1, {"", ""}},      {"press", 1, 1, {"", ""}},          {"help", 1, 1, {"", ""}},
    {"type", 2, 2, {"", ""}},       {"choose", 2, 2, {"", ""}},         {"row", 2, 2, {"", "n"}},
    {"keys", 1, 1, {"", ""}},
    {"page", 2, 2, {"", "n"}},      {"spin", 2, 2, {"", "w:up|down"}},  {"close", 0, 1, {"", ""}},
    {"menu", 1, 1, {"n", ""}},      {"answer", 1, 1, {"w:yes|no|cancel|ok", ""}},
    {"file", 1, 1, {"", ""}},       {"print", 1, 1, {"w:yes|no", ""}},  {"key", 1, 1, {"w:return|escape", ""}},
    {"advance", 1, 1, {"n", ""}},   {"sleep", 1, 1, {"n", ""}},         {"idle", 0, 0, {"", ""}},
    {"dump", 0, 0, {"", ""}},       {"log", 1, 1, {"", ""}},            {"end", 0, 0, {"", ""}},
    {"wait", 1, 2, {"", "n"}},
};

bool CheckShape(const std::vector<std::string>& w, std::string& error) {
  for (const ActionShape& a : kActions) {
    if (w[0] != a.name) continue;
    size_t args = w.size() - 1;
    if (args < a.least || args > a.most) {
      error = "'" + w[0] + "' takes " + std::to_string(a.least) +
              (a.most != a.least ? " to " + std::to_string(a.most) : std::string()) + " argument(s)";
      return false;
    }
    for (size_t k = 0; k < args && k < 2; ++k) {
      std::string form = a.forms[k];
      const std::string& arg = w[k + 1];
      if (form == "n" && !IsNumber(arg)) {
        error = "'" + w[0] + "': \"" + arg + "\" is not a number";
        return false;
      }
      if (form.rfind("w:", 0) == 0) {
        // "w:up|down" becomes "|up|down|" and the argument is looked for as "|up|", so a fragment
        // such as "u" is not accepted.
        std::string words = "|" + form.substr(2) + "|";
        if (words.find("|" + arg + "|") == std::string::npos) {
          error = "'" + w[0] + "': \"" + arg + "\" is not one of " + form.substr(2);
          return false;
        }
      }
    }
    return true;
  }
  // CheckShape is only called with at least one word, so w[0] exists.
  error = "unknown action '" + w[0] + "'";
  return false;
}

const char* AnswerName(Answer a) {
  // OK and any value outside the listed cases give "ok".
  switch (a) {
    case Answer::YES: return "yes";
    case Answer::NO: return "no";
    case Answer::CANCEL: return "cancel";
    case Answer::OK: break;
  }
  return "ok";
}

const char* ButtonNames(Buttons buttons) {
  switch (buttons) {
    case Buttons::YES_NO: return "yes|no";
    case Buttons::YES_NO_CANCEL: return "yes|no|cancel";
    case Buttons::OK: break;
  }
  return "ok";
}

}  // namespace

// lines is replaced only on success, so a failure leaves the caller's vector as it was.
bool ParseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
  std::vector<ScriptLine> out;
  size_t start = 0;
  int number = 0;
  // A byte-order mark is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline is still read; a final newline adds no empty line, because
    // start then passes the text's end.
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    start = end + 1;
    // Every physical line is counted, blank and comment lines too, so numbers match the file and
    // grow along the list.
    ++number;
    std::string where = "script:" + std::to_string(number) + ": ";
    std::string line;
    // Each line is converted on its own, so the error can name the line whose bytes failed.
    if (!Utf8ToCp1252(raw, line)) {
      error = where + "not UTF-8, or a character CP1252 lacks (write it as \\xHH)";
      return false;
    }
    ScriptLine l;
    l.number = number;
    std::string why;
    if (!Split(line, l.words, l.quoted, why) || (!l.words.empty() && !CheckShape(l.words, why))) {
      error = where + why;
      return false;
    }
    // Blank and comment lines leave no ScriptLine, so every stored line has at least one word.
    if (!l.words.empty()) out.push_back(std::move(l));
  }
  lines = std::move(out);
  return true;
}

ScriptDisplay::ScriptDisplay(const std::string& scriptPath, const std::string& logPath, plat::FakeClock* clock)
    : clock_(clock), user_(clock) {
  // The program's own loop delivers the events between lines, so User must not run them itself.
  user_.autoRun = false;
  boxes_.owner = this;
  files_.owner = this;
  helpLog_.owner = this;
  if (logPath.empty() || logPath == "-") {
    log_ = stdout;
  } else {
    log_ = std::fopen(logPath.c_str(), "w");
    ownLog_ = log_ != nullptr;
    // A log file that cannot be opened falls back to stderr; ownLog_ stays false, so the
    // destructor never closes a standard stream.
    if (!log_) log_ = stderr;
  }
  std::string text;
  if (!plat::ReadTextFile(scriptPath, text)) {
    // lines_ stays empty and Ok() is false, so StartProgram refuses to run the program.
    Stop("cannot read the script " + scriptPath);
    return;
  }
  std::string error;
  if (!ParseScript(text, lines_, error)) Stop(error);
}

ScriptDisplay::~ScriptDisplay() {
  // The global clock is reset only when AdoptClock installed it, so the global clock is not left
  // pointing at the clock this display owns.
  if (ownedClock_) plat::SetClock(nullptr);
  if (ownLog_) std::fclose(log_);
}

void ScriptDisplay::AdoptClock(std::unique_ptr<plat::FakeClock> clock) {
  ownedClock_ = std::move(clock);
  clock_ = ownedClock_.get();
  // User keeps the clock pointer it was built with, so it is rebuilt; the new one has autoRun on
  // again, hence the next line.
  user_ = User(clock_);
  user_.autoRun = false;
  plat::SetClock(clock_);
}

// The program's texts are CP1252; the log is UTF-8, as the scripts are.
void ScriptDisplay::Write(const std::string& line) { WriteUtf8(Cp1252ToUtf8(line)); }

void ScriptDisplay::WriteUtf8(const std::string& line) {
  std::fprintf(log_, "%s\n", line.c_str());
  // Each line is flushed, so the log keeps what was written even if the program aborts.
  std::fflush(log_);
}

void ScriptDisplay::Stop(const std::string& why) {
  ok_ = false;
  error_ = why;
  Write("error: " + why);
  // Finished() becomes true, so the next idle call posts L_EXIT.
  next_ = lines_.size();
}

Answer ScriptDisplay::LoggedBoxes::Show(const MessageBoxRequest& r) {
  // The script's answer must be a button of the box: the box would turn any other into its
  // default, which for a Yes/No question is the No that drops work.
  std::string refused;
  // One queued answer is taken per box, in script order; a box with none queued gets whatever the
  // headless service gives.
  if (!owner->answers_.empty()) {
    QueuedAnswer q = owner->answers_.front();
    owner->answers_.pop_front();
    if (Offers(r.buttons, q.answer))
      owner->messageBoxes.answers.push_front(q.answer);
    else
      refused = "script:" + std::to_string(q.line) + ": answer " + AnswerName(q.answer) + ": the box " + Quote(r.title) +
                " " + Quote(r.text) + " offers only " + ButtonNames(r.buttons);
  }
  Answer a = owner->messageBoxes.Show(r);
  owner->Write("box " + Quote(r.title) + " " + Quote(r.text) + " -> " + AnswerName(a));
  // The box is still shown and logged first, so the log shows what the program went on with; the
  // ok_ check keeps the error of an earlier failure.
  if (!refused.empty() && owner->ok_) owner->Stop(refused);
  return a;
}

bool ScriptDisplay::LoggedFiles::Choose(const FileDialogRequest& r, std::string& path) {
  bool ok = owner->fileDialogs.Choose(r, path);
  // The path as the file system has it, a file name's UTF-8 as it was typed.
  owner->WriteUtf8(Cp1252ToUtf8(std::string(r.save ? "save dialog " : "open dialog ") + Quote(r.title) + " -> ") +
                   (ok ? FileNameUtf8(Quote(path)) : std::string("cancel")));
  return ok;
}

void ScriptDisplay::LoggedHelp::ShowContext(plat::HWND, const std::string& file, unsigned long context) {
  owner->Write("help " + Quote(file) + " " + std::to_string(context));
}

void ScriptDisplay::LoggedHelp::ShowTopic(plat::HWND, const std::string& file, const std::string& topic) {
  owner->Write("help " + Quote(file) + " " + topic);
}

void ScriptDisplay::WaitForWork(int timeoutMs) {
  // Printed documents are logged as they end.
  for (; printedDocs_ < printer.documents.size() && printer.documents[printedDocs_].ended; ++printedDocs_) {
    const auto& d = printer.documents[printedDocs_];
    Write("printed " + Quote(d.name) + " pages " + std::to_string(d.pages.size()));
    for (size_t p = 0; p < d.pages.size(); ++p)
      for (const auto& [y, text] : d.pages[p].lines) Write("  " + std::to_string(p + 1) + ": " + text);
  }
  if (sleepUntil_ >= 0) {
    long now = static_cast<long>(plat::GetClock().NowMs());
    if (now < sleepUntil_) {
      long left = sleepUntil_ - now;
      // A negative timeoutMs waits for the whole remaining sleep; otherwise at most timeoutMs, and
      // returning without a line makes the loop call again.
      plat::WaitForWork(timeoutMs < 0 ? static_cast<int>(left) : static_cast<int>(std::min<long>(left, timeoutMs)));
      return;
    }
    sleepUntil_ = -1;
  }
  if (next_ >= lines_.size()) {
    // Done: each loop of the program ends.
    if (App()) App()->events().Put(UIEvent(L_EXIT));
    return;
  }
  // next_ moves before RunLine, so the --next_ of a wait that keeps waiting runs the same line on
  // the next call.
  const ScriptLine& line = lines_[next_++];
  if (!RunLine(line)) {
    if (App()) App()->events().Put(UIEvent(L_EXIT));
  }
}

bool ScriptDisplay::RunLine(const ScriptLine& line) {
  const std::vector<std::string>& w = line.words;
  std::string where = "script:" + std::to_string(line.number) + ": ";
  const std::string& cmd = w[0];
  auto target = [&](const std::string& what) -> Object* {
    Object* o = user_.Find(what);
    if (!o) Stop(where + "no object \"" + what + "\"");
    return o;
  };
  auto check = [&](bool ok) {
    if (!ok) Stop(where + cmd + ": " + user_.lastError);
    return ok;
  };
  if (cmd == "log") {
    Write(w[1]);
    return true;
  }
  if (cmd == "end") {
    next_ = lines_.size();
    return true;
  }
  if (cmd == "idle") return true;
  if (cmd == "dump") {
    std::string tree = user_.DumpTree();
    Write("dump:");
    if (!tree.empty()) {
      tree.pop_back();
      Write(tree);
    }
    return true;
  }
  if (cmd == "answer") {
    // ParseScript allows only the four words, so anything that is not yes, no or cancel is ok.
    Answer a = w[1] == "yes" ? Answer::YES : w[1] == "no" ? Answer::NO : w[1] == "cancel" ? Answer::CANCEL : Answer::OK;
    answers_.push_back({a, line.number});
    return true;
  }
  if (cmd == "file") {
    // Whether cancel was quoted is not checked, so file "cancel" also cancels.
    fileDialogs.QueuePath(w[1] == "cancel" ? std::string() : w[1]);
    return true;
  }
  if (cmd == "print") {
    printer.dialogAnswers.push_back(w[1] == "yes");
    return true;
  }
  if (cmd == "wait") {
    auto now = std::chrono::steady_clock::now();
    if (!waiting_) {
      // The limit is read only on the first try; waiting_ keeps the deadline across the repeats,
      // e.g. wait "Done" 500 fails 500 ms after its first try, each repeat pausing up to 10 ms.
      long ms = w.size() > 2 ? std::atol(w[2].c_str()) : 10000;
      waiting_ = true;
      waitDeadline_ = now + std::chrono::milliseconds(ms);
    }
    if (user_.FindText(w[1])) {
      waiting_ = false;
      return true;
    }
    if (now >= waitDeadline_) {
      waiting_ = false;
      Stop(where + "wait: no window shows " + Quote(w[1]));
      return false;
    }
    // The same line again once the loop has looked at what arrived.
    --next_;
    plat::WaitForWork(10);
    return true;
  }
  if (cmd == "advance") {
    if (!clock_) {
      Stop(where + "'advance' needs the fake clock (KIT_SCRIPT_CLOCK=fake)");
      return false;
    }
    // The fake clock is the one "advance" moves; with none, this line fails.
    plat::AdvanceTime(*clock_, std::atol(w[1].c_str()));
    return true;
  }
  if (cmd == "sleep") {
    // On the real clock the pause is left to WaitForWork through sleepUntil_, so the program keeps
    // handling events meanwhile.
    if (clock_) plat::AdvanceTime(*clock_, std::atol(w[1].c_str()));  // a fake clock only moves when told
    else sleepUntil_ = static_cast<long>(plat::GetClock().NowMs()) + std::atol(w[1].c_str());
    return true;
  }
  if (cmd == "key") return check(user_.Key(w[1] == "return"));
  if (cmd == "keys") return check(user_.TypeKeys(w[1]));
  if (cmd == "menu") {
    return check(user_.MenuValue(std::atoi(w[1].c_str())));
  }
  if (cmd == "close") {
    Window* win = nullptr;
    if (w.size() > 1) {
      Object* o = target(w[1]);
      if (!o) return false;
      // With a target, the window that holds the object is closed.
      win = o->TopWindow();
    }
    return check(user_.CloseBox(win));
  }
  // Every action left takes an object as its first argument.
  Object* o = target(w[1]);
  if (!o) return false;
  if (cmd == "focus") return check(user_.Focus(o));
  if (cmd == "press") return check(user_.Press(o));
  if (cmd == "help") return check(user_.Help(o));
  if (cmd == "type") return check(user_.Type(o, w[2]));
  if (cmd == "choose") {
    // A quoted text is always a text, also one of digits; a bare number is an index.
    const bool index = !line.quoted[2] && IsNumber(w[2]);
    return check(index ? user_.Choose(o, std::atoi(w[2].c_str())) : user_.ChooseText(o, w[2]));
  }
  if (cmd == "row") return check(user_.ChooseRow(o, std::atoi(w[2].c_str())));
  if (cmd == "page") return check(user_.SelectPage(o, std::atoi(w[2].c_str())));
  if (cmd == "spin") return check(user_.Spin(o, w[2] == "up"));
  Stop(where + "unknown action '" + cmd + "'");  // ParseScript lets none through
  return false;
}

int ScriptDisplay::ExitCode(int programCode) {
  // Lines left over fail the script even if the program returned 0; lines_[next_] is the first
  // line that did not run.
  if (ok_ && next_ < lines_.size())
    Stop("script:" + std::to_string(lines_[next_].number) + ": the program ended before this line");
  if (ok_) return programCode;
  std::fprintf(stderr, "%s: %s\n", plat::BaseName(plat::ProgramPath()).c_str(), error_.c_str());
  // A non-zero program code is kept; only 0 turns into SCRIPT_FAILED, e.g. 3 stays 3.
  return programCode != 0 ? programCode : SCRIPT_FAILED;
}

std::unique_ptr<ScriptDisplay> DisplayFromEnvironment() {
  const char* script = std::getenv("KIT_SCRIPT");
  if (!script || !*script) return nullptr;
  const char* log = std::getenv("KIT_SCRIPT_LOG");
  // An empty log or "-" sends the log to standard output.
  bool toFile = log && *log && std::string(log) != "-";
  auto d = std::make_unique<ScriptDisplay>(script, toFile ? log : "");
  // With the log in a file the terminal still sees each message box.
  if (toFile) d->messageBoxes.echo = stderr;
  const char* clock = std::getenv("KIT_SCRIPT_CLOCK");
  // The fake clock starts at 0 ms and moves only with advance or sleep.
  if (clock && std::string(clock) == "fake") d->AdoptClock(std::make_unique<plat::FakeClock>(0));
  return d;
}

}  // namespace kit::test
