// Services around the windows: message boxes (the error system), file dialogs, printing and
// help. Each is an interface that a display supplies (the Qt forms in kit/qt); the scripted
// forms here answer from a queue and record what was asked, for tests and the headless
// display.
#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace kit {

// ---- message boxes ------------------------------------------------------
enum class Buttons { OK, YES_NO, YES_NO_CANCEL };
enum class Icon { NONE, INFORMATION, QUESTION, WARNING, ERROR };
enum class Answer { OK, YES, NO, CANCEL };

struct MessageBoxRequest {
  std::string title;  // CP1252
  std::string text;   // CP1252
  Buttons buttons = Buttons::OK;
  Icon icon = Icon::NONE;
};

// The answer of a box that nobody answers: OK, No, or Cancel where the box has it.
Answer DefaultAnswer(Buttons buttons);
const char* AnswerText(Answer a);  // "Yes", "No", "Cancel", "OK"
bool Offers(Buttons buttons, Answer a);  // whether the box has a button for that answer

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual Answer Show(const MessageBoxRequest& request) = 0;  // modal
};

// Answers from a queue; without a queued answer OK boxes get OK, Yes/No boxes get No and
// Yes/No/Cancel boxes get Cancel.
// A queued answer that the box does not offer is refused: the box takes its default, the
// refusal (naming the box and the answer) is kept in refused and handed to refusalHandler.
// The test programs fail the running test there, so that a test cannot pass on an answer no
// user could give; without a handler (fuzz targets) the refusal is only kept.
// With echo set, each box is also written there as one line ("program: title: text -> answer",
// UTF-8), so that a program run without windows still tells its user what it showed.
class ScriptedMessageBoxes : public MessageBoxService {
 public:
  Answer Show(const MessageBoxRequest& request) override;
  void QueueAnswer(Answer a) { answers.push_back(a); }
  std::FILE* echo = nullptr;
  std::deque<Answer> answers;
  std::vector<MessageBoxRequest> shown;
  std::vector<Answer> given;
  std::vector<std::string> refused;  // UTF-8
  static void (*refusalHandler)(const std::string& why);
};

// The error system: task-modal message boxes without owner. Windows may show them in their
// -20 handling and destructors, also while the window manager is torn down, so the error
// system is made after the storage file and ended after the last window.
class ErrorSystem {
 public:
  explicit ErrorSystem(MessageBoxService* service = nullptr);  // nullptr: the display's
  ~ErrorSystem();
  Answer Report(const char* title, const char* text, Buttons buttons, Icon icon);
  MessageBoxService* Service() const;

  static ErrorSystem* Current();  // the last one made and not yet ended, or nullptr

 private:
  MessageBoxService* service_;
  ErrorSystem* previous_;
};

// ---- file dialogs ----------------------------------------------------------
struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filter;       // "Konfiguration (*.cfg)|*.cfg|Alle Dateien|*.*"
  std::string defaultExt;   // "cfg"
  std::string initialPath;  // folder and/or file name
  plat::HWND owner = 0;
  bool mustExist = false;   // open: the chosen file must exist
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // true and the chosen path, false when cancelled.
  virtual bool Choose(const FileDialogRequest& request, std::string& path) = 0;
};

// Answers from a queue of paths ("" = cancel); without one the dialog is cancelled.
class ScriptedFileDialogs : public FileDialogService {
 public:
  bool Choose(const FileDialogRequest& request, std::string& path) override;
  void QueuePath(const std::string& p) { paths.push_back(p); }
  void QueueCancel() { paths.push_back(std::string()); }
  std::deque<std::string> paths;
  std::vector<FileDialogRequest> asked;
};

// ---- printing --------------------------------------------------------------
struct PrintSetup {
  int copies = 1;
  bool collate = true;
  int fromPage = 1, toPage = 0xFFFF;
  std::string printer;     // chosen printer or PDF file, the display's affair
  plat::HWND owner = 0;
};

// One document: pages of text lines on a fixed grid of lines and columns.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual int LinesPerPage() const = 0;
  virtual int LineHeight() const = 0;   // device units per text line
  virtual int PageHeight() const = 0;   // device units
  virtual int CharsPerLine() const { return 80; }  // page width / average character width
  virtual bool StartPage() = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;  // CP1252
  virtual bool EndPage() = 0;
  virtual bool End() = 0;
  virtual void Abort() = 0;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  // The print dialog; false when cancelled.
  virtual bool PrintDialog(PrintSetup& setup) = 0;
  // The printer set-up dialog; false when cancelled.
  virtual bool PrintSetupDialog(PrintSetup& setup) = 0;
  // Starts a document on the chosen printer; nullptr when that fails.
  virtual PrintJob* StartDocument(const PrintSetup& setup, const std::string& name) = 0;
};

// Records printed pages; the dialogs answer from a queue (true = print) and default to true.
class RecordingPrinter : public PrintService {
 public:
  struct Page { std::vector<std::pair<int, std::string>> lines; };  // (y, text)
  struct Document { std::string name; std::vector<Page> pages; bool ended = false, aborted = false; };
  bool PrintDialog(PrintSetup& setup) override;
  bool PrintSetupDialog(PrintSetup& setup) override;
  PrintJob* StartDocument(const PrintSetup& setup, const std::string& name) override;
  std::deque<bool> dialogAnswers;
  int linesPerPage = 60;
  int lineHeight = 10;
  std::vector<Document> documents;
  int dialogsShown = 0;
};

// ---- help --------------------------------------------------------------------
class HelpService {
 public:
  virtual ~HelpService() = default;
  virtual void ShowContext(plat::HWND owner, const std::string& file, unsigned long context) = 0;
  // A named page of the help file: HELP_TOPIC_CONTENTS or HELP_TOPIC_INDEX.
  virtual void ShowTopic(plat::HWND owner, const std::string& file, const std::string& topic) = 0;
  virtual void Quit(plat::HWND) {}
};
inline constexpr char HELP_TOPIC_CONTENTS[] = "contents";
inline constexpr char HELP_TOPIC_INDEX[] = "index";

class RecordingHelp : public HelpService {
 public:
  struct Shown { plat::HWND owner; std::string file; unsigned long context; };
  void ShowContext(plat::HWND owner, const std::string& file, unsigned long context) override;
  void ShowTopic(plat::HWND owner, const std::string& file, const std::string& topic) override;
  std::vector<Shown> shown;  // a named page is kept with context 0 and its name
  std::vector<std::string> topics;
};

// WinHelp stand-in: HELP_CONTEXT shows a topic, HELP_CONTENTS and HELP_FINDER the contents and
// the index page, HELP_QUIT closes the help. During one help
// dispatch the kit keeps only the last request, so the innermost context wins.
inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_CONTENTS = 0x0003;  // the file's contents page
inline constexpr unsigned HELP_FINDER = 0x000B;    // the file's index page
int WinHelp(plat::HWND owner, const char* file, unsigned command, unsigned long data);
void BeginHelpDispatch();
void EndHelpDispatch();

}  // namespace kit
