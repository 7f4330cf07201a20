// The project window "PROJECT_DLG": the projects of g_PrjTable in a table sorted by number or
// name, with a name (9) and a number field (8) and the buttons change (12), add (13) and
// delete (14). Closing it with changes asks whether to keep them in the project file.
#pragma once
#include <cstdint>

#include "charge_evaluation/projects.h"
#include "kit/kit.h"

class CProjectDlg : public UIW_WINDOW {
 public:
  explicit CProjectDlg(kit::Object* parent);
  ~CProjectDlg() override;  // asks about changes: writes, deletes or re-reads the file
  EVENT_TYPE Event(const UI_EVENT& event) override;

  void InitList();
  void RefreshList();
  void ShowEntry(const CPrjEntry* entry);  // null: empty fields
  // 1 when the fields hold a project that may be taken (out), 0 after saying why not.
  int ReadFields(CPrjEntry& out, int adding);

  UIW_TABLE* Table = nullptr;
};

extern CProjectDlg* g_ProjectDlg;
extern std::uint16_t g_PrjIndex[PRJ_COUNT];  // used numbers in display order
extern std::uint16_t g_PrjCurrent;           // PRJ_NONE: none chosen
extern int g_PrjSortDir[2];                  // number, name: 1 at start
extern std::uint8_t g_PrjSortPending;        // column to sort, PRJ_SORT_NONE
inline constexpr std::uint16_t PRJ_NONE = 0xFFFF;
inline constexpr std::uint8_t PRJ_SORT_NONE = 127;

// g_PrjIndex := the used numbers in ascending order.
void BuildProjectIndex();
// Sorts g_PrjIndex by the pending column (0 number, 1 name) after flipping its direction: by
// number 1 ascending, 0 descending; by name (bytes, case counts) 1 descending, 0 ascending.
void SortProjects();

EVENT_TYPE FillProjectRow(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE CbProjekteDlg(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);

// Asks for a project file first when none is loaded (cancelled: nothing), then opens the
// window.
void OpenProjectDlg(kit::Object* parent);

inline constexpr int PRJ_BUTTON_CHANGE = 12;
inline constexpr int PRJ_BUTTON_ADD = 13;
inline constexpr int PRJ_BUTTON_DELETE = 14;
inline constexpr int PRJ_SORT_BY_NUMBER = 1200;
inline constexpr int PRJ_SORT_BY_NAME = 1201;
inline constexpr unsigned long HELP_PROJECTS = 200074;

inline constexpr int MSG_NO_ROW_CHOSEN = 64;
inline constexpr int MSG_CHOOSE_TO_CHANGE = 66;
inline constexpr int MSG_CHOOSE_TO_DELETE = 67;
inline constexpr int MSG_NAME_EMPTY = 68;
inline constexpr int MSG_HEAD_NAME = 71;
inline constexpr int MSG_ASK_SAVE_PROJECTS = 89;
inline constexpr int MSG_ASK_SECOND_LINE = 90;
inline constexpr int MSG_PRJ_TITLE_SAVE = 94;
inline constexpr int MSG_PRJ_TITLE_OPEN = 95;
inline constexpr int MSG_PRJ_DOUBLE = 104;
inline constexpr int MSG_HEAD_PRJ_NUMBER = 105;
inline constexpr int MSG_PRJ_NAME_SEMICOLON = 933;
