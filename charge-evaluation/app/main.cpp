// Orlin98: the charge program. It runs on the Qt display, headless under
// KIT_DISPLAY=headless (every message box goes to stderr), or played by the script KIT_SCRIPT
// names (a failed script ends it with a non-zero code).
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
#include "kit_testing/program_start.h"

int main(int argc, char** argv) {
  kit::test::ProgramDisplays displays;
#ifdef ORLIN_WITH_QT
  // "ORLIN98.DAT" holds the language the build chose; its name does not say which, so Qt's
  // own texts (file, print and message dialogs) are loaded for that language here.
  QTranslator qtTexts;
  displays.own = [](int& argc, char** argv, std::string* refusal) -> std::unique_ptr<kit::Display> {
    *refusal = kit::qt::MissingDisplay();
    return refusal->empty() ? kit::qt::ChooseDisplay(argc, argv) : nullptr;
  };
  displays.chosen = [&qtTexts](kit::Display* display) {
    if (display && QCoreApplication::instance() &&
        qtTexts.load(QStringLiteral("qtbase_") + QString::fromStdString(kit::LanguageOfFile("ORLIN98." ORLIN_LANGUAGE)),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(&qtTexts);
    kit::qt::SetHelpTexts("MSG_TABELLE", 980, 981, 982);
  };
#endif
  return kit::test::StartProgram("Orlin98", argc, argv, AppMain, displays);
}
