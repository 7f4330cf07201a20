// The call-distribution window "VERT_DLG": which extensions, call groups and the virtual
// extension ring for each number of the external ports. A tool bar chooses the view (the
// variant grids, or the call assignment with its day schedules) and the port; below it a
// notebook shows one page per numbered MSN of an MSN port, or one page for a direct-dial-in
// port. Only the page on show holds its grid or call-assignment content.
#pragma once
#include <string>
#include <vector>

#include "config_windows/ava_grid.h"
#include "config_windows/day_schedule.h"
#include "config_windows/editing_window.h"

// Port index of the window: 1-4 ports 0-3 of unit 0, 5-8 ports 0-3 of unit 1.
struct VertPage {
  int UnitSel;
  int Port;
  int MsnIndex;
  std::string Tab;     // the MSN, or ".." and its last 7 characters when longer than 9
  std::string Number;  // the full number
};
// The pages of a port: one per numbered MSN of an MSN port with its table, one for a DDI port
// with its table; none for any other port, a missing table or a missing unit.
std::vector<VertPage> VertPortPages(CKfgRecord& record, int portIndex);
// A present MSN or DDI port gets a tool-bar button.
bool VertPortHasButton(const CAnlUnit& unit, int port);
// The five variant rows of a page's number, or null when its table is missing.
AvaFlags* VertPageVariants(CKfgRecord& record, int unitSel, int port, int msnIndex);

inline constexpr int VERT_VIEW_GRIDS = 1;
inline constexpr int VERT_VIEW_ASSIGNMENT = 0;

class CVertDlg : public CEditWindow {
 public:
  explicit CVertDlg(const char* name);
  ~CVertDlg() override;
  // Replaces the notebook by a new one of the view for the port index.
  void ShowNotebook(int view, int portIndex);

  UIW_WINDOW* LowerWindow = nullptr;
  UIW_NOTEBOOK* Notebook = nullptr;
  int View = VERT_VIEW_GRIDS;
  int PortIndex = 1;

 private:
  void AddPortButtons(UIW_GROUP& group, int unit);
};
extern CVertDlg* g_VertDlg;

class CMsnVertNotebook : public UIW_NOTEBOOK {
 public:
  explicit CMsnVertNotebook(int portIndex);
  EVENT_TYPE Event(const UI_EVENT& event) override;
};

class CRufzuNotebook : public UIW_NOTEBOOK {
 public:
  explicit CRufzuNotebook(int portIndex);
  EVENT_TYPE Event(const UI_EVENT& event) override;
};

class CMsnVertGrid : public CAvaGrid {
 public:
  CMsnVertGrid(int unitSel, int port, int msnIndex, AvaFlags* rows);
};

class CMsnVertPage : public CNotebookPage {
 public:
  CMsnVertPage(const VertPage& page);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  CMsnVertGrid* Grid() const { return dynamic_cast<CMsnVertGrid*>(Content()); }
  AvaFlags* Variants() const;

  int UnitSel;
  int Port;
  int MsnIndex;

 protected:
  UI_WINDOW_OBJECT* BuildContent() override;
};

// A call-assignment page; the placeholder page of a port without numbers never gets content.
class CRufzuPage : public CNotebookPage {
 public:
  CRufzuPage(const VertPage* page, const char* title);
  CRufzu* Content() const { return dynamic_cast<CRufzu*>(CNotebookPage::Content()); }

  int UnitSel = 0;
  int Port = 0;
  int MsnIndex = 0;
  bool Placeholder;

 protected:
  UI_WINDOW_OBJECT* BuildContent() override;
};

EVENT_TYPE VertDlgControl(UI_WINDOW_OBJECT* button, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE MsnVertRowControl(UI_WINDOW_OBJECT* button, const UI_EVENT& event, EVENT_TYPE ccode);

// Menu 10220.
void OpenVertDlg();
