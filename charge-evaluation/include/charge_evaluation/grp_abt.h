// The groups and departments window "GRP_ABT_DLG": the extension table g_TlnIniTable (names,
// numbers, charge factors, department 1-4) listed, added to, changed and deleted in place.
// Name (9), factor (16), number (8, decimal), radio buttons 27 (no group) and 28-31 (groups
// 1-4); buttons add (35), change (36) and delete (39).
#pragma once
#include <cstdint>

#include "common/settings.h"
#include "kit/kit.h"
#include "platform/messages.h"

class CGrpAbtDlg : public UIW_WINDOW {
 public:
  explicit CGrpAbtDlg(plat::HWND parent);
  ~CGrpAbtDlg() override;
  EVENT_TYPE Event(const UI_EVENT& event) override;
  // 1 when the fields hold an entry that may be taken (out), 0 after saying why not.
  int ReadFields(TlnIniRecord& out, int adding);
  // The row list from the used slots, shown again.
  void RebuildRows();
  // The add button: disabled when more than limit slots are used.
  void UpdateAddButton(int limit);

  plat::HWND Parent;
  UIW_TABLE* Table = nullptr;
};

extern CGrpAbtDlg* g_GrpAbtDlg;
extern std::uint8_t g_GrpAbtRows[TLN_INI_COUNT];  // used slots in slot order, GRP_ROW_UNUSED after
extern std::uint8_t g_GrpAbtRowCount;
extern std::uint16_t g_GrpAbtCurrent;  // slot of the chosen row, GRP_NONE: none
inline constexpr std::uint16_t GRP_NONE = 0x7FFF;
inline constexpr std::uint8_t GRP_ROW_UNUSED = 127;

// Packs a two-digit decimal extension number into its nibbles (21 -> 0x21) and back.
std::uint8_t PackTlnNumber(int n);
int UnpackTlnNumber(std::uint8_t packed);
int UsedTlnSlots();

EVENT_TYPE FillGrpAbtRow(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);
// Shows an entry in the fields; null or an unused one: the defaults of a new entry.
void ShowTlnEntry(UIW_WINDOW* dialog, const TlnIniRecord* entry);
void SetCheckState(UI_WINDOW_OBJECT* window, int id, int on);
int IsChecked(UI_WINDOW_OBJECT* window, int id);
EVENT_TYPE CbGruppenDlg(UI_WINDOW_OBJECT* object, const UI_EVENT& event, EVENT_TYPE ccode);

inline constexpr int GRP_BUTTON_ADD = 35;     // '#'
inline constexpr int GRP_BUTTON_CHANGE = 36;  // '$'
inline constexpr int GRP_BUTTON_DELETE = 39;  // '\''
inline constexpr int GRP_RADIO_NONE = 27;     // 28-31: groups 1-4
inline constexpr int GRP_NAME_MAX = 12;       // what the settings file reads back
inline constexpr int GRP_DEFAULT_NUMBER = 10;
inline constexpr unsigned long HELP_GROUPS = 200073;

inline constexpr int MSG_HEAD_TLN_NUMBER = 86;
inline constexpr int MSG_HEAD_GROUP = 87;
inline constexpr int MSG_HEAD_FACTOR = 88;
inline constexpr int MSG_TLN_DOUBLE = 85;
inline constexpr int MSG_TLN_NAME_CHARS = 930;   // '=', ';' or a leading '['
inline constexpr int MSG_TLN_NAME_DOUBLE = 931;
inline constexpr int MSG_TLN_NUMBER_RANGE = 932;
