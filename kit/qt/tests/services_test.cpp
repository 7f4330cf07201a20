/*
 * Drives the kit's services on the Qt display: message boxes through ErrorSystem, file filter
 * parsing and the file dialog, printing to PDF, the help window, the choice of display from the
 * environment, boxes posted by worker threads, and the CP1252 conversion of texts. A modal dialog
 * blocks the call that opens it, so each test arms WhenModal first; its timer finds the dialog and
 * the callback answers it, which lets the blocking call return. Several tests change
 * Storage::defaultStorage or environment variables and set them back afterwards.
 */
#include <QAbstractButton>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/worker_box.h"

#include "../src/services_qt.h"
#include "kit/encoding.h"
#include "kit/storage.h"
#include "kit_qt/help.h"
#include "platform/files.h"
#include "qt_fixture.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {
// Writes a single byte, so the file exists and is not empty.
void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Runs f on the modal dialog as soon as it is up.
template <class D>
void WhenModal(std::function<void(D*)> f) {
  // The timer polls every 10 ms until the active modal widget has type D. It stops and schedules
  // its own deletion before calling f, so f runs once even if f processes events itself.
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [t, f] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      t->stop();
      t->deleteLater();
      f(d);
    }
  });
  t->start(10);
}
}  // namespace

TEST_F(QtFixture, MessageBoxShowsTheTextsAndReturnsTheAnswer) {
  QString title, text;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  // The message goes in as CP1252 bytes, and the box must show the converted "löschen".
  Answer a = ErrorSystem().Report("Fehler", "Datei l\xF6schen?", Buttons::YES_NO, Icon::QUESTION);
  EXPECT_EQ(a, Answer::YES);
  EXPECT_EQ(title, "Fehler");
  EXPECT_EQ(text, QString::fromUtf8("Datei löschen?"));

  WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
  EXPECT_EQ(ErrorSystem().Report("Info", "?", Buttons::YES_NO, Icon::NONE), Answer::NO);
}

// A Yes/No box has no way back: Escape and the close box leave it open and Return takes Yes.
// A box with Cancel goes back to Cancel, a box with OK to OK.
TEST_F(QtFixture, OnlyABoxWithCancelOrOkIsLeftByEscapeOrItsCloseBox) {
  enum Act { ESCAPE, CLOSE_BOX };
  struct Case {
    Buttons buttons;
    Act act;
    bool staysOpen;
    Answer answer;  // after Return when it stayed open
  } cases[] = {
      {Buttons::YES_NO, ESCAPE, true, Answer::YES},
      {Buttons::YES_NO, CLOSE_BOX, true, Answer::YES},
      {Buttons::YES_NO_CANCEL, ESCAPE, false, Answer::CANCEL},
      {Buttons::YES_NO_CANCEL, CLOSE_BOX, false, Answer::CANCEL},
      {Buttons::OK, ESCAPE, false, Answer::OK},
      {Buttons::OK, CLOSE_BOX, false, Answer::OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.buttons)) + (c.act == ESCAPE ? " escape" : " close box"));
    // closeButton starts as true, so a Yes/No case whose callback never read the flags fails
    // below.
    bool open = false, closeButton = true;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      // Keys go to the focused child when there is one, because that widget receives key events.
      QWidget* keys = box->focusWidget() ? box->focusWidget() : box;
      if (c.act == ESCAPE) QTest::keyClick(keys, Qt::Key_Escape);
      else box->close();
      // Processing events lets the Escape key or the close take effect before visibility is read.
      QApplication::processEvents();
      open = box->isVisible();
      // Return ends a box that stayed open, so Report returns and the expected Yes can be checked.
      if (open) QTest::keyClick(keys, Qt::Key_Return);
    });
    EXPECT_EQ(ErrorSystem().Report("Info", "Speichern?", c.buttons, Icon::QUESTION), c.answer);
    EXPECT_EQ(open, c.staysOpen);
    if (c.buttons == Buttons::YES_NO) {
      EXPECT_FALSE(closeButton) << "a close box that does nothing";
    }
  }
}

TEST(QtFileFilters, ParsesPairsAndAddsDefaultExtensions) {
  // Fields alternate between description and pattern, so four fields give two filters.
  auto f = qt::ParseFilters("Telefonbuch Files (*.tlb)|*.tlb|All Files (*.*)|*.*");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].description, "Telefonbuch Files (*.tlb)");
  EXPECT_EQ(f[0].patterns, "*.tlb");
  EXPECT_EQ(f[1].patterns, "*.*");
  // An extension is added only when the last path part has none: "/a.d/neu" gets ".GDS" despite
  // the dot in the folder name, while "*.*" or an empty extension leave the name as it is.
  struct Case { const char* name; const char* ext; const char* want; } cases[] = {
      {"/a/neu", "cfg", "/a/neu.cfg"},   {"/a/neu.txt", "cfg", "/a/neu.txt"},
      {"/a.d/neu", "GDS", "/a.d/neu.GDS"}, {"neu", "*.*", "neu"},
      {"neu", "", "neu"},
  };
  for (const Case& c : cases) EXPECT_EQ(qt::WithDefaultExtension(c.name, c.ext), c.want) << c.name;
}

TEST_F(QtFixture, FileDialogFiltersWithoutCaseAndAddsTheDefaultExtension) {
  const fs::path dir = Scratch();
  Touch(dir / "A.CFG");
  Touch(dir / "b.cfg");
  Touch(dir / "c.txt");
  FileDialogRequest r;
  r.save = true;
  r.title = "Konfiguration speichern";
  r.filter = "Konfiguration (*.cfg)|*.cfg|Alle Dateien|*.*";
  r.defaultExt = "cfg";
  r.initialPath = (dir / "*.cfg").string();
  QStringList listed;
  QString title;
  WhenModal<QFileDialog>([&](QFileDialog* d) {
    title = d->windowTitle();
    auto* list = d->findChild<QListView*>("listView");
    // The list fills asynchronously, so the test waits up to 5 s for at least the two .cfg files.
    QTRY_VERIFY_WITH_TIMEOUT(list && list->model()->rowCount(list->rootIndex()) >= 2, 5000);
    for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
      listed << list->model()->index(i, 0, list->rootIndex()).data().toString();
    // The name is typed without an extension, and the expected "neu.cfg" shows that the default
    // extension is added.
    d->findChild<QLineEdit*>("fileNameEdit")->setText("neu");
    QMetaObject::invokeMethod(d, "accept");
  });
  std::string path;
  ASSERT_TRUE(display->FileDialogs().Choose(r, path));
  EXPECT_EQ(title, "Konfiguration speichern");
  // The view's order is not fixed, so the names are sorted. A.CFG being listed and c.txt missing
  // shows that the filter matches regardless of case.
  listed.sort(Qt::CaseInsensitive);
  EXPECT_EQ(listed, (QStringList{"A.CFG", "b.cfg"}));
  EXPECT_EQ(path, (dir / "neu.cfg").string());

  // Cancelled: false, the path is left as it was.
  WhenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
  std::string kept = "alt";
  EXPECT_FALSE(display->FileDialogs().Choose(r, kept));
  EXPECT_EQ(kept, "alt");
}

TEST_F(QtFixture, PrintsPagesToPdf) {
  const fs::path dir = Scratch();
  std::string pdf = (dir / "liste.pdf").string();
  PrintSetup setup;
  // The printer is a file path, and the output is read back as PDF.
  setup.printer = pdf;
  PrintJob* job = display->Printing().StartDocument(setup, "Tel");
  ASSERT_NE(job, nullptr);
  EXPECT_GT(job->LinesPerPage(), 30);
  EXPECT_GT(job->CharsPerLine(), 60);
  int h = job->LineHeight();
  for (int page = 1; page <= 3; ++page) {
    ASSERT_TRUE(job->StartPage());
    job->TextOut(0, 0, "Telefonbuch Seite " + std::to_string(page));
    for (int j = 1; j <= 5; ++j)
      job->TextOut(0, j * h, "Zeile " + std::to_string(page) + "." + std::to_string(j) + " M\xFCller Stra\xDF" "e");
    ASSERT_TRUE(job->EndPage());
  }
  ASSERT_TRUE(job->End());
  ASSERT_TRUE(plat::FileExists(pdf));

  std::string txt = (dir / "liste.txt").string();
  std::string cmd = "pdftotext -layout '" + pdf + "' '" + txt + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "pdftotext (poppler-utils) is needed: scripts/setup installs it";
  std::string text;
  ASSERT_TRUE(plat::ReadWholeFile(txt, text));
  for (const char* line : {"Telefonbuch Seite 1", "Telefonbuch Seite 3", "Zeile 2.4 Müller Straße",
                           "Zeile 3.5 Müller Straße"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // pdftotext ends each page with a form feed, so three of them mean three pages.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);  // three pages
}

TEST_F(QtFixture, HelpWindowShowsTheTopicOfTheContext) {
  const fs::path dir = Scratch();
  // As this test lays it out, Tarvel98.hlp with context 100346 is read from
  // help/Tarvel98/100346.html under the search path.
  fs::create_directories(dir / "help" / "Tarvel98");
  std::ofstream(dir / "help" / "Tarvel98" / "100346.html") << "<h1>Telefonbuch</h1><p>Eintr&auml;ge</p>";
  app->searchPath() = SearchPath({dir.string()});
  // Its own texts come from the loaded language file.
  auto language = Storage::FromText("strings MSG_TABELLE {\n  880 \"Help\"\n"
                                    "  881 \"There is no help on this topic.\"\n  882 \"Close\"\n}\n", "Tarvel97.GB");
  ASSERT_TRUE(language->Ok()) << language->Error();
  Storage* const before = Storage::defaultStorage;
  Storage::defaultStorage = language.get();
  qt::SetHelpTexts("MSG_TABELLE", 880, 881, 882);
  auto& help = static_cast<qt::QtHelp&>(display->Help());
  WinHelp(0, "Tarvel98.hlp", HELP_CONTEXT, 100346);
  ASSERT_NE(help.Window(), nullptr);
  EXPECT_TRUE(help.Window()->isVisible());
  EXPECT_TRUE(help.Browser()->toPlainText().contains(QString::fromUtf8("Einträge")));
  // The title is string 880, an en dash, and the help file name.
  EXPECT_EQ(help.Window()->windowTitle(), QString::fromUtf8("Help \u2013 Tarvel98.hlp"));
  // It opens inside the screen's free area, centred there.
  const QRect area = help.Window()->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(help.Window()->geometry())) << area.width() << "x" << area.height();
  // The 40 pixels allow for the window frame around the geometry.
  EXPECT_LE((help.Window()->geometry().center() - area.center()).manhattanLength(), 40);  // frame aside
  // An unknown context shows string 881 followed by the file and the context.
  WinHelp(0, "Tarvel98.hlp", HELP_CONTEXT, 999);
  EXPECT_TRUE(help.Browser()->toPlainText().contains("There is no help on this topic. (Tarvel98.hlp, 999)"))
      << help.Browser()->toPlainText().toStdString();
  WinHelp(0, "Tarvel98.hlp", HELP_QUIT, 0);
  EXPECT_FALSE(help.Window()->isVisible());
  // It has no cancel button: its close button and Escape close it.
  ASSERT_NE(help.CloseButton(), nullptr);
  EXPECT_EQ(help.CloseButton()->text(), "Close");
  WinHelp(0, "Tarvel98.hlp", HELP_CONTEXT, 100346);
  help.CloseButton()->click();
  EXPECT_FALSE(help.Window()->isVisible());
  WinHelp(0, "Tarvel98.hlp", HELP_CONTEXT, 100346);
  help.Window()->activateWindow();
  help.Browser()->setFocus();
  QTest::keyClick(help.Browser(), Qt::Key_Escape);
  EXPECT_FALSE(help.Window()->isVisible());
  // The help texts and the storage are set back, so later tests see the defaults.
  qt::SetHelpTexts("", -1, -1, -1);
  Storage::defaultStorage = before;
}

TEST(QtChooseDisplay, HeadlessOnRequestOrWithAScript) {
  TestQApp();
  // With KIT_SCRIPT unset, only KIT_DISPLAY decides. ChooseDisplay gives no display when headless
  // is requested or a script is set; otherwise it gives a QtDisplay.
  unsetenv("KIT_SCRIPT");
  setenv("KIT_DISPLAY", "headless", 1);
  int argc = 0;
  EXPECT_FALSE(qt::QtDisplayWanted());
  EXPECT_EQ(qt::ChooseDisplay(argc, nullptr), nullptr);
  unsetenv("KIT_DISPLAY");
  setenv("KIT_SCRIPT", "x.script", 1);
  EXPECT_EQ(qt::ChooseDisplay(argc, nullptr), nullptr);
  unsetenv("KIT_SCRIPT");
  EXPECT_TRUE(qt::QtDisplayWanted());
  auto d = qt::ChooseDisplay(argc, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(dynamic_cast<qt::QtDisplay*>(d.get()), nullptr);
}

TEST_F(QtFixture, BoxOfAWorkerThreadIsShownByTheLoop) {
  auto* w = new Window(0, 0, 20, 5);
  wm().Add(w);
  QString title, text;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::Ok)->click();
    // After OK, closing the window ends Loop, which the test expects to return S_NO_OBJECT.
    App()->events().Put(UIEvent(S_CLOSE, w));
  });
  // The box is posted from another thread, and the loop on the main thread has to show it.
  std::thread worker([] { plat::PostWorkerBox({"Failed to create event for thread!", "TTY Error!", plat::MB_ICONWARNING}); });
  EXPECT_EQ(app->Loop(), S_NO_OBJECT);
  worker.join();
  EXPECT_EQ(title, "TTY Error!");
  EXPECT_EQ(text, "Failed to create event for thread!");
}

TEST_F(QtFixture, MessageBoxButtonsSpeakTheLanguageOfTheLoadedLanguageFile) {
  struct Case {
    const char* file;
    const char* yes;
    const char* no;
  } cases[] = {{"Tarvel98.GER", "Ja", "Nein"}, {"Tarvel98.FRA", "Oui", "Non"}, {"Tarvel97.GB", "Yes", "No"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto storage = Storage::FromText("strings MSG_TABELLE { 1 \"x\" }\n", c.file);
    Storage::defaultStorage = storage.get();
    QString yes, no;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      // The '&' markers are removed because Qt button texts carry mnemonics.
      yes = box->button(QMessageBox::Yes)->text().remove('&');
      no = box->button(QMessageBox::No)->text().remove('&');
      box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ErrorSystem().Report("Info", "?", Buttons::YES_NO, Icon::QUESTION), Answer::NO);
    Storage::defaultStorage = nullptr;
    EXPECT_EQ(yes, QString::fromUtf8(c.yes));
    EXPECT_EQ(no, QString::fromUtf8(c.no));
  }
}

TEST(QtChooseDisplay, WithoutADisplayServerTheProgramsSaySoInsteadOfAborting) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool missing;
  } cases[] = {
      {nullptr, nullptr, nullptr, true},       {":0", nullptr, nullptr, false},
      {nullptr, "wayland-0", nullptr, false},  {nullptr, nullptr, "offscreen", false},
      {nullptr, nullptr, "xcb", true},         {":0", nullptr, "xcb", false},
      {nullptr, nullptr, "wayland", true},     {nullptr, nullptr, "xcb;offscreen", false},
      {nullptr, nullptr, "vnc:size=800x600", false}, {nullptr, nullptr, "", true},
  };
  // The five variables are saved here and restored at the end, because the cases overwrite them.
  std::map<std::string, std::string> saved;
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KIT_DISPLAY", "KIT_SCRIPT"})
    if (const char* s = std::getenv(v)) saved[v] = s;
  unsetenv("KIT_DISPLAY");
  unsetenv("KIT_SCRIPT");
  auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  for (const Case& c : cases) {
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    set("QT_QPA_PLATFORM", c.platform);
    std::string why = qt::MissingDisplay();
    EXPECT_EQ(!why.empty(), c.missing) << (c.platform ? c.platform : "-") << " " << why;
    if (c.missing) {
      // The reason fits on one line and names both ways out: KIT_DISPLAY=headless and KIT_SCRIPT.
      EXPECT_EQ(why.find('\n'), std::string::npos);
      EXPECT_NE(why.find("KIT_DISPLAY=headless"), std::string::npos);
      EXPECT_NE(why.find("KIT_SCRIPT"), std::string::npos);
    }
  }
  // Headless on request: no display is needed.
  set("DISPLAY", nullptr);
  set("QT_QPA_PLATFORM", nullptr);
  setenv("KIT_DISPLAY", "headless", 1);
  EXPECT_EQ(qt::MissingDisplay(), "");
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KIT_DISPLAY", "KIT_SCRIPT"}) {
    auto it = saved.find(v);
    set(v, it == saved.end() ? nullptr : it->second.c_str());
  }
}

// Every text shows as its CP1252 characters: a user's "Gruß“" (bytes DF 93) in a title, a
// label or a message is "Gruß“" there as in its edit field. A file name from the file system
// (UTF-8) shows as it was typed once it is put into the text as text (FileNameText).
TEST_F(QtFixture, TextsShowAsCp1252AndFileNamesAsTyped) {
  auto* w = new Window(0, 0, 40, 6);
  // FileNameText marks the UTF-8 file name so it shows as typed; the rest of the text is CP1252.
  w->SetText(("Tarvel98 - Gru\xDF\x93 - " + FileNameText("G\xC3\xBCltig.cfg")).c_str());
  auto* label = new Prompt(1, 1, "Gru\xDF\x93");
  auto* field = new String(1, 2, 30, "Gru\xDF\x93", 40);
  w->Add(label);
  w->Add(field);
  wm().Add(w);
  Run();
  EXPECT_EQ(display->WidgetOf(w)->windowTitle(), QString::fromUtf8("Tarvel98 - Gruß“ - Gültig.cfg"));
  EXPECT_EQ(Widget<QLabel>(label)->text(), QString::fromUtf8("Gruß“"));
  auto* edit = Widget<QLineEdit>(field);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QString::fromUtf8("Gruß“"));
  edit->setFocus();
  // The cursor moves to the end without selecting, so the typed "x" is appended. The expected
  // bytes show that it goes back into the field as CP1252.
  edit->end(false);
  QTest::keyClicks(edit, "x");
  Run();
  EXPECT_STREQ(field->Text(), "Gru\xDF\x93x");

  QString text;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    box->button(QMessageBox::No)->click();
  });
  ErrorSystem().Report("Info", ("Gru\xDF\x93: Die Datei " + FileNameText("/tmp/G\xC3\xBCltig.cfg") +
                                " existiert bereits. \xDC" "berschreiben?").c_str(),
                       Buttons::YES_NO, Icon::QUESTION);
  EXPECT_EQ(text, QString::fromUtf8("Gruß“: Die Datei /tmp/Gültig.cfg existiert bereits. Überschreiben?"));
}

// After SelectAll the field shows its whole text selected, and what is typed replaces it.
TEST_F(QtFixture, SelectedTextOfAFieldIsReplacedByTyping) {
  auto* w = new Window(0, 0, 40, 6);
  auto* field = new String(1, 1, 20, "falsch", 20);
  auto* ok = new Button(1, 3, 8, "OK");
  w->Add(field);
  w->Add(ok);
  wm().Add(w);
  Run();
  // The button takes the focus first, so the field gains the focus anew before SelectAll.
  ASSERT_TRUE(wm().Focus(ok));
  Run();
  wm().Focus(field);
  field->SelectAll();
  Run();
  auto* edit = Widget<QLineEdit>(field);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->window()->focusWidget(), edit);
  EXPECT_EQ(edit->selectedText(), "falsch");
  // The typed text replaces the whole selection, leaving exactly "neu".
  QTest::keyClicks(edit, "neu");
  Run();
  EXPECT_STREQ(field->Text(), "neu");
}
