/*
 * Defines the bound check boxes, radio groups and buttons that the windows share. A check box
 * holds a pointer to an int or to a flag character and shows ticked when SentAsOn (or '1') says
 * the value goes out as on. It writes back on a store event only when the shown state differs, or
 * at once through ToggleCheckBox. A radio group numbers its buttons as they are added and stores
 * the selected position into its int.
 */
#include <cstring>

#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"
#include "configurator/help.h"

bool SentAsOn(int value, CheckSense sense) {
  switch (sense) {
    // Only the low byte counts, so 0x100 is off and 0x101 is on. One takes only the value 1, so 2
    // shows as off.
    case CheckSense::LowByte: return (static_cast<unsigned>(value) & 0xFFu) != 0;
    case CheckSense::One: return value == 1;
    default: return value != 0;
  }
}

CCheckBox::CCheckBox(const char* name, int left, int top, int width, const char* caption, int* value,
                     unsigned buttonFlags, unsigned flags, kit::UserFunction fn, int userValue, CheckSense sense)
    : UIW_BUTTON(left, top, width, caption, buttonFlags | kit::BF_CHECK_BOX, flags, fn, userValue),
      IntValue(value), IsIntForm(1), Sense(sense) {
  SetStringId(name);
  SetSelected(ValueTicked());
  if (value && *value == -1) SetSelectable(false);
}

CCheckBox::CCheckBox(int left, int top, int width, const char* caption, char* value, unsigned buttonFlags,
                     unsigned flags, kit::UserFunction fn, int userValue)
    : UIW_BUTTON(left, top, width, caption, buttonFlags | kit::BF_CHECK_BOX, flags, fn, userValue),
      CharValue(value), IsIntForm(0) {
  SetSelected(ValueTicked());
}

bool CCheckBox::ValueTicked() const {
  // The character form's flag strings go out as members only for '1'.
  return IsIntForm ? IntValue && SentAsOn(*IntValue, Sense) : CharValue && *CharValue == '1';
}

void CCheckBox::Store() {
  // The box shows what the write-back would send; a value it shows correctly stays as it is,
  // whatever its number, until the box is changed.
  if (IsSelected() == ValueTicked()) return;
  if (IsIntForm && IntValue) *IntValue = IsSelected() ? 1 : 0;
  if (!IsIntForm && CharValue) *CharValue = IsSelected() ? '1' : '0';
}

EVENT_TYPE CCheckBox::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_BUTTON::Event(event);
  if (event.type != kit::E_LOGICAL) return r;
  // Boxes without a caption mark the focused one.
  if (event.code == kit::S_CURRENT && std::strcmp(Text(), " ") == 0) SetText("<");
  if (event.code == kit::S_NON_CURRENT && std::strcmp(Text(), "<") == 0) SetText(" ");
  // Store runs after the base handler, so the selection it reads already reflects this event.
  if (IsStoreEvent(event)) Store();
  return r;
}

EVENT_TYPE ToggleCheckBox(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  auto* box = dynamic_cast<CCheckBox*>(object);
  if (ccode != kit::L_SELECT || !box) return 0;
  // Toggles from the stored value rather than the shown state and writes it at once, so a later
  // Store finds the two matching.
  const bool on = !box->ValueTicked();
  if (box->IsIntForm && box->IntValue) *box->IntValue = on ? 1 : 0;
  if (!box->IsIntForm && box->CharValue) *box->CharValue = on ? '1' : '0';
  box->SetSelected(on);
  box->Redisplay();
  return 0;
}

CRadioGroup::CRadioGroup(const char* name, int* value, int, int left, int top, int width, int height,
                         const char* caption, unsigned, unsigned flags)
    : UIW_GROUP(left, top, width, height, caption, flags), Value(value) {
  SetStringId(name);
}

CRadioGroup& CRadioGroup::Add(UI_WINDOW_OBJECT* object) {
  if (auto* button = dynamic_cast<UIW_BUTTON*>(object)) {
    // Buttons are numbered in the order they are added; the one whose number equals *Value starts
    // selected.
    ++Position;
    button->SetSelected(Value && *Value == Position);
  }
  UIW_GROUP::Add(object);
  return *this;
}

int CRadioGroup::SelectedPosition() const {
  int n = 0;
  for (UI_WINDOW_OBJECT* o : Children()) {
    auto* button = dynamic_cast<UIW_BUTTON*>(o);
    if (!button) continue;
    // Only buttons are counted; with none selected, the result is the button count.
    if (button->IsSelected()) return n;
    ++n;
  }
  return n;
}

void CRadioGroup::Store() {
  if (!Value) return;
  const int buttons = Position + 1;
  const int selected = SelectedPosition();
  // A value outside 0..Position counts as shown when no button is selected, so with three buttons
  // a stored 7 and nothing chosen stays 7. Otherwise the selected position is written and Stored
  // is set.
  const bool valueShown = *Value >= 0 && *Value < buttons ? selected == *Value : selected == buttons;
  if (valueShown) return;
  *Value = selected;
  Stored = true;
}

EVENT_TYPE CRadioGroup::Event(const UI_EVENT& event) {
  if (IsStoreEvent(event)) Store();
  return UIW_GROUP::Event(event);
}

CRadioButton::CRadioButton(int selected, const char* name, int left, int top, int width, const char* caption,
                           unsigned buttonFlags, unsigned flags, kit::UserFunction fn, int value)
    : UIW_BUTTON(left, top, width, caption, buttonFlags, flags, fn, value) {
  SetStringId(name);
  if (selected) SetSelected(true);
}
void CRadioButton::Select() {
  SetSelected(true);
  Redisplay();
}
void CRadioButton::Deselect() {
  SetSelected(false);
  Redisplay();
}
void CRadioButton::Disable() { SetSelectable(false); }
void CRadioButton::Enable() { SetSelectable(true); }

CNamedGroup::CNamedGroup(const char* name, int left, int top, int width, int height, const char* caption)
    : UIW_GROUP(left, top, width, height, caption) {
  SetStringId(name);
}

CHelpGroup::CHelpGroup(const char* name, int left, int top, int width, int height, const char* caption,
                       unsigned, unsigned flags)
    : UIW_GROUP(left, top, width, height, caption, flags) {
  SetStringId(name);
}

EVENT_TYPE CHelpGroup::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_GROUP::Event(event);
  // Help is looked up by the group's string id, in context 100218.
  if (IsHelpRequest(event)) HandleHelpEvent(event, StringId(), 100218);
  return r;
}

CRadioGroup& AddProfileButtons(CRadioGroup& group) {
  static const char* const captions[] = {"1", "2", "3", "4", "5"};
  // Adds five unselected buttons captioned 1-5, all named AVA, placed 5 columns apart from column
  // 1.
  for (int i = 0; i < 5; ++i)
    group.Add(new CRadioButton(0, "AVA", 1 + 5 * i, 1, 4, captions[i], kit::BF_RADIO_BUTTON, 0, nullptr, 0));
  return group;
}
