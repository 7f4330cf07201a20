#include "configurator/error_log.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "common/file_check.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/print_list.h"
#include "configurator/job_state.h"
#include "configurator/kfg_file_dialog.h"
#include "configurator/kfg_listing_commands.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_transport.h"
#include "kit/encoding.h"
#include "kit/manager.h"
#include "kit/storage.h"
#include "maintenance_frame.h"
#include "platform/files.h"

CFehlerProtoDlg* g_ErrList = nullptr;

namespace {

int g_ErrPrintRow = 0;
constexpr int ERR_LINE_MAX = 259;
constexpr int ERR_PRINT_MAX = 59;
constexpr int ERR_ENTRY_SIZE = 7;
// The length of a row as the log writes it: a last line without its line end that is at least
// this long is a whole row; a shorter one is a row the file breaks off.
constexpr std::size_t ERR_ROW_SIZE = sizeof "     00     0000        0000       0000" - 1;

// Tabs become five blanks, in the file as on paper.
std::string Untabbed(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\t') out += "     ";
    else out.push_back(*p);
  }
  return out;
}

kit::WindowManager* Wm() { return kit::App() ? kit::App()->windowsIfAny() : nullptr; }

// The delete of the exchange's log went out and its answer has not come.
bool g_ErrDeleteOwed = false;

// A read's log that stopped short shows nothing the exchange does not still hold (only a
// complete read deletes it there): a new read replaces it.
void CloseIncompleteReads() {
  kit::Application* app = kit::App();
  if (!app) return;
  for (kit::Object* w : app->windows().Children())
    if (auto* log = dynamic_cast<CFehlerProtoDlg*>(w); log && log->FromRead() && log->Incomplete())
      app->events().Put(UI_EVENT(kit::S_CLOSE, log));
}

}  // namespace

CFehlerProtoDlg::CFehlerProtoDlg() : UIW_WINDOW("FEHLER_PROTO_DLG") {
  CloseButton = FindObjectById(1, this);
  List = dynamic_cast<UIW_VT_LIST*>(FindObjectById(8, this));
  baseTitle_ = Text() ? Text() : "";
  g_ErrList = this;
}

void CFehlerProtoDlg::StartRead() {
  fromRead_ = true;
  ReadProgress(0, false);
}

void CFehlerProtoDlg::ReadProgress(int total, bool complete) {
  total_ = total;
  incomplete_ = !complete;
  ShowState();
}

void CFehlerProtoDlg::SetFileNote(const std::string& note) {
  fileNote_ = note;
  incomplete_ = true;
  ShowState();
}

std::string CFehlerProtoDlg::IncompleteNote() const {
  if (!incomplete_) return std::string();
  if (!fileNote_.empty()) return fileNote_;
  return FormatChecked(MsgItem(MSG_ERRLOG_INCOMPLETE), {FmtArg(RowCount()), FmtArg(total_)});
}

void CFehlerProtoDlg::ShowState() {
  const std::string title =
      incomplete_ ? FormatChecked(MsgItem(MSG_ERRLOG_INCOMPLETE_TITLE), {FmtArg(baseTitle_)}) : baseTitle_;
  if (!Text() || title != Text()) SetTitle(title.c_str());
  if (!incomplete_) {
    if (NoteLine) {
      Subtract(NoteLine);
      delete NoteLine;
      NoteLine = nullptr;
    }
    return;
  }
  const std::string note = IncompleteNote();
  if (!NoteLine) {
    NoteLine = new UIW_PROMPT(1, 11, 42, note.c_str());
    Add(NoteLine);
  } else {
    NoteLine->SetText(note.c_str());
  }
}

CFehlerProtoDlg::~CFehlerProtoDlg() {
  if (g_ErrList == this) g_ErrList = nullptr;
}

void CFehlerProtoDlg::AddRow(const char* text) {
  if (!List) return;
  auto* row = new UIW_STRING(0, RowCount(), 37, text, ERR_LINE_MAX + 1, kit::OF_VIEW_ONLY);
  List->Add(row);
  rows_.push_back(row);
  if (NoteLine && fileNote_.empty()) NoteLine->SetText(IncompleteNote().c_str());
}

void CFehlerProtoDlg::AddLine(int process, int function, int errorCode, int line) {
  AddRow(FormatChecked("     %02x     %04x        %04x       %04d",
                       {FmtArg(process), FmtArg(function), FmtArg(errorCode), FmtArg(line)})
             .c_str());
}

const char* CFehlerProtoDlg::Row(int index) const {
  return index >= 0 && index < RowCount() ? rows_[static_cast<std::size_t>(index)]->Text() : nullptr;
}

void JobReadFehlerprotokoll(CJobWindow* job, plat::WPARAM wParam, const unsigned char* buf) {
  const MaintAnswer a(wParam, buf);
  if (a.Item != MI_ERRLOG) return;
  if (a.Type == MT_DEL_ANSWER) return ShowElemInfo(job, "ANL_FEHLERPROTOKOLL DEL");
  if (a.Type == MT_GET_ERROR) return ShowElemInfo(job, "ANL_FEHLERPROTOKOLL Error");
  if (a.Type != MT_GET_ANSWER) return;
  auto* window = dynamic_cast<CFehlerProtoDlg*>(job->OwnerWindow);
  const int total = a.At(10);
  // An answer that lacks an entry it announces counts as an error answer.
  int entries = total - job->ItemIndex;
  if (entries > ERR_ENTRIES_PER_ANSWER) entries = ERR_ENTRIES_PER_ANSWER;
  if (!a.Has(10) || (entries > 0 && !a.Has(10 + entries * ERR_ENTRY_SIZE)))
    return ShowElemInfo(job, "ANL_FEHLERPROTOKOLL Error");
  ShowJobStatus(job, MsgItem(55), total);
  for (int k = 0; k < entries; ++k) {
    const int at = 11 + ERR_ENTRY_SIZE * k;
    if (window)
      window->AddLine(a.At(at + 6), a.At(at) << 8 | a.At(at + 1), a.At(at + 4) << 8 | a.At(at + 5),
                      a.At(at + 2) << 8 | a.At(at + 3));
  }
  job->ItemIndex += ERR_ENTRIES_PER_ANSWER;
  ShowElemInfo(job, "ANL_FEHLERPROTOKOLL (%d)", job->ItemIndex);
  // The index grows by 16: it ends when it reaches or passes the total.
  const bool complete = job->ItemIndex >= total;
  if (window) window->ReadProgress(total, complete);
  if (complete) {
    job->ItemIndex = -1;
    if (total > 0) {
      if (kit::App()) kit::App()->events().Put(UI_EVENT(kit::S_CLOSE, job));
      const std::uint32_t before = CtiFramesSent();
      CtiDelAnlFehlerprotokoll();
      g_ErrDeleteOwed = true;
      // Not even sent: the log stays in the exchange.
      if (CtiFramesSent() == before) ErrLogDeleteUnanswered();
    } else {
      ShowJobStatus(job, MsgItem(56));
    }
    EndJob(job, JobEnd::LastAnswer);
    CtiGetAnlKfgEnde();
    job->SessionOpen = 0;
    return;
  }
  CtiGetAnlFehlerprotokoll(job->ItemIndex);
}

int PrintErrLine(char* buffer, int index) {
  g_ErrPrintRow = index == 0 ? 0 : g_ErrPrintRow + 1;
  const char* row = g_ErrList ? g_ErrList->Row(g_ErrPrintRow) : nullptr;
  const std::string text = row ? Untabbed(row).substr(0, ERR_PRINT_MAX) : std::string();
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

void ErrLogDeleteAnswer(unsigned char type) {
  if (!g_ErrDeleteOwed) return;
  if (type == CTI_DEL_ANSWER_ANL) {
    g_ErrDeleteOwed = false;
    return;
  }
  if (type == (CTI_DEL_ANSWER_ANL | CTI_ERROR) || type == CTI_ERROR_ANL) ErrLogDeleteUnanswered();
}

void ErrLogDeleteUnanswered() {
  if (!g_ErrDeleteOwed) return;
  g_ErrDeleteOwed = false;
  ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_ERRLOG_DELETE_UNCONFIRMED));
}

bool ErrLogDeleteOwed() { return g_ErrDeleteOwed; }

int PrintErrHeader(kit::PrintJob* job, int lineHeight) {
  // An incomplete log says so on every page, below the column heads.
  const std::string note = g_ErrList ? g_ErrList->IncompleteNote() : std::string();
  if (job) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    job->TextOut(0, 0, " ");
    job->TextOut(4, lineHeight, FormatChecked(MsgItem(66), {FmtArg(t.tm_mday), FmtArg(t.tm_mon + 1),
                                                            FmtArg(t.tm_year + 1900), FmtArg(t.tm_hour),
                                                            FmtArg(t.tm_min)}));
    job->TextOut(4, 2 * lineHeight, "   Proz     Funktion   ErrCode   Zeile");
    if (!note.empty()) job->TextOut(4, 3 * lineHeight, note.c_str());
    job->TextOut(0, (note.empty() ? 3 : 4) * lineHeight, " ");
  }
  return note.empty() ? 4 : 5;
}

int SaveErrFile(CFehlerProtoDlg* window, const char* path) {
  std::string text = std::string(ERR_FILE_HEAD) + "\n";
  if (window && window->Incomplete()) text += std::string(ERR_FILE_INCOMPLETE) + " " + window->IncompleteNote() + "\n";
  for (int i = 0; window && i < window->RowCount(); ++i) text += Untabbed(window->Row(i)) + "\n";
  if (!plat::AtomicSave(path, text, nullptr)) {
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(105), kit::FileNameText(path));
    return 0;
  }
  return 1;
}

CFehlerProtoDlg* LoadErrFileFrom(const char* path) {
  std::string bytes;
  // A named pipe, a device, a folder or a file too large for an error log is refused unread.
  if (!plat::ReadWholeFile(path, bytes, ERR_FILE_MAX_SIZE)) {
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(104), kit::FileNameText(path));
    return nullptr;
  }
  if (std::size_t z = bytes.find('\x1A'); z != std::string::npos) bytes.resize(z);  // Ctrl-Z ends a text file
  // One pass over the text: each line, cut at its first CR, up to ERR_LINE_MAX characters.
  // whole: the line ends in its line end, or is as long as a row; the last line of a file cut
  // inside a row is neither.
  std::size_t pos = 0;
  bool whole = true;
  auto nextLine = [&](std::string& line) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    const void* cr = std::memchr(bytes.data() + pos, '\r', end - pos);
    const std::size_t cut = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) : end;
    line.assign(bytes, pos, std::min<std::size_t>(cut - pos, ERR_LINE_MAX));
    whole = end < bytes.size() || cr || cut - pos >= ERR_ROW_SIZE;
    pos = end + 1;
  };
  std::string line;
  if (!bytes.empty()) nextLine(line);
  if (bytes.empty() || line != ERR_FILE_HEAD) {
    ShowMessage(0, MSG_KIND_ERROR, ErrItem(38), kit::FileNameText(path));
    return nullptr;
  }
  auto* window = new CFehlerProtoDlg();
  bool cutShort = false;
  bool first = true;
  while (pos < bytes.size()) {
    nextLine(line);
    // A saved incomplete log's note stands before its rows.
    const std::size_t tag = std::strlen(ERR_FILE_INCOMPLETE);
    if (first && line.compare(0, tag, ERR_FILE_INCOMPLETE) == 0) {
      first = false;
      const std::size_t from = line.size() > tag && line[tag] == ' ' ? tag + 1 : tag;
      window->SetFileNote(from < line.size() ? line.substr(from) : line);
      continue;
    }
    first = false;
    // A row the file breaks off is no row the log held: the rows before it are loaded.
    if (!whole) {
      cutShort = true;
      break;
    }
    window->AddRow(line.c_str());
  }
  if (cutShort) ShowMessage(0, MSG_KIND_INFO, MsgItem(MSG_ENTRIES_CUT_SHORT), window->RowCount(), kit::FileNameText(path));
  if (window->RowCount() == 0) {
    delete window;
    return nullptr;
  }
  if (kit::WindowManager* wm = Wm()) {
    wm->Center(window);
    wm->Add(window);
  }
  return window;
}

void LoadErrFile() {
  char path[KFG_MAX_PATH] = {};
  if (!KfgFileDialog(FILEDLG_ERR | FILEDLG_OPEN, MsgItem(18), path)) return;
  LoadErrFileFrom(path);
}

EVENT_TYPE FwzErrListControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object) return ccode;
  CFehlerProtoDlg* window = nullptr;
  for (kit::Object* o = object; o && !window; o = o->Parent()) window = dynamic_cast<CFehlerProtoDlg*>(o);
  if (!window) return ccode;
  if (object->Value() == 10001) {
    g_ErrList = window;
    if (window->List) PrintList(PrintErrLine, PrintErrHeader, 950, window, g_PrintSetup);
  } else if (object->Value() == 10002) {
    char path[KFG_MAX_PATH] = {};
    if (KfgFileDialog(FILEDLG_ERR, MsgItem(18), path) && MayReplaceFile(path)) SaveErrFile(window, path);
  }
  return ccode;
}

void RegisterErrorLog() {
  static const kit::UserFunctionEntry entries[] = {{"FwzErrListControl", FwzErrListControl}, {nullptr, nullptr}};
  kit::RegisterUserFunctions(entries);
  SetJobHandler(JOB_FEHLERPROTOKOLL_READ, JobReadFehlerprotokoll);
  g_ErrDeleteOwed = false;
  RegisterMenuWindow(10440, [] {
    CloseIncompleteReads();
    auto* window = new CFehlerProtoDlg();
    window->StartRead();
    new CJobWindow(window, JOB_FEHLERPROTOKOLL_READ);
  });
  RegisterMenuWindow(10480, [] { LoadErrFile(); });
}
