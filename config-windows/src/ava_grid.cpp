/*
 * Lays out the call-distribution grid. Its columns are the record's ringable targets: the
 * extensions in NextTln order, then the call groups with a number, then the virtual extension if
 * there is one. Each profile row holds one flag character per target position. The boxes write
 * straight into the AvaFlags rows, while the row buttons fill or clear a whole row and refresh the
 * grid. The summary rows list the numbers of the flagged targets.
 */
#include "config_windows/ava_grid.h"

#include <cstring>

#include "common/format.h"
#include "common/language_tables.h"
#include "config_model/text_field.h"
#include "config_windows/editing_window.h"
#include "configurator/help.h"

namespace {
constexpr unsigned MINI = kit::OF_MINICELL;
constexpr int COLUMN_STEP = 5;
const int kBoxLines[AVA_PROFILE_COUNT] = {15, 30, 45, 60, 75};

// Positions past AVA_FLAG_COUNT have no flag, so those targets are dropped.
void AddIfInRow(std::vector<AvaTarget>& out, int position, std::string number) {
  if (position >= 0 && position < AVA_FLAG_COUNT) out.push_back({position, std::move(number)});
}
}  // namespace

std::vector<AvaTarget> AvaGridTargets(CKfgRecord& record) {
  std::vector<AvaTarget> out;
  const KfgSystemData& s = record.KfgSystemBlock;
  for (int t = record.NextTln(-1, 0); t >= 0; t = record.NextTln(t, 0))
    AddIfInRow(out, t, std::string(FieldText(s.TlnNumbers[t])));
  for (int g = 0; g < 4; ++g)
    if (!FieldEmpty(s.Rufgruppe[g].Rnr)) AddIfInRow(out, s.TlnCount + 2 + g, std::string(FieldText(s.Rufgruppe[g].Rnr)));
  if (record.HasVirtTln()) AddIfInRow(out, s.TlnCount + 1, std::string(FieldText(s.VirtTln.Rnr)));
  return out;
}

std::vector<AvaTarget> AvaFlaggedTargets(CKfgRecord& record, const AvaFlags& row) {
  std::vector<AvaTarget> out;
  for (AvaTarget& t : AvaGridTargets(record))
    if (row[t.Position] == '1') out.push_back(std::move(t));
  return out;
}

void FillAvaRow(CKfgRecord& record, AvaFlags& row, bool on) {
  // The row is built fresh, so positions that are not targets end up as '0' even when turning on.
  AvaFlags fresh;
  std::memset(fresh, '0', sizeof fresh);
  if (on)
    for (const AvaTarget& t : AvaGridTargets(record)) fresh[t.Position] = '1';
  std::memcpy(row, fresh, sizeof row);
}

CAvaGrid::CAvaGrid(CKfgRecord& record, AvaFlags* rows, int left, int top, int width, int height,
                   unsigned long helpContext)
    : UIW_WINDOW(left, top, width, height, kit::OF_BORDER), HelpContext(helpContext) {
  Add(new UIW_BORDER());
  Add(new UIW_SCROLL_BAR(kit::ScrollBar::HORIZONTAL));
  const std::vector<AvaTarget> targets = AvaGridTargets(record);
  const int virtualPosition = record.KfgSystemBlock.TlnCount + 1;
  int column = 1;
  for (const AvaTarget& t : targets) {
    Add(new UIW_PROMPT(column, 0, t.Number.c_str()));
    for (int r = 0; r < AVA_PROFILE_COUNT; ++r) {
      auto* box = new CCheckBox(column * 10, kBoxLines[r], 40, " ", &rows[r][t.Position], 0, MINI,
                                ToggleCheckBox, 0);
      // The top box of the first non-virtual column is named FIRSTB, and the bottom box of the
      // last column is named LASTB.
      if (r == 0 && !FirstBox && t.Position != virtualPosition) {
        box->SetStringId("FIRSTB");
        FirstBox = box;
      }
      if (r == AVA_PROFILE_COUNT - 1) LastBox = box;
      Add(box);
    }
    column += COLUMN_STEP;
    ++columns_;
  }
  if (LastBox) LastBox->SetStringId("LASTB");
}

EVENT_TYPE CAvaGrid::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HelpContext);
  return r;
}

void CAvaGrid::Refresh() {
  for (kit::Object* o : Children())
    if (auto* box = dynamic_cast<CCheckBox*>(o); box && box->CharValue) {
      box->SetSelected(*box->CharValue == '1');
      box->Redisplay();
    }
}

void ToggleAvaRow(CKfgRecord& record, UIW_BUTTON& button, AvaFlags& row, CAvaGrid* grid) {
  // The caption is the state. While it reads MEN 284, the row is turned on and the caption becomes
  // MEN 236; otherwise the row is cleared and the caption goes back to 284.
  const bool on = std::strcmp(button.Text(), MenItem(284)) == 0;
  button.SetText(MenItem(on ? 236 : 284));
  FillAvaRow(record, row, on);
  if (grid) grid->Refresh();
}

void AddAvaSummaryRow(UIW_GROUP& group, CKfgRecord& record, const AvaFlags& row, int y, const char* label,
                      int lastX, int width) {
  group.Add(new UIW_PROMPT(4, y, label, MINI));
  auto* line = new UIW_WINDOW(40, y, width, 20, MINI | kit::OF_BORDER);
  line->Add(new UIW_BORDER());
  line->Add(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));
  int x = 10, top = 0;
  for (const AvaTarget& t : AvaFlaggedTargets(record, row)) {
    if (x > lastX) {
      x = 10;
      top += 9;
    }
    line->Add(new UIW_PROMPT(x, top, 30, t.Number.c_str(), MINI));
    x += 40;
  }
  group.Add(line);
}

std::string AvaUnitText(const CAnlUnit& unit, int unitIndex) {
  // Index 1 is always MEN 182; otherwise the unit is MSG 755 as master, else MEN 183.
  const char* role = unitIndex == 1 ? MenItem(182) : unit.Role == UNIT_ROLE_MASTER ? MsgItem(755) : MenItem(183);
  return FormatChecked("%s %s", {FmtArg(role), FmtArg(unit.GetModelText())});
}
