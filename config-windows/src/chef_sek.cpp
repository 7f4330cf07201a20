#include "config_windows/chef_sek.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/object_lookup.h"
#include "config_windows/bound_controls.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"

CChefSekDlg* g_ChefSekDlg = nullptr;

namespace {
constexpr int TLN_IDS[6] = {44, 30, 36, 58, 64, 68};
constexpr int NUMBER_IDS[8] = {47, 49, 33, 39, 60, 62, 66, 70};
constexpr const char* BOX_NAMES[6] = {"SEK1_AKTIV", "SEK1_CHEF1_AKTIV", "SEK1_CHEF2_AKTIV",
                                      "SEK2_AKTIV", "SEK2_CHEF1_AKTIV", "SEK2_CHEF2_AKTIV"};
constexpr char NONE_TEXT[] = "keine";
constexpr int NUMBER_TEXT = 3;  // a role's number: two digits and the NUL

// The decimal value of a two-digit extension number, or -1 when it marks no candidate.
int CandidateIndex(const char* number) {
  if (!number || !number[0]) return -1;
  const int v = std::atoi(number);
  return v >= 10 && v <= 99 ? v - 10 : -1;
}

int* BoxField(KfgChefSek& set, int k) { return k == 0 ? &set.SekAktiv : k == 1 ? &set.Chef1Aktiv : &set.Chef2Aktiv; }

UIW_STRING* Item(const char* text) { return new UIW_STRING(0, 0, 10, text); }
std::string Decimal(int v) { return std::to_string(v); }

// The text of the combo's current item; null when none is current.
const char* CurrentText(UIW_COMBO_BOX* combo) {
  UI_WINDOW_OBJECT* item = combo ? combo->CurrentItem() : nullptr;
  return item ? item->Text() : nullptr;
}
}  // namespace

CChefSekDlg::CChefSekDlg() : CEditWindow(CHEF_SEK_NAME, 100208) {
  SetStringId(CHEF_SEK_NAME);
  g_ChefSekDlg = this;
  if (!g_KfgRecord) return;
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  for (int slot = 11; slot < g_KfgRecord->UsedSlots(); ++slot) {
    if (slot % 10 == 0) continue;
    const int i = CandidateIndex(s.TlnNumbers[slot]);
    if (i >= 0) NumberFree[i] = 1;
  }
  for (KfgChefSek& set : s.ChefSekEntry)
    for (const char* chosen : {set.SekRnr, set.Chef1Rnr, set.Chef2Rnr})
      if (const int i = CandidateIndex(chosen); i >= 0) NumberFree[i] = 0;

  for (int k = 0; k < 2; ++k) {
    KfgChefSek& set = s.ChefSekEntry[k];
    FillTlnCombo(3 * k, set.SekRnr);
    FillTlnCombo(3 * k + 1, set.Chef1Rnr);
    FillTlnCombo(3 * k + 2, set.Chef2Rnr);
  }
  for (int k = 0; k < 2; ++k) {
    KfgChefSek& set = s.ChefSekEntry[k];
    FillNumberCombo(4 * k, &set.SekNrA);
    FillNumberCombo(4 * k + 1, &set.SekNrB);
    FillNumberCombo(4 * k + 2, &set.Chef1Nr);
    FillNumberCombo(4 * k + 3, &set.Chef2Nr);
  }
  // The boxes are stored unselected: the select event switches a set flag's box on.
  for (int b = 0; b < 6; ++b)
    if (auto* box = dynamic_cast<UIW_BUTTON*>(FindObjectByName(BOX_NAMES[b], this)))
      if (SentAsOn(*BoxField(s.ChefSekEntry[b / 3], b % 3), CheckSense::LowByte)) box->Event(UI_EVENT(kit::L_SELECT));
}

CChefSekDlg::~CChefSekDlg() {
  for (UIW_COMBO_BOX* combo : TlnCombos) StoreTlnCombo(combo);
  // A clashing choice not yet left is dropped here too; the combos are going, so nothing is shown.
  for (UIW_COMBO_BOX* combo : NumberCombos) StoreNumberCombo(combo, false);
  // A box stores when its state is not the one its flag showed: the flags go out as their low
  // byte, so a flag shows ticked when that byte is set.
  if (g_KfgRecord)
    for (int b = 0; b < 6; ++b)
      if (auto* box = dynamic_cast<UIW_BUTTON*>(FindObjectByName(BOX_NAMES[b], this))) {
        int* flag = BoxField(g_KfgRecord->KfgSystemBlock.ChefSekEntry[b / 3], b % 3);
        if (box->IsSelected() != SentAsOn(*flag, CheckSense::LowByte)) *flag = box->IsSelected() ? 1 : 0;
      }
  if (g_ChefSekDlg == this) g_ChefSekDlg = nullptr;
}

void CChefSekDlg::FillTlnCombo(int index, char* text) {
  auto* combo = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(TLN_IDS[index], this));
  TlnCombos[index] = combo;
  TlnTexts[index] = text;
  if (!combo) return;
  if (text[0]) combo->Add(Item(text));
  combo->Add(Item(NONE_TEXT));
  for (int i = 0; i < 90; ++i)
    if (NumberFree[i]) combo->Add(Item(Decimal(10 + i).c_str()));
  combo->SetCurrentIndex(0);
}

void CChefSekDlg::FillNumberCombo(int index, std::uint8_t* value) {
  auto* combo = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(NUMBER_IDS[index], this));
  NumberCombos[index] = combo;
  NumberBytes[index] = value;
  if (!combo) return;
  const int shown = *value + 1;
  combo->Add(Item(Decimal(shown).c_str()));
  for (int n = 1; n <= 10; ++n)
    if (n != shown) combo->Add(Item(Decimal(n).c_str()));
  combo->SetCurrentIndex(0);
}

int CChefSekDlg::StoreTlnCombo(UI_WINDOW_OBJECT* combo) {
  for (int i = 0; i < 6; ++i) {
    if (!combo || combo != TlnCombos[i]) continue;
    if (!TlnCombos[i]->UserChanged()) return i;  // nobody chose: the number stays
    const char* text = CurrentText(TlnCombos[i]);
    if (!text) text = TlnCombos[i]->Text();
    ::SetText(TlnTexts[i], NUMBER_TEXT, std::strcmp(text, NONE_TEXT) == 0 ? "" : text);
    return i;
  }
  return -1;
}

int CChefSekDlg::StoreNumberCombo(UI_WINDOW_OBJECT* combo, bool showUndo) {
  for (int j = 0; j < 8; ++j) {
    if (!combo || combo != NumberCombos[j]) continue;
    if (!NumberCombos[j]->UserChanged()) return j;  // nobody chose: the number stays
    // Without a current item nothing was chosen: the stored number stays.
    const char* text = CurrentText(NumberCombos[j]);
    const int value = text ? std::atoi(text) : 0;
    if (value < 1 || value > 256) return j;
    // SekNrA and SekNrB of one set are the first two of its four.
    const int inSet = j % 4;
    if (inSet < 2) {
      const int other = j - inSet + (1 - inSet);
      if (*NumberBytes[other] == value - 1) {
        if (showUndo) {
          NumberCombos[j]->SetText(Decimal(*NumberBytes[j] + 1).c_str());
          NumberCombos[j]->Redisplay();
        }
        return j;
      }
    }
    *NumberBytes[j] = static_cast<std::uint8_t>(value - 1);
    return j;
  }
  return -1;
}

EVENT_TYPE ChefSekControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::S_NON_CURRENT || !g_ChefSekDlg || !object) return 0;
  if (g_ChefSekDlg->StoreTlnCombo(object) < 0) g_ChefSekDlg->StoreNumberCombo(object, true);
  return 0;
}

void OpenChefSekDlg() {
  if (!g_KfgRecord || g_ChefSekDlg) return;
  ShowEditWindow(new CChefSekDlg());
}
