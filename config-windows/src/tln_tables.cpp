/*
 * Builds three block tables of subscriber settings, each with one column per numbered entry from
 * TlnColumns, and the row labels that go with them. The rights and UML tables scale their
 * coordinates by 10 and get a border and a horizontal scroll bar; the feature table uses its
 * coordinates as given and gets only a border. Every cell is bound to a field of its entry, and a
 * TFE entry gets only the few cells it uses.
 */
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_windows/tln_pages.h"
#include "config_windows/tln_rules.h"
#include "config_windows/tln_widgets.h"

namespace {

constexpr unsigned MINI = kit::OF_MINICELL;
constexpr unsigned LIST = kit::OF_VIEW_ONLY;

// The line (tenths) of each FeatureFlags index in the feature table; 0: no row.
constexpr int FEATURE_LINES[15] = {10, 28, 0, 19, 37, 109, 73, 46, 0, 82, 91, 100, 55, 64, 154};
constexpr int GROUP_LINE = 118;
constexpr int GROUP_STEP = 9;

// Returns the slot's number text from the system block; it serves as the column header.
const char* NumberOf(int slot) { return g_KfgRecord->KfgSystemBlock.TlnNumbers[slot]; }

CCheckBox* Box(int left, int top, int width, int* value, kit::UserFunction fn,
               CheckSense sense = CheckSense::NonZero) {
  return new CCheckBox(nullptr, left, top, width, " ", value, kit::BF_CHECK_BOX, MINI, fn, 0, sense);
}

// Each row is {text index, left, top}.
void AddLabels(UIW_WINDOW* page, std::initializer_list<std::initializer_list<int>> rows) {
  for (const auto& row : rows) {
    const int* v = row.begin();
    page->Add(new UIW_PROMPT(v[1], v[2], MenItem(v[0]), MINI));
  }
}

// The rights-table column of one entry at cell column x.
void AddRightsColumn(UIW_WINDOW* table, CTlnEntry& e, int slot, int unitSel, int x) {
  const bool companies = g_KfgRecord->KfgSystemBlock.FirmenEin != 0;
  const bool tfe = IsTfeEntry(&e);
  std::string header = NumberOf(slot);
  // With companies on, a non-TFE header adds MenItem(103), formatted with 1 for Firma 0 and 2 for
  // any other Firma.
  if (companies && !tfe)
    header = FormatChecked("%s (%s)", {FmtArg(NumberOf(slot)),
                                       FmtArg(FormatChecked(MenItem(103), {FmtArg(e.Firma == 0 ? 1 : 2)}))});
  table->Add(new UIW_PROMPT(10 * x, 0, header.c_str(), MINI));
  const bool firstAnalog = slot == 0 || slot == 40;
  // A TFE column shows only its header, except on slot 0 or 40, where the type combo also appears.
  if (tfe && !firstAnalog) return;
  auto* type = Named("TLNTYP", new CTlnAttrCombo(0, slot, 10 * x, 9, 200, 60, 0, LIST | MINI));
  AddTypeItems(type, 20);
  if (TlnExtraTypeAllowed(slot, unitSel)) type->AddItem(new UIW_STRING(0, 0, 20, MenItem(194)));
  table->Add(type);
  if (tfe) return;
  table->Add(NewRightsCombo(slot, x, 18, 200, 10));
  // The class and the other setting are choices of their texts: a typed text could never be
  // kept, so, as on the settings page, they are chosen only.
  table->Add(&TextChoices(new CStringCombo("KLASSE", e.KlasseText, 10 * x, 27, 130, 60, 0, nullptr, nullptr, 0,
                                           LIST | MINI),
                          {145, 230, 181}));
  table->Add(&TextChoices(new CStringCombo("SONSTIGES", e.SonstigesText, 10 * x, 36, 130, 60, 0, nullptr, nullptr, 0,
                                           LIST | MINI),
                          {204, 205}));
  table->Add(new CMaskField("HOTLINE", 10 * x, 45, 120, e.HotlineRnr, TLN_NUMBER_MASK, MINI | kit::OF_BORDER));
  table->Add(DelaySpin("HOTLINE_ZEIT", e.HotlineDelay, 10 * (x + 13), 45, 70, MINI));
  // Feature 2 lives in this table, which is why FEATURE_LINES gives it no row.
  table->Add(Box(10 * x, 54, 40, &e.FeatureFlags[2], nullptr, TlnFeatureSense(2)));
  table->Add(NewOutMsnCombo(e, 10 * x, 62, 150, 60, MINI));
  auto* mode = Named("MSNMODE", new CTlnAttrCombo(2, slot, 10 * x, 71, 150, 60, 0, LIST | MINI));
  for (int men : {256, 257}) mode->AddItem(new UIW_STRING(0, 0, 15, MenItem(men)));
  table->Add(mode);
  table->Add(TimeSpin("ZEIT1", e.Zeit1, 10 * x, 81, 100, MINI));
  table->Add(TimeSpin("ZEIT2", e.Zeit2, 10 * x, 92, 100, MINI));
  // Weekday boxes are two cells, that is 20 tenths, apart.
  for (int k = 0; k < 7; ++k)
    table->Add(new CCheckBox(nullptr, 10 * (x + 2 * k), 102, 20, "", &e.WeekdayFlags[k], kit::BF_CHECK_BOX, MINI,
                             nullptr, 0));
}

}  // namespace

// Column k starts at cell 1 + 20 k, which is 10 + 200 k in tenths; TFE slots are left out.
CTlnRightsTable::CTlnRightsTable(int left, int top, int width, int height, int block)
    : CHelpContextWindow(10 * left, 10 * top, 10 * width, 10 * height, MINI, HELP_TLN_RIGHTS) {
  AddTableFrame(this);
  for (const TlnColumn& c : TlnColumns(block, false)) AddRightsColumn(this, c.entry, c.slot, BlockUnitSel(block), 1 + 20 * c.index);
}

// Column k has its header at 1 + 5 k and its boxes at 10 + 50 k; for k = 1 these are 6 and 60. A
// TFE entry gets only the header. Feature rows follow FEATURE_LINES and TlnFeatureShown, and group
// rows follow TlnOrgGroups.
CTlnFeatureTable::CTlnFeatureTable(int left, int top, int width, int height, int block)
    : CHelpContextWindow(left, top, width, height, 0, HELP_TLN_FEATURES) {
  Add(new UIW_BORDER());
  const int unitSel = BlockUnitSel(block);
  for (const TlnColumn& c : TlnColumns(block, false)) {
    CTlnEntry& e = c.entry;
    Add(new UIW_PROMPT(1 + 5 * c.index, 0, NumberOf(c.slot)));
    const int column = 10 + 50 * c.index;
    if (IsTfeEntry(&e)) continue;
    for (int index = 0; index < 15; ++index)
      if (FEATURE_LINES[index] && TlnFeatureShown(index, c.slot, unitSel))
        Add(Box(column, FEATURE_LINES[index], 40, &e.FeatureFlags[index], ToggleCheckBox, TlnFeatureSense(index)));
    for (int g : TlnOrgGroups(e, nullptr)) Add(Box(column, GROUP_LINE + GROUP_STEP * g, 40, &e.OrgGroupFlags[g], ToggleCheckBox));
  }
}

CTlnUmlTable::CTlnUmlTable(int left, int top, int width, int height, int block)
    : CHelpContextWindow(10 * left, 10 * top, 10 * width, 10 * height, MINI, HELP_TLN_UML) {
  AddTableFrame(this);
  for (const TlnColumn& c : TlnColumns(block, true)) {
    CTlnEntry& e = c.entry;
    const int x = 10 + 130 * c.index;
    Add(new UIW_PROMPT(x, 0, NumberOf(c.slot), MINI));
    if (IsTfeEntry(&e)) {
      Add(new CMaskField("UML_TFE", x, 29, 118, e.UmlSofortRnr, TLN_NUMBER_MASK, MINI | kit::OF_BORDER));
    } else {
      Add(Box(x, 19, 40, &e.UmlSofortAktiv, nullptr, CheckSense::LowByte));
      Add(new CMaskField("UML_SOFORT", x, 29, 118, e.UmlSofortRnr, TLN_NUMBER_MASK, MINI | kit::OF_BORDER));
      Add(Box(x, 51, 40, &e.UmlBesetztAktiv, nullptr, CheckSense::LowByte));
      Add(new CMaskField("UML_BESETZT", x, 60, 118, e.UmlBesetztRnr, TLN_NUMBER_MASK, MINI | kit::OF_BORDER));
      Add(Box(x, 78, 40, &e.UmlZeitAktiv, nullptr, CheckSense::LowByte));
      Add(DelaySpin("UML_DELAY", e.UmlDelay, x, 88, 70, MINI));
      Add(new CMaskField("UML_ZEIT", x, 100, 118, e.UmlZeitRnr, TLN_NUMBER_MASK, MINI | kit::OF_BORDER));
    }
  }
}

void AddRightsLabels(UIW_WINDOW* page) {
  AddLabels(page, {{208, 70, 2}, {189, 10, 11}, {197, 10, 20}, {229, 10, 29}, {203, 10, 38}, {212, 10, 47},
                   {222, 10, 56}, {255, 10, 65}, {233, 10, 83}, {234, 10, 92}, {16, 10, 104}});
}

// blockNumber counts from 1. The actor labels test only the block's first slot, because
// TlnFeatureShown decides indexes 9 and 10 by unit alone. The CLIP label appears for analog
// blocks.
void AddFeatureLabels(UIW_WINDOW* page, int blockNumber) {
  AddLabels(page, {{208, 70, 3}, {209, 10, 15}, {210, 10, 24}, {211, 10, 33}, {352, 10, 42}, {213, 10, 51},
                   {214, 10, 60}, {215, 10, 69}, {221, 10, 78}});
  const int block = blockNumber - 1;
  const int unitSel = BlockUnitSel(block);
  for (int actor = 1; actor <= 2; ++actor)
    if (TlnFeatureShown(8 + actor, 10 * block, unitSel))
      page->Add(new UIW_PROMPT(10, 78 + 9 * actor, FeatureLabel(8 + actor).c_str(), MINI));
  AddLabels(page, {{218, 10, 105}, {219, 10, 114}});
  // All four group labels are always added, while the boxes follow TlnOrgGroups.
  for (int g = 0; g < 4; ++g)
    page->Add(new UIW_PROMPT(10, 123 + GROUP_STEP * g, FormatChecked(MenItem(220), {FmtArg(g + 1)}).c_str(), MINI));
  if (IsAnalogBlock(block)) page->Add(new UIW_PROMPT(10, 159, "CLIP", MINI));
}

void AddUmlLabels(UIW_WINDOW* page) {
  AddLabels(page, {{208, 70, 3}, {246, 10, 12}, {253, 20, 21}, {254, 20, 30}, {248, 10, 43}, {253, 20, 52},
                   {254, 20, 61}, {250, 10, 74}, {253, 20, 83}, {251, 20, 92}, {254, 20, 101}});
}
