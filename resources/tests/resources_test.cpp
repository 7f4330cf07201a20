// The shipped storage files: they load, hold every table, window and object the programs
// look up, and their texts fit the fields and choice lists they end up in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "kit/kit.h"

using namespace kit;

namespace {
EventCode Dummy(Object*, const UIEvent&, EventCode c) { return c; }
const UserFunctionEntry kFns[] = {
    {"MenuControl", Dummy},   {"PwMenuControl", Dummy},  {"FwzErrListControl", Dummy}, {"CbGebTelbDlg", Dummy},
    {"CbTelbSearchDlg", Dummy}, {"RufgruppenControl", Dummy}, {"ChefSekControl", Dummy}, {"CbMenu", Dummy},
    {"CbAnrListeDlg", Dummy}, {"CbGebListeDlg", Dummy}, {"CbGruppenDlg", Dummy},   {"CbProjekteDlg", Dummy},
    {nullptr, nullptr}};

const char* kLanguages[] = {"Tarvel98.GER", "Tarvel97.GB", "Tarvel98.FRA", "Tarvel98.ITA", "Tarvel98.NL"};

std::unique_ptr<Storage> Open(const char* name) {
  Application app(0, nullptr);
  app.searchPath() = SearchPath({CTI_PROGRAM_DIR});
  return std::make_unique<Storage>(name);
}

// Objects each stored window must hold: "#n" by number, otherwise by name.
struct Needs {
  const char* window;
  std::vector<std::string> objects;
};
const Needs kTarvel[] = {
    {"HAUPTMENUE", {"#10100", "#10200", "#10300", "#10400", "#10500", "#-5"}},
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
const Needs kOrlin[] = {
    {"GEB_AUSW", {}},
    {"GEB_LISTE_DLG", {"#100", "STAT_GEB_1", "STAT_GEB_2", "STAT_GEB_3", "GEB_BUT_EINH_BETR", "GEB_BUT_TEL_EIN"}},
    {"ANR_LISTE_DLG", {"STAT_ANR_1", "STAT_ANR_2"}},
    {"FILTER_DLG", {"FILTER_DATE_VON", "FILTER_DATE_BIS", "FILTER_TIME_VON", "FILTER_TIME_BIS", "FILTER_EDIT_DM",
                    "FILTER_EDIT_PF", "FILTER_TLN_BOX", "FILTER_PRJ_BOX", "FILTER_AMT_BOX", "FILTER_GRUPPE_BOX"}},
    {"GEB_READ_DLG", {"TEXT_DATENSATZ", "BUTT_ABORT"}},
    {"GRUNDEINSTELL", {"#33", "#36", "#39"}},
    {"INFO_UEBER_GEB", {}},
    {"TELB_DLG", {"#7", "#33", "#35", "#36", "#23", "TELB_EDIT_NAME"}},
    {"GRP_ABT_DLG", {"#9", "#16", "#8", "#27", "#28", "#29", "#30", "#31", "#35", "#36", "#39"}},
    {"COM_DLG", {"#3", "#11", "#24", "#20", "#21", "#23"}},
    {"PROJECT_DLG", {"#9", "#8", "#12", "#13", "#14"}},
};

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
  std::unique_ptr<StringTable> t(s->LoadStringTable("LVFV_TABELLE"));
  ASSERT_TRUE(t);
  for (int n = 1; n <= 50; ++n) EXPECT_TRUE(t->Has(n)) << "LVFV " << n;
  EXPECT_EQ(std::string(t->Text(6)).substr(0, 3), "74X");
  EXPECT_EQ(std::string(t->Text(7)).substr(0, 3), "52X");
  EXPECT_EQ(std::string(t->Text(8)).substr(0, 3), "310");
  std::set<std::string> models;
  for (int n = 10; n <= 16; ++n) models.insert(t->Text(n));
  EXPECT_EQ(models.size(), 7u);
  EXPECT_TRUE(models.count(t->Text(9)));  // a new configuration gets one of the models
  for (int n = 17; n <= 19; ++n) EXPECT_FALSE(models.count(t->Text(n)));
  std::set<std::string> help;
  for (int n = 20; n <= 30; ++n) help.insert(t->Text(n));
  EXPECT_EQ(help.size(), 11u);
  std::set<std::string> languages;
  for (int n = 31; n <= 45; ++n) languages.insert(t->Text(n));
  EXPECT_EQ(languages.size(), 15u);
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
    for (const char* table : {"MEN_TABELLE", "MSG_TABELLE", "ERR_TABELLE", "PRN_TABELLE"}) {
      std::unique_ptr<StringTable> mine(s->LoadStringTable(table)), base(ger->LoadStringTable(table));
      ASSERT_TRUE(mine && base) << file << " " << table;
      EXPECT_EQ(mine->Count(), base->Count()) << file << " " << table;
      for (int n = 0; n <= 400; ++n) EXPECT_EQ(mine->Has(n), base->Has(n)) << file << " " << table << " " << n;
    }
    CheckWindows(*s, kTarvel, std::size(kTarvel));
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
    auto* options = dynamic_cast<MenuItem*>(bar->FindChild(10500));
    ASSERT_NE(options, nullptr);
    EXPECT_NE(options->Count(), 0);
    // The value sits somewhere below that pull-down menu.
    auto in = [&](int menu, int value) {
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
  }
}

TEST(Resources, MenTextsFitTheirFieldsAndStayDistinctInTheirLists) {
  struct Limit { int from, to; size_t max; };
  const Limit limits[] = {{100, 100, 9}, {181, 181, 10}, {145, 145, 10}, {230, 230, 10}, {204, 205, 9},
                          {258, 258, 24}, {300, 302, 29}, {5, 5, 39}, {8, 11, 39}, {306, 308, 19}};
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
