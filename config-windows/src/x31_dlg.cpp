/*
 * Builds the window for editing each port's four pairs of two-digit numbers, bound straight into
 * the loaded record's system block. Each CX31Field edits one side of one pair in place. When a
 * field stores an edit, it checks the number against every other pair of all four entries and
 * empties the field when it finds a match. OpenX31Dlg opens the window only when such a port
 * exists, and never opens a second copy.
 */
#include "config_windows/x31_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_windows/editing_window.h"
#include "configurator/help.h"
#include "configurator/main_menu.h"

namespace {
constexpr unsigned FIELD = kit::OF_BORDER;

char g_NoPair[3];  // the binding of a field without a record

// Returns the record's own buffer, so edits go straight into the record; with no record or indexes
// outside 0..3, a shared empty buffer stands in.
char* PairField(int entry, int pair, int side) {
  if (!g_KfgRecord || entry < 0 || entry > 3 || pair < 0 || pair > 3) {
    g_NoPair[0] = '\0';
    return g_NoPair;
  }
  KfgX31Pair& p = g_KfgRecord->KfgSystemBlock.X31Entry[entry].Pairs[pair];
  // Side 0 selects From; any other side selects To.
  return side == 0 ? p.From : p.To;
}
}  // namespace

CX31Field::CX31Field(int left, int top, int width, int entry, int pair, int side)
    : CMaskField("TEI", left, top, width, PairField(entry, pair, side), sizeof(KfgX31Pair::From), "NN", FIELD),
      Entry(entry), Pair(pair), Side(side) {}

// The caller's own pair is skipped, so retyping a number already there passes, while the same
// number in any other pair of any entry fails.
bool X31NumberUsedElsewhere(const char* number, int entry, int pair) {
  if (!g_KfgRecord || !number || !number[0]) return false;
  const KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  for (int e = 0; e < 4; ++e)
    for (int q = 0; q < 4; ++q) {
      if (e == entry && q == pair) continue;
      const KfgX31Pair& p = s.X31Entry[e].Pairs[q];
      if (FieldEquals(p.From, number) || FieldEquals(p.To, number)) return true;
    }
  return false;
}

EVENT_TYPE CX31Field::Event(const UI_EVENT& event) {
  // An edited number is checked when it is stored: on leaving the field and on closing the
  // window with the focus still in it. A number nobody changed is not checked.
  if (IsStoreEvent(event) && StoreByMask(event.code) && Buffer[0] && X31NumberUsedElsewhere(Buffer, Entry, Pair)) {
    ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", ErrItem(18), ErrItem(19));
    ::SetText(Buffer, BufferSize, "");
    ShowBuffer();
  }
  EVENT_TYPE r = UIW_STRING::Event(event);
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, 100246);
  return r;
}

CX31Dlg::CX31Dlg() : UIW_WINDOW(X31_NAME) {
  SetStringId(X31_NAME);
  CAnlUnit* u = g_KfgRecord ? g_KfgRecord->Units[0] : nullptr;
  if (!u) return;
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  for (int p = 0; p < 4; ++p) {
    // A port gets a frame only if it is present and its kind text equals MenItem(3).
    if (!u->Ports[p].Present || std::strcmp(u->GetPortKindText(p), MenItem(3)) != 0) continue;
    // Frames sit 23 columns apart: the first has x 17 and its group at column 7, the second x 40
    // and column 30.
    const int x = 17 + 23 * FrameCount++;
    auto* frame = new UIW_GROUP(x - 10, 1, 22, 10, FormatChecked("S0%d", {FmtArg(p + 1)}).c_str());
    frame->SetSelectable(false);
    Add(frame);
    Add(new UIW_PROMPT(x - 9, 2, MenItem(305)));
    auto* mode = new CStringCombo(nullptr, s.X31Entry[p].Mode, x + 1, 2, 10, 6, 0, nullptr, nullptr, 0,
                                  kit::OF_VIEW_ONLY | kit::OF_NON_SELECTABLE);
    mode->AddText(MenItem(306));
    Add(mode);
    Add(new UIW_PROMPT(x - 9, 3, MenItem(309)));
    Add(new UIW_PROMPT(x + 3, 3, MenItem(310)));
    for (int q = 0; q < 4; ++q) {
      // The To side is in the left column and From in the right, either side of the "<->" prompts.
      Add(new CX31Field(x - 6, 4 + q, 4, p, q, 1));
      Add(new CX31Field(x + 5, 4 + q, 4, p, q, 0));
    }
    for (int line = 4; line <= 7; ++line) Add(new UIW_PROMPT(x, line, "<->"));
  }
}

void OpenX31Dlg() {
  if (!X31PortPresent()) {
    ShowMessage(0, MSG_KIND_ERROR, "%s", ErrItem(35));
    return;
  }
  if (!FindOpenWindow(X31_NAME)) ShowEditWindow(new CX31Dlg());
}
