// Tarvel98's windows that its code builds (the system view of each kind of unit, the extension window and its pages
// and tables, the system settings, the actor window) on the Qt display (offscreen), in all five
// languages: everything in them can be read (QtDisplay::Unreadable finds nothing).
//   tarvel98_windows_fit [--shots DIR]   (gtest options too); with --shots the German and French
//   pictures are written to DIR as <window>.<language>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_windows/anl_einst.h"
#include "config_windows/editing_window.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/win_aktor.h"
#include "config_windows/win_anlage.h"
#include "configurator/app.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "platform/messages.h"
#include "platform/scratch_dir.h"
#include "platform/timers.h"

// Leaks inside the system libraries under Qt (fontconfig keeps its caches to the end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string g_ShotDir;

struct Language {
  int value;
  const char* tag;
};
const Language kLanguages[] = {{10540, "GER"}, {10570, "GB"}, {10550, "FRA"}, {10560, "ITA"}, {10580, "NL"}};

void NewRecord(int model0, int model1) {
  ReplaceRecordByDefault();
  g_KfgRecord->KfgSystemBlock.Anlagenart = model1 ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
  g_KfgRecord->NewConfiguration(Lvfv(model0), model1 ? Lvfv(model1) : nullptr);
}

kit::Button* ByValue(kit::Object* o, int value) {
  if (auto* b = dynamic_cast<kit::Button*>(o); b && b->Value() == value) return b;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (kit::Button* f = ByValue(k, value)) return f;
  return nullptr;
}

struct Shot {
  const char* name;
  int model0, model1;
  std::function<UIW_WINDOW*()> open;
  std::function<void(UIW_WINDOW&)> act;
};

UIW_WINDOW* SystemView() {
  OpenWinAnlage();
  return g_WinAnlage;
}

std::function<UIW_WINDOW*()> Extension(std::vector<int> buttons) {
  return [buttons]() -> UIW_WINDOW* {
    std::snprintf(g_KfgRecord->KfgSystemBlock.TlnNumbers[8], 3, "%s", "19");
    std::snprintf(g_KfgRecord->KfgSystemBlock.TlnNumbers[9], 3, "%s", "20");
    OpenTlnDlg();
    for (int b : buttons)
      if (g_TlnDlg)
        if (kit::Button* button = ByValue(g_TlnDlg, b)) button->Press();
    return g_TlnDlg;
  };
}

const Shot kShots[] = {
    {"system-view-single", 10, 0, SystemView, nullptr},
    {"system-view-pair", 10, 14, SystemView, nullptr},
    {"system-view-small-unit", 14, 0, SystemView, nullptr},
    {"system-settings", 14, 0,
     []() -> UIW_WINDOW* {
       g_KfgRecord->KfgSystemBlock.FirmenEin = 1;
       OpenAnlEinst();
       return FindOpenWindow(ANL_EINST_NAME);
     },
     nullptr},
    {"actor-window-pair", 10, 14,
     []() -> UIW_WINDOW* {
       OpenWinAktor();
       return g_WinAktor;
     },
     nullptr},
    {"extension-settings-features", 14, 0, Extension({}), nullptr},
    {"extension-charges-page", 14, 0, Extension({TLN_BUTTON_CHARGES}), nullptr},
    {"extension-rights-table", 14, 0, Extension({TLN_BUTTON_TABLES}), nullptr},
    {"extension-feature-table", 14, 0, Extension({TLN_BUTTON_TABLES}),
     [](UIW_WINDOW&) { g_TlnDlg->ViewNotebook->ShowPage(1); }},
    {"extension-forwarding-table", 14, 0, Extension({TLN_BUTTON_TABLES}),
     [](UIW_WINDOW&) { g_TlnDlg->ViewNotebook->ShowPage(2); }},
};

class WindowsFit : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    plat::ResetTimers();
    plat::ResetMessageQueue();
    display = std::make_unique<kit::qt::QtDisplay>();
    app = std::make_unique<kit::Application>(0, nullptr, display.get());
    RegisterShellUserFunctions();
    app->searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
    SetTextLookup(LanguageTableText);
    data = std::make_unique<kit::Storage>("TarvData.Dat");
    ASSERT_TRUE(data->Ok()) << data->Error();
    lvfv.reset(data->LoadStringTable("LVFV_TABELLE"));
    ASSERT_TRUE(lvfv);
    for (int i = 0; i < LVFV_COUNT; ++i) g_Lvfv[i] = lvfv->Item(i + 1);
    g_MainWindow = g_ManagedMainWindow = LoadLanguage(GetParam().value);
    ASSERT_NE(g_MainWindow, nullptr);
  }
  void TearDown() override {
    app->windows().DestroyAll();
    delete g_MainWindow;
    g_MainWindow = g_ManagedMainWindow = nullptr;
    app.reset();
    display->Settle();
    display.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void Pump() {
    kit::UIEvent e;
    while (app->events().Get(e, false) == 0) app->Dispatch(e);
    display->Settle();
  }

  std::unique_ptr<kit::qt::QtDisplay> display;
  std::unique_ptr<kit::Application> app;
  std::unique_ptr<kit::Storage> data;
  std::unique_ptr<kit::StringTable> lvfv;
};

TEST_P(WindowsFit, EverythingInTheWindowsCanBeRead) {
  const std::string tag = GetParam().tag;
  for (const Shot& s : kShots) {
    SCOPED_TRACE(s.name);
    NewRecord(s.model0, s.model1);
    UIW_WINDOW* w = s.open();
    ASSERT_NE(w, nullptr);
    Pump();
    if (s.act) s.act(*w);
    Pump();
    std::vector<std::string> faults = display->Unreadable(w);
    std::string lines;
    for (const std::string& f : faults) lines += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << s.name << " in " << tag << ":" << lines;
    if (!g_ShotDir.empty() && (tag == "GER" || tag == "FRA")) {
      std::string path = g_ShotDir + "/" + s.name + "." + tag + ".png";
      EXPECT_TRUE(display->SaveImage(w, path)) << path;
      std::printf("wrote %s\n", path.c_str());
    }
    app->windows().Close(w);
    Pump();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowsFit, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.tag); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--shots") == 0) g_ShotDir = argv[i + 1];
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The windows may read and write settings: those of a scratch folder, which is the working folder.
  std::string scratch = plat::MakeScratchDir("tarvel98-windows-fit");
  setenv("CTI_WININI", (scratch + "/win.ini").c_str(), 1);
  if (!g_ShotDir.empty() && g_ShotDir[0] != '/') g_ShotDir = std::filesystem::absolute(g_ShotDir).string();
  std::filesystem::current_path(scratch);
  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  // A message box would wait for a person: it is reported and closed.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "message box: %s\n", box->text().toStdString().c_str());
      box->reject();
    }
  });
  boxes.start(100);
  return RUN_ALL_TESTS();
}
