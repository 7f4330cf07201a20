#include "config_windows/rufgruppen_dlg.h"

#include <cstdio>
#include <cstring>

#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "config_model/kfg_record.h"

CRufgruppenDlg* g_RufgruppenDlg = nullptr;

namespace {
// Per group: number combo, extension list, member list, add button, remove button.
struct GroupIds {
  int Combo, Tlns, Members, Add, Remove;
};
constexpr GroupIds GROUP_IDS[RUFGRUPPEN_COUNT] = {
    {32, 34, 31, 35, 36}, {18, 20, 17, 21, 22}, {10, 12, 9, 13, 15}, {25, 27, 24, 28, 29}};
constexpr int FIRST_NUMBER = 10;
constexpr int LAST_NUMBER = 99;
// The door-intercom slots of the two units ring no call group.
bool IsTfeSlot(int slot) { return slot == 8 || slot == 9 || slot == 48 || slot == 49; }

// A text's decimal value, -1 for a text that is no number.
int NumberValue(const char* text) {
  if (!text || *text < '0' || *text > '9') return -1;
  int v = 0;
  for (const char* p = text; *p >= '0' && *p <= '9' && v <= LAST_NUMBER; ++p) v = v * 10 + (*p - '0');
  return v;
}

KfgRufgruppe& Group(int g) { return g_KfgRecord->KfgSystemBlock.Rufgruppe[g]; }

void AddItem(kit::Container* list, const char* text) { list->Add(new UIW_STRING(0, 0, 10, text)); }

// The combo's current item as the group's number: MEN 100 (or nothing chosen) clears it. A
// number nobody chose stays as it is.
void StoreNumber(int g, UIW_COMBO_BOX* combo) {
  kit::Object* item = combo ? combo->CurrentItem() : nullptr;
  if (!combo || !combo->UserChanged()) return;
  if (g_RufgruppenDlg) g_RufgruppenDlg->Touched[g] = 1;
  const char* text = item && item->Text() ? item->Text() : "";
  if (!item || std::strcmp(text, MenItem(100)) == 0) Group(g).Rnr[0] = '\0';
  else std::snprintf(Group(g).Rnr, sizeof Group(g).Rnr, "%s", text);
}

// The first slot below TlnCount with this number; -1 if none.
int SlotOfNumber(const char* text) {
  CKfgRecord& rec = *g_KfgRecord;
  for (int s = 0; s < rec.UsedSlots(); ++s)
    if (std::strcmp(rec.KfgSystemBlock.TlnNumbers[s], text) == 0) return s;
  return -1;
}

// Moves the current item of from into to and sets the slot's member flag.
void MoveMember(int g, UIW_VT_LIST* from, UIW_VT_LIST* to, char flag) {
  if (!from || !to) return;
  kit::Object* item = from->CurrentItem();
  if (!item || !item->Text()) return;
  const int slot = SlotOfNumber(item->Text());
  if (slot < 0) return;
  Group(g).Members[slot] = flag;
  if (g_RufgruppenDlg) g_RufgruppenDlg->Touched[g] = 1;
  to->Add(item);  // leaves the other list
  from->Event(UI_EVENT(kit::S_REDISPLAY, from));
  to->Event(UI_EVENT(kit::S_REDISPLAY, to));
}
}  // namespace

CRufgruppenDlg::CRufgruppenDlg() : CEditWindow(RUFGRUPPEN_DLG_NAME, 100226) {
  SetStringId(RUFGRUPPEN_DLG_NAME);
  g_RufgruppenDlg = this;
  if (!g_KfgRecord) return;
  CKfgRecord& rec = *g_KfgRecord;
  KfgSystemData& s = rec.KfgSystemBlock;
  for (int& f : NumberFree) f = 1;
  auto take = [this](const char* text) {
    const int v = NumberValue(text);
    if (v >= FIRST_NUMBER && v <= LAST_NUMBER) NumberFree[v - FIRST_NUMBER] = 0;
  };
  for (int slot = 0; slot < rec.UsedSlots(); ++slot) take(s.TlnNumbers[slot]);
  if (rec.HasVirtTln()) take(s.VirtTln.Rnr);
  for (const KfgRufgruppe& group : s.Rufgruppe) take(group.Rnr);
  if (s.FirmaEntry[0].Reserves9899 != 0 || (s.FirmenEin != 0 && s.FirmaEntry[1].Reserves9899 != 0))
    NumberFree[98 - FIRST_NUMBER] = NumberFree[99 - FIRST_NUMBER] = 0;

  for (int g = 0; g < RUFGRUPPEN_COUNT; ++g) {
    NumberCombos[g] = dynamic_cast<UIW_COMBO_BOX*>(FindObjectById(GROUP_IDS[g].Combo, this));
    TlnLists[g] = dynamic_cast<UIW_VT_LIST*>(FindObjectById(GROUP_IDS[g].Tlns, this));
    MemberLists[g] = dynamic_cast<UIW_VT_LIST*>(FindObjectById(GROUP_IDS[g].Members, this));
    FillNumberCombo(g);
    FillTlnList(g);
    FillMemberList(g);
  }
}

CRufgruppenDlg::~CRufgruppenDlg() {
  if (!g_KfgRecord) {
    if (g_RufgruppenDlg == this) g_RufgruppenDlg = nullptr;
    return;
  }
  CKfgRecord& rec = *g_KfgRecord;
  for (int g = 0; g < RUFGRUPPEN_COUNT; ++g) StoreNumber(g, NumberCombos[g]);
  if (g_RufgruppenDlg == this) g_RufgruppenDlg = nullptr;
  // The rules below judge the groups edited here; a group nobody touched stays as it is.
  // One number rings one group: the first group keeps it.
  for (int g = 0; g < RUFGRUPPEN_COUNT - 1; ++g) {
    if (!CKfgRecord::IsNumberSet(Group(g).Rnr)) continue;
    for (int later = g + 1; later < RUFGRUPPEN_COUNT; ++later)
      if (Touched[later] && std::strcmp(Group(later).Rnr, Group(g).Rnr) == 0) Group(later).Rnr[0] = '\0';
  }
  // A group nobody answers is no group.
  for (int g = 0; g < RUFGRUPPEN_COUNT; ++g) {
    if (!Touched[g] || !CKfgRecord::IsNumberSet(Group(g).Rnr)) continue;
    const AvaFlags& members = Group(g).Members;
    if (std::memchr(members, '1', static_cast<std::size_t>(rec.UsedSlots())) == nullptr) Group(g).Rnr[0] = '\0';
  }
}

void CRufgruppenDlg::FillNumberCombo(int g) {
  UIW_COMBO_BOX* combo = NumberCombos[g];
  if (!combo || !g_KfgRecord) return;
  // A typed number could be one digit or an extension's: the combo only offers.
  combo->SetFlags(combo->Flags() | kit::OF_VIEW_ONLY);
  combo->ClearItems();
  if (CKfgRecord::IsNumberSet(Group(g).Rnr)) AddItem(combo, Group(g).Rnr);
  AddItem(combo, MenItem(100));
  char text[12];
  for (int n = FIRST_NUMBER; n <= LAST_NUMBER; ++n) {
    if (!NumberFree[n - FIRST_NUMBER]) continue;
    std::snprintf(text, sizeof text, "%d", n);
    AddItem(combo, text);
  }
  combo->SetCurrentIndex(0);
}

void CRufgruppenDlg::FillTlnList(int g) {
  UIW_VT_LIST* list = TlnLists[g];
  if (!list || !g_KfgRecord) return;
  CKfgRecord& rec = *g_KfgRecord;
  for (int slot = 0; slot < rec.UsedSlots(); ++slot)
    if (!IsTfeSlot(slot) && CKfgRecord::IsNumberSet(rec.KfgSystemBlock.TlnNumbers[slot]))
      AddItem(list, rec.KfgSystemBlock.TlnNumbers[slot]);
}

void CRufgruppenDlg::FillMemberList(int g) {
  UIW_VT_LIST* list = MemberLists[g];
  if (!list || !g_KfgRecord) return;
  CKfgRecord& rec = *g_KfgRecord;
  for (int slot = 0; slot < rec.UsedSlots(); ++slot)
    if (Group(g).Members[slot] == '1') AddItem(list, rec.KfgSystemBlock.TlnNumbers[slot]);
}

EVENT_TYPE RufgruppenControl(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  CRufgruppenDlg* dlg = g_RufgruppenDlg;
  if (!dlg || !object || !g_KfgRecord) return 0;
  for (int g = 0; g < RUFGRUPPEN_COUNT; ++g) {
    if (ccode == kit::S_NON_CURRENT && object == dlg->NumberCombos[g]) {
      StoreNumber(g, dlg->NumberCombos[g]);
      return 0;
    }
    if (ccode != kit::L_SELECT) continue;
    const bool add = object->NumberId() == GROUP_IDS[g].Add;
    const bool remove = object->NumberId() == GROUP_IDS[g].Remove;
    if (!add && !remove) continue;
    if (!CKfgRecord::IsNumberSet(Group(g).Rnr)) return 0;
    if (add) MoveMember(g, dlg->TlnLists[g], dlg->MemberLists[g], '1');
    else MoveMember(g, dlg->MemberLists[g], dlg->TlnLists[g], '0');
    return 0;
  }
  return 0;
}

void OpenRufgruppenDlg() {
  if (!g_KfgRecord || FindOpenWindow(RUFGRUPPEN_DLG_NAME)) return;
  ShowEditWindow(new CRufgruppenDlg());
}
