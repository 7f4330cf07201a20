/*
 * Helpers that both list windows use: column-head buttons and view-only row fields for the table,
 * a test for help events, the busy cursor and a print run with the window unselectable.
 */
#include "list_window_parts.h"

#include "charge_evaluation/geb_ausw.h"
#include "common/object_lookup.h"

namespace listwin {

bool IsHelpEvent(const UI_EVENT& event) {
  // Help arrives either as a native help message or as the logical help code.
  return (event.type == kit::E_NATIVE && event.message == kit::NM_HELP) ||
         (event.type == kit::E_LOGICAL && event.code == kit::L_HELP);
}

void Busy(bool on) {
  // Switches between the wait cursor and the normal one. Nothing happens without an application.
  if (kit::App()) kit::App()->events().DeviceState(kit::D_MOUSE, on ? kit::DM_WAIT : kit::DM_VIEW);
}

UIW_BUTTON* AddHeaderButton(UIW_TABLE_HEADER* header, int left, int width, const char* text, kit::UserFunction fn,
                            int value) {
  auto* b = new UIW_BUTTON(left, 0, width, text, 0, 0, fn, value);
  // The number id is set to the button's value.
  b->SetNumberId(value);  // so that a script can press a column head
  header->Add(b);
  return b;
}

UIW_STRING* AddRowField(UIW_TABLE_RECORD* record, const char* name, int left, int width) {
  // The field is view-only and gets a stored name, so it can be found by name.
  auto* s = new UIW_STRING(left, 0, width, "", -1, kit::OF_VIEW_ONLY);
  s->SetStoredName(name);
  record->Add(s);
  return s;
}

void SetTextOf(UIW_WINDOW* window, const char* name, const char* text) {
  // A name that finds no object changes nothing.
  if (kit::Object* o = FindObjectByName(name, window)) o->SetText(text);
}

void PrintFrom(UIW_WINDOW* window, PrintLineFn lineFn, PrintHeadFn headFn, int rows) {
  const bool was = window->Selectable();
  // Made unselectable for the whole print and then given back its earlier state, not simply turned
  // on again.
  window->SetSelectable(false);
  // The print dialog's owner changes only when a window is active; otherwise the last owner stays.
  if (kit::Window* active = kit::App() ? kit::App()->windows().Active() : nullptr) g_PrintDlg.owner = active->HandleIfAny();
  PrintListKept(lineFn, headFn, rows, nullptr, g_PrintDlg);
  window->SetSelectable(was);
}

}  // namespace listwin
