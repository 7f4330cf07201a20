/*
 * Text-entry fields bound to fixed-size buffers of the configuration record, which they write only
 * when the user changed the shown text. CMaskField keeps a snapshot of its displayed text and, on
 * a store event, formats the typed text by its mask into the buffer and sets Stored. CTlnRufField
 * binds an extension's number and checks it after storing; CTlnGebField binds an entry's
 * GebFaktor.
 */
#include <cstring>

#include "common/language_tables.h"
#include "common/message.h"
#include "config_model/input_mask.h"
#include "config_model/kfg_record.h"
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"
#include "configurator/help.h"

namespace {
// Bindings of a missing record or entry go to a scratch text, so nothing outside a field is
// ever written.
char g_ScratchText[KFG_SLOT_COUNT][6];

// Slot -1 is the virtual extension; every other slot goes through GetTlnNumber.
char* TlnNumberOf(int slot) {
  if (!g_KfgRecord) return g_ScratchText[0];
  if (slot == -1) return g_KfgRecord->KfgSystemBlock.VirtTln.Rnr;
  return g_KfgRecord->GetTlnNumber(slot);
}

char* GebFaktorOf(int slot) {
  if (g_KfgRecord && slot >= 0 && slot < KFG_SLOT_COUNT && g_KfgRecord->TlnEntries[slot])
    return g_KfgRecord->TlnEntries[slot]->GebFaktor;
  return g_ScratchText[1];
}
}  // namespace

// The mask's length goes to UIW_STRING, or -1 without a mask. shown_ starts as the initial text,
// so an untouched field never counts as edited.
CMaskField::CMaskField(const char* name, int left, int top, int width, char* buffer, std::size_t size,
                       const char* mask, unsigned flags)
    : UIW_STRING(left, top, width, buffer, mask ? static_cast<int>(std::strlen(mask)) : -1,
                 (flags | kit::OF_AUTO_CLEAR) & ~kit::OF_NO_ALLOCATE),
      Buffer(buffer), BufferSize(size), Mask(mask ? mask : ""), shown_(Text()) {
  SetStringId(name);
}

bool CMaskField::Edited() const { return shown_ != Text(); }

void CMaskField::ShowBuffer() {
  SetText(Buffer);
  shown_ = Text();
  Redisplay();
}

// The snapshot is renewed after storing, so a repeated store event with no new typing returns
// false.
bool CMaskField::StoreByMask(EVENT_TYPE code) {
  if (!Edited()) return false;
  std::string typed = Text();
  FormatByMask(typed.c_str(), Mask, "", Buffer, BufferSize);
  // Only on leaving the field does the display switch to the formatted buffer.
  if (code == kit::S_NON_CURRENT) {
    SetText(Buffer);
    Redisplay();
  }
  shown_ = Text();
  Stored = true;
  return true;
}

EVENT_TYPE CMaskField::Event(const UI_EVENT& event) {
  if (IsStoreEvent(event)) StoreByMask(event.code);
  return UIW_STRING::Event(event);
}

CTlnRufField::CTlnRufField(int helpFlag, int left, int top, int width, int slot, const char* mask, unsigned flags)
    // Every slot's number is three bytes, the virtual extension's too.
    : CMaskField("TLNRUF", left, top, width, TlnNumberOf(slot), 3, mask, flags), Slot(slot), HelpFlag(helpFlag) {}

EVENT_TYPE CTlnRufField::Event(const UI_EVENT& event) {
  // Slot -1, the virtual extension, is stored but never checked here.
  if (IsStoreEvent(event)) {
    // A number nobody changed is not checked: it stays as the record has it.
    if (StoreByMask(event.code) && g_KfgRecord && Slot >= 0) {
      const std::string number = Text();
      const int result = g_KfgRecord->CheckTlnNumber(number.c_str(), Slot);
      if (result != 0) {
        ShowBuffer();  // the check has emptied the record's number
        if (result == -1) ShowMessage(0, MSG_KIND_ERROR, ErrItem(0), number);
        else if (result == -2) ShowMessage(0, MSG_KIND_ERROR, ErrItem(2));
        else ShowMessage(0, MSG_KIND_ERROR, ErrItem(3), number);
      }
    }
    return UIW_STRING::Event(event);
  }
  EVENT_TYPE r = UIW_STRING::Event(event);
  // Help goes after the base handling: to context 100217 with HelpFlag set, and to 100219 without
  // it.
  if (IsHelpRequest(event)) HandleHelpEvent(event, nullptr, HelpFlag ? 100217 : 100219);
  return r;
}

CTlnGebField::CTlnGebField(int left, int top, int width, int slot, unsigned flags)
    : CMaskField("TLNGEB", left, top, width, GebFaktorOf(slot), sizeof(CTlnEntry::GebFaktor), "NNNN", flags) {}
