#include "configurator/app.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/language_tables.h"
#include "common/message.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "config_model/kfg_messages.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_tables.h"
#include "configurator/fwz_session.h"
#include "configurator/actor_job.h"
#include "configurator/capi_seam.h"
#include "configurator/help.h"
#include "configurator/kfg_read.h"
#include "configurator/kfg_write.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/kfg_file_commands.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "configurator/error_log.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/password_window.h"
#include "configurator/storage_check.h"
#include "configurator/telb_commands.h"
#include "exchange_link/cti_transport.h"
#include "kit/kit.h"

kit::StringTable* g_LvfvTable = nullptr;
std::string g_DruckTxtPath;
std::string g_IniFileOverride;

const char* LanguageTableText(TextTableId table, int n) {
  kit::StringTable* t = table == TEXT_MEN ? g_MenTable
                        : table == TEXT_MSG ? g_MsgTable
                        : table == TEXT_ERR ? g_ErrTable
                                            : g_PrnTable;
  return t ? t->Item(n) : nullptr;
}

namespace {

kit::ErrorSystem* g_ErrorSystem = nullptr;
// Main windows of earlier languages: not used again, deleted at the end.
std::vector<CHauptmenue*> g_RetiredMainWindows;

void DeleteTables() {
  for (kit::StringTable** t : {&g_ErrTable, &g_MenTable, &g_PrnTable, &g_MsgTable}) {
    delete *t;
    *t = nullptr;
  }
}

void DeleteStorage() {
  delete kit::Storage::defaultStorage;
  kit::Storage::defaultStorage = nullptr;
}

// A file that lacks a part the program needs is refused as one that is not there.
void NoFile(const char* name, const kit::Storage& s, const std::vector<std::string>& missing = {}) {
  if (!s.Error().empty()) std::fprintf(stderr, "%s\n", s.Error().c_str());
  if (!missing.empty()) std::fprintf(stderr, "%s\n", DescribeMissing(name, missing).c_str());
  ShowMessage(0, MSG_KIND_ERROR, "No %s!", name);
}

}  // namespace

void ShowKfgMessage(const KfgMessage& m) {
  int kind = m.Kind == KFG_MSG_INFO ? MSG_KIND_INFO : MSG_KIND_ERROR;
  // The ERR text is a format only for the argument it was given.
  if (m.Text) {
    ShowMessageText(0, kind, m.Text);
    return;
  }
  const char* format = m.Msg ? MsgItem(m.Msg) : ErrItem(m.Err);
  std::string text = m.Arg ? FormatChecked(format, {FmtArg(m.Arg)}, 256) : std::string(format);
  if (m.Err2) text += std::string("\n") + ErrItem(m.Err2);
  ShowMessageText(0, kind, text);
}

namespace {

void SaveSettingsAtExit() {
  const std::string text = SaveIniSettingsAtExit(ErrItem(922));
  if (!text.empty()) ShowErrorBox(MsgItem(103), text);
}

void ShowSettingsReadFailure() {
  const std::string text = IniReadFailureText(ErrItem(920));
  if (!text.empty()) ShowErrorBox(MsgItem(103), text);
}

void ShutDown() {
  EndJobAndCallAtExit();
  if (g_LinkUp && g_CtiMode.load() != CTI_MODE_CAPI_DIAL) CtiClose();
  if (g_CtiConn) {
    HangUpDialOutIfPending();
    if (g_CapiOps.StopThreads) g_CapiOps.StopThreads();
    delete g_CtiConn->OwnEntry;
    delete g_CtiConn;
    g_CtiConn = nullptr;
  }
  SaveSettingsAtExit();
  // Windows go before the tables they show and the error system their closing may use.
  DeleteRetiredMainWindows();
  if (g_MainWindow && !g_MainWindow->Parent()) delete g_MainWindow;
  if (kit::App()) kit::App()->windows().DestroyAll();
  g_MainWindow = g_ManagedMainWindow = nullptr;
  g_AppWindowManager = nullptr;
  DeleteTables();
  delete g_KfgRecord;
  g_KfgRecord = nullptr;
}

void EndStart() {
  delete g_ErrorSystem;
  g_ErrorSystem = nullptr;
  DeleteStorage();
  delete g_LvfvTable;
  g_LvfvTable = nullptr;
  for (auto& p : g_Lvfv) p = nullptr;
  InitHelpTable();
  SetKfgMessageSink(nullptr);
  SetTextLookup(nullptr);
}

}  // namespace

// Its job ends as a user's close ends it (the session ended or cancelled, a download's mode
// left, an ISDN call released). What the close hands the main window (the session's end) goes
// out now; the frames that come meanwhile are handled, and the rest of the queue belongs to
// windows that go with the program.
void EndJobAndCallAtExit() {
  CJobWindow* job = g_MainWindow ? g_MainWindow->JobWindow : nullptr;
  kit::Application* app = kit::App();
  if (job && app) {
    EndJob(job, JobEnd::UserClose);
    UI_EVENT e;
    for (int i = 0; i < 100 && app->events().Get(e, false) == 0; ++i) {
      const bool session = e.type == kit::E_LOGICAL && (e.code == EVT_KFG_SESSION_END || e.code == EVT_KFG_SESSION_CANCEL);
      if (session && g_MainWindow) g_MainWindow->Event(e);
      else if (e.type == kit::E_NATIVE) app->Dispatch(e);
    }
  }
  // A remote-maintenance session ends with the program, its call released.
  g_Fwz.Quit();
  // A call kept for the next job (a read-out's) has none now: it goes with the program.
  if (g_CtiMode.load() == CTI_MODE_CAPI_DIAL && g_CtiConn && g_CtiConn->ApplId != 0) {
    g_HangUpPending = 1;
    HangUpDialOutIfPending();
  }
}

void DeleteRetiredMainWindows() {
  for (CHauptmenue* w : g_RetiredMainWindows)
    if (w != g_MainWindow && !w->Parent()) delete w;
  g_RetiredMainWindows.clear();
}

namespace {

// The language file's tables replace the loaded ones; false (with its message) when the file
// cannot be had, and no tables are left then. The record's choice texts are in the old
// language: coded before the tables go, spelled in the loaded language on the way out.
bool LoadLanguageTables(const char* name) {
  const KfgTextsCoded coded;
  DeleteStorage();
  DeleteTables();
  auto* storage = new kit::Storage(name);
  const std::vector<std::string> missing = storage->Ok() ? MissingInLanguageFile(*storage) : std::vector<std::string>{};
  if (!storage->Ok() || !missing.empty()) {
    NoFile(name, *storage, missing);
    delete storage;
    return false;
  }
  kit::Storage::defaultStorage = storage;
  g_ErrTable = storage->LoadStringTable("ERR_TABELLE");
  g_MenTable = storage->LoadStringTable("MEN_TABELLE");
  g_PrnTable = storage->LoadStringTable("PRN_TABELLE");
  g_MsgTable = storage->LoadStringTable("MSG_TABELLE");
  return true;
}

}  // namespace

CHauptmenue* LoadLanguage(int value) {
  // The same record spelled in another language holds no edit it did not hold before.
  const bool unchanged = g_KfgRecord && !KfgChangedSinceNoted();
  if (!LoadLanguageTables(LanguageFileOf(value))) return nullptr;
  if (!g_KfgRecord) {
    g_KfgRecord = new CKfgRecord();
    g_KfgRecord->KfgSystemBlock.Anlagenart = ANLAGENART_SINGLE;
    g_KfgRecord->NewConfiguration(Lvfv(9), nullptr);
    KfgNoteUnchanged();
    TelbBook& book = CreateTelbBook();
    ClearTelb(book);
    LoadTelbAtStart(ShowTelbNotice);
  } else if (unchanged) {
    KfgNoteUnchanged();
  }
  return new CHauptmenue();
}

void SwitchLanguage(int value) {
  kit::WindowManager& wm = kit::App()->windows();
  CHauptmenue* old = g_ManagedMainWindow;
  if (old && old->Parent() == &wm) wm.Subtract(old);
  CHauptmenue* w = LoadLanguage(value);
  if (w) {
    if (old) g_RetiredMainWindows.push_back(old);
    g_ManagedMainWindow = g_MainWindow = w;
    wm.Center(w);
    wm.Add(w);
    wm.SetOwner(w);
    w->PruneMenu();
    w->UpdateTitle();  // the configuration kept names its file in the new language too
    // Frames of a link that is up go to the new window from now on.
    if (g_LinkUp) CtiSetWindow(w->NativeHandle(), 0);
    return;
  }
  g_ManagedMainWindow = g_MainWindow;
  if (wm.Owner() == old) wm.SetOwner(nullptr);
  kit::App()->events().Put(UI_EVENT(kit::S_CLOSE));
  kit::App()->events().Put(UI_EVENT(kit::S_CLOSE));
}

int AppMain() {
  kit::Application* app = kit::App();
  if (!app) return -1;
  RegisterShellUserFunctions();
  RegisterKfgReadJob();
  RegisterKfgWriteJob();
  RegisterTelbCommands();
  RegisterMaintenanceJobs();
  RegisterErrorLog();
  RegisterActorJob();
  RegisterHandOver();
  ResetJobState();
  g_PasswordOk = 1;
  g_KfgRecord = nullptr;
  app->events().AddDevice(10);  // keyboard
  app->events().AddDevice(kit::D_MOUSE);
  app->events().AddDevice(20);  // cursor

  const auto& dirs = app->searchPath().Dirs();
  g_DruckTxtPath = (dirs.empty() ? std::string(".") : dirs.front()) + "/druck.txt";
  if (g_IniFileOverride.empty()) BuildIniFileName();
  else g_IniFileName = g_IniFileOverride;

  auto* data = new kit::Storage("TarvData.Dat");
  kit::Storage::defaultStorage = data;
  g_ErrorSystem = new kit::ErrorSystem();
  const std::vector<std::string> missing = data->Ok() ? MissingInDataFile(*data) : std::vector<std::string>{};
  if (!data->Ok() || !missing.empty()) {
    NoFile("TarvData.Dat", *data, missing);
    EndStart();
    return -1;
  }
  g_LvfvTable = data->LoadStringTable("LVFV_TABELLE");
  for (int i = 0; i < LVFV_COUNT; ++i) g_Lvfv[i] = g_LvfvTable ? g_LvfvTable->Item(i + 1) : nullptr;
  InitHelpTable();
  DeleteStorage();

  g_JobState = JOB_NONE;
  g_FwzSessionActive = 0;
  DeleteTables();
  SetTextLookup(LanguageTableText);
  SetKfgMessageSink(ShowKfgMessage);

  ReadIniSettings();
  // 0 and a value that names no language file both mean German.
  if (g_Language == 0 || !LanguageFileOf(g_Language)[0]) g_Language = 10540;
  g_MainWindow = g_ManagedMainWindow = LoadLanguage(g_Language);

  g_CtiConn = new CtiConnRecord();
  g_CtiConn->OwnEntry = new TelbEntry();
  CtiCapiInstallOps(TelbMakeOwnNumber);
  std::snprintf(g_CtiConn->OwnEntry->Rnr, sizeof g_CtiConn->OwnEntry->Rnr, "%s", g_CapiRnr);

  if (!g_MainWindow) {
    delete g_CtiConn->OwnEntry;
    delete g_CtiConn;
    g_CtiConn = nullptr;
    delete g_KfgRecord;
    g_KfgRecord = nullptr;
    EndStart();
    return -1;
  }

  ShowSettingsReadFailure();
  g_DialogOpen = 0;
  g_ServiceMode = 0;
  kit::WindowManager& wm = app->windows();
  wm.Center(g_MainWindow);
  ReadIniPassword(g_KfgRecord->StartPassword);

  auto* password = new CWinPassWort(g_MainWindow);
  wm.Center(password);
  wm.Add(password);
  app->Loop();

  if (g_PasswordOk == 1) {
    wm.Add(g_MainWindow);
    wm.SetOwner(g_MainWindow);
    // The close box asks what 10190 asks: a configuration is not lost unasked.
    wm.exitQuery = ConfirmCloseBox;
    g_AppWindowManager = &wm;
    g_MainWindow->PruneMenu();
    app->Loop();
  }
  ShutDown();
  EndStart();
  return 0;
}

void RegisterShellUserFunctions() {
  static const kit::UserFunctionEntry entries[] = {
      {"MenuControl", MenuControl},
      {"PwMenuControl", PwMenuControl},
      {nullptr, nullptr},
  };
  kit::RegisterUserFunctions(entries);
}
