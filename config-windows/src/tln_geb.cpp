/*
 * Builds the GEB screens of a subscriber entry: a single-entry page with a charges group and an
 * information group, and a block table with one column per numbered entry, whose row labels come
 * from AddGebLabels. Both bind their widgets directly to fields of the CTlnEntry found by slot, so
 * edits go into the record held by g_KfgRecord. The metering-pulse combo appears only for non-TFE
 * entries of analog blocks, as decided by HasPulse. CHelpContextWindow::Event lets the base window
 * handle each event before it answers help requests with the window's own help context.
 */
#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_windows/tln_pages.h"
#include "config_windows/tln_rules.h"
#include "config_windows/tln_widgets.h"
#include "config_windows/editing_window.h"
#include "configurator/help.h"

namespace {

constexpr unsigned MINI = kit::OF_MINICELL;
constexpr char LIMIT_MASK[] = "NNNN";
// The counter may be any non-negative value: its field holds the longest ("2147483,647").
constexpr int COUNTER_LENGTH = 11;

// Slot s lies in block s / 10, so slot 43 is checked as block 4; a TFE entry never gets the pulse
// setting, whatever its block.
bool HasPulse(const CTlnEntry& e, int slot) { return !IsTfeEntry(&e) && IsAnalogBlock(slot / 10); }

// The combo is view-only, so MeteringPulse can only take one of its three texts: MenItem(270),
// "16" or "12".
CStringCombo* PulseCombo(CTlnEntry& e, int left, int top, int width, int listHeight, unsigned flags) {
  auto* combo = new CStringCombo("GEBIMPULS", e.MeteringPulse, left, top, width, listHeight, 0, nullptr, nullptr, 0,
                                 kit::OF_VIEW_ONLY | flags);
  combo->AddText(MenItem(270)).AddText("16").AddText("12");
  return combo;
}

// A box counts as checked for any non-zero value unless another sense is passed.
CCheckBox* Box(const char* name, int left, int top, int width, const char* caption, int* value, unsigned flags,
               CheckSense sense = CheckSense::NonZero) {
  return new CCheckBox(name, left, top, width, caption, value, kit::BF_CHECK_BOX, flags, nullptr, 0, sense);
}

}  // namespace

// The title is always added; with no entry for the slot, or when the label equals MsgItem(74), the
// page keeps only that title. A null label is compared as an empty string.
CTlnGebPage::CTlnGebPage(int left, int top, int width, int height, int, const char* label, int, int slot)
    : CHelpContextWindow(left, top, width, height, 0, HELP_TLN_GEB_PAGE) {
  Add(new UIW_TITLE(label));
  CTlnEntry* entry = TlnEntryOf(slot);
  if (!entry || std::strcmp(label ? label : "", MsgItem(74)) == 0) return;
  CTlnEntry& e = *entry;
  const char* ptt = g_KfgRecord->KfgSystemBlock.PttText;

  // Rows 1 and 2 hold the GEB field, the limit, the read-only counter and its reset box; rows 3
  // and 4 hold the pulse row and the info box where the entry allows them.
  auto* charges = new UIW_GROUP(1, 0, width - 2, 5, MenItem(179));
  charges->Add(new UIW_PROMPT(1, 1, MenItem(260)));
  charges->Add(new CTlnGebField(30, 1, 13, slot, kit::OF_BORDER));
  // The unit shown after the GEB field is the PTT text of the system block, in thousandths.
  charges->Add(new UIW_PROMPT(44, 1, FormatChecked("1/1000 %s", {FmtArg(ptt)}).c_str()));
  charges->Add(new UIW_PROMPT(1, 2, MenItem(263)));
  charges->Add(new CMaskField("GEBLIMIT", 30, 2, 13, e.GebLimit, LIMIT_MASK, kit::OF_BORDER));
  charges->Add(new UIW_PROMPT(44, 2, ptt));
  charges->Add(new UIW_PROMPT(55, 2, MenItem(348)));
  // The counter is formatted once, when the page is built; for example, 12345 shows as " 12,345".
  const std::string counter = TlnGebCounterText(e.GebCounter);
  charges->Add(new UIW_STRING(63, 2, COUNTER_LENGTH + 1, counter.c_str(), COUNTER_LENGTH,
                              kit::OF_BORDER | kit::OF_NON_SELECTABLE | kit::OF_VIEW_ONLY));
  // The counter is reset for the value 1 only.
  charges->Add(Box("GEBRESET", 61, 3, 15, MenItem(347), &e.GebReset, 0, CheckSense::One));
  if (HasPulse(e, slot)) {
    charges->Add(new UIW_PROMPT(1, 3, MenItem(267)));
    charges->Add(PulseCombo(e, 30, 3, 13, 6, 0));
    charges->Add(new UIW_PROMPT(44, 3, MenItem(269)));
  }
  if (!IsTfeEntry(&e)) charges->Add(Box("GEBINFO", 1, 4, 30, MenItem(271), &e.GebInfo, 0));

  // Three independent check boxes, then a three-way radio group bound to GebZiel.
  auto* info = new UIW_GROUP(1, 6, width - 2, 5, MenItem(273));
  info->Add(Box(nullptr, 1, 1, 22, MenItem(275), &e.GebAnrufe, 0));
  info->Add(Box(nullptr, 1, 2, 22, MenItem(276), &e.GebGespraeche, 0));
  info->Add(Box(nullptr, 1, 3, 22, MenItem(277), &e.GebVerbindung, 0));
  auto* target = new CRadioGroup("GEBZIEL", &e.GebZiel, 3, 30, 1, 36, 3, MenItem(278), 0, 0);
  target->Add(new CRadioButton(0, nullptr, 1, 2, 9, MenItem(281), kit::BF_RADIO_BUTTON, 0, nullptr, 0));
  target->Add(new CRadioButton(0, nullptr, 10, 2, 9, MenItem(282), kit::BF_RADIO_BUTTON, 0, nullptr, 0));
  target->Add(new CRadioButton(0, nullptr, 20, 2, 10, MenItem(283), kit::BF_RADIO_BUTTON, 0, nullptr, 0));
  info->Add(target);
  // Both groups are added to the page only after they are filled.
  Add(charges);
  Add(info);
}

// Column k starts at x = 10 + 100 * k, so the third column (k = 2) starts at 210; TFE slots are
// included. Rows sit at fixed lines that match AddGebLabels, and an entry without a pulse combo or
// an info box leaves that row empty.
CTlnGebTable::CTlnGebTable(int left, int top, int width, int height, int block)
    : CHelpContextWindow(left, top, width, height, MINI, HELP_TLN_GEB_TABLE) {
  AddTableFrame(this);
  for (const TlnColumn& c : TlnColumns(block, true)) {
    CTlnEntry& e = c.entry;
    const int slot = c.slot;
    const int x = 10 + 100 * c.index;
    Add(new UIW_PROMPT(x, 0, g_KfgRecord->KfgSystemBlock.TlnNumbers[slot], MINI));
    Add(new CTlnGebField(x, 11, 60, slot, MINI | kit::OF_BORDER));
    Add(new CMaskField("GEBLIMIT", x, 22, 60, e.GebLimit, LIMIT_MASK, MINI | kit::OF_BORDER));
    if (HasPulse(e, slot)) Add(PulseCombo(e, x, 31, 60, 60, MINI));
    if (!IsTfeEntry(&e)) Add(Box("GEBINFO", x, 40, 40, " ", &e.GebInfo, MINI));
    Add(Box("GEBANRUFE", x, 55, 40, " ", &e.GebAnrufe, MINI));
    Add(Box("GEBGESPRAECHE", x, 62, 40, " ", &e.GebGespraeche, MINI));
    Add(Box("GEBVERBINDUNG", x, 69, 40, " ", &e.GebVerbindung, MINI));
    auto* target = new CRadioGroup("GEBZIEL", &e.GebZiel, 3, x, 79, 60, 28, nullptr, 0, MINI);
    // The three buttons share one x and sit 7 tenths apart inside the 28-tall radio group.
    for (int top : {7, 14, 21})
      target->Add(new CRadioButton(0, nullptr, 15, top, 20, "", kit::BF_RADIO_BUTTON, MINI, nullptr, 0));
    Add(target);
  }
}

// The base window handles the event first and its result is returned unchanged; a help request is
// then routed to HelpContext.
EVENT_TYPE CHelpContextWindow::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HelpContext);
  return r;
}

// Labels sit at the lines used by CTlnGebTable's cells; those marked analogOnly are added only
// when the block is analog.
void AddGebLabels(UIW_WINDOW* page, int block) {
  struct Label {
    int men, left, top;
    bool analogOnly;
  };
  static const Label labels[] = {{262, 10, 14, false}, {264, 10, 23, false}, {268, 10, 32, true},
                                 {272, 10, 41, true},  {274, 10, 49, false}, {275, 20, 56, false},
                                 {276, 20, 63, false}, {277, 20, 70, false}, {280, 10, 78, false},
                                 {281, 40, 85, false}, {282, 40, 92, false}, {283, 40, 99, false}};
  for (const Label& l : labels)
    if (!l.analogOnly || IsAnalogBlock(block)) page->Add(new UIW_PROMPT(l.left, l.top, MenItem(l.men), MINI));
}
