// The door-intercom window on the stored "VERT_DLG": for each door intercom of both units the
// five call variants (which extensions, call groups and the virtual extension ring), and its
// settings page with the day schedules and the ring duration. A tool bar chooses the view;
// below it a notebook holds one page per door intercom. Each unit keeps the settings of two
// door intercoms (entries 0 and 1 of its door-intercom table). Menu 10240.
#pragma once
#include <string>
#include <vector>

#include "config_windows/ava_grid.h"
#include "config_windows/day_schedule.h"
#include "config_windows/editing_window.h"

inline constexpr int EVT_TFE_DAY_CHANGED = 15030;
// The text of the day last chosen in a door-intercom day list, until its event is handled.
extern std::string g_TfeDayText;

// One door-intercom page: the slot (type 5 or 6) that gives it, its unit (UNITSEL_UNIT0 or
// UNITSEL_UNIT1), its entry in the unit's table, and the tab text. A unit's third door
// intercom and beyond have no entry: Entry() is then null and the page says so.
struct TfePage {
  int Slot;
  int UnitSel;
  int TfeIndex;
  std::string Title;
};
// The pages in slot order over both units; none while door intercoms are switched off
// (LVFV 50 begins with '*'). Slots of unit 1 count only when the record has a unit 1.
std::vector<TfePage> TfePages(CKfgRecord& record);
// The entry of a page, or null (no such unit, table or entry).
TfeEntry* TfePageEntry(CKfgRecord& record, int unitSel, int tfeIndex);
// Copies the intercom's number into the entry's TfeNumber: entry 0 the number of slot B + 8,
// else of B + 9, else (a 52X unit with both unnumbered) of slot B; entry 1 that of B + 9
// (B = 0 on unit 0, 40 on unit 1). Returns the entry, or null.
TfeEntry* FillTfeNumber(CKfgRecord& record, int unitSel, int tfeIndex);

inline constexpr int TFE_VIEW_GRIDS = 1;
inline constexpr int TFE_VIEW_SETTINGS = 0;

class CTfeDlg : public CEditWindow {
 public:
  explicit CTfeDlg(const char* name);
  ~CTfeDlg() override;
  // The window itself gives no help: its pages do.
  EVENT_TYPE Event(const UI_EVENT& event) override { return UIW_WINDOW::Event(event); }
  // Replaces the notebook by a new one of the view.
  void ShowNotebook(int view);

  UIW_WINDOW* LowerWindow = nullptr;
  UIW_NOTEBOOK* Notebook = nullptr;
  int View = TFE_VIEW_GRIDS;
};
extern CTfeDlg* g_TfeDlg;

class CTfeVertNotebook : public UIW_NOTEBOOK {
 public:
  CTfeVertNotebook();
};

class CTfezuNotebook : public UIW_NOTEBOOK {
 public:
  CTfezuNotebook();
};

// The variant grid of a door intercom: as the call distribution's, without a message when
// nothing can ring.
class CTfeVertGrid : public CAvaGrid {
 public:
  explicit CTfeVertGrid(AvaFlags* rows);
};

// The page content: number, row labels, row buttons and the grid.
class CTfeVertPanel : public UIW_WINDOW {
 public:
  CTfeVertPanel(int unitSel, int tfeIndex);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  AvaFlags* Variants() const;

  int UnitSel;
  int TfeIndex;
  CTfeVertGrid* Grid = nullptr;
};

// A grid page: its panel exists only while the page is shown.
class CTfeVertPage : public CNotebookPage {
 public:
  explicit CTfeVertPage(const TfePage& page);
  CTfeVertPanel* Panel() const { return dynamic_cast<CTfeVertPanel*>(Content()); }

  int UnitSel;
  int TfeIndex;

 protected:
  UI_WINDOW_OBJECT* BuildContent() override;
};

// One day's slot of a door intercom: the two profile choices and their switching times.
class CTfezuDayGroup : public UIW_GROUP {
 public:
  CTfezuDayGroup(CTfeTable* table, int tfeIndex, int day, const char* title);
  EVENT_TYPE Event(const UI_EVENT& event) override;

  CTfeTable* Table;
  int TfeIndex;
  int Day;
  // Slot 0's four values as they were when the group of day 0 was made.
  int ProfileA = 0;
  char TimeA[10] = {};
  int ProfileB = 0;
  char TimeB[10] = {};

 private:
  UIW_SPIN_CONTROL* timeASpin_ = nullptr;
  UIW_SPIN_CONTROL* timeBSpin_ = nullptr;
};

// The settings page of a door intercom ("TFEZU").
class CTfezu : public CDayPage {
 public:
  CTfezu(int left, int top, int width, int height, const char* title, int unitSel, int tfeIndex);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // One summary line of variant v.
  void AddSummaryRow(int unit, int variant, int tfeIndex);

  int UnitSel;
  int TfeIndex;
  UIW_GROUP* Summary = nullptr;
  CTfeTable* Table = nullptr;

 protected:
  UIW_GROUP* MakeDayGroup(int day, const char* dayText) override;
};

// The same four values of two door-intercom slots; the copy of exactly those.
bool SameTfeSchedule(const TfeSlot& a, const TfeSlot& b);
void CopyTfeSchedule(TfeSlot& to, const TfeSlot& from);

EVENT_TYPE TfeDlgControl(UI_WINDOW_OBJECT* button, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE TfeVertRowControl(UI_WINDOW_OBJECT* button, const UI_EVENT& event, EVENT_TYPE ccode);
EVENT_TYPE TfeDayListControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);

// Menu 10240.
void OpenTfeDlg();
