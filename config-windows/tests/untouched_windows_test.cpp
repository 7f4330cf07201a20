// Looking at a window changes nothing: every editing window, opened on a configuration that
// holds unset and out-of-range values (read from the simulated exchange, or opened from a
// .cfg file), shown view by view, block by block and page by page with the focus moved through
// every control, then closed, leaves the saved .cfg byte for byte as it was.
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "config_model/kfg_file.h"
#include "config_model/kfg_messages.h"
#include "config_model/lvfv.h"
#include "config_model/text_field.h"
#include "config_windows/bound_controls.h"
#include "config_windows/editing_window.h"
#include "config_windows/port_pages.h"
#include "config_windows/x31_dlg.h"
#include "config_windows/tfe_dlg.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/tln_pages.h"
#include "config_windows/win_anlage.h"
#include "configurator/main_menu.h"
#include "kit_testing/user.h"
#include "prepared_config.h"
#include "read_out_fixture.h"

namespace {

// A state of the prepared exchange pair whose DDI port reports a digit mode no list offers.
void WriteOddState(const std::string& path) {
  sim::Exchange ex;
  std::deque<sim::Frame> sent;
  CtiSetSendTap([&](const unsigned char* frame, int count) { sent.emplace_back(frame, frame + count + 1); });
  const prepared::SetFn set = [&](int unit, const std::function<void()>& build) {
    g_CtiUnit = static_cast<unsigned char>(unit);
    build();
    g_CtiUnit = 0;
    for (; !sent.empty(); sent.pop_front()) ex.Receive(sent.front());
  };
  prepared::Prepare(ex, set, 742);
  set(0, [] { CtiSetPorDdiLen(POR_GROUP_ISDN, 3, 0, '5'); });
  CtiSetSendTap(nullptr);
  std::string error;
  ASSERT_TRUE(ex.SaveState(path, &error)) << error;
}

// Values a file of an earlier program, or an edit elsewhere, may leave: out of every range the
// windows know, unset, or not in the form their masks give.
void MakeOdd(CKfgRecord& r) {
  KfgSystemData& s = r.KfgSystemBlock;
  ::SetText(s.Lkz, "+49");
  ::SetText(s.PttRate, "0");
  s.GebuehrErf = 5;
  s.FirmenEin = 5;
  ::SetText(s.TlnNumbers[3], "5");  // one digit
  for (int g : {1, 3}) ::SetText(s.Rufgruppe[g].Rnr, "33");  // twice, and nobody in it
  ::SetText(s.VirtTln.Rnr, s.TlnNumbers[1]);                // an extension's number
  s.ChefSekEntry[0].SekAktiv = 5;
  ::SetText(s.FreiNrList[0][0], "+49 30*12#");
  ::SetText(s.FreiNrList[1][3], "+49 30*12#");
  ::SetText(s.X31Entry[1].Pairs[0].From, "12");  // twice among the pairs
  ::SetText(s.X31Entry[2].Pairs[1].To, "12");
  s.ZenRnr = 'x';
  for (int slot : {0, 1, 2, 11, 40}) {
    CTlnEntry* e = r.TlnEntries[slot];
    ASSERT_NE(e, nullptr) << slot;
    e->TlnTyp = 0;
    e->RechteKlasse = 0;
    e->SonstigesMode = 2;
    ::SetText(e->UmlDelay, "0");
    ::SetText(e->HotlineDelay, "500");
    ::SetText(e->Zeit1, "");
    ::SetText(e->Zeit2, "7:5");
    ::SetText(e->MeteringPulse, "7");
    ::SetText(e->OutMsn, "");
    e->FeatureFlags[1] = 3;
    e->WeekdayFlags[0] = 2;
    e->GebZiel = 9;
  }
  for (int unit = 0; unit < 2; ++unit) {
    CAnlUnit* u = r.Units[unit];
    ASSERT_NE(u, nullptr);
    // An MSN port has its table (showing the port's page would make one).
    for (int port = 0; port < KFG_PORT_COUNT; ++port)
      if (u->Ports[port].Kind == PORT_KIND_MSN) r.CreateMsnTable(unit == 0 ? UNITSEL_UNIT0 : UNITSEL_UNIT1, port);
    u->Rs232[0].BaudCode = 0;
    u->Rs232[1].BaudCode = 7;
    if (u->MsnTables[0]) {
      MsnEntry& m = u->MsnTables[0]->Entries[0];
      ::SetText(m.Msn, "+49 30");
      m.Rhythm = 9;
      m.Slots[0].ProfileA = 7;
      ::SetText(m.Slots[0].TimeA, "");
      ::SetText(m.Slots[0].RwsTimeA, "500");
    }
    if (u->AlarmData) {
      CAlarmData& a = *u->AlarmData;
      ::SetText(a.AlarmRnr[0], "+49 30");
      ::SetText(a.AlarmZeit[0].From, "");
      ::SetText(a.AlarmZeit[1].To, "7:5");
      ::SetText(a.AlarmDelay, "300");
      ::SetText(a.AlarmDauer[0], "5000");
    }
    if (u->TfeTable) ::SetText(u->TfeTable->Entries[0].RingDuration, "300");
  }
  // Port 3 of unit 0 a DDI port (without numbers of its own) whose digit mode no list offers.
  CAnlUnit& u0 = *r.Units[0];
  u0.Ports[3].Kind = PORT_KIND_DDI;
  r.ClearBlockNumbers(3);
  r.CreateDdiPort(UNITSEL_UNIT0, 3);
  ASSERT_NE(u0.DdiPorts[3], nullptr);
  u0.DdiPorts[3]->DigitMode = 0;
}

// The buttons that switch a window's views, units, blocks and ports: each combination of one
// value per list is shown (a value the current state has no button for is left out).
struct WindowWalk {
  int menu;
  const char* name;
  std::vector<std::vector<int>> views;
};

const WindowWalk kWalks[] = {
    {10210, "WINANLAGE", {{10502, 10503}, {10011, 10012, 10013, 10014, 10015, 10021, 10022, 10023, 10024, 10025}, {10501}}},
    {10215, "ANL_EINST", {}},
    {10220, "VERT_DLG", {{30101, 30102}, {30104, 30105, 30106, 30107, 30108, 30109, 30110, 30111}}},
    {10225, "RUFGRUPPEN_DLG", {}},
    {10226, "CHEF_SEK_DLG", {}},
    {10230, "VERT_DLG",
     {{TLN_BUTTON_SETTINGS, TLN_BUTTON_CHARGES},
      {TLN_BUTTON_PAGES, TLN_BUTTON_TABLES},
      {30004, 30005, 30006, 30007, 30008, 30009, 30010, 30011}}},
    {10240, "VERT_DLG", {{30101, 30102}}},
    {10250, "WIN_FREI_NR", {}},
    {10260, "WIN_FREI_NR", {}},
    {10270, "WIN_FREI_NR", {}},
    {10280, "X31DLG", {}},
    {10290, "WIN_VIRT_TLN", {}},
    {10311, "WINALARM", {{10001, 10002}}},
    {10312, nullptr, {}},
};

enum class Source { Exchange, File };

struct Case {
  Source source;
  WindowWalk walk;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.source == Source::Exchange ? "read from the exchange" : "opened from a file") << ", menu " << c.walk.menu;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (Source s : {Source::Exchange, Source::File})
    for (const WindowWalk& w : kWalks) cases.push_back({s, w});
  return cases;
}

class UntouchedWindowTest : public shelltest::ReadOutTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ReadOutTest::SetUp();
    previousSink_ = SetKfgMessageSink(ShowKfgMessage);
    RegisterConfigWindows();
  }
  void TearDown() override {
    for (kit::Object* w : std::vector<kit::Object*>(app->windows().Children()))
      if (w != g_MainWindow) app->windows().Close(static_cast<kit::Window*>(w));
    SetKfgMessageSink(previousSink_);
    ReadOutTest::TearDown();
    EXPECT_EQ(g_DialogOpen, 0);
    g_DialogOpen = 0;
  }

  std::string Saved(const std::string& name) {
    ::SetText(g_KfgRecord->KfgFileName, dir + "/" + name);
    EXPECT_EQ(SaveKfgFile(), 1) << name;
    return shelltest::ReadFile(dir + "/" + name);
  }

  // The record the window opens on, and the file it was saved as (the file's name is in it).
  std::string Open(Source source) {
    if (source == Source::Exchange) {
      WriteOddState(dir + "/odd.state");
      delete g_KfgRecord;
      g_KfgRecord = ReferenceRecord(dir + "/odd.state");
    } else {
      ReplaceRecordByDefault();
      g_KfgRecord->KfgSystemBlock.Anlagenart = ANLAGENART_PAIR;
      g_KfgRecord->NewConfiguration(Lvfv(10), Lvfv(10));
      MakeOdd(*g_KfgRecord);
      Saved("odd.cfg");
      EXPECT_EQ(LoadKfgFile((dir + "/odd.cfg").c_str()), 1);
    }
    // The door-intercom window copies each intercom's number into its entry when it shows
    // it; that rule is applied here first, so the window itself has nothing left to write.
    for (const TfePage& p : TfePages(*g_KfgRecord)) FillTfeNumber(*g_KfgRecord, p.UnitSel, p.TfeIndex);
    return Saved("opened.cfg");
  }

  kit::Window* Front() { return app->windows().Front() != g_MainWindow ? app->windows().Front() : nullptr; }

  static kit::Button* ByValue(kit::Object* o, int value) {
    if (auto* b = dynamic_cast<kit::Button*>(o); b && b->Value() == value) return b;
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        if (kit::Button* b = ByValue(k, value)) return b;
    return nullptr;
  }

  // Gives every control the focus in turn and takes it away again: each one gets -204 and -13.
  void FocusEach(kit::Object* below) {
    std::vector<std::pair<kit::Object*, std::uint64_t>> controls;
    for (kit::Object* o : wintestAll(below))
      if (dynamic_cast<kit::String*>(o) || dynamic_cast<kit::ComboBox*>(o) || dynamic_cast<kit::Button*>(o))
        controls.emplace_back(o, o->Serial());
    for (auto& [o, serial] : controls) {
      if (seen && kit::Alive(o, serial)) seen(o);
      if (kit::Alive(o, serial) && o->Focusable() && Front()) user.Focus(o);
    }
  }
  std::function<void(kit::Object*)> seen;  // each control the walk comes to
  static std::vector<kit::Object*> wintestAll(kit::Object* o) {
    std::vector<kit::Object*> all{o};
    if (auto* c = dynamic_cast<kit::Container*>(o))
      for (kit::Object* k : c->Children())
        for (kit::Object* f : wintestAll(k)) all.push_back(f);
    return all;
  }

  // Shows each page of every notebook below, each day of a day list and both groups of an
  // extension's settings page, moving the focus through the controls of each.
  void ShowEverything(kit::Object* below, int depth = 0) {
    FocusEach(below);
    if (depth > 2) return;
    std::vector<std::pair<kit::Notebook*, std::uint64_t>> notebooks;
    for (kit::Object* o : wintestAll(below))
      if (auto* n = dynamic_cast<kit::Notebook*>(o)) notebooks.emplace_back(n, n->Serial());
    for (auto& [n, serial] : notebooks)
      for (int k = 0; kit::Alive(n, serial) && k < n->PageCount() && Front(); ++k) {
        user.SelectPage(n, k);
        if (!kit::Alive(n, serial)) break;
        FocusEach(n->Page(k));
        ShowDays(n->Page(k));
        if (kit::Button* swap = ByValue(n->Page(k), TLN_SWAP_GROUPS)) {
          const std::uint64_t s = swap->Serial();
          user.Press(swap);
          FocusEach(n->Page(k));
          if (kit::Alive(swap, s)) user.Press(swap);
        }
        if (depth < 2) ShowEverything(n->Page(k), depth + 1);
      }
    ShowDays(below);
  }
  void ShowDays(kit::Object* below) {
    for (const char* name : {"MSNTAGESWAHL", "TFETAGESWAHL"})
      for (kit::Object* o : wintestAll(below)) {
        auto* list = dynamic_cast<kit::ComboBox*>(o);
        if (!list || !list->StringId() || std::strcmp(list->StringId(), name) != 0) continue;
        const std::uint64_t serial = list->Serial();
        for (int i = 0; kit::Alive(list, serial) && i < list->ItemCount(); ++i) {
          user.Choose(list, i);
          if (Front()) FocusEach(Front());
        }
        return;
      }
  }

  // Every combination of one value per list of views, each shown whole.
  void Walk(const std::vector<std::vector<int>>& views, std::size_t level = 0) {
    if (!Front()) return;
    if (level == views.size()) {
      ShowEverything(Front());
      return;
    }
    for (int value : views[level]) {
      if (!Front()) return;
      if (kit::Button* b = ByValue(Front(), value)) {
        user.Press(b);
        if (seen && Front())  // what a view shows on its way to the next
          for (kit::Object* o : wintestAll(Front())) seen(o);
        Walk(views, level + 1);
      }
    }
  }

  kit::test::User user{&clock};
  KfgMessageFn previousSink_ = nullptr;
};

TEST_P(UntouchedWindowTest, OpenedPagedThroughAndClosedTheSavedFileIsTheSame) {
  const Case& c = GetParam();
  const std::string opened = Open(c.source);
  ASSERT_FALSE(opened.empty());
  const std::vector<std::string> before = recdump::DumpRecord(*g_KfgRecord);
  RunMenuCommand(c.walk.menu);
  user.RunUntilIdle();
  kit::Window* window = Front();
  ASSERT_NE(window, nullptr) << "menu " << c.walk.menu;
  if (c.walk.name) {
    EXPECT_STREQ(window->StringId(), c.walk.name);
  }
  Walk(c.walk.views);
  if (kit::Window* w = Front()) app->windows().Close(w);
  user.RunUntilIdle();
  EXPECT_EQ(Front(), nullptr);
  const std::string saved = Saved("opened.cfg");
  EXPECT_EQ(saved.size(), opened.size());
  std::size_t first = 0;
  while (first < saved.size() && first < opened.size() && saved[first] == opened[first]) ++first;
  EXPECT_EQ(first, opened.size()) << "the first byte that differs is at " << first << ": "
                                 << testing::PrintToString(recdump::DiffDumps(before, recdump::DumpRecord(*g_KfgRecord)));
}

// The most characters the user may type into each bound text field of each window: a masked
// field takes its mask's length, a number field three and a time field five.
// Which walks show a field: the records of both, only the one read from the exchange (the file's
// has no door intercom numbered), or neither (the main number shows for other system types).
enum Shown { BOTH, EXCHANGE, NEITHER };
struct FieldLength {
  int menu;
  const char* kind;
  const char* name;  // the field's name, or its spin control's
  int length;
  Shown shown = BOTH;
};
const FieldLength kFieldLengths[] = {
    {10210, "CMaskField", "RUF1", 15, NEITHER},        {10210, "CMaskField", "MSNRUF", 13},
    {10210, "CMaskField", "ANLRUF", 12},      {10210, "CZenRnrField", "ZENRNR", 1},
    {10210, "CTlnRufField", "TLNRUF", 2},     {10215, "CMaskField", "LKZ", 5},
    {10215, "CMaskField", "OKZ", 7},          {10215, "CMaskField", "CODE1", 6},
    {10215, "CMaskField", "PTT", 4},          {10215, "CMaskField", "PTT", 8},
    {10215, "CMaskField", "UUS1", 32},        {10215, "CMaskField", "UUS2", 32},
    {10220, "CTimeField", "TIMEA", 5},        {10220, "CTimeField", "TIMEB", 5},
    {10220, "CNumberField", "RWSTIMEA", 3},   {10220, "CNumberField", "RWSTIMEB", 3},
    {10230, "CMaskField", "HOTLINE", 24},     {10230, "CNumberField", "HOTLINE_ZEIT", 3},
    {10230, "CMaskField", "UML_SOFORT", 24},  {10230, "CMaskField", "UML_BESETZT", 24},
    {10230, "CMaskField", "UML_ZEIT", 24},    {10230, "CMaskField", "UML_TFE", 24, EXCHANGE},
    {10230, "CNumberField", "UML_DELAY", 3},  {10230, "CTimeField", "ZEIT1", 5},
    {10230, "CTimeField", "ZEIT2", 5},        {10230, "CTlnGebField", "TLNGEB", 4},
    {10230, "CMaskField", "GEBLIMIT", 4},     {10240, "CTimeField", "TFEZEITA", 5, EXCHANGE},
    {10240, "CTimeField", "TFEZEITB", 5, EXCHANGE},     {10240, "CNumberField", "TFERUFDAUER", 3, EXCHANGE},
    {10250, "CMaskField", "NR1", 24},         {10250, "CMaskField", "NR2", 24},
    {10260, "CMaskField", "NR1", 24},         {10260, "CMaskField", "NR2", 24},
    {10270, "CMaskField", "NR1", 24},         {10270, "CMaskField", "NR2", 24},
    {10280, "CX31Field", "TEI", 2},           {10290, "CTlnRufField", "TLNRUF", 2},
    {10290, "CMaskField", "VPIN", 5},         {10311, "CMaskField", "RUF1", 24},
    {10311, "CMaskField", "RUF2", 24},        {10311, "CMaskField", "RUF3", 24},
    {10311, "CMaskField", "UUS", 32},         {10311, "CNumberField", "DELAY", 3},
    {10311, "CNumberField", "DAUER1", 3},     {10311, "CNumberField", "DAUER2", 3},
    {10311, "CTimeField", "VON", 5},          {10311, "CTimeField", "BIS", 5},
};

// What kind of bound text field the object is; null for any other object.
const char* FieldKind(kit::Object* o) {
  if (dynamic_cast<CTlnRufField*>(o)) return "CTlnRufField";
  if (dynamic_cast<CTlnGebField*>(o)) return "CTlnGebField";
  if (dynamic_cast<CX31Field*>(o)) return "CX31Field";
  if (dynamic_cast<CZenRnrField*>(o)) return "CZenRnrField";
  if (dynamic_cast<CMaskField*>(o)) return "CMaskField";
  if (dynamic_cast<CNumberField*>(o)) return "CNumberField";
  if (dynamic_cast<CTimeField*>(o)) return "CTimeField";
  return nullptr;
}

std::string FieldName(kit::Object* o) {
  if (o->StringId() && o->StringId()[0]) return o->StringId();
  kit::Object* parent = o->Parent();
  if (parent && parent->SearchId() == kit::ID_SPIN_CONTROL && parent->StringId()) return parent->StringId();
  return "";
}

// Every bound text field of every window, on every view and page, takes no more than its
// length, and no combo there takes typed text: each one's text is a choice.
TEST_P(UntouchedWindowTest, EveryTextFieldTakesNoMoreThanItsLength) {
  const Case& c = GetParam();
  ASSERT_FALSE(Open(c.source).empty());
  std::set<std::string> found, wrong;
  seen = [&](kit::Object* o) {
    if (auto* combo = dynamic_cast<kit::ComboBox*>(o); combo && !combo->ViewOnly())
      wrong.insert("an editable combo " + FieldName(o));
    const char* kind = FieldKind(o);
    if (!kind) return;
    const int length = static_cast<kit::String*>(o)->MaxLength();
    const std::string row = std::string(kind) + " \"" + FieldName(o) + "\" " + std::to_string(length);
    found.insert(row);
    bool known = false;
    for (const FieldLength& f : kFieldLengths)
      known = known || (f.menu == c.walk.menu && kind == std::string(f.kind) && FieldName(o) == f.name && length == f.length);
    if (!known) wrong.insert(row);
  };
  RunMenuCommand(c.walk.menu);
  user.RunUntilIdle();
  ASSERT_NE(Front(), nullptr);
  Walk(c.walk.views);
  seen = nullptr;
  if (kit::Window* w = Front()) app->windows().Close(w);
  user.RunUntilIdle();
  EXPECT_EQ(wrong, std::set<std::string>{}) << testing::PrintToString(found);
  for (const FieldLength& f : kFieldLengths) {
    if (f.menu != c.walk.menu || !(f.shown == BOTH || (f.shown == EXCHANGE && c.source == Source::Exchange))) continue;
    EXPECT_EQ(found.count(std::string(f.kind) + " \"" + f.name + "\" " + std::to_string(f.length)), 1u)
        << f.kind << " " << f.name << " not shown: " << testing::PrintToString(found);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, UntouchedWindowTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.source == Source::Exchange ? "Exchange" : "File") + std::to_string(info.param.walk.menu);
});

}  // namespace
