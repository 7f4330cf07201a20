// The Qt forms of the kit's services: message boxes, open and save dialogs, the print dialog
// with printing through QPrinter (a CUPS printer or a PDF file) and the help window.
#pragma once
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/services.h"

class QPrinter;
class QPushButton;
class QTextBrowser;
class QWidget;

namespace kit::qt {

// Runs before a modal dialog comes up, so that the windows behind it show the current state.
using BeforeModal = std::function<void()>;

class QtMessageBoxes : public MessageBoxService {
 public:
  explicit QtMessageBoxes(BeforeModal before) : before_(std::move(before)) {}
  Answer Show(const MessageBoxRequest& request) override;

 private:
  BeforeModal before_;
};

// One filter of a request: description and patterns ("*.cfg", several separated by ';').
struct FileFilter {
  std::string description;
  std::string patterns;
};
// "desc|pattern|desc|pattern" -> the pairs; a description without pattern gets "*.*".
std::vector<FileFilter> ParseFilters(const std::string& filter);
// The name the dialog would give a typed name: the default extension is added when the name
// has no '.' and the extension holds no wildcard.
std::string WithDefaultExtension(const std::string& name, const std::string& defaultExt);

class QtFileDialogs : public FileDialogService {
 public:
  explicit QtFileDialogs(BeforeModal before) : before_(std::move(before)) {}
  bool Choose(const FileDialogRequest& request, std::string& path) override;

 private:
  BeforeModal before_;
};

class QtPrinter : public PrintService {
 public:
  explicit QtPrinter(BeforeModal before);
  ~QtPrinter() override;
  bool PrintDialog(PrintSetup& setup) override;
  bool PrintSetupDialog(PrintSetup& setup) override;
  // setup.printer: a printer name, or a path ending in ".pdf" (any case) for a PDF file.
  PrintJob* StartDocument(const PrintSetup& setup, const std::string& name) override;

 private:
  BeforeModal before_;
  std::unique_ptr<QPrinter> printer_;  // the choice of the last dialog
};

// Topics are HTML files "<folder>/help/<file stem>/<context>.html", looked up through the
// application's search path; "index.html" there is the contents page.
class QtHelp : public HelpService {
 public:
  ~QtHelp() override;
  void ShowContext(plat::HWND owner, const std::string& file, unsigned long context) override;
  void ShowTopic(plat::HWND owner, const std::string& file, const std::string& topic) override;
  void Quit(plat::HWND owner) override;
  // The topic file for the context, "" when there is none.
  static std::string FindTopic(const std::string& file, const std::string& topic);
  QWidget* Window() const;
  QTextBrowser* Browser() const { return browser_; }
  QPushButton* CloseButton() const { return closeButton_; }

 private:
  QPointer<QWidget> window_;
  QTextBrowser* browser_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace kit::qt
