// Day schedules of a number: a day list (all days, Monday to Sunday), the entry group of the
// day shown, replaced on every day change through a queued program event, and the rule that a
// changed all-days slot (slot 0) is spread over the seven weekdays when its group is left.
// CDayPage is the day-change mechanism the call-assignment and door-intercom pages share;
// CRufzu is the call-assignment page of one MSN or direct-dial-in port.
#pragma once
#include <string>

#include "config_model/kfg_record.h"
#include "config_windows/bound_controls.h"

inline constexpr int EVT_MSN_DAY_CHANGED = 15020;
// The text of the day last chosen in a call-assignment day list, until its event is handled.
extern std::string g_MsnDayText;

// Slot 0 of the eight days spread over days 1-7 when same(day 0, snapshot) is false; true
// when it copied.
// The snapshot stays as it was taken, so every later call copies again while slot 0 differs.
template <class Slot, class Same, class Copy>
bool SpreadAllDays(Slot* days, const Slot& snapshot, Same same, Copy copy) {
  if (same(days[0], snapshot)) return false;
  for (int d = 1; d < KFG_SLOT_DAYS; ++d) copy(days[d], days[0]);
  return true;
}
// The eight values of an MSN or DDI switching-time slot.
bool SameSchedule(const SchaltzeitSlot& a, const SchaltzeitSlot& b);
void CopySchedule(SchaltzeitSlot& to, const SchaltzeitSlot& from);

// The day list: MEN 152 (all days) and MEN 153-159, the current text first, each item with fn.
CListCombo* NewDayList(const char* name, int left, int top, int width, int height, kit::UserFunction fn);
// "%s%s%s" of MEN 160, the day text and ">".
std::string DayGroupTitle(const char* dayText);

// A page with a day list and the group of the day shown. dayEvent is the program event its
// list puts for it; the group of day 0 is made by the derived class's constructor.
class CDayPage : public UIW_WINDOW {
 public:
  CDayPage(int left, int top, int width, int height, int dayEvent, std::string* dayText);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // 1 when the group was replaced by that of the text's day, 0 when that day is shown already.
  int SwitchDay(const char* text);
  // Puts the page's day event for the page that holds item (the list's user functions).
  static EVENT_TYPE DayChosen(UI_WINDOW_OBJECT* item, EVENT_TYPE ccode, int dayEvent, std::string& dayText);

  UIW_GROUP* DayGroup = nullptr;
  int CurrentDay = 0;

 protected:
  virtual UIW_GROUP* MakeDayGroup(int day, const char* dayText) = 0;

 private:
  int dayEvent_;
  std::string* dayText_;
};

// The entry group of one day's slot of an MSN entry or a DDI port: the four profile choices,
// the two switching times and the two RWS times.
class CRufzuDayGroup : public UIW_GROUP {
 public:
  CRufzuDayGroup(CMsnTable* table, int msnIndex, int day, int left, int top, int width, int height,
                 const char* title);
  CRufzuDayGroup(CDdiPort* port, int day, int left, int top, int width, int height, const char* title);
  EVENT_TYPE Event(const UI_EVENT& event) override;

  int Day;
  int IsMsnPort;
  int MsnIndex;
  CMsnTable* MsnTable = nullptr;
  CDdiPort* DdiPort = nullptr;
  UIW_SPIN_CONTROL* TimeASpin = nullptr;
  UIW_SPIN_CONTROL* TimeBSpin = nullptr;
  UIW_SPIN_CONTROL* RwsTimeASpin = nullptr;
  UIW_SPIN_CONTROL* RwsTimeBSpin = nullptr;
  // Slot 0 as it was when the group of day 0 was made.
  SchaltzeitSlot Snapshot{};

 private:
  SchaltzeitSlot* Slots();
  void Build();
};

class CRufzu : public CDayPage {
 public:
  CRufzu(int left, int top, int width, int height, int unitSel, int port, int msnIndex);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // One summary line of variant v.
  void AddSummaryRow(int msnIndex, int line, int variant, const char* label);

  int UnitSel;
  int Port;
  int MsnIndex;
  UIW_GROUP* Summary = nullptr;
  CMsnTable* MsnTable = nullptr;
  CDdiPort* DdiPort = nullptr;
  int IsMsnPort = 0;

 protected:
  UIW_GROUP* MakeDayGroup(int day, const char* dayText) override;

 private:
  AvaFlags* Variants(int msnIndex);
};

EVENT_TYPE MsnDayListControl(UI_WINDOW_OBJECT* item, const UI_EVENT& event, EVENT_TYPE ccode);
