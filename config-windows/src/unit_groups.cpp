/*
 * Builds the unit groups of the installation window: a master group and a slave group, each with a
 * model combo and one row per port, made of a slot button and a port-kind combo. RebuildRows tears
 * the rows down and rebuilds them when the model text changes or RebuildFlag is set, and
 * OfferedPortKinds picks each port's kind list. Selecting a model calls
 * g_WinAnlage->ChangeUnitModel. Selecting a port kind goes through per-port callbacks to
 * ShowModulePage.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/win_anlage.h"
#include "configurator/help.h"

namespace {
// Button flags and object flags of the groups' buttons.
constexpr unsigned SLOT_BUTTON_FLAGS = 0x21;
constexpr unsigned SLOT_OBJECT_FLAGS = 5;

// A null on either side never matches.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// Empty LVFV texts are skipped, so an unset entry never matches a model.
bool IsLvfv(const char* model, std::initializer_list<int> items) {
  for (int n : items)
    if (Lvfv(n)[0] && Is(model, Lvfv(n))) return true;
  return false;
}

// Only units 0 and 1 exist; any other index, or a missing record, gives null.
CAnlUnit* UnitOf(int unit) { return g_KfgRecord && (unit == 0 || unit == 1) ? g_KfgRecord->Units[unit] : nullptr; }

// Instantiated once per port, so each kind item knows its port; it returns 0 whatever the code.
template <int P>
EVENT_TYPE MasterKindItem(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode == kit::L_SELECT) MasterKindControl(item, P);
  return 0;
}
template <int P>
EVENT_TYPE SlaveKindItem(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode == kit::L_SELECT) SlaveKindControl(item, P);
  return 0;
}
constexpr kit::UserFunction MASTER_KIND_ITEMS[4] = {MasterKindItem<0>, MasterKindItem<1>, MasterKindItem<2>,
                                                    MasterKindItem<3>};
constexpr kit::UserFunction SLAVE_KIND_ITEMS[4] = {SlaveKindItem<0>, SlaveKindItem<1>, SlaveKindItem<2>,
                                                   SlaveKindItem<3>};

// These are help names: the first four belong to the slot buttons of ports 1 to 4, the last four
// to their kind combos.
const char* const MASTER_NAMES[] = {"10001", "10002", "10003", "10004", "10005", "10006", "10007", "10008"};
const char* const SLAVE_NAMES[] = {"20001", "20002", "20003", "20004", "20005", "20006", "20007", "20008"};
}  // namespace

// Returns the MenItem indexes of the kinds a port may take, by side, port, pair mode and model.
// For example, master port 1 with no pair and model Lvfv(13) gives only {3}, and slave port 0 on
// Lvfv(13) or Lvfv(14) gives {4}.
std::vector<int> OfferedPortKinds(bool slave, int port, bool pair, const char* model) {
  // LVFV 17 to 19 name no model of the family, so their branches select nothing unless the
  // data file gives them a model's name.
  if (!slave) {
    if (port == 0) return {1, 2};
    if (port == 1) {
      if (pair) {
        if (IsLvfv(model, {15, 17})) return {4};
        if (IsLvfv(model, {18, 19})) return {0, 1, 2, 3, 4};
        return {1, 2, 3, 4};
      }
      if (IsLvfv(model, {13})) return {3};
      if (IsLvfv(model, {17, 18, 19})) return {1, 2, 3};
      return {0, 1, 2, 3};
    }
    if (pair) return {0, 1, 2, 3, 4};
    return {0, 1, 2, 3};
  }
  if (port == 0) return IsLvfv(model, {13, 14}) ? std::vector<int>{4} : std::vector<int>{4, 1, 2};
  if (port == 1) return IsLvfv(model, {13}) ? std::vector<int>{3} : std::vector<int>{1, 2, 3, 4};
  return {0, 1, 2, 3, 4};
}

CUnitGroup::CUnitGroup(int unit, const char* caption, int left, int top, int width, int height, const char* modelText)
    : UIW_GROUP(left, top, width, height, caption), unit_(unit) {
  if (modelText && modelText[0]) ::SetText(ModelText, modelText);
}

// Does nothing when the model text is unchanged and RebuildFlag is clear. Otherwise, in mode 0 the
// master refills and re-adds its model combo. Every shown row is discarded, then up to four rows
// are built from the model's port count. Mode 1 also redisplays.
void CUnitGroup::RebuildRows(int mode, const char* modelText) {
  if (!modelText) modelText = "";
  if (Is(modelText, ModelText) && !RebuildFlag) return;
  RebuildFlag = 0;
  // The pointer test skips the copy when the caller passed the group's own buffer.
  if (modelText != ModelText) ::SetText(ModelText, modelText);
  const bool slave = unit_ == 1;
  if (!slave && mode == 0 && ModelCombo) {
    if (ModelCombo->Parent() == this) Subtract(ModelCombo);
    const CAnlUnit* u0 = UnitOf(0);
    // Only CGruppeMaster builds a group with unit 0, which is what this cast relies on; a missing
    // unit 0 is filled as single.
    static_cast<CGruppeMaster*>(this)->FillModelCombo(ModelCombo, u0 ? u0->Role : UNIT_ROLE_SINGLE);
    Add(ModelCombo);
  }
  for (int p = 0; p < 4; ++p) {
    if (!RowShown[p]) continue;
    Discard(SlotButtons[p]);
    Discard(KindCombos[p]);
    SlotButtons[p] = nullptr;
    KindCombos[p] = nullptr;
    RowShown[p] = 0;
  }
  const int n = CKfgRecord::PortCountOfModel(ModelText);
  const CAnlUnit* unit = UnitOf(unit_);
  const bool pair = g_KfgRecord && g_KfgRecord->KfgSystemBlock.Anlagenart == ANLAGENART_PAIR;
  const char* const* names = slave ? SLAVE_NAMES : MASTER_NAMES;
  for (int p = 0; p < n && p < 4; ++p) {
    const std::string caption = FormatChecked(MenItem(101), {FmtArg(p + 1)});
    // Button values run from 10011 for the master and from 10021 for the slave, one per port.
    SlotButtons[p] = new CRadioButton(1, HelpName(names[p]), 4, 3 + p, 10, caption.c_str(), SLOT_BUTTON_FLAGS,
                                      SLOT_OBJECT_FLAGS, AnlageViewControl, (slave ? 10021 : 10011) + p);
    KindCombos[p] = new CListCombo("", HelpName(names[4 + p]), 18, 3 + p, 21, 6, 1, 0, 0);
    std::vector<const char*> texts;
    for (int men : OfferedPortKinds(slave, p, pair, ModelText)) texts.push_back(MenItem(men));
    // The combo starts at the unit's current kind text, or at an empty text without a unit.
    CListCombo::FillList(KindCombos[p], unit ? unit->GetPortKindText(p) : "",
                         slave ? SLAVE_KIND_ITEMS[p] : MASTER_KIND_ITEMS[p], texts.data(),
                         static_cast<int>(texts.size()));
  }
  // The slave of a 742 takes its combos first (tab order only).
  if (slave && n == 4) {
    for (int p = 0; p < 4; ++p) Add(KindCombos[p]);
    for (int p = 0; p < 4; ++p) Add(SlotButtons[p]);
  } else {
    for (int p = 0; p < n && p < 4; ++p) {
      Add(SlotButtons[p]);
      Add(KindCombos[p]);
    }
  }
  // A port whose kind is MenItem(0) or MenItem(4) gets a disabled slot button.
  for (int p = 0; p < n && p < 4; ++p) {
    RowShown[p] = 1;
    const char* kind = KindCombos[p]->Text();
    if (Is(kind, MenItem(0)) || Is(kind, MenItem(4))) SlotButtons[p]->Disable();
    else SlotButtons[p]->Enable();
  }
  if (mode == 1) Redisplay();
}

// A help request passes the current child's string id, with 100130 as the context.
EVENT_TYPE CUnitGroup::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  if (IsHelpRequest(event)) {
    auto* child = static_cast<UI_WINDOW_OBJECT*>(Information(kit::I_CURRENT_CHILD, nullptr));
    HandleHelpEvent(event, child ? child->StringId() : nullptr, 100130);
  }
  return r;
}

// The caption is MenItem(20) when typeText equals Lvfv(1), and MenItem(60) otherwise. The model
// combo is created here but not added; RebuildRows fills and adds it in mode 0.
CGruppeMaster::CGruppeMaster(const char* typeText, int left, int top, int width, int height, kit::UserFunction buttonFn,
                             const char* modelText)
    : CUnitGroup(0, MenItem(Is(typeText, Lvfv(1)) ? 20 : 60), left, top, width, height, modelText) {
  ModelCombo = new CListCombo("", HelpName("10000"), 18, 1, 21, 6, 1, 0, 0);
  Add(new CRadioButton(1, HelpName("10009"), 20, 85, 160, MenItem(62), SLOT_BUTTON_FLAGS,
                       SLOT_OBJECT_FLAGS | kit::OF_MINICELL, buttonFn, 10015));
  SetStringId("GRUPPEMASTER");
}

// The order is Lvfv 10 to 12, then 14 for a single unit, then 15 and 16, then 13 for a single
// unit; a unit in any other role gets five models.
void CGruppeMaster::FillModelCombo(CListCombo* combo, int role) {
  CListCombo::Fill(combo, ModelText, MasterModelControl, 3, Lvfv(10), Lvfv(11), Lvfv(12));
  if (role == UNIT_ROLE_SINGLE) CListCombo::Append(combo, ModelText, MasterModelControl, 1, Lvfv(14));
  CListCombo::Append(combo, ModelText, MasterModelControl, 2, Lvfv(15), Lvfv(16));
  if (role == UNIT_ROLE_SINGLE) CListCombo::Append(combo, ModelText, MasterModelControl, 1, Lvfv(13));
}

// The slave's combo always lists all seven models and is added at once.
CGruppeSlave::CGruppeSlave(const char*, int left, int top, int width, int height, kit::UserFunction buttonFn,
                           const char* modelText)
    : CUnitGroup(1, MenItem(64), left, top, width, height, modelText) {
  ModelCombo = new CListCombo("", HelpName("20000"), 18, 1, 21, 6, 1, 0, 0);
  CListCombo::Fill(ModelCombo, ModelText, SlaveModelControl, 7, Lvfv(10), Lvfv(11), Lvfv(12), Lvfv(13), Lvfv(14),
                   Lvfv(15), Lvfv(16));
  Add(ModelCombo);
  Add(new CRadioButton(1, HelpName("20009"), 20, 85, 160, MenItem(62), SLOT_BUTTON_FLAGS,
                       SLOT_OBJECT_FLAGS | kit::OF_MINICELL, buttonFn, 10025));
  SetStringId("GRUPPESLAVE");
}

namespace {
// Always answers L_SELECT. The model changes only on a select whose text differs from the unit's
// current model.
EVENT_TYPE ModelControl(int unit, UI_WINDOW_OBJECT* item, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !item || !g_WinAnlage || !g_KfgRecord) return kit::L_SELECT;
  CAnlUnit* u = UnitOf(unit);
  const char* chosen = item->Text();
  if (!u || !chosen || Is(chosen, u->GetModelText())) return kit::L_SELECT;
  g_WinAnlage->ChangeUnitModel(unit, chosen);
  return kit::L_SELECT;
}

// Acts only while the named group is inside g_WinAnlage, and redisplays when ShowModulePage
// returns true.
void KindControl(const char* groupName, int unitSel, int pageCode, UI_WINDOW_OBJECT* item) {
  if (!item || !g_WinAnlage || !FindObjectByName(groupName, g_WinAnlage)) return;
  if (g_WinAnlage->ShowModulePage(unitSel, pageCode, item->Text())) g_WinAnlage->Redisplay();
}
}  // namespace

EVENT_TYPE MasterModelControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  return ModelControl(0, item, ccode);
}
EVENT_TYPE SlaveModelControl(UI_WINDOW_OBJECT* item, const UI_EVENT&, EVENT_TYPE ccode) {
  return ModelControl(1, item, ccode);
}
void MasterKindControl(UI_WINDOW_OBJECT* item, int port) { KindControl("GRUPPEMASTER", UNITSEL_UNIT0, port, item); }
// Slave ports map to page codes 4 to 7, and master ports to 0 to 3.
void SlaveKindControl(UI_WINDOW_OBJECT* item, int port) { KindControl("GRUPPESLAVE", UNITSEL_UNIT1, 4 + port, item); }
