/*
 * Edits the table of TLN entries (name key, packed two-digit number, group 0 to 4, factor) in a
 * dialog that lists the used slots. RebuildRows collects the positions of used slots into
 * g_GrpAbtRows, which the table shows; selecting a row makes it current in g_GrpAbtCurrent and
 * fills the edit fields through ShowTlnEntry. Add, change and delete check the fields through
 * ReadFields, write into g_TlnIniTable, then reset the current row to GRP_NONE. The dialog
 * registers itself in g_GrpAbtDlg, through which the row callback reaches its fields.
 */
#include "charge_evaluation/grp_abt.h"

#include <cstdio>
#include <cstring>

#include "charge_evaluation/base_settings.h"
#include "charge_evaluation/list_text.h"
#include "charge_evaluation/project_dlg.h"
#include "common/language_tables.h"
#include "common/message.h"
#include "common/object_lookup.h"
#include "common/text_utils.h"
#include "platform/text.h"

CGrpAbtDlg* g_GrpAbtDlg = nullptr;
std::uint8_t g_GrpAbtRows[TLN_INI_COUNT];
std::uint8_t g_GrpAbtRowCount = 0;
std::uint16_t g_GrpAbtCurrent = GRP_NONE;

namespace {

const char kTable[] = "GRP_ABT_TABLE";  // for scripts
const char kName[] = "NAME";
const char kNumber[] = "RNR";
const char kGroup[] = "GRUPPE";
const char kFactor[] = "FAKTOR";

void SetField(kit::Object* record, const char* name, const char* text) {
  if (kit::Object* f = FindObjectByName(name, record)) f->SetText(text);
}

UIW_INTEGER* IntegerField(kit::Object* dialog, int id) { return dynamic_cast<UIW_INTEGER*>(FindObjectById(id, dialog)); }

int Refuse(int msg) {
  ShowMessage(0, MSG_KIND_ERROR, "%s\n%s", MsgItem(msg), MsgItem(MSG_CHECK_ENTRY));
  return 0;
}

// The name is the entry's key in the settings file: these would break the section there.
bool NameFitsTheFile(const char* name) { return name[0] != '[' && !std::strpbrk(name, "=;"); }

}  // namespace

// Packs 0 to 99 as two decimal digits, one per nibble: 42 becomes 4*16+2 = 0x42.
std::uint8_t PackTlnNumber(int n) { return static_cast<std::uint8_t>((n / 10) * 16 + n % 10); }
// Reverses the packing: 0x42 gives 4*10+2 = 42.
int UnpackTlnNumber(std::uint8_t packed) { return (packed >> 4) * 10 + (packed & 0x0F); }

// Counts the slots whose Number is not TLN_UNUSED.
int UsedTlnSlots() {
  int n = 0;
  for (const TlnIniRecord& r : g_TlnIniTable) n += r.Number != TLN_UNUSED;
  return n;
}

void SetCheckState(UI_WINDOW_OBJECT* window, int id, int on) {
  if (auto* b = dynamic_cast<UIW_BUTTON*>(FindObjectById(id, window))) {
    b->SetSelected(on != 0);
    b->Redisplay();
  }
}

int IsChecked(UI_WINDOW_OBJECT* window, int id) {
  auto* b = dynamic_cast<UIW_BUTTON*>(FindObjectById(id, window));
  return b && b->IsSelected() ? 1 : 0;
}

// The fields are found by ids 9 (name), 16 (factor) and 8 (number); a field that is missing is
// skipped.
void ShowTlnEntry(UIW_WINDOW* dialog, const TlnIniRecord* entry) {
  if (!dialog) return;
  kit::Object* name = FindObjectById(9, dialog);
  UIW_INTEGER* factor = IntegerField(dialog, 16);
  UIW_INTEGER* number = IntegerField(dialog, 8);
  const bool used = entry && entry->Number != TLN_UNUSED;
  if (used) {
    // A full Key leaves no room for a terminator, so it is copied into a zeroed buffer one byte
    // longer.
    char key[sizeof entry->Key + 1] = {};
    std::memcpy(key, entry->Key, sizeof entry->Key);
    if (name) name->SetText(key);
    if (factor) factor->Set(entry->Factor);
    if (number) number->Set(UnpackTlnNumber(entry->Number));
  } else {
    if (name) name->SetText("");
    // An empty or unused entry shows the current PTT factor and the default number as a starting
    // point for adding.
    if (factor) factor->Set(g_PttFaktor);
    if (number) number->Set(GRP_DEFAULT_NUMBER);
  }
  const int group = used ? entry->Group : 0;
  // The radios GRP_RADIO_NONE to GRP_RADIO_NONE+4 form the group choice; only the one matching the
  // group is selected, and the first one for group 0.
  for (int g = 0; g <= 4; ++g) SetCheckState(dialog, GRP_RADIO_NONE + g, g == group);
}

// The constructor centres the dialog and adds it to the application's windows itself, so the
// caller only creates it.
CGrpAbtDlg::CGrpAbtDlg(plat::HWND parent) : UIW_WINDOW("GRP_ABT_DLG"), Parent(parent) {
  g_GrpAbtDlg = this;
  g_GrpAbtCurrent = GRP_NONE;
  Table = new UIW_TABLE(2, 6, 35, 5, TLN_INI_COUNT);
  Table->SetStringId(kTable);
  auto* header = new UIW_TABLE_HEADER(35, 1);
  header->Add(new UIW_PROMPT(2, 0, MsgItem(MSG_HEAD_NAME)));
  header->Add(new UIW_PROMPT(13, 0, MsgItem(MSG_HEAD_TLN_NUMBER)));
  header->Add(new UIW_PROMPT(17, 0, MsgItem(MSG_HEAD_GROUP)));
  header->Add(new UIW_PROMPT(26, 0, MsgItem(MSG_HEAD_FACTOR)));
  Table->SetHeader(header);
  auto* record = new UIW_TABLE_RECORD(35, 1, FillGrpAbtRow);
  struct Column { const char* name; int left, width; };
  for (const Column& c : {Column{kName, 1, 12}, Column{kNumber, 13, 4}, Column{kGroup, 17, 9}, Column{kFactor, 26, 9}}) {
    auto* f = new UIW_STRING(c.left, 0, c.width, "");
    f->SetStringId(c.name);
    record->Add(f);
  }
  Table->SetRecord(record);
  Add(Table);
  RebuildRows();
  ShowTlnEntry(this, nullptr);
  // Add stays selectable while at most TLN_INI_COUNT-1 slots are used, that is, while at least one
  // slot is free.
  UpdateAddButton(TLN_INI_COUNT - 1);
  if (kit::Application* app = kit::App()) {
    app->windows().Center(this);
    app->windows().Add(this);
    app->events().Put(UI_EVENT(kit::S_DEINITIALIZE, this));
  }
}

CGrpAbtDlg::~CGrpAbtDlg() {
  if (g_GrpAbtDlg == this) g_GrpAbtDlg = nullptr;
}

EVENT_TYPE CGrpAbtDlg::Event(const UI_EVENT& event) {
  EVENT_TYPE r = UIW_WINDOW::Event(event);
  // Help asked for over the table is left to the table; anywhere else the dialog's help topic
  // opens.
  if (event.type == kit::E_NATIVE && event.message == kit::NM_HELP &&
      !(event.source && Table && event.source->IsDescendantOf(Table)))
    kit::WinHelp(event.hwnd, "Orlin98.hlp", kit::HELP_CONTEXT, HELP_GROUPS);
  return r;
}

// The rows list the positions of used slots in slot order, packed to the front; every entry after
// them holds GRP_ROW_UNUSED.
void CGrpAbtDlg::RebuildRows() {
  g_GrpAbtRowCount = 0;
  for (int i = 0; i < TLN_INI_COUNT; ++i) {
    g_GrpAbtRows[i] = GRP_ROW_UNUSED;
    if (g_TlnIniTable[i].Number != TLN_UNUSED) g_GrpAbtRows[g_GrpAbtRowCount++] = static_cast<std::uint8_t>(i);
  }
  for (int i = g_GrpAbtRowCount; i < TLN_INI_COUNT; ++i) g_GrpAbtRows[i] = GRP_ROW_UNUSED;
  if (Table) {
    Table->SetRows(g_GrpAbtRowCount, g_GrpAbtRows);
    Table->Redisplay();
  }
}

void CGrpAbtDlg::UpdateAddButton(int limit) {
  if (kit::Object* add = FindObjectById(GRP_BUTTON_ADD, this)) {
    add->SetSelectable(UsedTlnSlots() <= limit);
    add->Redisplay();
  }
}

int CGrpAbtDlg::ReadFields(TlnIniRecord& out, int adding) {
  // out starts as an unused, empty record.
  out = TlnIniRecord{0, TLN_UNUSED, 0, {}};
  const kit::Object* nameField = FindObjectById(9, this);
  char name[64];
  std::snprintf(name, sizeof name, "%s", nameField && nameField->Text() ? nameField->Text() : "");
  TrimBlanks(name);
  if (name[0] == '\0') return Refuse(MSG_NAME_EMPTY);
  // The settings file reads back keys of at most 12 characters.
  name[GRP_NAME_MAX] = '\0';
  // Trimmed again, because the cut can leave blanks at the end.
  TrimBlanks(name);
  if (!NameFitsTheFile(name)) return Refuse(MSG_TLN_NAME_CHARS);
  for (int i = 0; i < TLN_INI_COUNT; ++i) {
    const TlnIniRecord& r = g_TlnIniTable[i];
    // When changing an entry, its own name is not counted as a duplicate.
    if (r.Number == TLN_UNUSED || (!adding && i == g_GrpAbtCurrent)) continue;
    // Keys are found without regard to case: a second entry of that name would replace the first.
    if (plat::EqualNoCase(std::string_view(r.Key, strnlen(r.Key, sizeof r.Key)), name)) return Refuse(MSG_TLN_NAME_DOUBLE);
  }
  // Copied without its terminator into the zeroed Key.
  std::memcpy(out.Key, name, std::strlen(name));

  const UIW_INTEGER* factor = IntegerField(this, 16);
  const int f = factor ? factor->Get() : 0;
  // The factor must fit the 16-bit field, 0 to 65535.
  if (f < 0 || f > 0xFFFF) return Refuse(MSG_FACTOR_RANGE);
  out.Factor = static_cast<std::uint16_t>(f);

  const UIW_INTEGER* numberField = IntegerField(this, 8);
  const int n = numberField ? numberField->Get() : 0;
  // Only two decimal digits pack into the number byte.
  if (n < 0 || n > 99) return Refuse(MSG_TLN_NUMBER_RANGE);
  out.Number = PackTlnNumber(n);
  // Duplicate numbers are checked only when adding.
  if (adding)
    for (const TlnIniRecord& r : g_TlnIniTable)
      if (r.Number == out.Number) return Refuse(MSG_TLN_DOUBLE);

  out.Group = 0;
  // The group is 0 when the first radio is selected or no group radio is; otherwise it is the
  // first selected of groups 1 to 4.
  if (!IsChecked(this, GRP_RADIO_NONE))
    for (int g = 1; g <= 4; ++g)
      if (IsChecked(this, GRP_RADIO_NONE + g)) {
        out.Group = static_cast<std::uint8_t>(g);
        break;
      }
  return 1;
}

EVENT_TYPE FillGrpAbtRow(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode) {
  // event.data is a slot position, and positions outside the table are ignored.
  if (g_GrpAbtRowCount == 0 || event.data < 0 || event.data >= TLN_INI_COUNT) return ccode;
  const TlnIniRecord& r = g_TlnIniTable[event.data];
  if (ccode == kit::S_FILL_ROW) {
    char key[sizeof r.Key + 1] = {};
    std::memcpy(key, r.Key, sizeof r.Key);
    char text[24];
    SetField(object, kName, key);
    // %02X shows the packed byte's two nibbles, so the byte 0x42 prints as 42, the decimal number.
    std::snprintf(text, sizeof text, "%02X", r.Number);
    SetField(object, kNumber, text);
    std::snprintf(text, sizeof text, "%d", r.Group);
    SetField(object, kGroup, text);
    SetField(object, kFactor, ThousandthsText(r.Factor).c_str());
  } else if (ccode == kit::S_CURRENT) {
    ShowTlnEntry(g_GrpAbtDlg, &r);
    // Selecting a row makes its slot the current one for change and delete.
    g_GrpAbtCurrent = static_cast<std::uint16_t>(event.data);
  }
  return ccode;
}

EVENT_TYPE CbGruppenDlg(UI_WINDOW_OBJECT* object, const UI_EVENT&, EVENT_TYPE ccode) {
  if (ccode != kit::L_SELECT || !object) return ccode;
  auto* dlg = dynamic_cast<CGrpAbtDlg*>(FindObjectByNameUp("GRP_ABT_DLG", object));
  if (!dlg) return ccode;
  TlnIniRecord entry;
  switch (object->Value()) {
    case GRP_BUTTON_ADD:
      // The new entry goes into the first unused slot.
      if (dlg->ReadFields(entry, 1)) {
        for (TlnIniRecord& r : g_TlnIniTable)
          if (r.Number == TLN_UNUSED) {
            r = entry;
            break;
          }
        g_GrpAbtCurrent = GRP_NONE;
        dlg->RebuildRows();
        dlg->UpdateAddButton(TLN_INI_COUNT - 2);
      }
      break;
    case GRP_BUTTON_CHANGE:
      // GRP_NONE, or any value past the table, means no row is chosen.
      if (g_GrpAbtCurrent >= TLN_INI_COUNT) {
        ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_NO_ROW_CHOSEN), MsgItem(MSG_CHOOSE_TO_CHANGE));
        break;
      }
      // When the fields are refused, the entry stays as it was, and the current row is still
      // cleared.
      if (dlg->ReadFields(entry, 0)) g_TlnIniTable[g_GrpAbtCurrent] = entry;
      if (dlg->Table) dlg->Table->Redisplay();
      g_GrpAbtCurrent = GRP_NONE;
      break;
    case GRP_BUTTON_DELETE:
      if (g_GrpAbtCurrent >= TLN_INI_COUNT) {
        ShowMessage(0, MSG_KIND_INFO, "%s\n%s", MsgItem(MSG_NO_ROW_CHOSEN), MsgItem(MSG_CHOOSE_TO_DELETE));
        break;
      }
      // Deleting only marks the slot unused; its other fields stay until the slot is reused.
      g_TlnIniTable[g_GrpAbtCurrent].Number = TLN_UNUSED;
      ShowTlnEntry(dlg, nullptr);
      g_GrpAbtCurrent = GRP_NONE;
      dlg->RebuildRows();
      dlg->UpdateAddButton(TLN_INI_COUNT - 2);
      break;
    default:
      break;
  }
  return ccode;
}
