// Who rings for a number: five call variants, each an AvaFlags row of 86 characters '0'/'1'
// over every ring target (extension slot s, the virtual extension at TlnCount + 1, call group g
// at TlnCount + 2 + g). Here are the targets a grid or a summary lists, the row fill of a row
// button, the check-box grid over the five rows and the read-only summary line of one row.
// The call distribution and the door-intercom windows share them.
#pragma once
#include <string>
#include <vector>

#include "config_model/kfg_record.h"
#include "config_windows/bound_controls.h"

// One ring target: its position in a variant row and the number it shows.
struct AvaTarget {
  int Position;
  std::string Number;
  bool operator==(const AvaTarget&) const = default;
};

// The targets in grid order: the numbered extension slots (types 5 and 6 left out), the
// numbered call groups, then the virtual extension when set. A position at or beyond the 86 of
// a row (a record whose TlnCount is neither 40 nor 80) is left out: it has no flag.
std::vector<AvaTarget> AvaGridTargets(CKfgRecord& record);
// Those of the targets whose flag in row is '1', in the same order (the virtual extension last).
std::vector<AvaTarget> AvaFlaggedTargets(CKfgRecord& record, const AvaFlags& row);
// A row button's new row: on, '1' at every grid target and '0' elsewhere; off, all '0'. Exactly
// the 86 flag characters are written: the row has no terminator.
void FillAvaRow(CKfgRecord& record, AvaFlags& row, bool on);

// The tool bar's name of a unit of the windows over these rows: its role and model. The
// rights-class text MEN 181 cannot name the master, so the master has its own text.
std::string AvaUnitText(const CAnlUnit& unit, int unitIndex);

// The check boxes of five variant rows: one column of a prompt and five boxes per target,
// columns 5 cells apart, with a horizontal scroll bar. FirstBox is the row-1 box of the first
// extension or call-group column ("FIRSTB"), LastBox the row-5 box of the last column
// ("LASTB"). Each box edits its own flag character.
class CAvaGrid : public UIW_WINDOW {
 public:
  // rows: the five variant rows.
  CAvaGrid(CKfgRecord& record, AvaFlags* rows, int left, int top, int width, int height, unsigned long helpContext);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Every box takes its state again from its flag ('1' selected) and is redrawn.
  void Refresh();
  int ColumnCount() const { return columns_; }

  CCheckBox* FirstBox = nullptr;
  CCheckBox* LastBox = nullptr;
  unsigned long HelpContext;

 private:
  int columns_ = 0;
};

// What a row button does (text MEN 284 "all" / MEN 236 "none"): MEN 284 sets the row for every
// target and shows MEN 236, anything else clears the row and shows MEN 284; then the grid
// shows the row again.
void ToggleAvaRow(CKfgRecord& record, UIW_BUTTON& button, AvaFlags& row, CAvaGrid* grid);

// One summary line inside a group, in tenths: the label at (4, y), then a scrolling row window
// at (40, y), width x 20, with the flagged targets' numbers 30 wide from x 10 in steps of 40; a
// target that would start beyond lastX goes to a new line 9 lower (lastX + 40 = width keeps the
// last number of a line inside the row).
void AddAvaSummaryRow(UIW_GROUP& group, CKfgRecord& record, const AvaFlags& row, int y, const char* label,
                      int lastX, int width);
