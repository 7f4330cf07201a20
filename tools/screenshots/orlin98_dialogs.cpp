// Renders the charge program's groups, projects, base settings and about windows with the Qt
// display (offscreen), on the shipped "ORLIN98.DAT" and a small sample of extensions and
// projects, a row chosen in each table.
//   orlin98_dialog_screenshots OUT_DIR
// writes grp-abt.png, projects.png, base-settings.png and about.png
// (charge-evaluation/screenshots/make-dialog-screenshots runs it).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "charge_evaluation/base_settings.h"
#include "charge_evaluation/grp_abt.h"
#include "charge_evaluation/orlin_app.h"
#include "charge_evaluation/project_dlg.h"
#include "charge_evaluation/projects.h"
#include "common/language_tables.h"
#include "common/settings.h"
#include "kit/kit.h"
#include "kit_qt/display.h"
#include "shots.h"

namespace {

void Pump(kit::Application& app, kit::qt::QtDisplay& display) {
  kit::UIEvent e;
  while (app.events().Get(e, false) == 0) app.Dispatch(e);
  display.Settle();
}

void SampleData() {
  const struct { const char* name; std::uint8_t number, group; std::uint16_t factor; } tln[] = {
      {"Empfang", 0x21, 1, 121}, {"Chef", 0x22, 2, 150}, {"Lager", 0x23, 1, 100},
      {"Werkstatt", 0x24, 3, 121}, {"TFE 25", 0x25, 0, 0}, {"S0 Tln 31", 0x31, 4, 1210}};
  for (auto& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
  int i = 0;
  for (const auto& t : tln) {
    g_TlnIniTable[i] = TlnIniRecord{t.factor, t.number, t.group, {}};
    std::snprintf(g_TlnIniTable[i++].Key, sizeof g_TlnIniTable[0].Key, "%s", t.name);
  }
  ClearProjects();
  const struct { int number; const char* name; } prj[] = {{3, "Messe"}, {5, "Neubau"}, {7, "Kantine"}, {12, "Werkstatt"}, {120, "Fuhrpark"}};
  for (const auto& p : prj) {
    g_PrjTable.Entries[p.number].Number = p.number;
    std::snprintf(g_PrjTable.Entries[p.number].Name, sizeof g_PrjTable.Entries[0].Name, "%s", p.name);
  }
  g_PrjTable.Count = 5;
  g_PrjLoaded = 1;
  g_PttFaktor = 121;
  std::snprintf(g_EigeneLkz, sizeof g_EigeneLkz, "0049");
  std::snprintf(g_EigeneOkz, sizeof g_EigeneOkz, "030");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  QApplication qapp(argc, argv);
  QApplication::setStyle("Fusion");
  kit::qt::QtDisplay display;
  kit::Application app(argc, argv, &display);
  QTimer boxes;  // a message box would wait for a person: it is reported and closed
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "message box: %s\n", box->text().toStdString().c_str());
      box->reject();
    }
  });
  boxes.start(100);
  app.searchPath() = kit::SearchPath({CTI_PROGRAM_DIR});
  g_CtiProgram = CtiProgram::Orlin98;
  RegisterOrlinUserFunctions();
  kit::Storage storage("ORLIN98.DAT");
  if (!storage.Ok()) {
    std::fprintf(stderr, "%s\n", storage.Error().c_str());
    return 1;
  }
  kit::Storage::defaultStorage = &storage;
  kit::ErrorSystem errors;
  g_MsgTable = storage.LoadStringTable("MSG_TABELLE");
  SampleData();
  bool ok = true;
  auto shoot = [&](kit::Window* w, const char* name) {
    Pump(app, display);
    ok = shots::SavePng(shots::Compose({display.WidgetOf(w)}), out + "/" + name) && ok;
    app.events().Put(kit::UIEvent(kit::S_CLOSE, w));
    Pump(app, display);
  };

  auto* groups = new CGrpAbtDlg(0);
  Pump(app, display);
  groups->Table->ChooseRow(1);
  shoot(groups, "grp-abt.png");

  OpenProjectDlg(nullptr);
  Pump(app, display);
  g_ProjectDlg->Table->ChooseRow(2);
  shoot(g_ProjectDlg, "projects.png");

  auto* settings = new CGrundeinstell(0);
  app.windows().Center(settings);
  app.windows().Add(settings);
  shoot(settings, "base-settings.png");

  auto* about = new CInfoUeberGeb(0);
  app.windows().Center(about);
  app.windows().Add(about);
  shoot(about, "about.png");

  app.windows().DestroyAll();
  delete g_MsgTable;
  g_MsgTable = nullptr;
  kit::Storage::defaultStorage = nullptr;
  return ok ? 0 : 1;
}
