/*
 * Builds the actor-settings edit window from the global configuration record. It shows one group
 * for the first unit and, in a pair installation, a second group for the second unit. Each group
 * gets a radio row for every actor whose function text equals MenItem(11). The constructor
 * registers the window in g_WinAktor, which OpenWinAktor checks so that only one instance opens,
 * and the destructor clears it. RowCount totals the rows added, and the send button, which routes
 * EVT_SEND_AKTOR to MenuControl, is created only when that total is above zero.
 */
#include "config_windows/win_aktor.h"

#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/kfg_record.h"
#include "config_windows/bound_controls.h"
#include "configurator/main_menu.h"

// Non-null while an actor window exists; OpenWinAktor uses it to refuse a second window.
CWinAktor* g_WinAktor = nullptr;

namespace {
constexpr unsigned BUTTON_FLAGS = 0xA21;  // the send-message flag among them
constexpr unsigned BUTTON_OBJECT_FLAGS = 5;
constexpr int EVT_SEND_AKTOR = 11001;

// The group is titled by menu item men and carries two column prompts at the top.
UIW_GROUP* UnitGroup(int men, int top, int width, int height) {
  auto* g = new UIW_GROUP(1, top, width, height, MenItem(men));
  g->Add(new UIW_PROMPT(20, 1, MenItem(282)));
  g->Add(new UIW_PROMPT(30, 1, MenItem(281)));
  return g;
}

void AddActorLabel(UIW_GROUP* g, int actor) {
  // The label's vertical position is 20 + 20 * actor, so actor 1 sits at 40 and actor 2 at 60.
  g->Add(new UIW_PROMPT(10, 20 + 20 * actor, FormatChecked(MenItem(298), {FmtArg(actor)}).c_str(), kit::OF_MINICELL));
}
}  // namespace

CWinAktor::CWinAktor(int left, int top, int width, int height)
    : CEditWindow(left, top, width, height, 0, 100222) {
  g_WinAktor = this;
  Add(new UIW_BORDER());
  Add(new UIW_TITLE(MenItem(303)));
  CKfgRecord* rec = g_KfgRecord;
  CAnlUnit* u0 = rec ? rec->Units[0] : nullptr;
  const int groupWidth = width - 4;
  const int groupHeight = height / 2 - 2;

  if (u0) {
    // n is the auxiliary count for the unit's model; only when it exceeds one does the second
    // actor get a label and a row.
    const int n = CKfgRecord::AuxCountOfModel(u0->GetModelText());
    // The title is menu item 12 for a master unit and 13 for any other role.
    UIW_GROUP* g = UnitGroup(u0->Role == UNIT_ROLE_MASTER ? 12 : 13, 0, groupWidth, groupHeight);
    AddActorLabel(g, 1);
    if (n > 1) AddActorLabel(g, 2);
    // Plain assignment here, so RowCount starts from the first unit's 0 or 1; later rows add to
    // it.
    RowCount = AddAktorRow(g, u0->AktorFunction[0], &u0->AktorState[0], 36);
    if (n > 1) RowCount += AddAktorRow(g, u0->AktorFunction[1], &u0->AktorState[1], 56);
    Add(g);
  }
  // A pair's record may come without its slave: no unit, no group.
  CAnlUnit* u1 = rec && rec->KfgSystemBlock.Anlagenart == ANLAGENART_PAIR ? rec->Units[1] : nullptr;
  if (u1) {
    UIW_GROUP* g = UnitGroup(14, 8, groupWidth, groupHeight);
    AddActorLabel(g, 1);
    AddActorLabel(g, 2);
    RowCount += AddAktorRow(g, u1->AktorFunction[0], &u1->AktorState[0], 36);
    RowCount += AddAktorRow(g, u1->AktorFunction[1], &u1->AktorState[1], 56);
    Add(g);
  }
  auto* close = new UIW_BUTTON(10, 17, 10, MenItem(93), BUTTON_FLAGS, BUTTON_OBJECT_FLAGS, nullptr, kit::S_CLOSE);
  close->SetNumberId(kit::S_CLOSE);
  Add(close);
  // With no matching actor row there is nothing to send, so only the close button is shown.
  if (RowCount > 0) {
    auto* send = new UIW_BUTTON(22, 17, 10, MenItem(96), BUTTON_FLAGS, BUTTON_OBJECT_FLAGS, MenuControl, EVT_SEND_AKTOR);
    send->SetNumberId(EVT_SEND_AKTOR);
    Add(send);
  }
}

CWinAktor::~CWinAktor() {
  if (g_WinAktor == this) g_WinAktor = nullptr;
}

int CWinAktor::AddAktorRow(UIW_GROUP* group, const char* function, int* state, int top) {
  // Returns 0, which adds no row, unless every pointer is given and the function text equals
  // MenItem(11); the constructor sums these 0/1 results into RowCount.
  if (!group || !function || !state || std::strcmp(function, MenItem(11)) != 0) return 0;
  // The radio group is bound to *state, so choosing one of the two buttons (at left 10 and 110)
  // writes straight into the unit's AktorState entry.
  auto* row = new CRadioGroup(nullptr, state, 2, 190, top, 150, 14, nullptr, 0, kit::OF_MINICELL);
  for (int left : {10, 110})
    row->Add(new CRadioButton(0, nullptr, left, 7, 20, "", kit::BF_RADIO_BUTTON,
                              kit::OF_MINICELL | kit::OF_JUSTIFY_CENTER, nullptr, 0));
  group->Add(row);
  return 1;
}

void OpenWinAktor() {
  // Does nothing without a loaded record or while an actor window is already open.
  if (!g_KfgRecord || g_WinAktor) return;
  ShowEditWindow(new CWinAktor(0, 0, 42, 20));
}
