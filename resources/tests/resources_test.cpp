// The shipped storage files: they load, hold every table, window and object the programs
// look up, and their texts fit the fields and choice lists they end up in.
// std::regex of GCC 12 trips a false -Wmaybe-uninitialized inside <functional>; clang has no
// such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "kit/encoding.h"
#include "kit/kit.h"
#include "platform/text.h"

using namespace kit;

namespace {
// Returns the event code it is given unchanged; registered under each callback name in kFns so
// that windows naming those callbacks can be built.
EventCode Dummy(Object*, const UIEvent&, EventCode c) { return c; }
// The list ends with a null pair; RegisterUserFunctions is called with it before any window is
// built.
const UserFunctionEntry kFns[] = {
    {"MenuControl", Dummy},   {"PwMenuControl", Dummy},  {"FwzErrListControl", Dummy}, {"CbGebTelbDlg", Dummy},
    {"CbTelbSearchDlg", Dummy}, {"RufgruppenControl", Dummy}, {"ChefSekControl", Dummy}, {"CbMenu", Dummy},
    {"CbAnrListeDlg", Dummy}, {"CbGebListeDlg", Dummy}, {"CbGruppenDlg", Dummy},   {"CbProjekteDlg", Dummy},
    {nullptr, nullptr}};

// The five Tarvel98 language files; the German one is the base the others are compared with.
const char* kLanguages[] = {"Tarvel98.GER", "Tarvel97.GB", "Tarvel98.FRA", "Tarvel98.ITA", "Tarvel98.NL"};

// The Storage is built while a local Application has CTI_PROGRAM_DIR as its search path, so the
// name is looked up in the program folder.
std::unique_ptr<Storage> Open(const char* name) {
  Application app(0, nullptr);
  app.searchPath() = SearchPath({CTI_PROGRAM_DIR});
  return std::make_unique<Storage>(name);
}

// Objects each stored window must hold: "#n" by number, otherwise by name.
struct Needs {
  const char* window;
  // Patterns as FindDeep reads them: "#-5" asks for number id -5, "TELB_EDIT_NAME" for that string
  // id.
  std::vector<std::string> objects;
};
// Windows of the Tarvel98 language files and what each must hold; an empty list only checks that
// the window loads without a storage error.
const Needs kTarvel[] = {
    {"HAUPTMENUE", {"#10100", "#10200", "#10300", "#10400", "#10500", "#10600", "#-5"}},
    {"WIN_PASS_WORT", {"#5", "#3"}},
    {"FLASH_STATUS_DLG", {"#1", "#25", "FLASH_AKTIV_TITEL", "FLASH_VER_STRING1", "FLASH_LAND_STRING1",
                          "FLASH_OEM_STRING1", "FLASH_INTVER_STRING1", "FLASH_CRC_STRING1"}},
    {"FWZDOSDLG", {}},
    {"FERNWART_KZ_DLG", {"#7"}},
    {"INFO_UEBER", {}},
    {"FEHLER_PROTO_DLG", {"#1", "#8"}},
    {"TELB_DLG", {"#7", "#33", "#35", "#36", "#23", "TELB_EDIT_NAME", "#-5"}},
    {"COM_DLG", {"#3", "#11", "#26", "#20", "#21", "#23", "#24", "#25"}},
    {"ANL_EINST", {}},
    {"VERT_DLG", {"#-5"}},
    {"RUFGRUPPEN_DLG", {"#32", "#18", "#10", "#25", "#34", "#20", "#12", "#27", "#31", "#17", "#9", "#24",
                        "#35", "#21", "#13", "#28", "#36", "#22", "#15", "#29"}},
    {"CHEF_SEK_DLG", {"#44", "#30", "#36", "#58", "#64", "#68", "#47", "#49", "#33", "#39", "#60", "#62", "#66",
                      "#70", "SEK1_AKTIV", "SEK1_CHEF1_AKTIV", "SEK1_CHEF2_AKTIV", "SEK2_AKTIV",
                      "SEK2_CHEF1_AKTIV", "SEK2_CHEF2_AKTIV"}},
    {"WIN_FREI_NR", {"#-5"}},
    {"WIN_VIRT_TLN", {}},
    {"X31DLG", {}},
    {"WINALARM", {"#-5"}},
};
// The same for the ORLIN98 storage files.
const Needs kOrlin[] = {
    {"GEB_AUSW", {}},
    {"GEB_LISTE_DLG", {"#100", "STAT_GEB_1", "STAT_GEB_2", "STAT_GEB_3", "GEB_BUT_EINH_BETR", "GEB_BUT_TEL_EIN"}},
    {"ANR_LISTE_DLG", {"STAT_ANR_1", "STAT_ANR_2"}},
    {"FILTER_DLG", {"FILTER_DATE_VON", "FILTER_DATE_BIS", "FILTER_TIME_VON", "FILTER_TIME_BIS", "FILTER_EDIT_DM",
                    "FILTER_EDIT_PF", "FILTER_SEPARATOR", "FILTER_TLN_BOX", "FILTER_PRJ_BOX", "FILTER_AMT_BOX", "FILTER_GRUPPE_BOX"}},
    {"GEB_READ_DLG", {"TEXT_DATENSATZ", "BUTT_ABORT"}},
    {"GRUNDEINSTELL", {"#33", "#36", "#39"}},
    {"INFO_UEBER_GEB", {}},
    {"TELB_DLG", {"#7", "#33", "#35", "#36", "#23", "TELB_EDIT_NAME"}},
    {"GRP_ABT_DLG", {"#9", "#16", "#8", "#27", "#28", "#29", "#30", "#31", "#35", "#36", "#39"}},
    {"COM_DLG", {"#3", "#11", "#24", "#20", "#21", "#23"}},
    {"PROJECT_DLG", {"#9", "#8", "#12", "#13", "#14"}},
};

// Searches depth first in child order, testing each child before its subtree. A pattern starting
// with '#' compares NumberId with the number after it ("#-5" gives -5). Any other pattern compares
// StringId, which may be null. A root that is no Container yields null.
Object* FindDeep(Object* root, const std::string& pattern) {
  auto* c = dynamic_cast<Container*>(root);
  if (!c) return nullptr;
  for (Object* o : c->Children()) {
    bool hit = pattern[0] == '#' ? o->NumberId() == std::stoi(pattern.substr(1))
                              : (o->StringId() && pattern == o->StringId());
    if (hit) return o;
    if (Object* deeper = FindDeep(o, pattern)) return deeper;
  }
  return nullptr;
}

// Registers the callbacks first, since windows refer to them by name; each window must load
// without a storage error and hold every listed object anywhere below it.
void CheckWindows(Storage& s, const Needs* needs, size_t count) {
  RegisterUserFunctions(kFns);
  for (size_t i = 0; i < count; ++i) {
    Window w(needs[i].window, &s);
    EXPECT_TRUE(w.StorageError().empty()) << s.Path() << ": " << w.StorageError();
    for (const std::string& o : needs[i].objects)
      EXPECT_NE(FindDeep(&w, o), nullptr) << s.Path() << " " << needs[i].window << " lacks " << o;
  }
}
}  // namespace

TEST(Resources, TarvDataHoldsTheFiftyLvfvItems) {
  auto s = Open("TarvData.Dat");
  ASSERT_TRUE(s->Ok()) << s->Error();
  // The table must hold every number from 1 to 50.
  std::unique_ptr<StringTable> t(s->LoadStringTable("LVFV_TABELLE"));
  ASSERT_TRUE(t);
  for (int n = 1; n <= 50; ++n) EXPECT_TRUE(t->Has(n)) << "LVFV " << n;
  EXPECT_EQ(std::string(t->Text(6)).substr(0, 3), "74X");
  EXPECT_EQ(std::string(t->Text(7)).substr(0, 3), "52X");
  EXPECT_EQ(std::string(t->Text(8)).substr(0, 3), "310");
  std::set<std::string> models;
  // Numbers 10 to 16 must be seven distinct texts; 9 must equal one of them, and 17 to 19 none.
  for (int n = 10; n <= 16; ++n) models.insert(t->Text(n));
  EXPECT_EQ(models.size(), 7u);
  EXPECT_TRUE(models.count(t->Text(9)));  // a new configuration gets one of the models
  for (int n = 17; n <= 19; ++n) EXPECT_FALSE(models.count(t->Text(n)));
  std::set<std::string> help;
  // Numbers 20 to 30 must give eleven distinct texts, and 31 to 45 fifteen.
  for (int n = 20; n <= 30; ++n) help.insert(t->Text(n));
  EXPECT_EQ(help.size(), 11u);
  std::set<std::string> languages;
  for (int n = 31; n <= 45; ++n) languages.insert(t->Text(n));
  EXPECT_EQ(languages.size(), 15u);
  // Numbers 46 to 48 must fit 8, 5 and 5 bytes, and 48 must be digits only.
  EXPECT_LE(std::strlen(t->Text(46)), 8u);
  EXPECT_LE(std::strlen(t->Text(47)), 5u);
  EXPECT_LE(std::strlen(t->Text(48)), 5u);
  EXPECT_EQ(std::string(t->Text(48)).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(t->Text(49)[0], '*');  // both optional commands are offered
  EXPECT_NE(t->Text(50)[0], '*');
}

TEST(Resources, LanguageFilesHoldTheSameTablesAndTheWindows) {
  auto ger = Open("Tarvel98.GER");
  ASSERT_TRUE(ger->Ok()) << ger->Error();
  for (const char* file : kLanguages) {
    auto s = Open(file);
    ASSERT_TRUE(s->Ok()) << s->Error();
    // Each language must hold the German file's four tables with the same count and the same
    // numbers present from 0 to 400.
    for (const char* table : {"MEN_TABELLE", "MSG_TABELLE", "ERR_TABELLE", "PRN_TABELLE"}) {
      std::unique_ptr<StringTable> mine(s->LoadStringTable(table)), base(ger->LoadStringTable(table));
      ASSERT_TRUE(mine && base) << file << " " << table;
      EXPECT_EQ(mine->Count(), base->Count()) << file << " " << table;
      for (int n = 0; n <= 400; ++n) EXPECT_EQ(mine->Has(n), base->Has(n)) << file << " " << table << " " << n;
    }
    CheckWindows(*s, kTarvel, std::size(kTarvel));
    // The first Menu among the main window's children is the menu bar; a value found anywhere
    // below it by FindByValue counts.
    Window main("HAUPTMENUE", s.get());
    Menu* bar = nullptr;
    for (Object* o : main.Children())
      if ((bar = dynamic_cast<Menu*>(o))) break;
    ASSERT_NE(bar, nullptr);
    for (int v : {10101, 10110, 10120, 10130, 10140, 10151, 10152, 10161, 10162, 10171, 10172, 10175, 10176,
                  10180, 10181, 10182, 10183, 10184, 10185, 10186, 10187, 10188, 10190, 10210, 10215, 10220,
                  10225, 10226, 10230, 10240, 10250, 10260, 10270, 10280, 10290, 10311, 10312, 10320, 10330,
                  10410, 10420, 10430, 10440, 10450, 10460, 10480, 81, 10510, 10520, 10530, 84, 10540, 10550,
                  10560, 10570, 10580, 10610, 10620, 10630, 10640})
      EXPECT_NE(bar->FindByValue(v), nullptr) << file << " menu value " << v;
    // The pull-down found by FindChild with 10500 must have entries.
    auto* options = dynamic_cast<MenuItem*>(bar->FindChild(10500));
    ASSERT_NE(options, nullptr);
    EXPECT_NE(options->Count(), 0);
    // The value sits somewhere below that pull-down menu.
    auto in = [&](int menu, int value) {
      // Walks every descendant of the pull-down found by FindChild(menu) with an explicit stack,
      // without stopping at the first hit; a missing pull-down yields false.
      auto* item = dynamic_cast<MenuItem*>(bar->FindChild(menu));
      if (!item) return false;
      bool found = false;
      std::vector<Object*> stack(item->Children().begin(), item->Children().end());
      while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->Value() == value) found = true;
        if (auto* c = dynamic_cast<Container*>(o)) stack.insert(stack.end(), c->Children().begin(), c->Children().end());
      }
      return found;
    };
    for (int v : {10175, 10180}) EXPECT_TRUE(in(10100, v));
    for (int v : {10226, 10240}) EXPECT_TRUE(in(10200, v));
    EXPECT_TRUE(in(10300, 10312));
    for (int v : {10440, 10450, 10460, 10480, 81}) EXPECT_TRUE(in(10400, v));
    for (int v : {84, 10540, 10550, 10560, 10570, 10580}) EXPECT_TRUE(in(10500, v));
    // The help commands have a menu of their own, the last one of the bar.
    for (int v : {10610, 10620, 10630, 10640}) EXPECT_TRUE(in(10600, v)) << file << " " << v;
    ASSERT_FALSE(bar->Children().empty());
    // The last child of the bar must carry NumberId 10600.
    EXPECT_EQ(bar->Children().back()->NumberId(), 10600) << file;
  }
}

TEST(Resources, MenTextsFitTheirFieldsAndStayDistinctInTheirLists) {
  // from and to are inclusive, and max is a byte count measured with strlen.
  struct Limit { int from, to; size_t max; };
  // MEN 100 is also the not-set text of a five-character time field.
  const Limit limits[] = {{100, 100, 5}, {181, 181, 10}, {145, 145, 10}, {230, 230, 10}, {204, 205, 9},
                          {258, 258, 24}, {270, 270, 5}, {300, 302, 29}, {5, 5, 39}, {8, 11, 39}, {306, 308, 19}};
  // Every number of each list must exist and give a distinct text, so no two choices of one list
  // read alike.
  const std::vector<std::vector<int>> lists = {
      {0, 1, 2, 3, 4}, {5, 8, 9, 10, 11}, {5, 6, 7}, {153, 154, 155, 156, 157, 158, 159}, {300, 301, 302},
      {306, 307, 308}, {190, 191, 192, 193, 194, 195, 196}, {198, 199, 200, 201, 15, 202}, {181, 145, 230},
      {204, 205}, {123, 124}, {127, 128}};
  for (const char* file : kLanguages) {
    auto s = Open(file);
    ASSERT_TRUE(s->Ok());
    std::unique_ptr<StringTable> men(s->LoadStringTable("MEN_TABELLE"));
    for (const Limit& l : limits)
      for (int n = l.from; n <= l.to; ++n) {
        EXPECT_TRUE(men->Has(n)) << file << " MEN " << n;
        EXPECT_LE(std::strlen(men->Text(n)), l.max) << file << " MEN " << n;
      }
    for (const auto& list : lists) {
      std::set<std::string> seen;
      for (int n : list) {
        EXPECT_TRUE(men->Has(n)) << file << " MEN " << n;
        // insert's second member is false when the text is already in the set, which marks a
        // repeat.
        EXPECT_TRUE(seen.insert(men->Text(n)).second) << file << " MEN " << n << " repeats a text of its list";
      }
    }
  }
}

TEST(Resources, OrlinStorageHoldsItsTableAndWindows) {
  auto s = Open("ORLIN98.DAT");
  ASSERT_TRUE(s->Ok()) << s->Error();
  std::unique_ptr<StringTable> msg(s->LoadStringTable("MSG_TABELLE"));
  ASSERT_TRUE(msg);
  EXPECT_NE(std::strstr(msg->Text(22), "%s"), nullptr);  // the overwrite question names the file
  auto ger = Open("Tarvel98.GER");
  std::unique_ptr<StringTable> tmsg(ger->LoadStringTable("MSG_TABELLE"));
  // MSG 78 of the German Tarvel98 file must also hold a %s conversion.
  EXPECT_NE(std::strstr(tmsg->Text(78), "%s"), nullptr);
  CheckWindows(*s, kOrlin, std::size(kOrlin));
  Window main("GEB_AUSW", s.get());
  Menu* bar = nullptr;
  for (Object* o : main.Children())
    if ((bar = dynamic_cast<Menu*>(o))) break;
  ASSERT_NE(bar, nullptr);
  for (int v : {101, 102, 104, 105, 106, 107, 201, 202, 301, 302, 303, 304, 305, 402, 404, 405, 406, 501, 502, 503, 504})
    EXPECT_NE(bar->FindByValue(v), nullptr) << "menu value " << v;
}

// Every item of every menu has its own keyboard letter: one '&' ("&&" is a plain '&'),
// different (in any case) from the letters of the items beside it.
TEST(Resources, EveryMenuItemHasItsOwnLetterInEveryLanguage) {
  // ORLIN98 files are checked through their GEB_AUSW window, Tarvel98 files through HAUPTMENUE.
  struct File { const char* name; const char* window; };
  const File files[] = {{"Tarvel98.GER", "HAUPTMENUE"},    {"Tarvel97.GB", "HAUPTMENUE"},
                        {"Tarvel98.FRA", "HAUPTMENUE"},    {"Tarvel98.ITA", "HAUPTMENUE"},
                        {"Tarvel98.NL", "HAUPTMENUE"},     {"ORLIN98.GER.DAT", "GEB_AUSW"},
                        {"ORLIN98.GB.DAT", "GEB_AUSW"},    {"ORLIN98.FRA.DAT", "GEB_AUSW"},
                        {"ORLIN98.ITA.DAT", "GEB_AUSW"},   {"ORLIN98.NL.DAT", "GEB_AUSW"}};
  // Collects the ToLower1252 form of the character after each '&' and skips "&&". The i + 1 bound
  // ignores a final '&'. For "&Datei && &Ende" it yields two letters, so that item fails the
  // one-letter check.
  auto letters = [](const std::string& text) {
    std::string found;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] != '&') found += static_cast<char>(plat::ToLower1252(static_cast<unsigned char>(text[i + 1])));
      ++i;
    }
    return found;
  };
  RegisterUserFunctions(kFns);
  for (const File& f : files) {
    auto s = Open(f.name);
    ASSERT_TRUE(s->Ok()) << s->Error();
    Window main(f.window, s.get());
    Menu* bar = nullptr;
    for (Object* o : main.Children())
      if ((bar = dynamic_cast<Menu*>(o))) break;
    ASSERT_NE(bar, nullptr) << f.name;
    int menus = 0;
    // A stack of menus still to check, each paired with a path of item texts for the failure
    // message.
    std::vector<std::pair<Container*, std::string>> todo = {{bar, "menu bar"}};
    while (!todo.empty()) {
      auto [menu, where] = todo.back();
      todo.pop_back();
      ++menus;
      // Letters need only differ among the items of one menu, so the map starts empty for each.
      std::map<char, std::string> taken;
      for (Object* o : menu->Children()) {
        auto* item = dynamic_cast<MenuItem*>(o);
        if (!item) continue;
        const std::string text = item->Text(), l = letters(text);
        EXPECT_EQ(l.size(), 1u) << f.name << ", " << where << ": \"" << text << "\" needs one letter";
        if (l.size() == 1) {
          auto [at, fresh] = taken.emplace(l[0], text);
          EXPECT_TRUE(fresh) << f.name << ", " << where << ": \"" << text << "\" and \"" << at->second
                             << "\" share the letter " << l;
        }
        // An item with children is a submenu and is checked in turn with its own letters.
        if (!item->Children().empty()) todo.push_back({item, where + " > " + text});
      }
    }
    EXPECT_GT(menus, 5) << f.name;  // the bar and its menus were walked
  }
}

namespace {
// Declared here because the translation test below uses it before its definition further down.
bool Neutral(const std::string& language, const std::string& text);
}

// Each language's ORLIN98.DAT holds the German file's message numbers, with the same
// conversions, and the same windows.
TEST(Resources, OrlinStorageInEveryLanguage) {
  auto ger = Open("ORLIN98.GER.DAT");
  ASSERT_TRUE(ger->Ok()) << ger->Error();
  std::unique_ptr<StringTable> gmsg(ger->LoadStringTable("MSG_TABELLE"));
  ASSERT_TRUE(gmsg);
  // Collects the character after each '%' in order, jumping two bytes so "%%" counts once. For
  // example, "%s von %d" gives "sd", and each translation must give the same string.
  auto conversions = [](const char* t) {
    std::string c;
    for (const char* p = std::strchr(t, '%'); p; p = std::strchr(p + 2, '%')) c += p[1];
    return c;
  };
  for (const char* file : {"ORLIN98.GB.DAT", "ORLIN98.FRA.DAT", "ORLIN98.ITA.DAT", "ORLIN98.NL.DAT"}) {
    auto s = Open(file);
    ASSERT_TRUE(s->Ok()) << s->Error();
    std::unique_ptr<StringTable> msg(s->LoadStringTable("MSG_TABELLE"));
    ASSERT_TRUE(msg) << file;
    // Numbers 0 to 999 must exist alike in both files. Where both hold a text, its conversions
    // must match, and it must differ from the German text unless Neutral accepts it.
    for (int n = 0; n < 1000; ++n) {
      EXPECT_EQ(msg->Has(n), gmsg->Has(n)) << file << " MSG " << n;
      if (msg->Has(n) && gmsg->Has(n)) {
        EXPECT_EQ(conversions(msg->Text(n)), conversions(gmsg->Text(n))) << file << " MSG " << n;
        if (!Neutral(file, msg->Text(n))) {
          EXPECT_STRNE(msg->Text(n), gmsg->Text(n)) << file << " MSG " << n << " is not translated";
        }
      }
    }
    CheckWindows(*s, kOrlin, std::size(kOrlin));
  }
}

namespace {

// A text number the code asks for, and where it does.
struct Asked {
  std::string table;  // MEN, MSG, ERR or PRN
  int number;
  // Source path relative to CTI_SOURCE_DIR and line, shown when a number is missing.
  std::string where;
};

// The values an expression can give when it is a literal or a chain of `?:` with literal
// arms: "8", "value == 10152 ? 8 : 11", "a ? 302 : b ? 300 : -1". Anything computed
// ("152 + day", "men") gives none; those numbers are held by the choice lists above.
std::vector<int> LiteralValues(const std::string& expr) {
  std::vector<int> out;
  static const std::regex number(R"(\s*(\d+)\s*)");
  std::vector<std::string> parts;
  size_t from = 0;
  // Splits at every '?' and ':' alike, so "a ? 302 : b ? 300 : -1" becomes "a ", " 302 ", " b ", "
  // 300 " and " -1".
  for (size_t i = 0; i <= expr.size(); ++i)
    if (i == expr.size() || expr[i] == '?' || expr[i] == ':') {
      parts.push_back(expr.substr(from, i - from));
      from = i + 1;
    }
  std::smatch m;
  // Only parts that are digits with blanks around them count. The example gives 302 and 300, while
  // "-1" (a sign) and "value == 10152" (other text) give nothing.
  for (const std::string& p : parts)
    if (std::regex_match(p, m, number)) out.push_back(std::stoi(m[1]));
  return out;
}

// Reads the program code (not its tests) for the text numbers it asks for: the table lookups
// called with a literal number or a `?:` of literals, the phone book's message numbers, a
// job's finishing message, the reports of the configuration checks, MEN numbers assigned to
// a `men` variable, the choice lists and the job titles.
std::vector<Asked> NumbersTheCodeAsksFor() {
  namespace fs = std::filesystem;
  // Maps each lookup function matched by call to its table.
  const std::map<std::string, std::string> lookups = {
      {"MsgItem", "MSG"}, {"MsgText", "MSG"}, {"TelbMsg", "MSG"}, {"ErrItem", "ERR"}, {"ErrText", "ERR"},
      {"MenItem", "MEN"}, {"MenText", "MEN"}, {"PrnItem", "PRN"}, {"PrnText", "PRN"}};
  // The argument may hold no parentheses, so a call whose argument is itself a call is not matched
  // at all.
  static const std::regex call(R"(\b(MsgItem|MsgText|TelbMsg|ErrItem|ErrText|MenItem|MenText|PrnItem|PrnText)\(([^()]*)\))");
  // ErrorBox's first argument, when it is a plain number, is an MSG number.
  static const std::regex errorBox(R"(\bErrorBox\(\s*(\d+)\s*,)");
  // FinishJob's arguments after the first, read as a literal or a ?: of literals.
  static const std::regex finish(R"(\bFinishJob\(\s*\w+\s*,\s*([^()]*)\))");
  // KfgReport's second argument is an ERR number. A fourth numeric argument, after a third that
  // may end in "()", is a second one.
  static const std::regex report(R"(\bKfgReport\(\s*\w+\s*,\s*(\d+)(?:\s*,[^,()]*(?:\(\))?\s*,\s*(\d+))?\s*\))");
  static const std::regex reportMsg(R"(\bKfgReportMsg\(\s*\w+\s*,\s*(\d+))");
  // The right side of any assignment to a variable named men, up to the semicolon.
  static const std::regex men(R"(\bmen\s*=\s*([^;]*);)");
  // Initializer lists of g_JobTitleIds entries and of arrays named k...Choices; every nonzero
  // number in them is a MEN number.
  static const std::regex menList(R"((?:g_JobTitleIds\[[^\]]*\]|k\w*Choices\[\])\s*=\s*\{([^}]*)\})");
  std::vector<Asked> asked;
  // Every folder of Tarvel98 that shows texts of its language file; one not built yet is skipped.
  for (const char* folder : {"common", "config-model", "configurator", "config-windows"}) {
    for (const char* part : {"src", "include"}) {
      fs::path dir = fs::path(CTI_SOURCE_DIR) / folder / part;
      // A folder missing from the source tree is skipped.
      if (!fs::exists(dir)) continue;
      for (const auto& f : fs::recursive_directory_iterator(dir)) {
        const std::string ext = f.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(f.path());
        std::stringstream all;
        all << in.rdbuf();
        const std::string code = all.str();
        // Turns a match position into the relative path and a 1-based line number, counting the
        // newlines before it.
        auto where = [&](std::ptrdiff_t at) {
          return f.path().lexically_relative(CTI_SOURCE_DIR).string() + ":" +
                 std::to_string(1 + std::count(code.begin(), code.begin() + at, '\n'));
        };
        // Runs one pattern over the whole file text and hands each match and its place to take.
        auto each = [&](const std::regex& re, auto&& take) {
          for (auto it = std::sregex_iterator(code.begin(), code.end(), re); it != std::sregex_iterator(); ++it)
            take(*it, where(it->position()));
        };
        each(call, [&](const std::smatch& m, const std::string& at) {
          for (int n : LiteralValues(m[2])) asked.push_back({lookups.at(m[1]), n, at});
        });
        each(errorBox, [&](const std::smatch& m, const std::string& at) { asked.push_back({"MSG", std::stoi(m[1]), at}); });
        each(finish, [&](const std::smatch& m, const std::string& at) {
          for (int n : LiteralValues(m[1])) asked.push_back({"MSG", n, at});
        });
        each(report, [&](const std::smatch& m, const std::string& at) {
          asked.push_back({"ERR", std::stoi(m[1]), at});
          if (m[2].matched) asked.push_back({"ERR", std::stoi(m[2]), at});
        });
        each(reportMsg, [&](const std::smatch& m, const std::string& at) { asked.push_back({"MSG", std::stoi(m[1]), at}); });
        each(men, [&](const std::smatch& m, const std::string& at) {
          for (int n : LiteralValues(m[1])) asked.push_back({"MEN", n, at});
        });
        each(menList, [&](const std::smatch& m, const std::string& at) {
          std::string list = m[1];
          static const std::regex item(R"(\d+)");
          for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
            if (int n = std::stoi(it->str()); n != 0) asked.push_back({"MEN", n, at});
        });
      }
    }
  }
  return asked;
}

// Texts that are the same in every language, or that are spelt the same in one language as in
// German. Texts without a letter besides their conversions (numbers, "--:--", "%s - %s") are
// neutral anyway.
bool Neutral(const std::string& language, const std::string& text) {
  // Texts that may stay the same in every language.
  static const std::set<std::string> everywhere = {
      "MSN", "MSN %d:", "DDI", "CTI", "ISDN", "DDE", "R1", "R2", "R3", "R4", "R5", "R6", "X.31", "X.31 B", "X.31 D",
      "Tarvel98", "OK", "OEM:", "PIN:", "PIN", "A", "B", "MSN %d", "COM1", "COM2", "COM3", "COM4", "Deutsch", "English", "Fran\xE7" "ais",
      "Italiano", "Nederlands", "kHz"};
  // Texts allowed to equal the German one only in the named file.
  static const std::set<std::pair<std::string, std::string>> spelt = {
      {"Tarvel97.GB", "Name:"},  {"Tarvel97.GB", "Version:"}, {"Tarvel97.GB", "normal"}, {"Tarvel98.FRA", "normal"},
      {"Tarvel98.NL", "extern"}, {"Tarvel98.NL", "intern"},   {"Tarvel98.NL", "Land:"},  {"Tarvel98.NL", "Nummer:"},
      // listing lines
      {"Tarvel98.NL", "ja"}, {"Tarvel97.GB", "Alarm"}, {"Tarvel98.NL", "Alarm"}, {"Tarvel97.GB", "Hotline"},
      {"Tarvel98.NL", "Hotline"}, {"Tarvel98.FRA", "Profil %d"}, {"Tarvel98.FRA", "Profil"}, {"Tarvel98.FRA", "Profil A"},
      {"Tarvel98.FRA", "Profil B"}, {"Tarvel98.NL", "Klasse"}, {"Tarvel98.NL", "Chef 1"}, {"Tarvel98.NL", "Chef 2"}, {"Tarvel98.NL", "Varianten"},
      // weekday abbreviations
      {"Tarvel97.GB", "Mo"}, {"Tarvel97.GB", "Fr"}, {"Tarvel97.GB", "Sa"}, {"Tarvel98.FRA", "Sa"},
      {"Tarvel98.FRA", "Di"}, {"Tarvel98.ITA", "Sa"}, {"Tarvel98.ITA", "Do"}, {"Tarvel98.NL", "Di"},
      {"Tarvel98.NL", "Do"},
      // the charge lists
      {"ORLIN98.NL.DAT", "Datum"}, {"ORLIN98.NL.DAT", "Alle"}, {"ORLIN98.NL.DAT", "Namen"}};
  // A menu item's mnemonic and its "..." do not make it a word; nor do a listing line's
  // newlines, indent, value brackets and closing colon.
  std::string bare = std::regex_replace(text, std::regex(R"(&|\.\.\.$)"), "");
  // First lookup after dropping every '&' and a trailing "...".
  if (everywhere.count(bare) || spelt.count({language, bare})) return true;
  // Nor do the wildcards of a listing-import pattern ("*Alarm:*", "*Profil <*").
  bare = std::regex_replace(bare, std::regex(R"(^\*|( <)?\*$)"), "");
  // Drops leading newlines and blanks, plus a trailing ":" or value bracket such as ": <%-5s>", so
  // "\n  Alarm: <%s>" is looked up as "Alarm".
  bare = std::regex_replace(bare, std::regex(R"(^[\n ]+|:? *<%[-0-9]*[sd]>$|:$)"), "");
  if (everywhere.count(bare) || spelt.count({language, bare})) return true;
  // With the conversions removed, a text left without any letter is neutral; "%s - %s" leaves " -
  // ".
  std::string letters = std::regex_replace(bare, std::regex("%[-0-9]*[sdxX]"), "");
  return std::none_of(letters.begin(), letters.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Pre-order over the object tree, keeping only non-empty texts, so two windows with the same
// objects give lists of equal length and order.
void CollectTexts(kit::Object* o, std::vector<std::string>& out) {
  if (const char* t = o->Text(); t && *t) out.push_back(t);
  if (auto* c = dynamic_cast<Container*>(o))
    for (Object* child : c->Children()) CollectTexts(child, out);
}

}  // namespace

TEST(Resources, EveryTextNumberTheCodeAsksForIsInEveryLanguageFile) {
  const std::vector<Asked> asked = NumbersTheCodeAsksFor();
  ASSERT_GT(asked.size(), 100u) << "the code scan found too little: has the code moved?";
  for (const char* file : kLanguages) {
    auto s = Open(file);
    ASSERT_TRUE(s->Ok()) << s->Error();
    std::map<std::string, std::unique_ptr<StringTable>> tables;
    // Each short name is loaded as the table "<name>_TABELLE".
    for (const char* t : {"MEN", "MSG", "ERR", "PRN"}) tables[t].reset(s->LoadStringTable((std::string(t) + "_TABELLE").c_str()));
    for (const Asked& a : asked) {
      ASSERT_TRUE(tables[a.table]) << file << " " << a.table;
      EXPECT_TRUE(tables[a.table]->Has(a.number)) << file << " lacks " << a.table << " " << a.number << ", asked for at " << a.where;
    }
  }
}

TEST(Resources, EveryTextIsInTheLanguageOfItsFile) {
  auto ger = Open("Tarvel98.GER");
  ASSERT_TRUE(ger->Ok()) << ger->Error();
  RegisterUserFunctions(kFns);
  for (const char* file : kLanguages) {
    // German is the base here, so it is not compared with itself.
    if (std::string(file) == "Tarvel98.GER") continue;
    auto s = Open(file);
    ASSERT_TRUE(s->Ok()) << s->Error();
    for (const char* table : {"MEN_TABELLE", "MSG_TABELLE", "ERR_TABELLE", "PRN_TABELLE"}) {
      std::unique_ptr<StringTable> mine(s->LoadStringTable(table)), base(ger->LoadStringTable(table));
      ASSERT_TRUE(mine && base);
      // Every number from 0 to 65535 that both files hold with identical text must be neutral.
      for (int n = 0; n <= 65535; ++n)
        if (base->Has(n) && mine->Has(n) && std::string(mine->Text(n)) == base->Text(n)) {
          EXPECT_TRUE(Neutral(file, base->Text(n))) << file << " " << table << " " << n << " is German: \"" << base->Text(n) << "\"";
        }
    }
    // The stored windows and the main menu: the same objects in the same order, captions in the language.
    for (const Needs& w : kTarvel) {
      // The same window from both files. Texts are compared by position, which is why the counts
      // must match first.
      Window mine(w.window, s.get()), base(w.window, ger.get());
      std::vector<std::string> a, b;
      CollectTexts(&mine, a);
      CollectTexts(&base, b);
      ASSERT_EQ(a.size(), b.size()) << file << " " << w.window;
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i] == b[i]) {
          EXPECT_TRUE(Neutral(file, b[i])) << file << " " << w.window << " is German: \"" << b[i] << "\"";
        }
    }
  }
}


namespace {

namespace fs = std::filesystem;

// Every quoted translation of a language's source files: the tables' texts and the windows'
// captions of both programs, as written there (UTF-8).
std::vector<std::pair<std::string, std::string>> TranslatedTexts(const std::string& lang) {
  std::vector<std::pair<std::string, std::string>> out;
  const fs::path src = fs::path(CTI_SOURCE_DIR) / "resources" / "src";
  // A table line is a number and a quoted text; the greedy group keeps any inner quotes.
  static const std::regex tableLine(R"re(^\s*\d+\s+"(.*)"\s*$)re");
  // A caption line is a quoted object name, then a quoted caption without inner quotes.
  static const std::regex captionLine(R"re(^\s*"[^"]*"\s+"([^"]*)"\s*$)re");
  // Four source files per language: two tables ending ".src" and two window files ending
  // ".captions".
  for (const std::string name : {"tables", "orlin98-tables", "tarvel-windows", "orlin98-windows"}) {
    const bool captions = name.find("windows") != std::string::npos;
    const fs::path file = src / (name + "." + lang + (captions ? ".captions" : ".src"));
    std::ifstream in(file);
    // A missing file is reported, and its empty stream adds nothing to the list.
    EXPECT_TRUE(in) << file;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      std::smatch m;
      if (!std::regex_match(line, m, captions ? captionLine : tableLine)) continue;
      std::string text = m[1];
      // Every '&' is removed, both of a "&&" included.
      text.erase(std::remove(text.begin(), text.end(), '&'), text.end());  // a caption's mnemonic
      out.push_back({file.filename().string() + ":" + std::to_string(n), text});
    }
  }
  return out;
}

// Lower case of the ASCII letters; the bytes of other letters count as letters as they are.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Any byte from 0x80 up counts as a letter, so a UTF-8 letter next to a phrase stops it being a
// whole word.
bool IsLetter(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

// True when the text holds the phrase as whole words.
bool HoldsPhrase(const std::string& text, const std::string& phrase) {
  const std::string t = Lower(text), p = Lower(phrase);
  // Searches again one byte after each hit, so a hit inside a longer word does not hide a later
  // whole-word one. "renvoi en" inside "renvoi envoyé" fails because 'v' follows it.
  for (size_t at = t.find(p); at != std::string::npos; at = t.find(p, at + 1)) {
    const bool before = at == 0 || !IsLetter(static_cast<unsigned char>(t[at - 1]));
    const bool after = at + p.size() >= t.size() || !IsLetter(static_cast<unsigned char>(t[at + p.size()]));
    if (before && after) return true;
  }
  return false;
}

// Each language's own word for a German term of the Parts, and the words it once used for it
// beside that one: none of them may come back anywhere in that language's files.
struct Term {
  const char* german;
  // The word the language uses now for the German term.
  const char* chosen;
  // Phrases the language must no longer use for it anywhere.
  std::vector<std::string> rejected;
};
// Per language, the terms keyed by their German wording.
const std::map<std::string, std::vector<Term>> kGlossary = {
    {"GB",
     {{"Slave-/Master-Anlage", "slave/master unit", {"slave exchange", "master exchange"}},
      {"Anlagenart", "exchange type", {"system type"}},
      {"Kaskade", "cascade", {"master/slave pair", "not a pair"}},
      {"Kopplung", "coupling", {"set to cascade"}},
      {"Weckruf", "wake-up call", {"alarm call", "alarm text"}},
      {"Umleitung bei besetzt", "forwarding on busy", {"forwarding when busy"}},
      {"Weiterschaltung", "passing on", {"forwarding in"}},
      {"Schnittstelle", "interface", {"serial port"}}}},
    {"FRA",
     {{"Anlage", "central", {"installation"}},
      {"Slave-/Master-Anlage", "unité esclave/maître", {"central esclave", "central maître"}},
      {"Chef", "directeur", {"patron"}},
      {"Türsprechstelle", "portier", {"interphone", "interphones"}},
      {"Ortskennzahl", "indicatif régional", {"indicatif local"}},
      {"Umleitung", "renvoi", {"renvoi si occupé", "renvoi sans réponse"}},
      {"Weiterschaltung", "transfert", {"renvoi en"}}}},
    {"ITA",
     {{"Anlage", "centralino", {"centrale", "impianto"}},
      {"Slave-/Master-Anlage", "unità slave/master", {"centralino slave", "centralino master"}},
      {"Firma", "azienda", {"ditta", "ditte"}},
      {"Chef", "direttore", {"capo"}},
      {"Umleitung", "deviazione", {"inoltro immediato", "inoltro se occupato", "inoltro senza risposta",
                                   "su occupato", "su mancata risposta"}},
      {"Rufvarianten", "varianti", {"varianti di chiamata"}},
      {"Einheit", "scatto", {"per unità"}},
      {"Schnittstelle", "interfaccia", {"connessione"}},
      {"Druckereinrichtung", "imposta stampante", {"impostazione stampante"}}}},
    {"NL",
     {{"Anlagenart", "centraletype", {"installatie", "installatietype", "installatiecode", "systeemtype"}},
      {"Fehlerprotokoll", "foutenlog", {"foutenlogboek"}},
      {"Landeskennzahl", "landnummer", {"de landcode", "landcode en"}},
      {"Rufgruppe", "oproepgroep", {"belgroep", "belgroepen"}},
      {"Einheit", "tik", {"eenheid", "eenheden"}},
      {"Umleitung", "doorschakeling", {"doorschakelen", "doorschakeling bij geen antwoord"}},
      {"Weiterschaltung", "doorsturen", {"doorschakeling in"}},
      {"Schnittstelle", "interface", {"seriële poort"}},
      {"Druckereinrichtung", "printerinstellingen", {"printerinstelling"}}}},
};

}  // namespace

// One word for one thing: each language says one word for a German term across windows,
// listing and boxes of both programs, and none of the words it dropped for it.
TEST(Resources, EachLanguageKeepsOneWordPerTerm) {
  for (const auto& [lang, terms] : kGlossary) {
    const auto texts = TranslatedTexts(lang);
    // Fewer than 500 texts means the source files were not found where expected.
    ASSERT_GT(texts.size(), 500u) << lang << ": the language files moved?";
    for (const Term& term : terms) {
      bool chosenSeen = false;
      for (const auto& [where, text] : texts) {
        // Each rejected phrase must be absent from every text as whole words, ignoring ASCII case.
        for (const std::string& word : term.rejected)
          EXPECT_FALSE(HoldsPhrase(text, word)) << lang << " " << where << ": \"" << text << "\" says \"" << word
                                                << "\" for " << term.german << " (the word is \"" << term.chosen << "\")";
        // The chosen word only needs to show up somewhere, by its first five characters, as a
        // plain substring. "doorschakeling" is sought as "doors", and a word shorter than five,
        // like "tik", is sought whole.
        chosenSeen = chosenSeen || Lower(text).find(Lower(term.chosen).substr(0, 5)) != std::string::npos;
      }
      EXPECT_TRUE(chosenSeen) << lang << ": \"" << term.chosen << "\" for " << term.german << " is said nowhere";
    }
  }
}
