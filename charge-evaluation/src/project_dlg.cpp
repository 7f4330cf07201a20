#include "charge_evaluation/project_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/file_check.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/settings.h"
#include "common/telb_book.h"
#include "common/text_utils.h"
#include "kit/encoding.h"
#include "platform/files.h"

CProjectDlg* g_ProjectDlg = nullptr;
std::uint16_t g_PrjIndex[PRJ_COUNT];
std::uint16_t g_PrjCurrent = PRJ_NONE;
int g_PrjSortDir[2] = {1, 1};
std::uint8_t g_PrjSortPending = PRJ_SORT_NONE;

namespace {

const char kTable[] = "PROJECT_TABLE";  // for scripts
const char kFieldNumber[] = "NR";
const char kFieldName[] = "NAME";

bool Used(int number) { return number >= 0 && number < PRJ_COUNT && g_PrjTable.Entries[number].Number != PRJ_FREE; }

void SetField(kit::Object* record, const char* name, const char* text) {
  if (kit::Object* f = FindObjectByName(name, record)) f->SetText(text);
}

// The file dialog on "PrjFile" alone: the phone book keeps its own path. Opening, a name that
// does not exist yet may be chosen; the projects are written there when the window closes.
int ChooseProjectFile(bool save) {
  kit::Application* app = kit::App();
  if (!app) return 0;
  const TelbDialogRequest request = TelbDialogFor(save ? 0 : 1, 1);
  kit::FileDialogRequest r;
  r.save = save;
  r.title = MsgItem(save ? MSG_PRJ_TITLE_SAVE : MSG_PRJ_TITLE_OPEN);
  for (const auto& [text, pattern] : request.Filters) r.filter += (r.filter.empty() ? "" : "|") + text + "|" + pattern;
  r.defaultExt = request.DefaultExt;
  r.initialPath = g_PrjFile;
  std::string chosen;
  const bool picked = app->display().FileDialogs().Choose(r, chosen) && !chosen.empty();
  if (picked && chosen.size() >= sizeof g_PrjFile)  // no cancel: the file cannot be used
    ShowMessage(0, MSG_KIND_ERROR, MsgItem(save ? MSG_PRJ_CANNOT_CREATE : MSG_PRJ_CANNOT_OPEN), kit::FileNameText(chosen));
  // Saving, a file that is there is replaced only when the user agrees; else no name is kept,
  // and the next closing asks for one again.
  if (!picked || chosen.size() >= sizeof g_PrjFile || (save && !MayReplaceFile(chosen))) {
    g_PrjFile[0] = '\0';
    return 0;
  }
  std::snprintf(g_PrjFile, sizeof g_PrjFile, "%s", chosen.c_str());
  return 1;
}

bool NameBefore(const char* a, const char* b) {
  return std::strcmp(a, b) < 0;  // unsigned bytes, case counts
}

}  // namespace

void BuildProjectIndex() {
  int n = 0;
  for (int i = 0; i < PRJ_COUNT; ++i)
    if (g_PrjTable.Entries[i].Number != PRJ_FREE) g_PrjIndex[n++] = static_cast<std::uint16_t>(i);
  for (int i = n; i < PRJ_COUNT; ++i) g_PrjIndex[i] = PRJ_NONE;
}

void SortProjects() {
  const int column = g_PrjSortPending;
  g_PrjSortPending = PRJ_SORT_NONE;
  if (column != 0 && column != 1) return;
  g_PrjSortDir[column] ^= 1;
  const int n = g_PrjTable.Count;
  if (n < 2) return;
  const int dir = g_PrjSortDir[column];
  auto outOfOrder = [&](std::uint16_t a, std::uint16_t b) {
    if (column == 0) return dir ? a > b : a < b;
    const char* x = g_PrjTable.Entries[a].Name;
    const char* y = g_PrjTable.Entries[b].Name;
    return dir ? NameBefore(x, y) : NameBefore(y, x);
  };
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (outOfOrder(g_PrjIndex[i], g_PrjIndex[j])) std::swap(g_PrjIndex[i], g_PrjIndex[j]);
}

CProjectDlg::CProjectDlg(kit::Object*) : UIW_WINDOW("PROJECT_DLG") {
  g_ProjectDlg = this;
  InitList();
  BuildProjectIndex();
  Table = new UIW_TABLE(2, 3, 30, 5, PRJ_COUNT);
  Table->SetStringId(kTable);
  auto* header = new UIW_TABLE_HEADER(30, 1);
  auto* byNumber = new UIW_BUTTON(0, 0, 80, MsgItem(MSG_HEAD_PRJ_NUMBER), 0, kit::OF_MINICELL, CbProjekteDlg, PRJ_SORT_BY_NUMBER);
  auto* byName = new UIW_BUTTON(80, 0, 210, MsgItem(MSG_HEAD_NAME), 0, kit::OF_MINICELL, CbProjekteDlg, PRJ_SORT_BY_NAME);
  byNumber->SetNumberId(PRJ_SORT_BY_NUMBER);
  byName->SetNumberId(PRJ_SORT_BY_NAME);
  header->Add(byNumber);
  header->Add(byName);
  Table->SetHeader(header);
  auto* record = new UIW_TABLE_RECORD(30, 1, FillProjectRow);
  auto* nr = new UIW_STRING(1, 0, 7, "", 3);
  nr->SetStringId(kFieldNumber);
  auto* name = new UIW_STRING(9, 0, 30, "", PRJ_NAME_MAX);
  name->SetStringId(kFieldName);
  record->Add(nr);
  record->Add(name);
  Table->SetRecord(record);
  Add(Table);
  RefreshList();
  ShowEntry(&g_PrjTable.Entries[0]);
}

CProjectDlg::~CProjectDlg() {
  if (g_PrjChanged == 1) {
    g_PrjLoaded = 1;
    const bool yes = ShowMessage(MSG_FLAG_YES_NO, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_ASK_SAVE_PROJECTS),
                                 MsgItem(MSG_ASK_SECOND_LINE)) == MSG_ANSWER_YES;
    if (yes && g_PrjTable.Count == 0) {
      // A file left behind would come back at the next start: the emptied table and its
      // flag stay so the next closing offers again.
      if (g_PrjFile[0] && plat::FileExists(g_PrjFile) && std::remove(g_PrjFile) != 0) {
        ShowMessage(0, MSG_KIND_ERROR, MsgItem(MSG_PRJ_CANNOT_CREATE), kit::FileNameText(g_PrjFile));
      } else {
        g_PrjFile[0] = '\0';
        ClearProjects();
      }
    } else if (yes) {
      // A file that could not be read left no name to write to: one is asked for. A failed
      // write keeps the changed table and its flag, so the next closing offers again.
      if ((g_PrjFile[0] || ChooseProjectFile(true)) && WriteProjectFile(this)) g_PrjChanged = 0;
    } else {
      ClearProjects();
      LoadProjectsAtStart(this);
    }
  }
  if (g_ProjectDlg == this) g_ProjectDlg = nullptr;
}

EVENT_TYPE CProjectDlg::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (event.type == kit::E_NATIVE && event.message == kit::NM_HELP &&
      !(event.source && Table && event.source->IsDescendantOf(Table)))
    kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_PROJECTS);
  return r;
}

void CProjectDlg::InitList() {
  for (auto& i : g_PrjIndex) i = PRJ_NONE;
  g_PrjSortDir[0] = g_PrjSortDir[1] = 1;
  g_PrjSortPending = PRJ_SORT_NONE;
  ShowEntry(nullptr);
  g_PrjCurrent = PRJ_NONE;
}

void CProjectDlg::RefreshList() {
  if (!Table) return;
  Table->SetRows(g_PrjTable.Count, g_PrjIndex);
  Table->Redisplay();
}

void CProjectDlg::ShowEntry(const CPrjEntry* entry) {
  auto* name = FindObjectById(9, this);
  auto* number = dynamic_cast<UIW_INTEGER*>(FindObjectById(8, this));
  if (entry && entry->Number >= 0 && entry->Number < PRJ_COUNT) {
    if (name) name->SetText(entry->Name);
    if (number) number->Set(entry->Number);
    g_PrjCurrent = static_cast<std::uint16_t>(entry->Number);
  } else {
    if (name) name->SetText("");
    if (number) number->Set(0);
  }
}

int CProjectDlg::ReadFields(CPrjEntry& out, int adding) {
  out = CPrjEntry{{}, 0};
  const kit::Object* nameField = FindObjectById(9, this);
  std::snprintf(out.Name, sizeof out.Name, "%s", nameField && nameField->Text() ? nameField->Text() : "");
  TrimBlanks(out.Name);
  if (out.Name[0] == '\0') {
    ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", MsgItem(MSG_NAME_EMPTY), MsgItem(MSG_CHECK_ENTRY));
    return 0;
  }
  // The file separates its fields by ';': such a name would be cut at the next read.
  if (std::strchr(out.Name, ';')) {
    ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", MsgItem(MSG_PRJ_NAME_SEMICOLON), MsgItem(MSG_CHECK_ENTRY));
    return 0;
  }
  auto* numberField = dynamic_cast<UIW_INTEGER*>(FindObjectById(8, this));
  int number = numberField ? numberField->Get() : 0;
  if (number < 0 || number >= PRJ_COUNT) number = 0;
  out.Number = number;
  for (int i = 0; i < PRJ_COUNT; ++i) {
    const CPrjEntry& e = g_PrjTable.Entries[i];
    if (e.Number == PRJ_FREE || (!adding && i == g_PrjCurrent)) continue;
    if (i == number || std::strcmp(e.Name, out.Name) == 0) {
      ShowMessage(0, MSG_KIND_ERROR, "%s", MsgItem(MSG_PRJ_DOUBLE));
      return 0;
    }
  }
  return 1;
}

EVENT_TYPE FillProjectRow(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode) {
  if (g_PrjTable.Count == 0) {
    SetField(object, kFieldName, "");
    SetField(object, kFieldNumber, "");
    return ccode;
  }
  const long number = event.data;
  if (number < 0 || number >= PRJ_COUNT) return ccode;
  const CPrjEntry& e = g_PrjTable.Entries[number];
  if (ccode == kit::S_FILL_ROW) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", e.Number >= 0 && e.Number < PRJ_COUNT ? static_cast<int>(e.Number) : 0);
    SetField(object, kFieldName, e.Name);
    SetField(object, kFieldNumber, text);
  } else if (ccode == kit::S_CURRENT && g_ProjectDlg) {
    g_ProjectDlg->ShowEntry(&e);
  }
  return ccode;
}

EVENT_TYPE CbProjekteDlg(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object) return ccode;
  CProjectDlg* dlg = g_ProjectDlg;
  if (!dlg) return ccode;
  CPrjEntry entry;
  switch (object->Value()) {
    case PRJ_BUTTON_CHANGE:
      if (!Used(g_PrjCurrent)) {
        ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_NO_ROW_CHOSEN), MsgItem(MSG_CHOOSE_TO_CHANGE));
        break;
      }
      if (dlg->ReadFields(entry, 0)) {
        g_PrjTable.Entries[g_PrjCurrent] = CPrjEntry{{}, PRJ_FREE};
        g_PrjTable.Entries[entry.Number] = entry;
        // The changed project stays the chosen one, under its new number.
        g_PrjCurrent = static_cast<std::uint16_t>(entry.Number);
        g_PrjChanged = 1;
        BuildProjectIndex();
        dlg->RefreshList();
      }
      break;
    case PRJ_BUTTON_ADD:
      if (dlg->ReadFields(entry, 1)) {
        g_PrjTable.Entries[entry.Number] = entry;
        ++g_PrjTable.Count;
        g_PrjChanged = 1;
        BuildProjectIndex();
        dlg->RefreshList();
      }
      break;
    case PRJ_BUTTON_DELETE:
      if (g_PrjTable.Count == 0) break;
      if (!Used(g_PrjCurrent)) {
        ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_NO_ROW_CHOSEN), MsgItem(MSG_CHOOSE_TO_DELETE));
        break;
      }
      g_PrjTable.Entries[g_PrjCurrent].Number = PRJ_FREE;
      --g_PrjTable.Count;
      BuildProjectIndex();
      if (g_PrjTable.Count > 0) {
        // The fields show the project that is chosen now, so a second delete removes what
        // the user sees.
        dlg->ShowEntry(&g_PrjTable.Entries[g_PrjIndex[0]]);
      } else {
        g_PrjCurrent = PRJ_NONE;
        dlg->ShowEntry(nullptr);
      }
      g_PrjChanged = 1;
      dlg->RefreshList();
      break;
    case PRJ_SORT_BY_NUMBER:
    case PRJ_SORT_BY_NAME:
      g_PrjSortPending = static_cast<std::uint8_t>(object->Value() - PRJ_SORT_BY_NUMBER);
      SortProjects();
      dlg->RefreshList();
      break;
    default:
      break;
  }
  return ccode;
}

void OpenProjectDlg(kit::Object* parent) {
  kit::Application* app = kit::App();
  if (!app) return;
  if (!g_PrjLoaded) {
    if (!ChooseProjectFile(false)) return;
    // Anything there by that name is read (a folder or a pipe is refused with its message);
    // a name not there yet is a new project file.
    if (plat::FileExists(g_PrjFile) || plat::IsDirectory(g_PrjFile)) ReadProjectFile(parent);
  }
  auto* dlg = new CProjectDlg(parent);
  app->windows().Center(dlg);
  app->windows().Add(dlg);
}
