#include "charge_evaluation/orlin_app.h"

#include <cstdio>
#include <cstring>

#include "charge_evaluation/anl_read.h"
#include "charge_evaluation/base_settings.h"
#include "charge_evaluation/data_files.h"
#include "charge_evaluation/geb_ausw.h"
#include "charge_evaluation/geb_data.h"
#include "charge_evaluation/grp_abt.h"
#include "charge_evaluation/project_dlg.h"
#include "charge_evaluation/list_windows.h"
#include "charge_evaluation/projects.h"
#include "charge_evaluation/read_mode.h"
#include "charge_evaluation/read_windows.h"
#include "common/com_dlg.h"
#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "common/telb_dlg.h"
#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"

std::string g_OrlinIniOverride;

namespace {

// The phone-book file dialogs on the display's file dialog.
int RunTelbDialog(const TelbDialogRequest& request, char* path, std::size_t size) {
  kit::Application* app = kit::App();
  if (!app) return 0;
  kit::FileDialogRequest r;
  r.save = !request.Open;
  r.title = MsgItem(request.TitleMsg);
  for (const auto& [text, pattern] : request.Filters) r.filter += (r.filter.empty() ? "" : "|") + text + "|" + pattern;
  r.defaultExt = request.DefaultExt;
  r.initialPath = path;
  r.mustExist = request.Open;
  std::string chosen;
  if (!app->display().FileDialogs().Choose(r, chosen) || chosen.empty()) {
    path[0] = 0;
    return 0;
  }
  std::snprintf(path, size, "%s", chosen.c_str());
  return 1;
}

// A read empties the store in memory: unsaved data is offered for saving first (saved, or
// given up by the user); a cancel reads nothing.
bool MayDrop(std::uint16_t kind, int question) { return OfferUnsaved(kind, question, true) != Offer::CANCELLED; }
bool MayDropCharges() { return MayDrop(FILE_KIND_GEB, MSG_DROP_UNSAVED_GEB); }
bool MayDropCalls() { return MayDrop(FILE_KIND_ANR, MSG_DROP_UNSAVED_ANR); }

bool AskYes(int msg) { return ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s", MsgItem(msg)) == MSG_ANSWER_YES; }

// A delete removes the store in the exchange and in memory. What was read and not saved is
// offered for saving first, with the question saying that the delete loses it; Cancel there
// ends it. The delete then always asks its own question, whatever the answer to the save: after
// an incomplete read it says that the exchange may still hold unread records.
struct DeleteQuestions {
  std::uint16_t kind;
  const int& incomplete;
  int ask, losesUnsaved, losesUnread;
};
bool MayDelete(const DeleteQuestions& q) {
  if (OfferUnsaved(q.kind, q.losesUnsaved, true) == Offer::CANCELLED) return false;
  return AskYes(q.incomplete ? q.losesUnread : q.ask);
}
bool MayDeleteCharges() {
  return MayDelete({FILE_KIND_GEB, g_GebReadIncomplete, MSG_ASK_DELETE_GEB, MSG_DELETE_LOSES_GEB, MSG_DELETE_UNREAD_GEB});
}
bool MayDeleteCalls() {
  return MayDelete({FILE_KIND_ANR, g_AnrReadIncomplete, MSG_ASK_DELETE_ANR, MSG_DELETE_LOSES_ANR, MSG_DELETE_UNREAD_ANR});
}

plat::HWND MainHandle() { return g_MainWindow ? g_MainWindow->WindowHandle : 0; }

// The windows that open once: a second command brings nothing new while one is open.
bool IsOpen(const char* name) {
  kit::Application* app = kit::App();
  return app && FindObjectByName(name, &app->windows()) != nullptr;
}
void Open(kit::Window* w) {
  kit::App()->windows().Center(w);
  kit::App()->windows().Add(w);
}

// The port dialog and the phone-book dialog in this program's form.
void SetUpCommonDialogs() {
  g_ComDlgProgram = ComDlgProgram{};
  g_ComDlgProgram.Tarvel = false;
  g_ComDlgProgram.ModeChanged = [] {
    if (g_MainWindow) g_MainWindow->InterruptRead(MSG_LINK_LOST);
    g_ReadMode = READ_MODE_NONE;
  };
  g_TelbDlgProgram.FileDialog = RunTelbDialog;
  g_TelbDlgProgram.Print = &g_PrintDlg;
  g_TelbDlgProgram.KeepPrintSetup = true;
  RegisterTelbDlgFunctions();
}

void PrintSetup() {
  kit::Application* app = kit::App();
  if (!app) return;
  kit::PrintSetup setup = g_PrintDlg;
  setup.owner = MainHandle();
  if (app->display().Printing().PrintSetupDialog(setup)) g_PrintDlg = setup;
}

}  // namespace

void RunMenuCommand(int value) {
  switch (value) {
    case 101: {
      if (RefuseFileWhileReading()) break;
      std::uint16_t kind = FILE_KIND_GEB_ANR;
      OpenDataFile(&kind);
      break;
    }
    case 102:
      SaveDataFileAs(FILE_KIND_GEB_ANR);
      break;
    case 104:
      if (!ReadRunning() && MayDropCharges()) new CGebReadDlg();
      break;
    case 105:
      if (!ReadRunning() && MayDeleteCharges()) new CGebTlnDelDlg();
      break;
    case 106:
      if (!ReadRunning() && MayDropCalls()) new CGebAnrDlg();
      break;
    case 107:
      if (!ReadRunning() && MayDeleteCalls()) new CGebAnrDelDlg();
      break;
    case 302:
      // The book counts as saved only when it was.
      if (g_TelbBook && g_TelbBook->Loaded && SaveTelbAs(RunTelbDialog, ShowTelbNotice) == 1) g_TelbBook->Modified = 0;
      break;
    case 304:
      if (!IsOpen("PROJECT_DLG")) OpenProjectDlg(g_MainWindow);
      break;
    case 305:
      if (!IsOpen("GRP_ABT_DLG")) new CGrpAbtDlg(MainHandle());
      break;
    case 402:
      PrintSetup();
      break;
    case 404:
      if (!IsOpen("GRUNDEINSTELL")) Open(new CGrundeinstell(MainHandle()));
      break;
    case 406:
      new CAnlReadDlg();  // not refused while another read runs
      break;
    case 501:
      kit::WinHelp(MainHandle(), "WINHELP.HLP", kit::HELP_CONTENTS, 0);
      break;
    case 502:
      kit::WinHelp(MainHandle(), "Orlin98.hlp", kit::HELP_CONTENTS, 0);
      break;
    case 503:
      kit::WinHelp(MainHandle(), "Orlin98.hlp", kit::HELP_FINDER, 0);
      break;
    case 504:
      if (!IsOpen("INFO_UEBER_GEB")) Open(new CInfoUeberGeb(MainHandle()));
      break;
    case 301:
      // Another book: a changed one is offered for saving first, a cancelled choice keeps it.
      OfferTelbSave();
      if (!IsOpen("TELB_DLG") && TelbOpenOther()) Open(new CTelbDlg(g_MainWindow, 0));
      break;
    case 303:
      if (!IsOpen("TELB_DLG")) Open(new CTelbDlg(g_MainWindow, 1));
      break;
    case 405:
      if (!IsOpen("COM_DLG")) Open(new CComDlg());
      break;
    case 201:
      OpenGebListCommand();
      break;
    case 202:
      OpenAnrListCommand();
      break;
    default:
      break;
  }
}

EVENT_TYPE CbMenu(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode == kit::L_SELECT && object) RunMenuCommand(object->Value());
  return ccode;
}

void RegisterOrlinUserFunctions() {
  static const kit::UserFunctionEntry entries[] = {
      {"CbMenu", CbMenu},
      {"CbGruppenDlg", CbGruppenDlg},
      {"CbProjekteDlg", CbProjekteDlg},
      {nullptr, nullptr},
  };
  kit::RegisterUserFunctions(entries);
  SetUpCommonDialogs();
  RegisterListWindows();
}

void SetDefaultFonts() {}

namespace {

kit::ErrorSystem* g_ErrorSystem = nullptr;
SingleInstance* g_Instance = nullptr;

void RaiseMainWindow() {
  if (g_MainWindow && kit::App() && g_MainWindow->Parent()) kit::App()->windows().Add(g_MainWindow);
}

void EndStorage() {
  delete g_ErrorSystem;
  g_ErrorSystem = nullptr;
  delete kit::Storage::defaultStorage;
  kit::Storage::defaultStorage = nullptr;
}

// After the loop: the phone book is offered for saving; records still unsaved (the loop ended
// without the exit question) are offered once more, without cancel, as nothing can stop the end
// now.
void OfferAtExit() {
  if (g_TelbBook && g_TelbBook->Loaded && g_TelbBook->Modified) SaveTelbAs(RunTelbDialog, ShowTelbNotice);
  OfferUnsavedAtExit(false);
}

CStoreReadDlg* RunningRead() {
  kit::Application* app = kit::App();
  if (!app) return nullptr;
  for (kit::Object* o : app->windows().Children())
    if (auto* r = dynamic_cast<CStoreReadDlg*>(o); r && r->Running()) return r;
  return nullptr;
}

// A read of the stored data still running as the program ends. Past the point where the end
// can be called off, its window is closed as the user would close it: the read stops, says so
// and keeps what it got for the offer that follows. Otherwise the records it got so far are
// asked about first, and the read goes on unless the user goes on too: Cancel leaves it
// running; "Yes" and "No" stop it (what it got is kept, present and unsaved), and "Yes" then
// opens the save dialog, whose cancel keeps the program (with the read stopped). A read that
// has got nothing yet loses nothing: it is stopped unasked. The answer for the read's kind,
// or nothing when no read runs.
struct ReadAtExit {
  std::uint16_t kind = FILE_KIND_GEB;
  Offer offer = Offer::NOTHING_UNSAVED;
};
ReadAtExit StopRunningRead(bool cancellable) {
  ReadAtExit result;
  CStoreReadDlg* r = RunningRead();
  if (!r) return result;
  kit::Application* app = kit::App();
  if (!cancellable) {
    app->windows().Close(r);
    return result;
  }
  result.kind = r->Mode == READ_MODE_GEB ? FILE_KIND_GEB : FILE_KIND_ANR;
  const int count = UnsavedCount(result.kind);
  int answer = 0;
  if (count > 0) {
    const int question = result.kind == FILE_KIND_GEB ? MSG_EXIT_READING_GEB : MSG_EXIT_READING_ANR;
    answer = ShowMessage(MSG_FLAG_YES_NO_CANCEL, MSG_KIND_INFO, MsgItem(question), count);
    if (answer == MSG_ANSWER_CANCEL) {
      result.offer = Offer::CANCELLED;
      return result;
    }
  }
  // Stopped before its window closes, so that the window asks nothing more.
  r->Interrupt(0);
  app->windows().Close(r);
  if (count == 0) return result;
  if (answer != MSG_ANSWER_YES) {
    result.offer = Offer::NOT_SAVED;
    return result;
  }
  SaveDataFileAs(result.kind);
  result.offer = HasUnsaved(result.kind) ? Offer::CANCELLED : Offer::SAVED;
  return result;
}

}  // namespace

bool OfferUnsavedAtExit(bool cancellable) {
  const ReadAtExit read = StopRunningRead(cancellable);
  if (read.offer == Offer::CANCELLED) return false;
  const bool gebAsked = read.offer != Offer::NOTHING_UNSAVED && read.kind == FILE_KIND_GEB;
  const bool anrAsked = read.offer != Offer::NOTHING_UNSAVED && read.kind == FILE_KIND_ANR;
  const Offer geb = gebAsked ? read.offer : OfferUnsaved(FILE_KIND_GEB, MSG_EXIT_UNSAVED_GEB, cancellable);
  if (geb == Offer::CANCELLED) return false;
  const Offer anr = anrAsked ? read.offer : OfferUnsaved(FILE_KIND_ANR, MSG_EXIT_UNSAVED_ANR, cancellable);
  if (anr == Offer::CANCELLED) return false;
  // Given up by the user as the program ends: nothing offers them again.
  if (geb == Offer::NOT_SAVED) g_GebUnsaved = 0;
  if (anr == Offer::NOT_SAVED) g_AnrUnsaved = 0;
  return true;
}

bool MayEndProgram() { return OfferUnsavedAtExit(true); }

int AppMain() {
  kit::Application* app = kit::App();
  if (!app) return -1;
  SingleInstance instance;
  if (!instance.Acquire()) return 0;
  g_Instance = &instance;

  app->events().AddDevice(10);  // keyboard
  app->events().AddDevice(kit::D_MOUSE);
  app->events().AddDevice(20);  // cursor
  g_CtiProgram = CtiProgram::Orlin98;
  g_CtiLoginUsesUnit = true;
  g_CtiUnit = 0;
  if (g_OrlinIniOverride.empty()) BuildIniFileName();
  else g_IniFileName = g_OrlinIniOverride;
  SetDefaultFonts();
  RegisterOrlinUserFunctions();

  auto* storage = new kit::Storage("ORLIN98.DAT");
  kit::Storage::defaultStorage = storage;
  g_ErrorSystem = new kit::ErrorSystem();
  if (!storage->Ok() || !storage->HasWindow("GEB_AUSW") || !storage->HasWindow("GEB_READ_DLG")) {
    if (!storage->Error().empty()) std::fprintf(stderr, "%s\n", storage->Error().c_str());
    ShowMessage(0, MSG_KIND_ERROR, "No ORLIN98.DAT!");
    EndStorage();
    g_Instance = nullptr;
    return -1;
  }
  ReadIniSettings();

  TelbBook& book = CreateTelbBook();
  ClearImages();
  g_ReadMode = READ_MODE_NONE;
  ClearTelb(book);
  ClearProjects();

  g_CtiConn = new CtiConnRecord();
  g_CtiConn->OwnEntry = new TelbEntry();
  CtiCapiInstallOps(TelbMakeOwnNumber);
  std::snprintf(g_CtiConn->OwnEntry->Rnr, sizeof g_CtiConn->OwnEntry->Rnr, "%s", g_CapiRnr);

  kit::WindowManager& wm = app->windows();
  g_MainWindow = new CGebAusw();
  wm.Center(g_MainWindow);
  wm.Add(g_MainWindow);
  wm.SetOwner(g_MainWindow);
  // The close box ends the program only when the unsaved records have been offered.
  wm.exitQuery = MayEndProgram;
  instance.Listen(RaiseMainWindow);

  // Settings that could not be read are the defaults for this run and are not saved at its end.
  if (const std::string text = IniReadFailureText(MsgItem(MSG_INI_UNREADABLE)); !text.empty())
    ShowMessageText(0, MSG_KIND_ERROR, text);
  LoadTelbAtStart(ShowTelbNotice);
  LoadProjectsAtStart(g_MainWindow);
  app->Loop();
  wm.exitQuery = nullptr;

  DropLink();

  OfferAtExit();
  // Windows still open store their fields as they close: the settings are written after them.
  wm.DestroyAll();
  g_MainWindow = nullptr;
  if (const std::string text = SaveIniSettingsAtExit(MsgItem(MSG_INI_NOT_SAVED)); !text.empty())
    ShowMessageText(0, MSG_KIND_ERROR, text);
  delete g_MsgTable;
  g_MsgTable = nullptr;
  // A call the exchange made stays up only while the program runs.
  const unsigned char mode = g_CtiMode.load();
  if ((mode == CTI_MODE_CAPI_WAIT || mode == CTI_MODE_CAPI_WAIT_2K) && g_CtiConn->ApplId != 0) ShellCapiHangUp();
  g_ReadMode = READ_MODE_NONE;
  delete g_CtiConn->OwnEntry;
  delete g_CtiConn;
  g_CtiConn = nullptr;
  g_LinkUp = 0;
  g_Instance = nullptr;
  EndStorage();
  return 0;
}
