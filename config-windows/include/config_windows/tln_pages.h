// The contents of the extension window's views: the settings page of one extension, its
// charges page, and the four tables that show a block's extensions side by side (rights,
// features, forwarding, charges). All are bound controls on the entry's fields.
#pragma once
#include "config_windows/bound_controls.h"
#include "kit/kit.h"

inline constexpr int TLN_SET_ALL = 10001;
inline constexpr int TLN_SWAP_GROUPS = 10100;

inline constexpr unsigned long HELP_TLN_RIGHTS = 100232;
inline constexpr unsigned long HELP_TLN_FEATURES = 100233;
inline constexpr unsigned long HELP_TLN_UML = 100234;
inline constexpr unsigned long HELP_TLN_GEB_TABLE = 100235;
inline constexpr unsigned long HELP_TLN_GEB_PAGE = 100236;

// A window that gives its help context after the kit's handling, so an inner one wins.
class CHelpContextWindow : public UIW_WINDOW {
 public:
  CHelpContextWindow(int left, int top, int width, int height, unsigned flags, unsigned long helpContext)
      : UIW_WINDOW(left, top, width, height, flags), HelpContext(helpContext) {}
  EVENT_TYPE Event(const UI_EVENT& event) override;

  unsigned long HelpContext;
};

class CTlnSettingsPage : public UIW_WINDOW {
 public:
  CTlnSettingsPage(int left, int top, int width, int height, int unitSel, int slot, int position);
  ~CTlnSettingsPage() override;
  // Puts the time plan in the feature group's place or back.
  void SwapGroups(UIW_BUTTON* button);

  UIW_GROUP* TimeGroup = nullptr;
  UIW_GROUP* FeatureGroup = nullptr;
  int TimeShown = 0;
  int Slot;
};

EVENT_TYPE TlnSettingsControl(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// The rights-class combo (tenths): MEN 198, 199, 200, 201, 15, 202 for the classes 1-6.
CTlnAttrCombo* NewRightsCombo(int slot, int left, int top, int width, int itemWidth);
// The type items MEN 190, 191, 192, 193, 195 (types 1, 2, 3, 4, 7).
void AddTypeItems(CTlnAttrCombo* combo, int itemWidth);

class CTlnGebPage : public CHelpContextWindow {
 public:
  CTlnGebPage(int left, int top, int width, int height, int position, const char* label, int unitSel, int slot);
};

// The tables; each is built for block 0-7 and shows only what its block's unit has.
class CTlnGebTable : public CHelpContextWindow {
 public:
  CTlnGebTable(int left, int top, int width, int height, int block);
};

class CTlnRightsTable : public CHelpContextWindow {
 public:
  CTlnRightsTable(int left, int top, int width, int height, int block);
};

class CTlnFeatureTable : public CHelpContextWindow {
 public:
  CTlnFeatureTable(int left, int top, int width, int height, int block);
};

class CTlnUmlTable : public CHelpContextWindow {
 public:
  CTlnUmlTable(int left, int top, int width, int height, int block);
};

// The row labels of each table's page (tenths).
void AddRightsLabels(UIW_WINDOW* page);
void AddFeatureLabels(UIW_WINDOW* page, int blockNumber);
void AddUmlLabels(UIW_WINDOW* page);
void AddGebLabels(UIW_WINDOW* page, int block);
