/*
 * Implements scripted and recording message boxes, file dialogs, printing and help, plus a chain
 * of error reporters and a help dispatcher that can defer requests. ScriptedMessageBoxes answers
 * each box from a queue, falling back to the button set's default answer, and logs every request,
 * every answer and every refused queue entry. Each ErrorSystem pushes itself onto a global chain
 * when constructed, and Report sends text to its service, to the application's message boxes, or
 * to stderr. RecordingPrinter keeps one Document per started job, and each job writes into it by
 * index until End or Abort deletes the job. WinHelp routes help commands to the application's help
 * service; while BeginHelpDispatch/EndHelpDispatch calls are open, context requests wait and only
 * the last one is shown.
 */
#include "kit/services.h"

#include <cstdio>
#include <optional>

#include "kit/encoding.h"
#include "kit/manager.h"
#include "platform/files.h"

namespace kit {

// Gives the most cautious answer a button set offers: NO for yes/no, CANCEL for yes/no/cancel, and
// OK for an OK box or any other value.
Answer DefaultAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::YES_NO: return Answer::NO;
    case Buttons::YES_NO_CANCEL: return Answer::CANCEL;
    case Buttons::OK: break;
  }
  return Answer::OK;
}

const char* AnswerText(Answer a) {
  switch (a) {
    case Answer::YES: return "Yes";
    case Answer::NO: return "No";
    case Answer::CANCEL: return "Cancel";
    case Answer::OK: break;
  }
  return "OK";
}

// Tells whether the button set contains the answer; a yes/no/cancel box takes every answer except
// OK, and a value outside the enum offers none.
bool Offers(Buttons buttons, Answer a) {
  switch (buttons) {
    case Buttons::OK: return a == Answer::OK;
    case Buttons::YES_NO: return a == Answer::YES || a == Answer::NO;
    case Buttons::YES_NO_CANCEL: return a != Answer::OK;
  }
  return false;
}

namespace {
// Gives the "|"-separated button names used in refusal messages.
const char* ButtonNames(Buttons buttons) {
  switch (buttons) {
    case Buttons::YES_NO: return "Yes|No";
    case Buttons::YES_NO_CANCEL: return "Yes|No|Cancel";
    case Buttons::OK: break;
  }
  return "OK";
}
}  // namespace

// Shared by all instances; when null, refusals are only recorded in refused.
void (*ScriptedMessageBoxes::refusalHandler)(const std::string& why) = nullptr;

// Takes at most one queued answer per box, and drops it even when the box does not offer it. For
// example, with the queue {YES} and an OK box, YES is refused, OK is returned and the queue is
// empty for the next box.
Answer ScriptedMessageBoxes::Show(const MessageBoxRequest& request) {
  shown.push_back(request);
  Answer a = DefaultAnswer(request.buttons);
  if (!answers.empty()) {
    Answer queued = answers.front();
    answers.pop_front();
    if (Offers(request.buttons, queued)) {
      a = queued;
    } else {
      // Title and text are held as CP1252 and are converted to UTF-8 for the message.
      std::string why = std::string("queued answer ") + AnswerText(queued) + ": the box \"" +
                        Cp1252ToUtf8(request.title) + "\" \"" + Cp1252ToUtf8(request.text) + "\" offers only " +
                        ButtonNames(request.buttons);
      refused.push_back(why);
      if (refusalHandler) refusalHandler(why);
    }
  }
  // given holds the returned answers in the same order as shown holds the requests.
  given.push_back(a);
  if (echo) {
    std::string text = request.text;
    // Turns line breaks into spaces so that each box echoes as exactly one line.
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    std::string program = "kit";
    // Uses the base name of the first program argument when an application with arguments exists,
    // otherwise "kit".
    if (Application* app = App(); app && !app->args().empty()) program = plat::BaseName(app->args().front());
    std::fprintf(echo, "%s: %s: %s -> %s\n", program.c_str(), Cp1252ToUtf8(request.title).c_str(),
                 Cp1252ToUtf8(text).c_str(), AnswerText(a));
    std::fflush(echo);
  }
  return a;
}

namespace {
// Top of the chain of live ErrorSystem objects; null when none exists.
ErrorSystem* g_errorSystem = nullptr;
}

// Becomes current and remembers the one it replaced, so that destroying it restores the previous
// one.
ErrorSystem::ErrorSystem(MessageBoxService* service) : service_(service), previous_(g_errorSystem) {
  g_errorSystem = this;
}

ErrorSystem::~ErrorSystem() {
  if (g_errorSystem == this) g_errorSystem = previous_;
}

ErrorSystem* ErrorSystem::Current() { return g_errorSystem; }

// An explicit service comes first, then the application's message boxes; null when neither exists.
MessageBoxService* ErrorSystem::Service() const {
  if (service_) return service_;
  if (Application* a = App()) return &a->display().MessageBoxes();
  return nullptr;
}

Answer ErrorSystem::Report(const char* title, const char* text, Buttons buttons, Icon icon) {
  // Null title or text is shown as an empty string.
  MessageBoxRequest r{title ? title : "", text ? text : "", buttons, icon};
  if (MessageBoxService* s = Service()) return s->Show(r);
  // With no service at all the message goes to stderr and the cautious default answer is returned.
  std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(r.title).c_str(), Cp1252ToUtf8(r.text).c_str());
  return DefaultAnswer(buttons);
}

// Each call takes one queued path. An empty queue or an empty queued path counts as a cancel and
// leaves path unchanged.
bool ScriptedFileDialogs::Choose(const FileDialogRequest& request, std::string& path) {
  asked.push_back(request);
  if (paths.empty()) return false;
  std::string p = paths.front();
  paths.pop_front();
  if (p.empty()) return false;
  path = p;
  return true;
}

namespace {
// Finds its document by index on each access, so that the document stays reachable when the owner
// starts more documents.
class RecordingJob : public PrintJob {
 public:
  RecordingJob(RecordingPrinter& owner, size_t doc) : owner_(owner), doc_(doc) {}
  int LinesPerPage() const override { return owner_.linesPerPage; }
  int LineHeight() const override { return owner_.lineHeight; }
  // For example, 60 lines of height 12 give a page height of 720.
  int PageHeight() const override { return owner_.linesPerPage * owner_.lineHeight; }
  bool StartPage() override {
    Doc().pages.emplace_back();
    return true;
  }
  void TextOut(int, int y, const std::string& text) override {
    // Text written before any StartPage opens a first page on its own; the x position is not
    // recorded.
    if (Doc().pages.empty()) Doc().pages.emplace_back();
    Doc().pages.back().lines.emplace_back(y, text);
  }
  bool EndPage() override { return true; }
  // The job deletes itself, so it must not be touched after End or Abort returns.
  bool End() override {
    Doc().ended = true;
    delete this;
    return true;
  }
  void Abort() override {
    Doc().aborted = true;
    delete this;
  }

 private:
  RecordingPrinter::Document& Doc() { return owner_.documents[doc_]; }
  RecordingPrinter& owner_;
  size_t doc_;
};
}  // namespace

// Counts every dialog and takes one queued answer per call; with an empty queue the dialog is
// accepted.
bool RecordingPrinter::PrintDialog(PrintSetup&) {
  ++dialogsShown;
  if (dialogAnswers.empty()) return true;
  bool a = dialogAnswers.front();
  dialogAnswers.pop_front();
  return a;
}

// Shares the counter and the answer queue with PrintDialog.
bool RecordingPrinter::PrintSetupDialog(PrintSetup& setup) { return PrintDialog(setup); }

// The job deletes itself in End() or Abort().
PrintJob* RecordingPrinter::StartDocument(const PrintSetup&, const std::string& name) {
  // A new document starts with no pages and with both flags false.
  documents.push_back(Document{name, {}, false, false});
  return new RecordingJob(*this, documents.size() - 1);
}

void RecordingHelp::ShowContext(plat::HWND owner, const std::string& file, unsigned long context) {
  shown.push_back({owner, file, context});
  // An empty topic keeps topics aligned by index with shown.
  topics.emplace_back();
}

void RecordingHelp::ShowTopic(plat::HWND owner, const std::string& file, const std::string& topic) {
  // Topic requests are recorded with context 0.
  shown.push_back({owner, file, 0});
  topics.push_back(topic);
}

namespace {
// Nesting depth of open help dispatches; context requests are held while it is above zero.
int g_helpDepth = 0;
struct PendingHelp {
  plat::HWND owner;
  std::string file;
  unsigned long context;
};
std::optional<PendingHelp> g_pendingHelp;

HelpService* Help() {
  Application* a = App();
  return a ? &a->display().Help() : nullptr;
}
}  // namespace

// Returns 1 when the command is handled, and 0 with no help service or for other commands. Quit,
// contents and finder act at once. A context request inside a dispatch overwrites any earlier
// pending one, so only the last request is shown.
int WinHelp(plat::HWND owner, const char* file, unsigned command, unsigned long data) {
  HelpService* h = Help();
  if (!h) return 0;
  if (command == HELP_QUIT) {
    h->Quit(owner);
    return 1;
  }
  if (command == HELP_CONTENTS || command == HELP_FINDER) {
    h->ShowTopic(owner, file ? file : "", command == HELP_CONTENTS ? HELP_TOPIC_CONTENTS : HELP_TOPIC_INDEX);
    return 1;
  }
  if (command != HELP_CONTEXT) return 0;
  if (g_helpDepth > 0) g_pendingHelp = PendingHelp{owner, file ? file : "", data};
  else h->ShowContext(owner, file ? file : "", data);
  return 1;
}

void BeginHelpDispatch() {
  // Entering the outermost dispatch drops any request left over from before.
  if (g_helpDepth++ == 0) g_pendingHelp.reset();
}

void EndHelpDispatch() {
  // Only the outermost End shows the pending request, and an End with no matching Begin does
  // nothing. The request is copied and cleared before it is shown, so the pending slot is already
  // empty while ShowContext runs.
  if (g_helpDepth > 0 && --g_helpDepth == 0 && g_pendingHelp) {
    PendingHelp p = *g_pendingHelp;
    g_pendingHelp.reset();
    if (HelpService* h = Help()) h->ShowContext(p.owner, p.file, p.context);
  }
}

}  // namespace kit
