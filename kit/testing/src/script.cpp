#include "kit_testing/script.h"

#include <cstdlib>
#include <sstream>

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace kit::test {
namespace {

// Splits a script line into words and quoted texts (\n, \t, \", \\ and \xHH escapes).
bool Split(const std::string& line, std::vector<std::string>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#' && out.empty()) break;  // a comment line ("#5" later on names a number)
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          if (e == 'n') word += '\n';
          else if (e == 't') word += '\t';
          else if (e == 'x' && i + 2 <= line.size()) {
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
  }
  return true;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out + "\"";
}

const char* AnswerName(Answer a) {
  return a == Answer::YES ? "yes" : a == Answer::NO ? "no" : "ok";
}

}  // namespace

ScriptDisplay::ScriptDisplay(const std::string& scriptPath, const std::string& logPath, plat::FakeClock* clock)
    : clock_(clock), user_(clock) {
  user_.autoRun = false;
  boxes_.owner = this;
  files_.owner = this;
  helpLog_.owner = this;
  if (logPath.empty() || logPath == "-") {
    log_ = stdout;
  } else {
    log_ = std::fopen(logPath.c_str(), "w");
    ownLog_ = log_ != nullptr;
    if (!log_) log_ = stderr;
  }
  std::string text;
  if (!plat::ReadTextFile(scriptPath, text)) {
    Stop("cannot read the script " + scriptPath);
    return;
  }
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) lines_.emplace_back(++n, line);
}

ScriptDisplay::~ScriptDisplay() {
  if (ownedClock_) plat::SetClock(nullptr);
  if (ownLog_) std::fclose(log_);
}

void ScriptDisplay::AdoptClock(std::unique_ptr<plat::FakeClock> clock) {
  ownedClock_ = std::move(clock);
  clock_ = ownedClock_.get();
  user_ = User(clock_);
  user_.autoRun = false;
  plat::SetClock(clock_);
}

void ScriptDisplay::Write(const std::string& line) {
  std::fprintf(log_, "%s\n", line.c_str());
  std::fflush(log_);
}

void ScriptDisplay::Stop(const std::string& why) {
  ok_ = false;
  error_ = why;
  Write("error: " + why);
  next_ = lines_.size();
}

Answer ScriptDisplay::LoggedBoxes::Show(const MessageBoxRequest& r) {
  Answer a = owner->messageBoxes.Show(r);
  owner->Write("box " + Quote(r.title) + " " + Quote(r.text) + " -> " + AnswerName(a));
  return a;
}

bool ScriptDisplay::LoggedFiles::Choose(const FileDialogRequest& r, std::string& path) {
  bool ok = owner->fileDialogs.Choose(r, path);
  owner->Write(std::string(r.save ? "save dialog " : "open dialog ") + Quote(r.title) + " -> " +
               (ok ? Quote(path) : std::string("cancel")));
  return ok;
}

void ScriptDisplay::LoggedHelp::ShowContext(plat::HWND, const std::string& file, unsigned long context) {
  owner->Write("help " + Quote(file) + " " + std::to_string(context));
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
  auto [number, line] = lines_[next_++];
  if (!RunLine(line, number)) {
    if (App()) App()->events().Put(UIEvent(L_EXIT));
  }
}

bool ScriptDisplay::RunLine(const std::string& line, int number) {
  std::vector<std::string> w;
  std::string error;
  std::string where = "script:" + std::to_string(number) + ": ";
  if (!Split(line, w, error)) {
    Stop(where + error);
    return false;
  }
  if (w.empty()) return true;
  const std::string& cmd = w[0];
  auto need = [&](size_t n) {
    if (w.size() >= n + 1) return true;
    Stop(where + "'" + cmd + "' needs " + std::to_string(n) + " argument(s)");
    return false;
  };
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
    if (!need(1)) return false;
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
    if (!need(1)) return false;
    Answer a = w[1] == "yes" ? Answer::YES : w[1] == "no" ? Answer::NO : Answer::OK;
    messageBoxes.QueueAnswer(a);
    return true;
  }
  if (cmd == "file") {
    if (!need(1)) return false;
    fileDialogs.QueuePath(w[1] == "cancel" ? std::string() : w[1]);
    return true;
  }
  if (cmd == "print") {
    if (!need(1)) return false;
    printer.dialogAnswers.push_back(w[1] == "yes");
    return true;
  }
  if (cmd == "wait") {
    if (!need(1)) return false;
    auto now = std::chrono::steady_clock::now();
    if (!waiting_) {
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
    if (!need(1)) return false;
    if (!clock_) {
      Stop(where + "'advance' needs the fake clock (KIT_SCRIPT_CLOCK=fake)");
      return false;
    }
    plat::AdvanceTime(*clock_, std::atol(w[1].c_str()));
    return true;
  }
  if (cmd == "sleep") {
    if (!need(1)) return false;
    if (clock_) plat::AdvanceTime(*clock_, std::atol(w[1].c_str()));  // a fake clock only moves when told
    else sleepUntil_ = static_cast<long>(plat::GetClock().NowMs()) + std::atol(w[1].c_str());
    return true;
  }
  if (cmd == "menu") {
    if (!need(1)) return false;
    return check(user_.MenuValue(std::atoi(w[1].c_str())));
  }
  if (cmd == "close") {
    Window* win = nullptr;
    if (w.size() > 1) {
      Object* o = target(w[1]);
      if (!o) return false;
      win = o->TopWindow();
    }
    return check(user_.CloseBox(win));
  }
  if (!need(1)) return false;
  Object* o = target(w[1]);
  if (!o) return false;
  if (cmd == "focus") return check(user_.Focus(o));
  if (cmd == "press") return check(user_.Press(o));
  if (cmd == "help") return check(user_.Help(o));
  if (cmd == "type") return need(2) && check(user_.Type(o, w[2]));
  if (cmd == "choose") {
    if (!need(2)) return false;
    bool numeric = !w[2].empty() && w[2].find_first_not_of("0123456789") == std::string::npos;
    return check(numeric ? user_.Choose(o, std::atoi(w[2].c_str())) : user_.ChooseText(o, w[2]));
  }
  if (cmd == "row") return need(2) && check(user_.ChooseRow(o, std::atoi(w[2].c_str())));
  if (cmd == "page") return need(2) && check(user_.SelectPage(o, std::atoi(w[2].c_str())));
  if (cmd == "spin") return need(2) && check(user_.Spin(o, w[2] == "up"));
  Stop(where + "unknown action '" + cmd + "'");
  return false;
}

std::unique_ptr<ScriptDisplay> DisplayFromEnvironment() {
  const char* script = std::getenv("KIT_SCRIPT");
  if (!script || !*script) return nullptr;
  const char* log = std::getenv("KIT_SCRIPT_LOG");
  auto d = std::make_unique<ScriptDisplay>(script, log ? log : "");
  const char* clock = std::getenv("KIT_SCRIPT_CLOCK");
  if (clock && std::string(clock) == "fake") d->AdoptClock(std::make_unique<plat::FakeClock>(0));
  return d;
}

}  // namespace kit::test
