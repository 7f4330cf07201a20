/*
 * Builds the settings page of one subscriber entry and the combos it shares with the tables. A
 * normal entry gets general, forwarding, feature and MSN groups, a swap button and a next button.
 * The time group is built but kept off the page; SwapGroups exchanges it with the feature group in
 * the same place, and TimeShown records which one is shown so the destructor frees the other. A
 * TFE entry gets only a forwarding field, the type combo where allowed, and the next button.
 * TlnSettingsControl handles the set-all and swap buttons.
 */
#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/tln_pages.h"
#include "config_windows/tln_rules.h"
#include "config_windows/tln_widgets.h"

namespace {

constexpr unsigned MINI = kit::OF_MINICELL;
constexpr unsigned LIST = kit::OF_VIEW_ONLY;  // a drop-down list: choose only
// The buttons' line (tenths): a push button is taller than a line, and ends on the page.
constexpr int BUTTON_LINE = 110;  // the next button left of its place, so its text fits
// These are the object names of the weekday boxes; TlnSettingsControl finds the boxes again by
// these names.
const char* const WEEKDAY_NAMES[7] = {"SetMon", "SetDien", "SetMitt", "SetDonn", "SetFrei", "SetSam", "SetSonn"};

// The feature boxes of the settings page: index, column, line (tenths) and label.
struct FeatureBox {
  int index;
  int left;
  int line;
};
// Feature indexes 2 and 8 have no box here: 2 sits in the general group, and TlnFeatureShown never
// shows 8.
constexpr FeatureBox FEATURE_BOXES[] = {
    {0, 10, 10},  {3, 10, 19},  {1, 10, 28},  {4, 10, 37},   {7, 10, 46},   {12, 10, 55}, {14, 10, 64},
    {9, 200, 10}, {10, 200, 19}, {11, 200, 27}, {5, 200, 37}, {6, 200, 46}, {13, 200, 55},
};

// Positions 1 to 10 read the following page from g_TlnNextPage; any other position sends page 0.
// The button sends the value S_PAGE_BASE - page.
UIW_BUTTON* NextButton(int position, int left, int top) {
  const int page = position >= 1 && position <= 10 ? g_TlnNextPage[position - 1] : 0;
  return new UIW_BUTTON(left, top, 100, MenItem(334), kit::BF_SEND_MESSAGE, MINI, nullptr, kit::S_PAGE_BASE - page);
}

// The type combo carries the extra item MenItem(194) only on page position 1, and only where
// TlnExtraTypeAllowed permits it for the slot.
UIW_GROUP* GeneralGroup(CTlnEntry& e, int slot, int unitSel, int position, int h) {
  auto* g = new UIW_GROUP(6, 0, h * 10, 77, MenItem(188), MINI);
  g->Add(new UIW_PROMPT(1, 1, MenItem(189)));
  auto* type = Named("TLNTYP", new CTlnAttrCombo(0, slot, 19, 1, 20, 6, 0, LIST));
  AddTypeItems(type, 10);
  if (position == 1 && TlnExtraTypeAllowed(slot, unitSel)) type->AddItem(new UIW_STRING(0, 0, 10, MenItem(194)));
  g->Add(type);
  g->Add(new UIW_PROMPT(1, 2, MenItem(197)));
  // NewRightsCombo multiplies its column by 10, so 19 becomes 190.
  g->Add(NewRightsCombo(slot, 19, 20, 150, 15));
  g->Add(new UIW_PROMPT(1, 3, MenItem(229)));
  // LIST makes these combos choose-only, so KlasseText and SonstigesText hold one of the listed
  // texts.
  g->Add(&TextChoices(new CStringCombo("KLASSE", e.KlasseText, 19, 3, 16, 6, 0, nullptr, nullptr, 0, LIST), {145, 230, 181}));
  g->Add(new UIW_PROMPT(1, 4, MenItem(203)));
  g->Add(&TextChoices(new CStringCombo("SONSTIGES", e.SonstigesText, 19, 4, 16, 6, 0, nullptr, nullptr, 0, LIST), {204, 205}));
  g->Add(new UIW_PROMPT(1, 5, MenItem(206)));
  g->Add(new CMaskField("HOTLINE", 19, 5, 20, e.HotlineRnr, TLN_NUMBER_MASK, kit::OF_BORDER));
  g->Add(new UIW_PROMPT(1, 6, MenItem(212)));
  g->Add(DelaySpin("HOTLINE_ZEIT", e.HotlineDelay, 19, 6, 7, 0));
  g->Add(new UIW_PROMPT(27, 6, "sec."));
  g->Add(new CCheckBox(nullptr, 1, 7, 20, MenItem(224), &e.FeatureFlags[2], kit::BF_CHECK_BOX, 0, nullptr, 0,
                       TlnFeatureSense(2)));
  return g;
}

// Each row holds a number, a label and an active box; the active flags are read with
// CheckSense::LowByte.
UIW_GROUP* ForwardingGroup(CTlnEntry& e, int h) {
  auto* g = new UIW_GROUP(6, 78, h * 10, 40, MenItem(244), MINI);
  struct Row {
    const char* name;
    char* number;
    int* active;
    int men;
  };
  const Row rows[3] = {{"UML_SOFORT", e.UmlSofortRnr, &e.UmlSofortAktiv, 245},
                       {"UML_BESETZT", e.UmlBesetztRnr, &e.UmlBesetztAktiv, 247},
                       {"UML_ZEIT", e.UmlZeitRnr, &e.UmlZeitAktiv, 249}};
  for (int i = 0; i < 3; ++i) {
    g->Add(new CMaskField(rows[i].name, 1, 1 + i, 13, rows[i].number, sizeof e.UmlSofortRnr, TLN_NUMBER_MASK, kit::OF_BORDER));
    g->Add(new UIW_PROMPT(15, 1 + i, MenItem(rows[i].men)));
    g->Add(new CCheckBox(nullptr, 32, 1 + i, 7, MenItem(253), rows[i].active, kit::BF_CHECK_BOX, 0, nullptr, 0,
                         CheckSense::LowByte));
  }
  g->Add(DelaySpin("UML_DELAY", e.UmlDelay, 20, 3, 7, 0));
  g->Add(new UIW_PROMPT(27, 3, MenItem(252)));
  return g;
}

UIW_GROUP* FeatureGroupOf(CTlnEntry& e, int slot, int unitSel, int h) {
  auto* g = new UIW_GROUP((h + 1) * 10, 0, (h - 2) * 10, 80, MenItem(207), MINI);
  for (const FeatureBox& b : FEATURE_BOXES) {
    if (!TlnFeatureShown(b.index, slot, unitSel)) continue;
    const std::string label = FeatureLabel(b.index);
    g->Add(new CCheckBox(b.index == 1 ? "ANRUF" : nullptr, b.left, b.line, b.left == 10 ? 180 : 160, label.c_str(),
                         &e.FeatureFlags[b.index], kit::BF_CHECK_BOX, MINI, ToggleCheckBox, 0,
                         TlnFeatureSense(b.index)));
  }
  // TlnOrgGroups always overwrites this value, because a pointer is passed.
  int heading = 338;
  const std::vector<int> groups = TlnOrgGroups(e, &heading);
  for (std::size_t i = 0; i < groups.size(); ++i)
    g->Add(new CCheckBox(nullptr, 270 + 20 * static_cast<int>(i), 72, 20, "", &e.OrgGroupFlags[groups[i]],
                         kit::BF_CHECK_BOX, MINI, ToggleCheckBox, 0));
  g->Add(new UIW_PROMPT(200, 63, MenItem(heading), MINI));
  return g;
}

UIW_GROUP* MsnGroup(CTlnEntry& e, int slot, int h) {
  // As wide as the groups above it, so it ends on the page.
  auto* g = new UIW_GROUP((h + 1) * 10, 80, (h - 2) * 10, 20, MenItem(255), MINI);
  // The out-MSN combo lists the numbers that TlnOutMsnChoices gathers from the units.
  g->Add(NewOutMsnCombo(e, 1, 1, 20, 6, 0));
  auto* mode = Named("MSNMODE", new CTlnAttrCombo(2, slot, 24, 1, 14, 6, 0, LIST));
  for (int men : {256, 257}) mode->AddItem(new UIW_STRING(0, 0, 14, MenItem(men)));
  g->Add(mode);
  return g;
}

// The time group has the same place and size as the feature group, so the two can take turns on
// the page. Each weekday box sits under its day label, 3 columns apart.
UIW_GROUP* TimeGroupOf(CTlnEntry& e, int h) {
  auto* g = new UIW_GROUP((h + 1) * 10, 0, (h - 2) * 10, 78, MenItem(232), MINI);
  for (int k = 0; k < 7; ++k) g->Add(new UIW_PROMPT(1 + 3 * k, 5, MenItem(237 + k)));
  g->Add(new UIW_PROMPT(1, 1, MenItem(233)));
  g->Add(TimeSpin("ZEIT1", e.Zeit1, 20, 1, 10, 0));
  g->Add(new UIW_PROMPT(1, 4, MenItem(234)));
  g->Add(TimeSpin("ZEIT2", e.Zeit2, 20, 4, 10, 0));
  for (int k = 0; k < 7; ++k)
    g->Add(new CCheckBox(WEEKDAY_NAMES[k], 1 + 3 * k, 6, 2, "", &e.WeekdayFlags[k], kit::BF_CHECK_BOX, 0, nullptr, 0));
  // TLN_SET_ALL lets TlnSettingsControl tell this button from the swap button.
  g->Add(new UIW_BUTTON(26, 6, 11, MenItem(235), 0, 0, TlnSettingsControl, TLN_SET_ALL));
  return g;
}

}  // namespace

// Shared by the settings page and the rights table; left is given in cells and scaled by 10 here.
CTlnAttrCombo* NewRightsCombo(int slot, int left, int top, int width, int itemWidth) {
  auto* combo = Named("TLNRECHTE", new CTlnAttrCombo(1, slot, left * 10, top, width, 60, 0, LIST | MINI));
  for (int men : {198, 199, 200, 201, 15, 202}) combo->AddItem(new UIW_STRING(0, 0, itemWidth, MenItem(men)));
  return combo;
}

// Adds the five standard type texts; a null combo is ignored.
void AddTypeItems(CTlnAttrCombo* combo, int itemWidth) {
  if (!combo) return;
  for (int men : {190, 191, 192, 193, 195}) combo->AddItem(new UIW_STRING(0, 0, itemWidth, MenItem(men)));
}

// With no entry for the slot, the page stays empty. h is half the page width and places the
// right-hand groups and the buttons.
CTlnSettingsPage::CTlnSettingsPage(int left, int top, int width, int height, int unitSel, int slot, int position)
    : UIW_WINDOW(left, top, width, height), Slot(slot) {
  CTlnEntry* entry = TlnEntryOf(slot);
  if (!entry) return;
  CTlnEntry& e = *entry;
  const int h = width / 2;
  if (IsTfeEntry(&e)) {
    // A door intercom: its forwarding target, its type where the unit lets it change, the way on.
    auto* g = new UIW_GROUP(6, 78, h * 10, 40, MenItem(244), MINI);
    g->Add(new CMaskField("UML_TFE", 1, 1, 13, e.UmlSofortRnr, TLN_NUMBER_MASK, kit::OF_BORDER));
    g->Add(new UIW_PROMPT(15, 1, MenItem(245)));
    Add(g);
    if (TlnExtraTypeAllowed(slot, unitSel)) {
      Add(new UIW_PROMPT(1, 1, MenItem(189)));
      auto* type = Named("TLNTYP", new CTlnAttrCombo(0, slot, 15, 1, 20, 6, 0, LIST));
      // A type-6 entry is offered only the extra type; a type-5 entry also gets the standard five.
      if (e.TlnTyp == 5) AddTypeItems(type, 10);
      type->AddItem(new UIW_STRING(0, 0, 10, MenItem(194)));
      Add(type);
    }
    Add(NextButton(position, (h + 24) * 10, BUTTON_LINE));
    return;
  }
  Add(GeneralGroup(e, slot, unitSel, position, h));
  Add(ForwardingGroup(e, h));
  // Both swap groups are kept in members because SwapGroups needs the one that is off the page.
  FeatureGroup = FeatureGroupOf(e, slot, unitSel, h);
  Add(FeatureGroup);
  Add(MsnGroup(e, slot, h));
  // Built now but not added; it reaches the page only through SwapGroups.
  TimeGroup = TimeGroupOf(e, h);
  Add(new UIW_BUTTON((h + 5) * 10, BUTTON_LINE, 180, MenItem(232), 0, MINI, TlnSettingsControl, TLN_SWAP_GROUPS));
  Add(NextButton(position, (h + 24) * 10, BUTTON_LINE));
}

CTlnSettingsPage::~CTlnSettingsPage() {
  // The group on the page goes with the page's children; the other one is ours.
  delete (TimeShown ? FeatureGroup : TimeGroup);
}

// Does nothing unless both groups exist, which is not the case on a TFE page. Subtract takes the
// shown group out of the children, so it stays alive and is freed by the destructor while off the
// page. The button reads MenItem(335) while the time group shows, and MenItem(232) otherwise.
void CTlnSettingsPage::SwapGroups(UIW_BUTTON* button) {
  if (!TimeGroup || !FeatureGroup) return;
  if (!TimeShown) {
    Subtract(FeatureGroup);
    Add(TimeGroup);
    TimeShown = 1;
    if (button) button->SetText(MenItem(335));
  } else {
    Subtract(TimeGroup);
    Add(FeatureGroup);
    TimeShown = 0;
    if (button) button->SetText(MenItem(232));
  }
  Redisplay();
}

// Acts only on a select of a button. While its text is MenItem(235), the set-all button selects
// all seven weekday boxes found in its parent; otherwise it clears them. It then flips its text
// between 235 and 236 and returns 0. The swap button acts only when its parent is a
// CTlnSettingsPage.
EVENT_TYPE TlnSettingsControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  auto* button = dynamic_cast<UIW_BUTTON*>(object);
  if (ccode != kit::L_SELECT || !button) return ccode;
  if (button->Value() == TLN_SET_ALL) {
    const bool select = std::strcmp(button->Text(), MenItem(235)) == 0;
    for (const char* name : WEEKDAY_NAMES)
      if (auto* box = dynamic_cast<UIW_BUTTON*>(FindObjectByName(name, button->Parent()))) {
        box->SetSelected(select);
        box->Redisplay();
      }
    button->SetText(MenItem(select ? 236 : 235));
    return 0;
  }
  if (button->Value() == TLN_SWAP_GROUPS)
    if (auto* page = dynamic_cast<CTlnSettingsPage*>(button->Parent())) page->SwapGroups(button);
  return ccode;
}
