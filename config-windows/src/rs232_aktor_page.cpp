/*
 * Builds the Aktor and RS-232 page of one unit. The constructor adds an Aktor area with up to two
 * view-only function combos, then up to two serial areas, each limited by the unit's master or
 * slave count. Each serial area gets a service radio group and a baud combo. Combos and radio
 * groups bind directly to the unit's fields, except the baud rate, which the page writes through
 * SetBaudFromText on a store event when the user changed it.
 */
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"
#include "config_windows/win_anlage.h"

namespace {
CAnlUnit* UnitOfSel(int unitSel) {
  if (!g_KfgRecord) return nullptr;
  return g_KfgRecord->Units[unitSel == UNITSEL_UNIT0 ? 0 : 1];
}

// Zero without a unit; unit 0 reads the master count, and any other selection reads the slave
// count.
int AktorCount(int unitSel) {
  if (!UnitOfSel(unitSel)) return 0;
  return unitSel == UNITSEL_UNIT0 ? g_KfgRecord->GetMasterAktorCount() : g_KfgRecord->GetSlaveAktorCount();
}

int Rs232Count(int unitSel) {
  if (!UnitOfSel(unitSel)) return 0;
  return unitSel == UNITSEL_UNIT0 ? g_KfgRecord->GetMasterRs232Count() : g_KfgRecord->GetSlaveRs232Count();
}

// Per interface: the area name, the two service button names, the baud combo's name, then a null
// end.
const char* const SERIAL_NAMES[2][5] = {{"BEREICHRS232C1", "CTI1", "DRUCKER1", "rs232_1", nullptr},
                                        {"BEREICHRS232C2", "CTI2", "DRUCKER2", "rs232_2", nullptr}};
const char* const AKTOR_NAMES[2] = {"AKTOR1", "AKTOR2"};

UIW_GROUP* MiniCellGroup(const char* name, int top, int width, int height, const char* caption) {
  auto* g = new CNamedGroup(name, 10, top, width, height, caption);
  g->SetFlags(g->Flags() | kit::OF_MINICELL);
  return g;
}
}  // namespace

CRs232AktorPage::CRs232AktorPage(int unitSel, int left, int top, int width, int height, const char* title,
                                 const char* frameText)
    : UIW_GROUP(left, top, width, height, title), UnitSel(unitSel) {
  CAnlUnit* u = UnitOfSel(unitSel);
  // Inner width of the areas, so a page width of 40 gives 380.
  const int inner = 10 * width - 20;
  Add(new UIW_PROMPT(1, 1, FormatChecked("%s - %s", {FmtArg(MenItem(133)), FmtArg(frameText)}).c_str()));

  UIW_GROUP* aktors = MiniCellGroup("BEREICHAKTOR", 20, inner, 40, MenItem(125));
  const int nAktor = AktorCount(unitSel);
  // At most two Aktor rows, fewer when the unit reports fewer; the area is added even when it is
  // empty.
  for (int a = 0; a < 2 && a < nAktor && u; ++a) {
    aktors->Add(new UIW_PROMPT(1, 1 + a, FormatChecked(MenItem(73), {FmtArg(a + 1)}).c_str()));
    auto* combo = new CStringCombo(AKTOR_NAMES[a], u->AktorFunction[a], 10, 1 + a, 20, 6, 0, nullptr, nullptr, 0,
                                   kit::OF_VIEW_ONLY);
    for (int men : {5, 8, 9, 10, 11}) combo->AddText(MenItem(men));
    aktors->Add(combo);
  }
  Add(aktors);

  const int nSerial = Rs232Count(unitSel);
  for (int s = 0; s < 2 && s < nSerial && u; ++s) {
    const char* const* names = SERIAL_NAMES[s];
    // Areas stack 50 apart starting at 70, captioned MEN 129 and MEN 130.
    UIW_GROUP* area = MiniCellGroup(names[0], 70 + 50 * s, inner, 50, MenItem(129 + s));
    auto* service = new CRadioGroup(nullptr, &u->Rs232[s].Service, 2, 1, 1, 36, 3, nullptr, 0, 0);
    service->Add(new CRadioButton(0, names[1], 1, 1, 20, MenItem(127), kit::BF_RADIO_BUTTON, 0, nullptr, 0));
    service->Add(new CRadioButton(0, names[2], 1, 2, 12, MenItem(128), kit::BF_RADIO_BUTTON, 0, nullptr, 0));
    area->Add(service);
    area->Add(new UIW_PROMPT(1, 4, MenItem(131)));
    auto* baud = new CListCombo(u->GetBaudText(s), names[3], 10, 4, 12, 6, 0, 0, 0);
    for (const char* rate : {"2400", "4800", "9600"}) baud->AddItem(new UIW_STRING(0, 0, 15, rate));
    if (!u->GetBaudText(s)[0]) baud->SetText("");  // a code no speed stands for shows none
    area->Add(baud);
    Add(area);
  }
}

EVENT_TYPE CRs232AktorPage::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  if (!IsStoreEvent(event)) return r;
  // The unit may be gone; its page then has nothing to store into.
  CAnlUnit* u = UnitOfSel(UnitSel);
  // Each baud combo is found again by name, because the page keeps no pointer to it.
  const int n = Rs232Count(UnitSel);
  // A speed is stored when it was chosen; a code the list cannot show stays.
  for (int s = 0; s < 2 && s < n && u; ++s)
    if (auto* baud = dynamic_cast<UIW_COMBO_BOX*>(FindObjectByName(SERIAL_NAMES[s][3], this)); baud && baud->UserChanged())
      u->SetBaudFromText(baud->Text(), s);
  return r;
}
