// Tarvel98's windows that its code builds (the system view of each kind of unit, the extension window and its pages
// and tables, the system settings, the actor window, the call distribution and door intercoms,
// X.31) on the Qt display (offscreen), in all five languages: everything in them can be read
// (QtDisplay::Unreadable finds nothing); a box ticked in a grid leaves its window as it was.
//   tarvel98_windows_fit [--shots DIR]   (gtest options too); with --shots the German and French
//   pictures are written to DIR as <window>.<language>.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>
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
#include "common/object_lookup.h"
#include "config_windows/anl_einst.h"
#include "config_windows/call_distribution.h"
#include "config_windows/editing_window.h"
#include "config_windows/tfe_dlg.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/win_aktor.h"
#include "config_windows/win_anlage.h"
#include "config_windows/x31_dlg.h"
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
kit::qt::QtDisplay* g_Display = nullptr;  // the test's, for the shots that click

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

// The call distribution of a pair: port 0's first MSN rings everybody in variant 1 (nobody when
// it is to be ticked), its second MSN nobody.
UIW_WINDOW* OpenCallDistribution(bool variant1) {
  CKfgRecord& r = *g_KfgRecord;
  std::strcpy(r.KfgSystemBlock.Rufgruppe[0].Rnr, "60");
  std::strcpy(r.KfgSystemBlock.VirtTln.Rnr, "70");
  r.Units[0]->Ports[0] = {1, PORT_KIND_MSN};
  r.CreateMsnTable(1, 0);
  MsnEntry* e = r.Units[0]->MsnTables[0]->Entries;
  std::strcpy(e[0].Msn, "0711123456");
  std::strcpy(e[1].Msn, "4711");
  std::memset(e[0].Ava[0], variant1 ? '1' : '0', AVA_FLAG_COUNT);
  OpenVertDlg();
  return g_VertDlg;
}
UIW_WINDOW* CallDistribution() { return OpenCallDistribution(true); }
UIW_WINDOW* CallDistributionToTick() { return OpenCallDistribution(false); }

// The door intercoms of a pair: both units' first ones numbered, a few targets ticked.
std::function<UIW_WINDOW*()> DoorIntercoms(int view) {
  return [view]() -> UIW_WINDOW* {
    KfgSystemData& sys = g_KfgRecord->KfgSystemBlock;
    std::snprintf(sys.TlnNumbers[8], 3, "%s", "19");
    std::snprintf(sys.TlnNumbers[48], 3, "%s", "59");
    TfeEntry& e = g_KfgRecord->Units[0]->TfeTable->Entries[0];
    for (int s : {0, 1, 3}) e.Ava[0][s] = '1';
    e.Ava[1][2] = e.Ava[2][40] = '1';
    OpenTfeDlg();
    if (g_TfeDlg && view != TFE_VIEW_GRIDS) g_TfeDlg->ShowNotebook(view);
    return g_TfeDlg;
  };
}

// A check box of a grid clicked on the screen, as a person ticks it (the box takes the focus).
void Tick(kit::qt::QtDisplay& display, const char* name, kit::Object* root) {
  kit::Object* box = FindObjectByName(name, root);
  auto* widget = box ? qobject_cast<QCheckBox*>(display.WidgetOf(box)) : nullptr;
  ASSERT_NE(widget, nullptr) << name;
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  display.Settle();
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
    {"call-distribution-grids", 10, 14, CallDistribution, nullptr},
    {"call-distribution-schedule", 10, 14, CallDistribution,
     [](UIW_WINDOW& w) {
       if (kit::Button* b = ByValue(&w, 30102)) b->Press();
     }},
    // The first box of the first MSN's variant 1 ticked (it keeps the focus mark), then the call
    // assignment, whose summary shows it.
    {"call-distribution-ticked", 10, 14, CallDistributionToTick, [](UIW_WINDOW& w) { Tick(*g_Display, "FIRSTB", &w); }},
    {"call-distribution-ticked-schedule", 10, 14, CallDistributionToTick,
     [](UIW_WINDOW& w) {
       Tick(*g_Display, "FIRSTB", &w);
       if (kit::Button* b = ByValue(&w, 30102)) b->Press();
     }},
    {"door-intercom-grid", 10, 14, DoorIntercoms(TFE_VIEW_GRIDS), nullptr},
    {"door-intercom-settings", 10, 14, DoorIntercoms(TFE_VIEW_SETTINGS), nullptr},
    // X.31 on two internal ports of a single unit.
    {"x31", 10, 0,
     []() -> UIW_WINDOW* {
       for (int p : {1, 3}) g_KfgRecord->Units[0]->Ports[p] = {1, PORT_KIND_INTERN};
       std::snprintf(g_KfgRecord->KfgSystemBlock.X31Entry[1].Pairs[0].From, 3, "%s", "11");
       std::snprintf(g_KfgRecord->KfgSystemBlock.X31Entry[1].Pairs[0].To, 3, "%s", "21");
       OpenX31Dlg();
       return FindOpenWindow(X31_NAME);
     },
     nullptr},
};

class WindowsFit : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    plat::ResetTimers();
    plat::ResetMessageQueue();
    display = std::make_unique<kit::qt::QtDisplay>();
    g_Display = display.get();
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
    g_Display = nullptr;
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

// Ticking a box of a grid moves the focus mark to it: neither the window nor the grid changes its
// size or place, in the call distribution nor in the door intercoms.
TEST_P(WindowsFit, TickingABoxOfAGridLeavesTheWindowAsItWas) {
  struct Grid {
    const char* name;
    std::function<UIW_WINDOW*()> open;
  } grids[] = {{"call distribution", CallDistribution}, {"door intercoms", DoorIntercoms(TFE_VIEW_GRIDS)}};
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.name);
    NewRecord(10, 14);
    UIW_WINDOW* w = g.open();
    ASSERT_NE(w, nullptr);
    Pump();
    QWidget* top = display->WidgetOf(w);
    kit::Object* first = FindObjectByName("FIRSTB", w);
    ASSERT_NE(first, nullptr);
    QWidget* grid = display->WidgetOf(first->Parent());
    ASSERT_NE(grid, nullptr);
    const QRect before = top->geometry(), gridBefore = grid->geometry();
    for (const char* box : {"FIRSTB", "LASTB", "FIRSTB"}) {
      SCOPED_TRACE(box);
      Tick(*display, box, w);
      Pump();
      EXPECT_EQ(top->geometry(), before);
      EXPECT_EQ(grid->geometry(), gridBefore);
    }
    std::vector<std::string> faults = display->Unreadable(w);
    EXPECT_TRUE(faults.empty()) << faults.front();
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
