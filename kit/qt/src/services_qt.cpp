/*
 * Implements the kit's message boxes, open and save dialogs, printing and help window with Qt
 * widgets. The message box, file dialog and print dialog methods first run the BeforeModal
 * callback given to their service, then run a Qt dialog with exec() and turn its result back into
 * the kit's request structures. Program texts go through ToQt and FromQt, and file paths go
 * through QFile's name encoding. QtPrinter keeps the QPrinter chosen in its last dialog and copies
 * its page layout and printer into each document; that document's QtPrintJob owns a fresh QPrinter
 * and deletes itself in End or Abort. QtHelp builds one non-modal dialog on first use and reuses
 * it for later topics, taking its captions from the string table named through SetHelpTexts.
 */
#include "services_qt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/manager.h"
#include "kit/storage.h"
#include "kit_qt/help.h"
#include "platform/files.h"
#include "platform/text.h"
#include "text.h"

namespace kit::qt {

// ---- message boxes ------------------------------------------------------------------------

namespace {
// A Yes/No box has no way back: Escape and the close box leave it open, so no key pressed
// to go back answers "No" to a question whose "No" may throw work away; only a button
// (Return takes the default one) answers it. A box with Cancel keeps Escape and the close
// box for Cancel, a box with OK for OK.
class QuestionBox : public QMessageBox {
 public:
  // Show passes noWayBack only for a two-button Yes/No box; the flags then take the close button
  // off the title bar but keep the title.
  QuestionBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons, bool noWayBack)
      : QMessageBox(icon, title, text, buttons), noWayBack_(noWayBack) {
    setWindowModality(Qt::ApplicationModal);
    // After the modality, which gives the window its default hints again.
    if (noWayBack_)
      setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
  }

 protected:
  // In a Yes/No box, Escape and the platform's Cancel sequence are accepted and dropped here so
  // they reach nothing else; every other key, including Return on the default button, goes on to
  // QMessageBox.
  void keyPressEvent(QKeyEvent* e) override {
    if (noWayBack_ && (e->matches(QKeySequence::Cancel) || e->key() == Qt::Key_Escape)) {
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // Left open unless a button has answered it (the box then closes itself).
    if (noWayBack_ && !clickedButton()) {
      // Ignoring the event keeps the window open when the window system asks it to close.
      e->ignore();
      return;
    }
    QMessageBox::closeEvent(e);
  }

 public:
  // Any reject that arrives before a button was clicked is dropped, so exec() of a Yes/No box
  // returns only after Yes or No has been clicked.
  void reject() override {
    if (noWayBack_ && !clickedButton()) return;
    QMessageBox::reject();
  }

 private:
  bool noWayBack_;
};
}  // namespace

// Builds a QuestionBox from the request and maps its outcome back: an OK box always answers OK,
// and the two question forms read the button that was clicked.
Answer QtMessageBoxes::Show(const MessageBoxRequest& request) {
  if (before_) before_();
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (request.icon) {
    case Icon::INFORMATION: icon = QMessageBox::Information; break;
    case Icon::QUESTION: icon = QMessageBox::Question; break;
    case Icon::WARNING: icon = QMessageBox::Warning; break;
    case Icon::ERROR: icon = QMessageBox::Critical; break;
    case Icon::NONE: break;
  }
  bool yesNo = request.buttons == Buttons::YES_NO;
  bool withCancel = request.buttons == Buttons::YES_NO_CANCEL;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (yesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  if (withCancel) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  // The three-button box does not get noWayBack, because Cancel is its way back.
  QuestionBox box(icon, ToQt(request.title), ToQt(request.text), buttons, yesNo);
  // Return answers Yes in both question forms, and OK in a plain box.
  box.setDefaultButton(yesNo || withCancel ? QMessageBox::Yes : QMessageBox::Ok);
  // Escape and the close box then both count as Cancel.
  if (withCancel) box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  // For a plain OK box it does not matter how it was closed.
  if (!yesNo && !withCancel) return Answer::OK;
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == box.button(QMessageBox::Yes)) return Answer::YES;
  if (clicked == box.button(QMessageBox::No)) return Answer::NO;
  // Any other ending counts as Cancel when there is a Cancel button, and as No otherwise.
  return withCancel ? Answer::CANCEL : Answer::NO;
}

// ---- file dialogs -------------------------------------------------------------------------

std::vector<FileFilter> ParseFilters(const std::string& filter) {
  std::vector<FileFilter> out;
  std::vector<std::string> parts;
  std::string cur;
  // Splits at '|' and at NUL; neighbouring separators give empty parts. Example:
  // "Texte|*.txt|Alle|" gives the parts Texte, *.txt and Alle, so the pairs are (Texte, *.txt) and
  // (Alle, *.*).
  for (char c : filter) {
    if (c == '|' || c == '\0') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // A last part without a separator after it still counts, but an empty last part is dropped.
  if (!cur.empty()) parts.push_back(cur);
  for (size_t i = 0; i < parts.size(); i += 2) {
    // A pair with both sides empty, as "||" produces, is skipped. A description with an empty or
    // missing pattern gets "*.*", as in "A||" giving (A, *.*).
    if (parts[i].empty() && (i + 1 >= parts.size() || parts[i + 1].empty())) continue;
    FileFilter f{parts[i], i + 1 < parts.size() && !parts[i + 1].empty() ? parts[i + 1] : "*.*"};
    out.push_back(f);
  }
  return out;
}

// Example: ("brief", "txt") gives "brief.txt", while ("brief.doc", "txt") and ("brief", "*") come
// back unchanged.
std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
  if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return name;
  std::string base = plat::BaseName(name);
  // Only the base name is checked for a dot, so a dot in a folder name does not stop the
  // extension; an empty base name is returned as is.
  if (base.empty() || base.find('.') != std::string::npos) return name;
  return name + "." + ext;
}

namespace {
// "Telefonbuch Files (*.tlb)" with "*.tlb" -> Qt's "Telefonbuch Files (*.tlb)"; a description
// without its patterns gets them appended, since Qt filters by the text in parentheses.
QString QtFilter(const FileFilter& f) {
  QString desc = ToQt(f.description).trimmed();
  // Several patterns separated by ';' become Qt's space-separated list, so "*.a;*.b" gives "*.a
  // *.b".
  QString pats = ToQt(f.patterns).replace(';', ' ').simplified();
  if (desc.endsWith(')')) {
    int open = desc.lastIndexOf('(');
    // The text between the last '(' and the final ')' is compared with the patterns, ignoring
    // case. When they match, the description loses that part so the patterns are not written
    // twice; for example "Texte (*.TXT)" with "*.txt" gives "Texte (*.txt)". A text that differs
    // stays, so "Texte (alle)" gives "Texte (alle) (*.txt)".
    if (open >= 0 && desc.mid(open + 1, desc.size() - open - 2).simplified().compare(pats, Qt::CaseInsensitive) == 0)
      desc = desc.left(open).trimmed();
  }
  return desc + " (" + pats + ")";
}
}  // namespace

// Sets up a Qt file dialog from the request (mode, filters, default suffix, starting folder and
// name) and writes the chosen path only when the person accepts a file.
bool QtFileDialogs::Choose(const FileDialogRequest& r, std::string& path) {
  if (before_) before_();
  QFileDialog dlg(nullptr, ToQt(r.title));
  // Always Qt's own widget dialog, never the platform's native one.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A dialog must pick an existing file only when it opens with mustExist set; save dialogs accept
  // any name.
  dlg.setFileMode(!r.save && r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The programs ask about overwriting themselves.
  if (r.save) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  std::vector<FileFilter> filters = ParseFilters(r.filter);
  QStringList qf;
  for (const FileFilter& f : filters) qf << QtFilter(f);
  // With no filters, Qt's default filter stays in place.
  if (!qf.isEmpty()) dlg.setNameFilters(qf);
  // Patterns match whatever the case of the name.
  dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
  // The same wildcard rule as WithDefaultExtension, so a pattern such as "*" is never added as a
  // suffix.
  if (!r.defaultExt.empty() && r.defaultExt.find_first_of("*?") == std::string::npos)
    dlg.setDefaultSuffix(ToQt(r.defaultExt));

  std::string dir = plat::DirName(r.initialPath);
  std::string name = plat::BaseName(r.initialPath);
  // A path without '/' is taken as a bare name: "brief.txt" gives no folder and the name
  // "brief.txt", and the working directory is used.
  if (r.initialPath.find('/') == std::string::npos) {
    dir.clear();
    name = r.initialPath;
  }
  // A folder that does not exist also falls back to the working directory.
  if (dir.empty() || !plat::IsDirectory(dir)) dir = plat::WorkingDir();
  dlg.setDirectory(QFile::decodeName(dir.c_str()));
  if (name.find_first_of("*?") != std::string::npos) {
    // A wildcard name chooses the filter that offers it.
    for (int i = 0; i < static_cast<int>(filters.size()); ++i)
      if (filters[static_cast<size_t>(i)].patterns.find(name) != std::string::npos ||
          plat::MatchFilePattern(filters[static_cast<size_t>(i)].patterns, name)) {
        // qf was built from filters in the same order, so index i names the same filter in both.
        // The first filter whose pattern text contains the name, or whose patterns match it, is
        // the one chosen.
        dlg.selectNameFilter(qf[i]);
        break;
      }
  } else if (!name.empty()) {
    // A plain name is filled in as the proposed file.
    dlg.selectFile(QFile::decodeName(name.c_str()));
  }
  // Cancelling leaves path untouched.
  if (dlg.exec() != QDialog::Accepted) return false;
  QStringList chosen = dlg.selectedFiles();
  // An accepted dialog that yields no file name also counts as no choice.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  path = QFile::encodeName(chosen.front()).toStdString();
  return true;
}

// ---- printing -----------------------------------------------------------------------------

namespace {
// The suffix is checked ignoring case: "Bericht.PDF" counts, while any name shorter than four
// characters does not.
bool IsPdfName(const std::string& p) {
  return p.size() >= 4 && plat::EqualNoCase(p.substr(p.size() - 4), ".pdf");
}

// Owns its QPrinter and the QPainter that draws on it. StartDocument creates it and calls Begin,
// and the caller finishes with End or Abort; both delete the object, so the pointer must not be
// used afterwards.
class QtPrintJob : public PrintJob {
 public:
  explicit QtPrintJob(std::unique_ptr<QPrinter> p) : printer_(std::move(p)) {}
  // All metrics are in printer pixels, because the painter works on the printer. Characters per
  // line is the page width divided by the average character width, so 4800 px at 50 px gives 96.
  bool Begin() {
    if (!painter_.begin(printer_.get())) return false;
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(10);
    painter_.setFont(f);
    QFontMetrics fm = painter_.fontMetrics();
    ascent_ = fm.ascent();
    // At least 1, so LinesPerPage never divides by zero.
    lineHeight_ = std::max(1, fm.lineSpacing());
    // The paint rectangle is the page without its margins, at the printer's resolution.
    QRect page = printer_->pageLayout().paintRectPixels(printer_->resolution());
    pageHeight_ = page.height();
    charsPerLine_ = std::max(1, page.width() / std::max(1, fm.averageCharWidth()));
    return true;
  }
  // Only whole lines count: 6600 px at 100 px per line gives 66, and a remainder is dropped.
  int LinesPerPage() const override { return pageHeight_ / lineHeight_; }
  int LineHeight() const override { return lineHeight_; }
  int PageHeight() const override { return pageHeight_; }
  int CharsPerLine() const override { return charsPerLine_; }
  bool StartPage() override {
    // The first call starts no new page, because the painter's begin has already opened page one;
    // each later call starts one and returns whether that worked.
    if (pages_++ > 0) return printer_->newPage();
    return true;
  }
  void TextOut(int x, int y, const std::string& text) override {
    // y is the top of the text line, and drawText expects the baseline, so the ascent is added.
    painter_.drawText(x, y + ascent_, ToQt(text));
  }
  bool EndPage() override { return painter_.isActive(); }
  // The result is read before the object deletes itself.
  bool End() override {
    bool ok = painter_.end();
    delete this;
    return ok;
  }
  void Abort() override {
    // The printer is aborted first; the painter is ended only if it is still active.
    printer_->abort();
    if (painter_.isActive()) painter_.end();
    delete this;
  }

 private:
  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  // These values hold until Begin replaces them.
  int ascent_ = 0, lineHeight_ = 1, pageHeight_ = 1, charsPerLine_ = 80, pages_ = 0;
};
}  // namespace

QtPrinter::QtPrinter(BeforeModal before) : before_(std::move(before)) {}
QtPrinter::~QtPrinter() = default;

// Creates the shared printer on first use, fills in copies (at least 1) and collation from setup,
// and after acceptance writes back copies, collation, page range and target.
bool QtPrinter::PrintDialog(PrintSetup& setup) {
  if (before_) before_();
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setCopyCount(std::max(1, setup.copies));
  printer_->setCollateCopies(setup.collate);
  QPrintDialog dlg(printer_.get());
  if (dlg.exec() != QDialog::Accepted) return false;
  setup.copies = printer_->copyCount();
  setup.collate = printer_->collateCopies();
  if (printer_->printRange() == QPrinter::PageRange) {
    setup.fromPage = printer_->fromPage();
    setup.toPage = printer_->toPage();
  } else {
    setup.fromPage = 1;
    // Without a chosen page range, setup gets 1 and 0xFFFF.
    setup.toPage = 0xFFFF;
  }
  // A PDF target is reported as its file path, so StartDocument can recognise it by its ".pdf"
  // ending; a printer is reported by its name in CP1252.
  if (printer_->outputFormat() == QPrinter::PdfFormat) setup.printer = QFile::encodeName(printer_->outputFileName()).toStdString();
  else setup.printer = FromQt(printer_->printerName());
  return true;
}

// Only the printer choice goes into setup. The page layout chosen here stays in printer_, and
// StartDocument copies it into later documents.
bool QtPrinter::PrintSetupDialog(PrintSetup& setup) {
  if (before_) before_();
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPageSetupDialog dlg(printer_.get());
  if (dlg.exec() != QDialog::Accepted) return false;
  if (printer_->outputFormat() == QPrinter::PdfFormat) setup.printer = QFile::encodeName(printer_->outputFileName()).toStdString();
  else setup.printer = FromQt(printer_->printerName());
  return true;
}

// Each document gets a fresh printer with the last dialog's page layout. Its target is, in this
// order: a ".pdf" path as a PDF file, a named printer, the last dialog's printer, or Qt's default.
// Returns nullptr when the painter cannot begin.
PrintJob* QtPrinter::StartDocument(const PrintSetup& setup, const std::string& name) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (printer_) p->setPageLayout(printer_->pageLayout());
  if (IsPdfName(setup.printer)) {
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QFile::decodeName(setup.printer.c_str()));
  } else if (!setup.printer.empty()) {
    p->setPrinterName(ToQtExact(setup.printer));  // the name FromQt gave
  } else if (printer_) {
    p->setPrinterName(printer_->printerName());
  }
  // Copies and collation are the caller's: it prints each copy itself.
  p->setCopyCount(1);
  p->setDocName(ToQt(name));
  // Created with new because the job deletes itself in End or Abort.
  auto* job = new QtPrintJob(std::move(p));
  if (!job->Begin()) {
    // When Begin fails the caller gets no job, so it is deleted here.
    delete job;
    return nullptr;
  }
  return job;
}

// ---- help -----------------------------------------------------------------------------------

QtHelp::~QtHelp() {
  // window_ is a QPointer, so it is null if the dialog was already destroyed. The dialog has no
  // parent, so it is deleted here, and the browser and button go with it as its children.
  if (window_) delete window_.data();
}

// Example: file "/opt/app/telefon.hlp" and topic "100" give the stem "telefon", and each search
// folder d is tried as d/help/telefon/100.html; the first file that exists wins.
std::string QtHelp::FindTopic(const std::string& file, const std::string& topic) {
  std::string stem = plat::BaseName(file);
  // Only the last extension is removed: "a.b.hlp" gives "a.b".
  if (size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  if (stem.empty()) return std::string();
  SearchPath own;
  // Without an application object, a default-constructed SearchPath is searched instead.
  const SearchPath& sp = App() ? App()->searchPath() : own;
  for (const std::string& d : sp.Dirs()) {
    std::string p = d + "/help/" + stem + "/" + topic + ".html";
    if (plat::FileExists(p)) return p;
  }
  return std::string();
}

QWidget* QtHelp::Window() const { return window_.data(); }

namespace {
// Item numbers stay -1 until SetHelpTexts is called, and HelpText returns an empty text for any
// negative item.
struct HelpTexts {
  std::string table;
  int caption = -1, noTopic = -1, close = -1;
} g_helpTexts;

// Item n of the program's table in the storage it has loaded; "" when there is none.
QString HelpText(int n) {
  // The table is loaded afresh on each call and freed when t goes out of scope. An empty table
  // name, a negative item, or a missing or failed storage all give an empty text.
  Storage* s = Storage::defaultStorage;
  if (g_helpTexts.table.empty() || n < 0 || !s || !s->Ok()) return QString();
  std::unique_ptr<StringTable> t(s->LoadStringTable(g_helpTexts.table.c_str()));
  return t && t->Has(n) ? ToQt(t->Text(n)) : QString();
}

// Opens inside the available area of the screen the program is on, centred there.
void PlaceOnScreen(QWidget* w) {
  // The active window's screen is used unless the active window is the help window itself; then
  // the primary screen is used.
  QWidget* active = QApplication::activeWindow();
  QScreen* screen = active && active != w ? active->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The window is shrunk to at most nine tenths of the free area: in 1000×700 it can be at most
  // 900×630, so 640×480 stays as it is.
  w->resize(w->size().boundedTo(area.size() * 9 / 10));
  QRect r(QPoint(0, 0), w->size());
  r.moveCenter(area.center());
  w->move(r.topLeft());
}
}  // namespace

void SetHelpTexts(const char* table, int captionItem, int noTopicItem, int closeItem) {
  // A null table clears the name, so every later HelpText is empty.
  g_helpTexts.table = table ? table : "";
  g_helpTexts.caption = captionItem;
  g_helpTexts.noTopic = noTopicItem;
  g_helpTexts.close = closeItem;
}

void QtHelp::ShowContext(plat::HWND owner, const std::string& file, unsigned long context) {
  // The context number becomes the topic name, so 100 looks for "100.html".
  ShowTopic(owner, file, std::to_string(context));
}

void QtHelp::ShowTopic(plat::HWND, const std::string& file, const std::string& name) {
  // Built on the first call, and again if the dialog was destroyed, because the QPointer is then
  // null.
  if (!window_) {
    // A dialog of its own, not modal: Escape closes it.
    auto* dialog = new QDialog;
    // window_ is set before the layout is made, because the layout and widgets take it as their
    // parent.
    window_ = dialog;
    auto* lay = new QVBoxLayout(window_);
    browser_ = new QTextBrowser(window_);
    browser_->setOpenExternalLinks(true);
    lay->addWidget(browser_);
    // It has no cancel button: its close button and Escape close it, as in every such window.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window_);
    closeButton_ = buttons->button(QDialogButtonBox::Close);
    // reject() on a QDialog hides it without deleting it, so the same window serves the next
    // topic.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    lay->addWidget(buttons);
    window_->resize(640, 480);
    // Placed only when created; later calls keep wherever the person moved it.
    PlaceOnScreen(window_);
  }
  std::string topic = FindTopic(file, name);
  if (!topic.empty()) {
    QString p = QFile::decodeName(topic.c_str());
    // The topic's folder becomes the search path, so relative images and links in the page resolve
    // there.
    browser_->setSearchPaths({QFileInfo(p).absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(p));
  } else {
    // Without a topic file, the page shows the configured text followed by the file and topic, all
    // HTML-escaped.
    browser_->setHtml(QStringLiteral("<p>%1 (%2, %3)</p>")
                          .arg(HelpText(g_helpTexts.noTopic).toHtmlEscaped(), ToQt(file).toHtmlEscaped(),
                               ToQt(name).toHtmlEscaped()));
  }
  // The button keeps Qt's own caption unless the table supplies one.
  if (const QString close = HelpText(g_helpTexts.close); !close.isEmpty()) closeButton_->setText(close);
  const QString caption = HelpText(g_helpTexts.caption);
  // The title is "caption – file", or just the file name when there is no caption.
  window_->setWindowTitle(caption.isEmpty() ? ToQt(file) : caption + QStringLiteral(" \u2013 ") + ToQt(file));
  // Raising and activating also bring forward a window that is already open behind others.
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtHelp::Quit(plat::HWND) {
  // Closing only hides the dialog; it stays in window_, and the next ShowTopic shows it again.
  if (window_) window_->close();
}

}  // namespace kit::qt
