// Bound input controls: kit controls that hold a pointer into the configuration record and
// write their value back by themselves when they lose the focus (-13) or are taken off the
// screen (-20), so an editing window needs no apply step.
//
// A control writes back only a value that was changed while it was shown (typed, chosen,
// pressed, spun, or set by the window's own rules): a value nobody touched stays byte for byte
// as it was, even one the control cannot show, and the masks, ranges and checks apply to the
// changes alone.
//
// Every text binding carries the field's capacity (the char array it is given), and every
// store is cut to it: a record field is never written past its end.
#pragma once
#include <cstddef>
#include <string>

#include "kit/kit.h"

// A text field on a record text, shaped by an input mask when it stores.
class CMaskField : public UIW_STRING {
 public:
  template <std::size_t N>
  CMaskField(const char* name, int left, int top, int width, char (&buffer)[N], const char* mask,
             unsigned flags)
      : CMaskField(name, left, top, width, buffer, N, mask, flags) {}
  CMaskField(const char* name, int left, int top, int width, char* buffer, std::size_t size,
             const char* mask, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Whether the text differs from what the field showed of the record last.
  bool Edited() const;
  // Shows the buffer's content again as the record's value (after a rule changed it).
  void ShowBuffer();

  char* Buffer;
  std::size_t BufferSize;
  const char* Mask;
  bool Stored = false;  // an edit has been stored

 protected:
  // The mask step of an edited text: shaped into the record, and on -13 shown again.
  // Returns whether it stored.
  bool StoreByMask(EVENT_TYPE code);

 private:
  std::string shown_;
};

// An extension number: TlnNumbers[slot], or the virtual extension's number for slot -1.
class CTlnRufField : public CMaskField {
 public:
  CTlnRufField(int helpFlag, int left, int top, int width, int slot, const char* mask, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;

  int Slot;
  int HelpFlag;
};

// The charge factor of an extension.
class CTlnGebField : public CMaskField {
 public:
  CTlnGebField(int left, int top, int width, int slot, unsigned flags);
};

// Which values of a bound int the write-back sends as "on"; a box shows exactly those ticked.
enum class CheckSense {
  NonZero,  // a flag the exchange gets as set for any value but 0
  LowByte,  // the int goes out as its low byte: on when that byte is not 0
  One,      // a bit the exchange gets set for the value 1 only
};
bool SentAsOn(int value, CheckSense sense);

// A check box on an int (ticked: 1, or what the write-back sends as on; unticked 0; -1 greyed)
// or a character ('1' on, '0' off). Ticking stores 1 or '1', unticking 0 or '0'.
class CCheckBox : public UIW_BUTTON {
 public:
  CCheckBox(const char* name, int left, int top, int width, const char* caption, int* value,
            unsigned buttonFlags, unsigned flags, kit::UserFunction fn, int userValue,
            CheckSense sense = CheckSense::NonZero);
  CCheckBox(int left, int top, int width, const char* caption, char* value, unsigned buttonFlags,
            unsigned flags, kit::UserFunction fn, int userValue);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // Stores the ticked state when it is not the state the bound value shows.
  void Store();
  // Whether the bound value shows as ticked: what the write-back sends as on, or '1'.
  bool ValueTicked() const;

  int* IntValue = nullptr;
  char* CharValue = nullptr;
  int IsIntForm;
  CheckSense Sense = CheckSense::NonZero;
};
// The user function windows give their check boxes: on 1002 a ticked value becomes 0, any
// other value 1 (a character: '1' becomes '0', any other '1').
EVENT_TYPE ToggleCheckBox(UI_WINDOW_OBJECT* box, const UI_EVENT& event, EVENT_TYPE ccode);

// A combo on a record text; typed text goes through the mask when one is used.
class CStringCombo : public UIW_COMBO_BOX {
 public:
  template <std::size_t N>
  CStringCombo(const char* name, char (&buffer)[N], int left, int top, int width, int listHeight,
               int useMask, const char* mask, const char* defaultText, unsigned listFlags, unsigned flags)
      : CStringCombo(name, buffer, N, left, top, width, listHeight, useMask, mask, defaultText,
                     listFlags, flags) {}
  CStringCombo(const char* name, char* buffer, std::size_t size, int left, int top, int width,
               int listHeight, int useMask, const char* mask, const char* defaultText,
               unsigned listFlags, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  CStringCombo& AddItem(UI_WINDOW_OBJECT* item);
  CStringCombo& AddText(const char* text);  // a text item through AddItem

  char* Buffer;
  std::size_t BufferSize;
  int ItemCount = 0;
  int ListHeight;
  int ScrollAdded = 0;
  int UseMask;
  const char* Mask;
  const char* DefaultText;

 protected:
  // The store step once the user chose or typed; returns whether it ran.
  bool StoreShown(EVENT_TYPE code);

 private:
  void AddListItem(UI_WINDOW_OBJECT* item);
};

// A target number that must exist (an extension, a call group or the virtual extension).
class CTlnNrCombo : public CStringCombo {
 public:
  CTlnNrCombo(char (&buffer)[3], int left, int top, int width, int listHeight);
  EVENT_TYPE Event(const UI_EVENT& event) override;
};

// A drop-down list whose items' user function stores the choice; texts beginning with '*'
// are entries switched off and never offered.
class CListCombo : public UIW_COMBO_BOX {
 public:
  CListCombo(const char* initialText, const char* name, int left, int top, int width,
             int listHeight, int withScrollBar, unsigned listFlags, unsigned flags);
  CListCombo& AddItem(UI_WINDOW_OBJECT* item);

  // Empties the list and fills it: the current text first, then the others.
  static void Fill(CListCombo* combo, const char* current, kit::UserFunction fn, int n, ...);
  // Adds further texts, leaving out the current text.
  static void Append(CListCombo* combo, const char* current, kit::UserFunction fn, int n, ...);
  static void FillList(CListCombo* combo, const char* current, kit::UserFunction fn,
                       const char* const* texts, int n);
  static void AppendList(CListCombo* combo, const char* current, kit::UserFunction fn,
                         const char* const* texts, int n);

  const char* InitialText;
};

// One attribute of an extension: 0 its type, 1 its rights class, 2 SonstigesMode.
class CTlnAttrCombo : public UIW_COMBO_BOX {
 public:
  CTlnAttrCombo(int kind, int slot, int left, int top, int width, int listHeight,
                unsigned listFlags, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  CTlnAttrCombo& AddItem(UI_WINDOW_OBJECT* item);

  const char* CurrentText;
  int Kind;
  int Slot;

 private:
  const char* StoredText() const;
};

// A group of radio buttons on an int: the 0-based position of the selected button.
class CRadioGroup : public UIW_GROUP {
 public:
  CRadioGroup(const char* name, int* value, int buttons, int left, int top, int width, int height,
              const char* caption, unsigned listFlags, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;
  CRadioGroup& Add(UI_WINDOW_OBJECT* button) override;
  // Buttons before the first selected one; the button count when none is selected.
  int SelectedPosition() const;
  // Stores the selected position when it is not what the bound value shows (its button, or
  // none for a value no button stands for).
  void Store();

  int* Value;
  int Position = -1;
  bool Stored = false;  // a changed selection has been stored
};

class CRadioButton : public UIW_BUTTON {
 public:
  CRadioButton(int selected, const char* name, int left, int top, int width, const char* caption,
               unsigned buttonFlags, unsigned flags, kit::UserFunction fn, int value);
  void Select();
  void Deselect();
  void Disable();
  void Enable();
};

class CNamedGroup : public UIW_GROUP {
 public:
  CNamedGroup(const char* name, int left, int top, int width, int height, const char* caption);
};

// A named group that gives help with its own name.
class CHelpGroup : public UIW_GROUP {
 public:
  CHelpGroup(const char* name, int left, int top, int width, int height, const char* caption,
             unsigned listFlags, unsigned flags);
  EVENT_TYPE Event(const UI_EVENT& event) override;
};

// A decimal number edited in place inside a spin control; the range wraps when stepped and is
// enforced when the field goes. The user types three characters at most.
class CNumberField : public UIW_STRING {
 public:
  template <std::size_t N>
  CNumberField(char (&buffer)[N], const char* defaultText, const char* caption, int minimum, int maximum)
      : CNumberField(buffer, N, defaultText, caption, minimum, maximum) {}
  CNumberField(char* buffer, std::size_t size, const char* defaultText, const char* caption,
               int minimum, int maximum);
  ~CNumberField() override;
  void* Information(int request, void* data) override;

  void SetText(const char* text) override;  // a typed value: checked when the field goes

  int Minimum;
  int Maximum;
  const char* DefaultText;
  char* Buffer;
  const char* Caption;

 private:
  bool ShowsDefault() const;
  void Write(int value);
  void WriteDefault();
  std::size_t size_;
  bool edited_ = false;
};

// A time "hh:mm", or the not-set text MEN 100, edited in place inside a spin control. The user
// types five characters at most.
class CTimeField : public UIW_STRING {
 public:
  template <std::size_t N>
  explicit CTimeField(char (&buffer)[N]) : CTimeField(buffer, N) {}
  CTimeField(char* buffer, std::size_t size);
  ~CTimeField() override;
  void* Information(int request, void* data) override;
  void SetText(const char* text) override;  // a typed time: normalised when the field goes

  char* Buffer;

 private:
  std::size_t size_;
  bool edited_ = false;
};

// 1 and the hour and minute when the text is a valid time ("7:5" is 07:05), else 0.
int ParseTimeText(const char* text, int& hour, int& minute);

// Five radio buttons "AVA" with the captions "1" to "5"; positions 0-4 stand for the profiles.
CRadioGroup& AddProfileButtons(CRadioGroup& group);
