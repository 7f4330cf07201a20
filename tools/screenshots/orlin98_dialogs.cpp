// Renders the charge program's groups, projects, base settings and about windows with the Qt
// display (offscreen), on the shipped "ORLIN98.DAT" and a small sample of extensions and
// projects, a row chosen in each table.
//   orlin98_dialog_screenshots OUT_DIR
// writes grp-abt.png, projects.png, base-settings.png, about.png and help.png (the help window
// of the groups' topic)
// (tools/screenshots/make-screenshots runs it).
#include <QDialog>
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
#include "harness.h"
#include "kit/kit.h"
#include "kit_qt/help.h"
#include "shots.h"

namespace {

// Fills the tables the windows show: six extensions, five projects, g_PttFaktor and the own codes
// g_EigeneLkz and g_EigeneOkz, so every table has rows to choose from.
void SampleData() {
  const struct { const char* name; std::uint8_t number, group; std::uint16_t factor; } tln[] = {
      {"Empfang", 0x21, 1, 121}, {"Chef", 0x22, 2, 150}, {"Lager", 0x23, 1, 100},
      {"Werkstatt", 0x24, 3, 121}, {"TFE 25", 0x25, 0, 0}, {"S0 Tln 31", 0x31, 4, 1210}};
  // Every slot is reset to TLN_UNUSED first, so only the six sample rows remain, placed from index
  // 0 in list order.
  for (auto& r : g_TlnIniTable) r = TlnIniRecord{0, TLN_UNUSED, 0, {}};
  int i = 0;
  for (const auto& t : tln) {
    g_TlnIniTable[i] = TlnIniRecord{t.factor, t.number, t.group, {}};
    // snprintf cuts a name to the Key field's size and always ends it with a NUL.
    std::snprintf(g_TlnIniTable[i++].Key, sizeof g_TlnIniTable[0].Key, "%s", t.name);
  }
  ClearProjects();
  const struct { int number; const char* name; } prj[] = {{3, "Messe"}, {5, "Neubau"}, {7, "Kantine"}, {12, "Werkstatt"}, {120, "Fuhrpark"}};
  for (const auto& p : prj) {
    // Projects are indexed by their own number (3, 5, 7, 12, 120), so the table needs more than
    // 120 entries; Count is set by hand to the five filled.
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

// Storage is opened and made the default, and the message table loaded, before any window is
// built; if the storage fails, nothing is shot and false is returned.
static bool TakeShots(shots::Session& session, const std::string& out) {
  kit::Application& app = session.app();
  kit::qt::QtDisplay& display = session.display();
  g_CtiProgram = CtiProgram::Orlin98;
  RegisterOrlinUserFunctions();
  kit::Storage storage("ORLIN98.DAT");
  if (!storage.Ok()) {
    std::fprintf(stderr, "%s\n", storage.Error().c_str());
    return false;
  }
  kit::Storage::defaultStorage = &storage;
  kit::ErrorSystem errors;
  g_MsgTable = storage.LoadStringTable("MSG_TABELLE");
  SampleData();
  bool ok = true;
  // Each shot pumps first so the window is drawn; ok stays false once any save has failed, and the
  // window is closed through the kit's event queue.
  auto shoot = [&](kit::Window* w, const char* name) {
    session.Pump();
    ok = shots::SavePng(shots::Compose({display.WidgetOf(w)}), out + "/" + name) && ok;
    app.events().Put(kit::UIEvent(kit::S_CLOSE, w));
    session.Pump();
  };

  auto* groups = new CGrpAbtDlg(0);
  session.Pump();
  groups->Table->ChooseRow(1);
  shoot(groups, "grp-abt.png");

  OpenProjectDlg(nullptr);
  session.Pump();
  g_ProjectDlg->Table->ChooseRow(2);
  shoot(g_ProjectDlg, "projects.png");

  auto* settings = new CGrundeinstell(0);
  // These two do not open themselves, so Session::Open centres them and adds them to the screen.
  session.Open(settings);
  shoot(settings, "base-settings.png");

  auto* about = new CInfoUeberGeb(0);
  session.Open(about);
  shoot(about, "about.png");

  kit::qt::SetHelpTexts("MSG_TABELLE", 980, 981, 982);
  kit::WinHelp(0, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_GROUPS);
  session.Pump();
  QWidget* help = nullptr;
  // The help window is taken as the last visible top-level QDialog and given a fixed 560x420 size
  // before its shot.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QDialog*>(w)) help = w;
  if (help) {
    help->resize(560, 420);
    session.Pump();
    ok = shots::SavePng(shots::Compose({help}), out + "/help.png") && ok;
    help->close();
  } else {
    std::fprintf(stderr, "the help window did not open\n");
    ok = false;
  }

  // Windows are destroyed before the message table is freed, and the default storage is cleared
  // because storage is a local that ends with this function.
  app.windows().DestroyAll();
  delete g_MsgTable;
  g_MsgTable = nullptr;
  kit::Storage::defaultStorage = nullptr;
  return ok;
}

// CTI_PROGRAM_DIR is where the Session looks for the storage and language files.
int main(int argc, char** argv) { return shots::Main(argc, argv, CTI_PROGRAM_DIR, TakeShots); }
