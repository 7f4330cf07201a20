/*
 * Combo boxes that bind their shown text to configuration data. CStringCombo edits a caller's char
 * buffer: on a store event, once the user changed the text, it copies a picked item, formats typed
 * text by a mask, or reverts the display. CTlnNrCombo also checks that the stored number names an
 * existing target. CListCombo is a view-only pick list filled from text arrays, in which texts
 * starting with '*' are switched off and never offered. CTlnAttrCombo reads and writes one
 * attribute of the participant entry in a slot of the global record, and their AddItem methods
 * drop a text item repeating the starting value.
 */
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/input_mask.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"

namespace {

// Only plain string items are filtered or counted; scroll bars and other objects pass through
// untouched.
bool IsTextItem(const UI_WINDOW_OBJECT* o) { return o && o->SearchId() == kit::ID_STRING; }
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// A leading '*' marks an entry as switched off.
bool SwitchedOff(const char* text) { return text && text[0] == '*'; }
}  // namespace

// ---- CStringCombo -----------------------------------------------------------------------

CStringCombo::CStringCombo(const char* name, char* buffer, std::size_t size, int left, int top, int width,
                           int listHeight, int useMask, const char* mask, const char* defaultText,
                           unsigned listFlags, unsigned flags)
    : UIW_COMBO_BOX(left, top, width, listHeight, listFlags, flags | kit::OF_AUTO_CLEAR),
      Buffer(buffer), BufferSize(size), ListHeight(listHeight), UseMask(useMask), Mask(mask),
      DefaultText(defaultText) {
  SetStringId(name);
  // The buffer's value becomes the first item, counted as ItemCount 1, unless the buffer is empty
  // and a default text exists; then the default is only shown as text, with no item behind it.
  if (!(Buffer[0] == '\0' && DefaultText && DefaultText[0])) {
    UIW_COMBO_BOX::Add(new UIW_STRING(0, 0, 20, Buffer));
    ItemCount = 1;
  } else {
    UIW_COMBO_BOX::SetText(DefaultText);  // the empty value shows as its default
  }
}

CStringCombo& CStringCombo::AddItem(UI_WINDOW_OBJECT* item) {
  // The kit makes the first item added current; a value shown without an item stays shown.
  if (!CurrentItem() && !UserChanged()) {
    // The shown text is saved so that a list with nothing current, before any user choice, keeps
    // displaying the value rather than the new item.
    const std::string shown = Text();
    AddListItem(item);
    UIW_COMBO_BOX::SetText(shown.c_str());
    return *this;
  }
  AddListItem(item);
  return *this;
}

void CStringCombo::AddListItem(UI_WINDOW_OBJECT* item) {
  // Counting starts from the buffer's own item, and with an empty buffer nothing is counted and no
  // scroll bar is added. Example: ListHeight 4 and four more texts take ItemCount through 2, 3, 4
  // to 5, so the single scroll bar is added just before the fourth text.
  if (IsTextItem(item) && Buffer[0] != '\0') {
    if (Same(item->Text(), Buffer)) {
      delete item;  // it is the first item already
      return;
    }
    if (++ItemCount > ListHeight && !ScrollAdded) {
      UIW_COMBO_BOX::Add(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));
      ScrollAdded = 1;
    }
  }
  UIW_COMBO_BOX::Add(item);
}

CStringCombo& CStringCombo::AddText(const char* text) { return AddItem(new UIW_STRING(0, 0, 20, text)); }

bool CStringCombo::StoreShown(EVENT_TYPE code) {
  // Returns false and stores nothing unless the user changed the text; callers use the result to
  // tell a choice from an untouched value.
  if (!UserChanged()) return false;
  const std::string shown = Text();
  // A picked list item is stored as is; typed text is stored only through the mask, and without a
  // mask the display reverts to the buffer, or to the default when the text was left empty.
  if (CurrentItem() && CurrentItem()->Text()) {
    ::SetText(Buffer, BufferSize, shown);  // cut to the field
  } else if (UseMask) {
    FormatByMask(shown.c_str(), Mask ? Mask : "", DefaultText, Buffer, BufferSize);
    // Only when the field is left does the display take the formatted value.
    if (code == kit::S_NON_CURRENT) {
      SetText(Buffer);
      Redisplay();
    }
  } else {
    SetText(shown.empty() && DefaultText ? DefaultText : Buffer);
    Redisplay();
  }
  return true;
}

EVENT_TYPE CStringCombo::Event(const UI_EVENT& event) {
  // Storing comes before the kit handles the event, so the buffer is current when the base class
  // reacts.
  if (IsStoreEvent(event)) StoreShown(event.code);
  return UIW_COMBO_BOX::Event(event);
}

// ---- CTlnNrCombo --------------------------------------------------------------------------

CTlnNrCombo::CTlnNrCombo(char (&buffer)[3], int left, int top, int width, int listHeight)
    : CStringCombo("DDI", buffer, left, top, width, listHeight, 1, "NN", "", 0, kit::OF_VIEW_ONLY) {}

namespace {
bool TargetExists(const char* text) {
  // An empty number means no target and is accepted; with no record loaded every other number is
  // rejected. Otherwise it must match the virtual participant, a non-empty call-group number, or a
  // participant found by number.
  if (!text[0]) return true;
  if (!g_KfgRecord) return false;
  const KfgSystemData& s = g_KfgRecord->KfgSystemBlock;
  if (g_KfgRecord->HasVirtTln() && FieldEquals(s.VirtTln.Rnr, text)) return true;
  for (const KfgRufgruppe& g : s.Rufgruppe)
    if (!FieldEmpty(g.Rnr) && FieldEquals(g.Rnr, text)) return true;
  return g_KfgRecord->FindTlnByNumber(text) >= 0;
}
}  // namespace

EVENT_TYPE CTlnNrCombo::Event(const UI_EVENT& event) {
  // StoreShown is called directly here instead of going through CStringCombo::Event, which would
  // store a second time.
  if (!IsStoreEvent(event)) return CStringCombo::Event(event);
  // A target nobody chose is not checked: it stays as the record has it.
  if (!StoreShown(event.code)) return UIW_COMBO_BOX::Event(event);
  const std::string shown = Text();
  // An unknown target is reported with the rejected text, then both the display and the buffer are
  // emptied, so the record keeps no target.
  if (!TargetExists(shown.c_str())) {
    ShowMessage(0, MSG_KIND_ERROR, ErrItem(23), shown);
    SetText("");
    Buffer[0] = '\0';
  }
  return UIW_COMBO_BOX::Event(event);
}

// ---- CListCombo ---------------------------------------------------------------------------

CListCombo::CListCombo(const char* initialText, const char* name, int left, int top, int width, int listHeight,
                       int withScrollBar, unsigned listFlags, unsigned flags)
    : UIW_COMBO_BOX(left, top, width, listHeight, listFlags, flags | kit::OF_VIEW_ONLY),
      InitialText(initialText && initialText[0] ? initialText : nullptr) {
  SetStringId(name);
  if (withScrollBar) UIW_COMBO_BOX::Add(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));
  // The initial text is listed only when non-empty and not switched off; InitialText stays set
  // either way, so AddItem skips later copies of it.
  if (InitialText && !SwitchedOff(InitialText)) UIW_COMBO_BOX::Add(new UIW_STRING(0, 0, 15, InitialText));
}

CListCombo& CListCombo::AddItem(UI_WINDOW_OBJECT* item) {
  // A switched-off entry is never offered, and the initial text is there already.
  if (IsTextItem(item) && (SwitchedOff(item->Text()) || Same(item->Text(), InitialText))) {
    delete item;
    return *this;
  }
  UIW_COMBO_BOX::Add(item);
  return *this;
}

void CListCombo::FillList(CListCombo* combo, const char* current, kit::UserFunction fn, const char* const* texts,
                          int n) {
  if (!combo) return;
  combo->ClearItems();
  combo->InitialText = nullptr;  // its item went with the others
  if (SwitchedOff(current)) current = "";  // never shown, so it stands for no current text
  if (!current) current = "";
  // The current text leads the list when set, or as an empty first entry when the first offered
  // text is switched off. Example: current "" with texts {"*a", "b"} gives an empty entry then
  // "b", and index 0 leaves the empty entry current rather than "b".
  if (current[0] || (n > 0 && SwitchedOff(texts[0]))) {
    combo->UIW_COMBO_BOX::Add(new UIW_STRING(0, 0, 15, current, -1, 0, fn));
    AppendList(combo, current, fn, texts, n);
  } else {
    AppendList(combo, nullptr, fn, texts, n);
  }
  combo->SetCurrentIndex(0);
}

void CListCombo::AppendList(CListCombo* combo, const char* current, kit::UserFunction fn, const char* const* texts,
                            int n) {
  if (!combo) return;
  for (int i = 0; i < n; ++i) {
    const char* t = texts[i] ? texts[i] : "";
    // A null text is taken as empty; switched-off texts and a repeat of the current text are
    // skipped, and AddItem's own filters still apply.
    if (SwitchedOff(t) || (current && current[0] && Same(t, current))) continue;
    combo->AddItem(new UIW_STRING(0, 0, 15, t, -1, 0, fn));
  }
}

namespace {
// Reads exactly n const char* arguments, so callers must pass n of them after the count.
std::vector<const char*> Texts(int n, va_list args) {
  std::vector<const char*> t;
  for (int i = 0; i < n; ++i) t.push_back(va_arg(args, const char*));
  return t;
}
}  // namespace

void CListCombo::Fill(CListCombo* combo, const char* current, kit::UserFunction fn, int n, ...) {
  va_list args;
  va_start(args, n);
  std::vector<const char*> t = Texts(n, args);
  // The pointers were copied into the vector, so the list is built after va_end.
  va_end(args);
  FillList(combo, current, fn, t.data(), n);
}

void CListCombo::Append(CListCombo* combo, const char* current, kit::UserFunction fn, int n, ...) {
  va_list args;
  va_start(args, n);
  std::vector<const char*> t = Texts(n, args);
  va_end(args);
  AppendList(combo, current, fn, t.data(), n);
}

// ---- CTlnAttrCombo ------------------------------------------------------------------------

namespace {
CTlnEntry* EntryOf(int slot) {
  // Null for a missing record or a slot outside 0 to KFG_SLOT_COUNT-1; otherwise the record's
  // entry pointer, which callers still test for null.
  if (!g_KfgRecord || slot < 0 || slot >= KFG_SLOT_COUNT) return nullptr;
  return g_KfgRecord->TlnEntries[slot];
}
}  // namespace

CTlnAttrCombo::CTlnAttrCombo(int kind, int slot, int left, int top, int width, int listHeight, unsigned listFlags,
                             unsigned flags)
    : UIW_COMBO_BOX(left, top, width, listHeight, listFlags, flags), CurrentText(""), Kind(kind), Slot(slot) {
  CurrentText = StoredText();
  UIW_COMBO_BOX::Add(new UIW_SCROLL_BAR(kit::ScrollBar::VERTICAL));
  if (CurrentText[0]) UIW_COMBO_BOX::Add(new UIW_STRING(0, 0, 15, CurrentText));
}

const char* CTlnAttrCombo::StoredText() const {
  const CTlnEntry* e = EntryOf(Slot);
  if (!e) return "";
  // Kind 0 is the type text, 1 the rights text, and any other kind the mode text: MenItem 257 when
  // SonstigesMode is set, 256 otherwise.
  switch (Kind) {
    case 0: return e->GetTypeText();
    case 1: return e->GetRightsText();
    default: return MenItem(e->SonstigesMode ? 257 : 256);
  }
}

CTlnAttrCombo& CTlnAttrCombo::AddItem(UI_WINDOW_OBJECT* item) {
  if (IsTextItem(item) && Same(item->Text(), CurrentText)) {
    delete item;
    return *this;
  }
  // A value no item stands for shows as an empty text, not as the first item added.
  const bool keepEmpty = !CurrentText[0] && !CurrentItem() && !UserChanged();
  UIW_COMBO_BOX::Add(item);
  if (keepEmpty) UIW_COMBO_BOX::SetText("");
  return *this;
}

EVENT_TYPE CTlnAttrCombo::Event(const UI_EVENT& event) {
  // The kit handles the event first, so storing reads the text it has left shown.
  EVENT_TYPE r = UIW_COMBO_BOX::Event(event);
  // Only a choice is stored: an attribute nobody chose keeps its value, shown or not.
  if (!IsStoreEvent(event) || !UserChanged()) return r;
  CTlnEntry* e = EntryOf(Slot);
  if (!e) return r;
  // Leaving with typed text that matches no item puts the stored value back on display instead of
  // storing the text.
  if (event.code == kit::S_NON_CURRENT && !CurrentItem()) {
    SetText(StoredText());
    Redisplay();
    return r;
  }
  const std::string shown = Text();
  switch (Kind) {
    case 0: e->SetTypeFromText(shown.c_str()); break;
    case 1: e->SetRightsFromText(shown.c_str()); break;
    // Only the exact MenItem(257) text sets the mode; any other text clears it.
    default: e->SonstigesMode = shown == MenItem(257) ? 1 : 0; break;
  }
  return r;
}
