/*
 * Edit windows for the three free-number lists and for the virtual extension, each opened at most
 * once under its window name. CWinFreiNr lays out the chosen list's 20 entries as mask fields,
 * split over one group or, with two firms, over two groups. CWinVirtTln binds the virtual
 * extension's number and PIN. When that window closes, it rejects a changed number that
 * VirtNumberTaken finds already in use.
 */
#include "config_windows/number_windows.h"

#include <cstring>
#include <string>

#include "common/format.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"

namespace {
constexpr unsigned FIELD = kit::OF_BORDER;
constexpr char LIST_MASK[] = "NNNNNNNNNNNNNNNNNNNNNNNN";  // 24 digits
constexpr unsigned long LIST_HELP[3] = {100216, 100231, 100223};

// Two digits with a leading zero, so entry 7 is shown as "07".
std::string EntryNumber(int e) {
  char t[4];
  std::snprintf(t, sizeof t, "%02d", e);
  return t;
}
}  // namespace

// A list outside 1..3 is treated as list 1, for the help context, ListNo and the title alike.
CWinFreiNr::CWinFreiNr(int list) : CEditWindow(FREI_NR_NAME, LIST_HELP[list >= 1 && list <= 3 ? list - 1 : 0]) {
  SetStringId(FREI_NR_NAME);
  ListNo = list >= 1 && list <= 3 ? list : 1;
  SetTitle(MenItem(172 + ListNo));
  if (!g_KfgRecord) return;
  KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  char (&entries)[20][25] = s.FreiNrList[ListNo - 1];
  const bool two = s.FirmenEin != 0;
  Add(new UIW_GROUP(1, 2, two ? 40 : 80, 8, FormatChecked(MenItem(103), {FmtArg(1)}).c_str()));
  for (int e = 0; e < 10; ++e) {
    const int line = 4 + e % 5;
    Add(new UIW_PROMPT(e < 5 ? 3 : 22, line, EntryNumber(e).c_str()));
    Add(new CMaskField("NR1", e < 5 ? 8 : 27, line, 10, entries[e], LIST_MASK, FIELD));
  }
  if (two) Add(new UIW_GROUP(42, 2, 40, 8, FormatChecked(MenItem(103), {FmtArg(2)}).c_str()));
  for (int e = 10; e < 20; ++e) {
    const int line = 4 + e % 5;
    const bool first = e < 15;
    Add(new UIW_PROMPT(first ? (two ? 44 : 42) : (two ? 63 : 62), line, EntryNumber(e).c_str()));
    Add(new CMaskField(two ? "NR2" : "NR1", first ? 49 : 68, line, 10, entries[e], LIST_MASK, FIELD));
  }
}

bool VirtNumberTaken(const char* number) {
  if (!g_KfgRecord || !number || !number[0]) return false;
  const KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  for (int slot = 0; slot < g_KfgRecord->UsedSlots(); ++slot)
    if (FieldEquals(s.TlnNumbers[slot], number)) return true;
  for (const KfgRufgruppe& g : s.Rufgruppe)
    if (!FieldEmpty(g.Rnr) && FieldEquals(g.Rnr, number)) return true;
  // 98 and 99 count as taken when the first firm reserves them, or when the second firm reserves
  // them with two firms active.
  const bool reserved = s.FirmaEntry[0].Reserves9899 != 0 || (s.FirmenEin != 0 && s.FirmaEntry[1].Reserves9899 != 0);
  return reserved && (std::strcmp(number, "98") == 0 || std::strcmp(number, "99") == 0);
}

CWinVirtTln::CWinVirtTln() : CEditWindow(VIRT_TLN_NAME, 100244) {
  SetStringId(VIRT_TLN_NAME);
  if (!g_KfgRecord) return;
  openedNumber_ = FieldText(g_KfgRecord->KfgSystemBlock.VirtTln.Rnr);
  Add(new CTlnRufField(0, 18, 1, 4, -1, "NN", FIELD));
  Add(new CMaskField("VPIN", 18, 3, 8, g_KfgRecord->KfgSystemBlock.VirtTln.Pin, VIRT_PIN_MASK, FIELD));
}

EVENT_TYPE CWinVirtTln::Event(const UI_EVENT& event) {
  EVENT_TYPE r = CEditWindow::Event(event);
  // Closing: the fields have stored; the window is still whole when the message shows.
  if (event.type == kit::E_LOGICAL && event.code == kit::S_SUBTRACT && !closingChecked_ && g_KfgRecord) {
    closingChecked_ = true;
    char (&rnr)[3] = g_KfgRecord->KfgSystemBlock.VirtTln.Rnr;
    const std::string number(FieldText(rnr));
    // Comparing against the number at opening leaves an unchanged number alone even if it
    // collides.
    if (number != openedNumber_ && VirtNumberTaken(number.c_str())) {
      ShowMessage(0, MSG_KIND_ERROR, ErrItem(0), number);
      ::SetText(rnr, "");
    }
  }
  return r;
}

namespace {
void OpenFreiNr(int list) {
  // All three lists share FREI_NR_NAME, so while one list is open no other list can be opened.
  if (!g_KfgRecord || FindOpenWindow(FREI_NR_NAME)) return;
  ShowEditWindow(new CWinFreiNr(list));
}
}  // namespace

void OpenFreiNr1() { OpenFreiNr(1); }
void OpenFreiNr2() { OpenFreiNr(2); }
void OpenFreiNr3() { OpenFreiNr(3); }

void OpenWinVirtTln() {
  if (!g_KfgRecord || FindOpenWindow(VIRT_TLN_NAME)) return;
  ShowEditWindow(new CWinVirtTln());
}
