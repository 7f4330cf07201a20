/*
 * Checks that a data file and a language file hold what the program reads from them, and lists
 * each thing missing as a short text. The data file needs LVFV_TABELLE with every item from 1 to
 * LVFV_COUNT. The language file needs four non-empty string tables, a fixed set of windows and, in
 * HAUPTMENUE, every listed menu item wired to MenuControl. DescribeMissing joins such a list into
 * one line.
 */
#include "configurator/storage_check.h"

#include <memory>

#include "common/object_lookup.h"
#include "config_model/lvfv.h"
#include "configurator/main_menu.h"
#include "configurator/main_window.h"
#include "kit/kit.h"

namespace {

constexpr const char* kTables[] = {"ERR_TABELLE", "MEN_TABELLE", "PRN_TABELLE", "MSG_TABELLE"};

constexpr const char* kWindows[] = {
    "HAUPTMENUE", "WIN_PASS_WORT", "FLASH_STATUS_DLG", "FWZDOSDLG", "FERNWART_KZ_DLG", "INFO_UEBER",
    "FEHLER_PROTO_DLG", "TELB_DLG", "COM_DLG", "ANL_EINST", "VERT_DLG", "RUFGRUPPEN_DLG",
    "CHEF_SEK_DLG", "WIN_FREI_NR", "WIN_VIRT_TLN", "X31DLG", "WINALARM"};

// The main menu by its pull-down menus and the item values below each; the items that
// open a submenu (10180, 81, 84) call nothing themselves, every other one MenuControl.
struct MenuCommands {
  int menu;
  std::vector<int> values;
};
const MenuCommands kMenus[] = {
    {10100, {10101, 10110, 10120, 10130, 10140, 10151, 10152, 10161, 10162, 10171, 10172, 10175, 10176,
             10180, 10190}},
    {10200, {10210, 10215, 10220, 10225, 10226, 10230, 10240, 10250, 10260, 10270, 10280, 10290}},
    {10300, {10311, 10312, 10320, 10330}},
    {10400, {10410, 10420, 10430, 10440, 10450, 10460, 10480, 81, 10181, 10182, 10183, 10184, 10185, 10186,
             10187, 10188}},
    {10500, {10510, 10520, 10530, 84, 10540, 10550, 10560, 10570, 10580}},
    {10600, {10610, 10620, 10630, 10640}},
};
// These three are exempt only from the MenuControl test; they must still exist.
bool OpensSubmenu(int value) { return value == 10180 || value == 81 || value == 84; }

void CheckMainMenu(const kit::Storage& file, std::vector<std::string>& missing) {
  kit::Window menu(0, 0, 1, 1);
  std::string error;
  // A window that is there but fails to load is reported with the loader's error text, and no item
  // is checked.
  if (!file.LoadWindow("HAUPTMENUE", &menu, &error)) {
    missing.push_back("HAUPTMENUE (" + error + ")");
    return;
  }
  for (const MenuCommands& m : kMenus) {
    kit::Object* pull = FindObjectById(m.menu, &menu);
    // A missing pull-down menu is reported once, not once for each of its items.
    if (!pull) {
      missing.push_back("HAUPTMENUE menu " + std::to_string(m.menu));
      continue;
    }
    for (int v : m.values) {
      kit::MenuItem* item = FindMenuItem(pull, v);
      if (!item || (!OpensSubmenu(v) && item->GetUserFunction() != MenuControl))
        missing.push_back("HAUPTMENUE item " + std::to_string(v));
    }
  }
}

}  // namespace

std::vector<std::string> MissingInDataFile(const kit::Storage& file) {
  std::unique_ptr<kit::StringTable> lvfv(file.LoadStringTable("LVFV_TABELLE"));
  // A table that does not load is the only entry, and its items are not listed one by one.
  if (!lvfv) return {"LVFV_TABELLE"};
  std::vector<std::string> missing;
  for (int n = 1; n <= LVFV_COUNT; ++n)
    if (!lvfv->Has(n)) missing.push_back("LVFV_TABELLE item " + std::to_string(n));
  return missing;
}

std::vector<std::string> MissingInLanguageFile(const kit::Storage& file) {
  std::vector<std::string> missing;
  for (const char* name : kTables) {
    std::unique_ptr<kit::StringTable> t(file.LoadStringTable(name));
    // An empty table counts as missing, the same as one that does not load.
    if (!t || t->Count() == 0) missing.push_back(name);
  }
  for (const char* name : kWindows)
    if (!file.HasWindow(name)) missing.push_back(std::string("window ") + name);
  // Without the window the menu is not checked, so its absence is listed once, as a missing
  // window.
  if (file.HasWindow("HAUPTMENUE")) CheckMainMenu(file, missing);
  return missing;
}

std::string DescribeMissing(const char* fileName, const std::vector<std::string>& missing) {
  std::string s = std::string(fileName) + " lacks:";
  // The first entry follows a space and the rest a comma and a space: {"A","B"} for "x" gives "x
  // lacks: A, B", and an empty list gives just "x lacks:".
  for (std::size_t i = 0; i < missing.size(); ++i) s += (i ? ", " : " ") + missing[i];
  return s;
}

bool LanguageFileComplete(const char* fileName) {
  kit::Storage file(fileName);
  // A file that does not open counts as incomplete without any further check.
  return file.Ok() && MissingInLanguageFile(file).empty();
}
