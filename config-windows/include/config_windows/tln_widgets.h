// Controls that the extension pages and tables build alike.
#pragma once
#include <initializer_list>
#include <string>

#include "config_model/tln_entry.h"
#include "config_windows/bound_controls.h"

// A forwarding or hotline number: up to 24 digits.
inline constexpr char TLN_NUMBER_MASK[] = "NNNNNNNNNNNNNNNNNNNNNNNN";

// Adds the MEN texts as the combo's items.
CStringCombo& TextChoices(CStringCombo* combo, std::initializer_list<int> mens);
// A delay of 1-120 seconds edited in a spin control.
UIW_SPIN_CONTROL* DelaySpin(const char* name, char (&delay)[6], int left, int top, int width, unsigned flags);
// A time of the time plan in a spin control.
UIW_SPIN_CONTROL* TimeSpin(const char* name, char (&time)[10], int left, int top, int width, unsigned flags);
// Names the object (the scripted user and the tests find it by its name); returns it.
template <class T>
T* Named(const char* name, T* object) {
  object->SetStringId(name);
  return object;
}
// The outgoing-MSN drop-down list of an entry.
CStringCombo* NewOutMsnCombo(CTlnEntry& entry, int left, int top, int width, int listHeight, unsigned flags);
// A table's border and its horizontal scroll bar.
void AddTableFrame(UIW_WINDOW* table);
// The label of FeatureFlags[index] (MEN 217 with the actor's number for 9 and 10, "CLIP" for 14).
std::string FeatureLabel(int index);
