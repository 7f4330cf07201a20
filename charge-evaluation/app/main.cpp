// Orlin98: the charge program. It runs on the Qt display, headless under
// KIT_DISPLAY=headless (every message box goes to stderr), or played by the script KIT_SCRIPT
// names (a failed script ends it with a non-zero code).
#include <cstdio>
#include <memory>
#include <string>

#include "charge_evaluation/orlin_app.h"
#include "kit/kit.h"
#ifdef ORLIN_WITH_QT
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "kit_qt/display.h"
#include "kit_qt/help.h"
#endif
#ifdef ORLIN_WITH_SCRIPT
#include "kit_testing/script.h"
#endif

int main(int argc, char** argv) {
  std::unique_ptr<kit::Display> display;
#ifdef ORLIN_WITH_SCRIPT
  kit::test::ScriptDisplay* script = nullptr;
  if (auto s = kit::test::DisplayFromEnvironment()) {
    if (!s->Ok()) {
      std::fprintf(stderr, "Orlin98: %s\n", s->Error().c_str());
      return kit::test::SCRIPT_FAILED;
    }
    script = s.get();
    display = std::move(s);
  }
#endif
#ifdef ORLIN_WITH_QT
  if (!display) {
    std::string missing = kit::qt::MissingDisplay();
    if (!missing.empty()) {
      std::fprintf(stderr, "Orlin98: %s\n", missing.c_str());
      return 1;
    }
    display = kit::qt::ChooseDisplay(argc, argv);
  }
  // "ORLIN98.DAT" holds the language the build chose; its name does not say which, so Qt's
  // own texts (file, print and message dialogs) are loaded for that language here.
  QTranslator qtTexts;
  if (display && QCoreApplication::instance() &&
      qtTexts.load(QStringLiteral("qtbase_") + QString::fromStdString(kit::LanguageOfFile("ORLIN98." ORLIN_LANGUAGE)),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTexts);
  kit::qt::SetHelpTexts("MSG_TABELLE", 980, 981);
#endif
  if (!display) {
    auto headless = std::make_unique<kit::HeadlessDisplay>();
    headless->messageBoxes.echo = stderr;
    display = std::move(headless);
  }
  int code = kit::WinMain(nullptr, nullptr, argc, argv, AppMain, display.get());
#ifdef ORLIN_WITH_SCRIPT
  if (script) code = script->ExitCode(code);
#endif
  return code;
}
