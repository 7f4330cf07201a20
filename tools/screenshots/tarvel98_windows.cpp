// Renders the editing windows with the Qt display (offscreen) into PNG files, on the shipped
// storage files in German: the system view of a single unit, of a pair (master view), its port
// pages (MSN, direct dial-in in one-digit mode, numbering with two companies), the system
// settings with both companies and the actor window of a pair.
//   tarvel98_windows_screenshots OUT_DIR
// (tools/screenshots/make-screenshots runs it.)
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_windows/anl_einst.h"
#include "config_windows/call_distribution.h"
#include "config_windows/chef_sek.h"
#include "config_windows/number_windows.h"
#include "config_windows/rufgruppen_dlg.h"
#include "config_windows/tfe_dlg.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/win_aktor.h"
#include "config_windows/win_alarm.h"
#include "config_windows/win_anlage.h"
#include "config_windows/x31_dlg.h"
#include "configurator/app.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "config_windows/editing_window.h"
#include "harness.h"
#include "tarvel98_german.h"
#include "kit/kit.h"

namespace {

void NewRecord(int model0, int model1) {
  ReplaceRecordByDefault();
  g_KfgRecord->KfgSystemBlock.Anlagenart = model1 ? ANLAGENART_PAIR : ANLAGENART_SINGLE;
  g_KfgRecord->NewConfiguration(Lvfv(model0), model1 ? Lvfv(model1) : nullptr);
}

}  // namespace

static bool TakeShots(shots::Session& session, const std::string& out) {
  RegisterShellUserFunctions();
  RegisterConfigWindows();  // the user functions of the stored dialogs, before any opens
  SetTextLookup(LanguageTableText);
  shots::Tarvel98German tarvel(session.app());
  if (!tarvel.ok()) return false;
  std::unique_ptr<kit::StringTable> lvfv(tarvel.data().LoadStringTable("LVFV_TABELLE"));
  for (int i = 0; i < LVFV_COUNT; ++i) g_Lvfv[i] = lvfv->Item(i + 1);

  // Port 2 of the view made the kind in its combo, as the user does; then the combo's choice.
  auto choose = [](kit::Object* root, const char* name, const char* text) {
    auto* combo = dynamic_cast<kit::ComboBox*>(FindObjectByName(name, root));
    for (int i = 0; combo && i < combo->ItemCount(); ++i)
      if (std::strcmp(combo->Item(i)->Text(), text) == 0) combo->ChooseItem(i);
  };
  auto portPage = [choose](int kindMen) {
    return [choose, kindMen]() -> UIW_WINDOW* {
      OpenWinAnlage();
      if (g_WinAnlage) choose(g_WinAnlage, "10006", MenItem(kindMen));
      return g_WinAnlage;
    };
  };
  auto view = []() -> UIW_WINDOW* {
    OpenWinAnlage();
    return g_WinAnlage;
  };
  // A button of the window by its value, pressed as the user does.
  static const std::function<kit::Button*(kit::Object*, int)> byValue = [](kit::Object* o, int value) -> kit::Button* {
    if (auto* b = dynamic_cast<kit::Button*>(o); b && b->Value() == value) return b;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        if (kit::Button* f = byValue(k, value)) return f;
    return nullptr;
  };
  static const auto press = [](UIW_WINDOW& w, int value) {
    if (kit::Button* b = byValue(&w, value)) b->Press();
  };
  auto tln = [](std::vector<int> buttons) {
    return [buttons]() -> UIW_WINDOW* {
      std::snprintf(g_KfgRecord->KfgSystemBlock.TlnNumbers[8], 3, "%s", "19");
      std::snprintf(g_KfgRecord->KfgSystemBlock.TlnNumbers[9], 3, "%s", "20");
      OpenTlnDlg();
      for (int b : buttons)
        if (g_TlnDlg) press(*g_TlnDlg, b);
      return g_TlnDlg;
    };
  };
  auto callDistribution = []() -> UIW_WINDOW* {
    CKfgRecord& r = *g_KfgRecord;
    std::strcpy(r.KfgSystemBlock.Rufgruppe[0].Rnr, "60");
    std::strcpy(r.KfgSystemBlock.VirtTln.Rnr, "70");
    r.Units[0]->Ports[0] = {1, PORT_KIND_MSN};
    r.CreateMsnTable(1, 0);
    MsnEntry* e = r.Units[0]->MsnTables[0]->Entries;
    std::strcpy(e[0].Msn, "0711123456");
    std::strcpy(e[1].Msn, "4711");
    std::memset(e[0].Ava[0], '1', AVA_FLAG_COUNT);
    OpenVertDlg();
    return g_VertDlg;
  };
  auto tfe = [](int view) {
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
  };
  struct Shot {
    const char* name;
    int model0, model1;
    std::function<UIW_WINDOW*()> open;
    std::function<void(UIW_WINDOW&)> act;
  };
  const Shot shots[] = {
      {"system-view-single", 10, 0, view, nullptr},
      {"system-view-pair", 10, 14, view, nullptr},
      {"system-view-port-page", 10, 0, portPage(1), nullptr},
      {"port-page-ddi-one-digit", 10, 0, portPage(2),
       [choose](UIW_WINDOW& w) { choose(&w, "STELLIG", MenItem(123)); }},
      {"port-page-numbering-two-companies", 10, 0,
       [portPage] {
         g_KfgRecord->KfgSystemBlock.FirmenEin = 1;
         return portPage(3)();
       },
       nullptr},
      {"system-settings", 14, 0,
       []() -> UIW_WINDOW* {
         g_KfgRecord->KfgSystemBlock.FirmenEin = 1;
         OpenAnlEinst();
         return FindOpenWindow(ANL_EINST_NAME);
       },
       nullptr},
      {"actor-window-pair", 10, 14,
       []() -> UIW_WINDOW* {
         std::snprintf(g_KfgRecord->Units[0]->AktorFunction[0], 40, "%s", MenItem(11));
         std::snprintf(g_KfgRecord->Units[1]->AktorFunction[0], 40, "%s", MenItem(11));
         std::snprintf(g_KfgRecord->Units[1]->AktorFunction[1], 40, "%s", MenItem(11));
         g_KfgRecord->Units[1]->AktorState[1] = 1;
         OpenWinAktor();
         return g_WinAktor;
       },
       nullptr},
      // The extension window of a single 520 with both door intercoms numbered.
      {"extension-settings-features", 14, 0, tln({}), nullptr},
      {"extension-settings-time-plan", 14, 0, tln({}),
       [](UIW_WINDOW& w) { press(w, 10100); }},
      {"extension-door-intercom-page", 14, 0, tln({}),
       [](UIW_WINDOW&) { g_TlnDlg->ViewNotebook->ShowPage(8); }},
      {"extension-charges-page", 14, 0, tln({TLN_BUTTON_CHARGES}), nullptr},
      {"extension-rights-table", 14, 0, tln({TLN_BUTTON_TABLES}), nullptr},
      {"extension-feature-table", 14, 0, tln({TLN_BUTTON_TABLES}),
       [](UIW_WINDOW&) { g_TlnDlg->ViewNotebook->ShowPage(1); }},
      {"extension-forwarding-table", 14, 0, tln({TLN_BUTTON_TABLES}),
       [](UIW_WINDOW&) { g_TlnDlg->ViewNotebook->ShowPage(2); }},
      {"extension-charges-table", 14, 0, tln({TLN_BUTTON_TABLES, TLN_BUTTON_CHARGES}), nullptr},
      // The call distribution of a pair: the grid of port 0's first MSN, wider than its window,
      // and the call assignment of the same MSN with a summary that wraps.
      {"call-distribution-grids", 10, 14, callDistribution, nullptr},
      {"call-distribution-schedule", 10, 14, callDistribution, [](UIW_WINDOW& w) { press(w, 30102); }},
      // Boss/secretary with a set filled in, the number list with two companies, the virtual
      // extension, X.31 on two internal ports and the alarm window of a pair with a day group.
      {"boss-secretary", 10, 0,
       []() -> UIW_WINDOW* {
         KfgChefSek& set = g_KfgRecord->KfgSystemBlock.ChefSekEntry[0];
         std::snprintf(set.SekRnr, 3, "%s", g_KfgRecord->KfgSystemBlock.TlnNumbers[11]);
         std::snprintf(set.Chef1Rnr, 3, "%s", g_KfgRecord->KfgSystemBlock.TlnNumbers[12]);
         set.SekAktiv = set.Chef1Aktiv = 1;
         set.SekNrB = 1;
         OpenChefSekDlg();
         return g_ChefSekDlg;
       },
       nullptr},
      {"number-list-two-companies", 10, 0,
       []() -> UIW_WINDOW* {
         g_KfgRecord->KfgSystemBlock.FirmenEin = 1;
         std::snprintf(g_KfgRecord->KfgSystemBlock.FreiNrList[0][0], 25, "%s", "0301234567");
         std::snprintf(g_KfgRecord->KfgSystemBlock.FreiNrList[0][12], 25, "%s", "004930555");
         OpenFreiNr1();
         return FindOpenWindow(FREI_NR_NAME);
       },
       nullptr},
      {"virtual-extension", 10, 0,
       []() -> UIW_WINDOW* {
         OpenWinVirtTln();
         return FindOpenWindow(VIRT_TLN_NAME);
       },
       nullptr},
      {"x31", 10, 0,
       []() -> UIW_WINDOW* {
         for (int p : {1, 3}) g_KfgRecord->Units[0]->Ports[p] = {1, PORT_KIND_INTERN};
         std::snprintf(g_KfgRecord->KfgSystemBlock.X31Entry[1].Pairs[0].From, 3, "%s", "11");
         std::snprintf(g_KfgRecord->KfgSystemBlock.X31Entry[1].Pairs[0].To, 3, "%s", "21");
         OpenX31Dlg();
         return FindOpenWindow(X31_NAME);
       },
       nullptr},
      {"alarm-day-group", 10, 14,
       []() -> UIW_WINDOW* {
         OpenWinAlarm();
         return g_WinAlarm;
       },
       [](UIW_WINDOW& w) { press(w, 10001); }},
      // The door intercoms of a pair: both units' first ones numbered, a few targets ticked.
      {"door-intercom-grid", 10, 14, tfe(TFE_VIEW_GRIDS), nullptr},
      {"door-intercom-settings", 10, 14, tfe(TFE_VIEW_SETTINGS), nullptr},
      {"call-groups", 10, 14,
       []() -> UIW_WINDOW* {
         KfgSystemData& sys = g_KfgRecord->KfgSystemBlock;
         std::snprintf(sys.Rufgruppe[0].Rnr, 3, "%s", "90");
         sys.Rufgruppe[0].Members[0] = sys.Rufgruppe[0].Members[2] = sys.Rufgruppe[0].Members[41] = '1';
         OpenRufgruppenDlg();
         return g_RufgruppenDlg;
       },
       nullptr},
  };
  bool ok = true;
  for (const Shot& s : shots) {
    NewRecord(s.model0, s.model1);
    UIW_WINDOW* w = s.open();
    if (!w) return false;
    ok = session.Shoot(w, out + "/" + s.name + ".png", [&] {
      if (s.act) s.act(*w);
    }) && ok;
  }
  return ok;
}

int main(int argc, char** argv) { return shots::Main(argc, argv, CTI_PROGRAM_DIR, TakeShots); }
