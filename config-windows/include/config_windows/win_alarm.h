// The alarm-call window "WINALARM": a group per unit with its alarm numbers, delay and text,
// and a button that shows that unit's day group (the alarm window of each weekday, the
// active flag and the actors' states and durations) beside the groups.
#pragma once
#include "config_windows/editing_window.h"

inline constexpr char WINALARM_NAME[] = "WINALARM";

class CAlarmData;

class CAlarmDayGroup : public UIW_GROUP {
 public:
  // unitSel 1 = unit 0, 0 = unit 1.
  CAlarmDayGroup(int unitSel, const char* title);
  int ActorRows = 0;
};

class CWinAlarm : public CEditWindow {
 public:
  CWinAlarm();
  ~CWinAlarm() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  void AddUnitGroup(const char* title, CAlarmData& alarmData, int line, int value);
  // Shows the day group of the unit (unitSel as above) in place of the one shown.
  void ShowDayGroup(int unitSel);

  CAlarmDayGroup* DayGroup = nullptr;
};

extern CWinAlarm* g_WinAlarm;
EVENT_TYPE AlarmUnitControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// Menu 10311.
void OpenWinAlarm();
