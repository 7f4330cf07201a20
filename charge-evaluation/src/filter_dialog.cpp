/*
 * Edits a CGebFilter in a dialog. The constructor copies the filter's date range, times and
 * minimum amount into the named fields. It also fills four combo boxes, each headed by an "all"
 * item, from the filter's collected subscriber, project and port/MSN lists, plus groups 1 to 4.
 * The destructor reads every field back into the same filter and then posts EventCode to the list
 * window. Edits reach the filter only when the dialog is destroyed.
 */
#include <algorithm>
#include <string>

#include "charge_evaluation/list_text.h"
#include "charge_evaluation/list_windows.h"
#include "common/format.h"
#include "common/language_tables.h"
#include "common/object_lookup.h"
#include "list_window_parts.h"

namespace {

// The item id of the "all" entry in the subscriber, project and port/MSN boxes. The group box uses
// 0 instead.
inline constexpr int FILTER_ALL_ID = 0x7FFF;
// The largest DM part whose minimum still fits 32 bits with 999 thousandths.
inline constexpr int FILTER_MAX_DM = 4294966;

// A stored two-digit year shown with its century: below 96 it is 20yy.
int FourDigitYear(int yy) { return yy < 96 ? 2000 + yy : 1900 + yy; }
// 2005 gives 5 and 1999 gives 99. The +100 keeps years before 1900 in range: 1850 gives -50 + 100
// = 50.
std::uint8_t TwoDigitYear(int year) { return static_cast<std::uint8_t>(((year - 1900) % 100 + 100) % 100); }

template <class T>
T* Named(UIW_WINDOW* w, const char* name) {
  // Null when no object has the name or when it is not of type T.
  return dynamic_cast<T*>(FindObjectByName(name, w));
}

// Empties the box and adds the "all" item, marked All. It returns null when the box is missing,
// and callers then skip filling it.
UIW_COMBO_BOX* FillCombo(UIW_WINDOW* w, const char* name, const char* allText, int allId) {
  auto* box = Named<UIW_COMBO_BOX>(w, name);
  if (!box) return nullptr;
  box->ClearItems();
  box->Add(new CFilterItem(allText, allId, true, 0));
  return box;
}

// The chosen item's value, or none when the choice means all or nothing is chosen.
const CFilterItem* Chosen(UIW_WINDOW* w, const char* name) {
  auto* box = Named<UIW_COMBO_BOX>(w, name);
  auto* item = box ? dynamic_cast<const CFilterItem*>(box->CurrentItem()) : nullptr;
  return item && !item->All ? item : nullptr;
}

}  // namespace

CFilterItem::CFilterItem(const char* text, int id, bool all, int value)
    : UIW_STRING(0, 0, 24, text), All(all), Value(value) {
  SetNumberId(id);
}

CFilterDlg::CFilterDlg(CGebFilter* filter, UIW_WINDOW* listWindow, int eventCode)
    : UIW_WINDOW("FILTER_DLG"), ListWindow(listWindow), EventCode(eventCode), Filter(filter) {
  const CDateRange& d = Filter->Range;
  if (auto* from = Named<UIW_DATE>(this, "FILTER_DATE_VON")) from->Set(d.FromDay, d.FromMonth, FourDigitYear(d.FromYear));
  if (auto* to = Named<UIW_DATE>(this, "FILTER_DATE_BIS")) to->Set(d.ToDay, d.ToMonth, FourDigitYear(d.ToYear));
  if (auto* from = Named<UIW_TIME>(this, "FILTER_TIME_VON")) from->Set(d.FromHour, d.FromMinute);
  if (auto* to = Named<UIW_TIME>(this, "FILTER_TIME_BIS")) to->Set(d.ToHour, d.ToMinute);
  // The minimum is held in thousandths. 12345 shows as DM 12 and PF 345.
  if (auto* dm = Named<UIW_INTEGER>(this, "FILTER_EDIT_DM")) dm->Set(static_cast<int>(Filter->MinAmount / 1000));
  if (auto* pf = Named<UIW_INTEGER>(this, "FILTER_EDIT_PF")) pf->Set(static_cast<int>(Filter->MinAmount % 1000));
  listwin::SetTextOf(this, "FILTER_SEPARATOR", DecimalSeparator().c_str());  // as the list shows amounts

  // The other item ids count list positions from 0 and restart for each box. Only Value carries
  // the selection back.
  int id = 0;
  if (auto* box = FillCombo(this, "FILTER_TLN_BOX", "Alle", FILTER_ALL_ID))
    for (std::uint8_t t : Filter->Tlns)
      box->Add(new CFilterItem(t ? FormatTlnText(MsgItem(MSG_TLN_FORMAT), t).c_str() : " Tln NN", id++, false, t));
  id = 0;
  if (auto* box = FillCombo(this, "FILTER_PRJ_BOX", MsgItem(MSG_ALL), FILTER_ALL_ID))
    for (std::uint16_t p : Filter->Projects) {
      const std::string name = ProjectName(p);
      // A project without a name shows its number, e.g. " Proj 007".
      const std::string text = !name.empty() ? name : FormatChecked(" Proj %03d", {p});
      box->Add(new CFilterItem(text.c_str(), id++, false, p));
    }
  id = 0;
  if (auto* box = FillCombo(this, "FILTER_AMT_BOX", MsgItem(MSG_ALL), FILTER_ALL_ID))
    for (const CPortMsn& pm : Filter->PortMsn) {
      // Ports are shown one-based. An MSN of 0xFF shows the port alone.
      const std::string text = pm.Msn == 0xFF ? FormatChecked("P%d", {pm.Port + 1})
                                              : FormatChecked("P%d:Msn%d", {pm.Port + 1, pm.Msn});
      // Packs the port into the high byte and the MSN into the low byte. Port 2 with MSN 3 gives
      // 0x0203, which the destructor splits again.
      box->Add(new CFilterItem(text.c_str(), id++, false, pm.Port << 8 | pm.Msn));
    }
  // Here the "all" item has id 0. Groups 1 to 4 carry their number as both id and value.
  if (auto* box = FillCombo(this, "FILTER_GRUPPE_BOX", MsgItem(MSG_ALL_GROUPS), 0))
    for (int g = 1; g <= 4; ++g) box->Add(new CFilterItem(FormatChecked(MsgItem(MSG_GROUP_FORMAT), {g}).c_str(), g, false, g));
}

CFilterDlg::~CFilterDlg() {
  CDateRange& d = Filter->Range;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  if (auto* from = Named<UIW_DATE>(this, "FILTER_DATE_VON")) {
    from->Get(day, month, year);
    // The four-digit year from the field is stored as two digits again.
    d.FromDay = static_cast<std::uint8_t>(day), d.FromMonth = static_cast<std::uint8_t>(month), d.FromYear = TwoDigitYear(year);
  }
  if (auto* to = Named<UIW_DATE>(this, "FILTER_DATE_BIS")) {
    to->Get(day, month, year);
    d.ToDay = static_cast<std::uint8_t>(day), d.ToMonth = static_cast<std::uint8_t>(month), d.ToYear = TwoDigitYear(year);
  }
  if (auto* from = Named<UIW_TIME>(this, "FILTER_TIME_VON")) {
    from->Get(hour, minute);
    d.FromHour = static_cast<std::uint8_t>(hour), d.FromMinute = static_cast<std::uint8_t>(minute);
  }
  if (auto* to = Named<UIW_TIME>(this, "FILTER_TIME_BIS")) {
    to->Get(hour, minute);
    d.ToHour = static_cast<std::uint8_t>(hour), d.ToMinute = static_cast<std::uint8_t>(minute);
  }
  // A PF part outside 0-999 or a negative DM part would shift the minimum: both are clamped.
  const auto* dm = Named<UIW_INTEGER>(this, "FILTER_EDIT_DM");
  const auto* pf = Named<UIW_INTEGER>(this, "FILTER_EDIT_PF");
  // DM 5 with PF 1200 stores 5 * 1000 + 999 = 5999.
  const int mark = std::clamp(dm ? dm->Get() : 0, 0, FILTER_MAX_DM);
  const int pfennig = std::clamp(pf ? pf->Get() : 0, 0, 999);
  Filter->MinAmount = static_cast<std::uint32_t>(mark) * 1000u + static_cast<std::uint32_t>(pfennig);

  const CFilterItem* tln = Chosen(this, "FILTER_TLN_BOX");
  // With no choice or "all" chosen, the selection falls back to the matching "all" constant, and
  // for groups to 0.
  Filter->SelTln = tln ? static_cast<std::uint8_t>(tln->Value) : GEB_SEL_ALL;
  const CFilterItem* prj = Chosen(this, "FILTER_PRJ_BOX");
  Filter->SelProject = prj ? static_cast<std::int16_t>(prj->Value) : GEB_SEL_ALL_PROJECTS;
  const CFilterItem* pair = Chosen(this, "FILTER_AMT_BOX");
  Filter->SelPort = pair ? static_cast<std::uint8_t>(pair->Value >> 8) : GEB_SEL_ALL;
  Filter->SelMsn = pair ? static_cast<std::uint8_t>(pair->Value & 0xFF) : GEB_SEL_ALL;
  const CFilterItem* group = Chosen(this, "FILTER_GRUPPE_BOX");
  Filter->SelGroup = group ? static_cast<std::uint8_t>(group->Value) : 0;
  // The list may have closed while the dialog was open: the event then has no receiver.
  if (kit::App() && ListWindow && ListWindow == g_GebListWindow) kit::App()->events().Put(UI_EVENT(EventCode, ListWindow));
}

EVENT_TYPE CFilterDlg::Event(const UI_EVENT& event) {
  // A help event opens the filter help topic. Every other event goes to the base window.
  if (listwin::IsHelpEvent(event)) return kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_FILTER);
  return UIW_WINDOW::Event(event);
}
