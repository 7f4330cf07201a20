// The check boxes of the editing windows on values a .cfg file may hold: each box shows ticked
// what the write-back sends as on, a box nobody presses leaves the saved file byte for byte as
// it was, and pressing it stores 0 from ticked and 1 from unticked. The two-company switch and
// a DDI port's digit mode follow the same rule: what is shown is what is sent.
#include <cstring>
#include <string>
#include <vector>

#include "common/language_tables.h"
#include "config_model/kfg_file.h"
#include "config_model/text_field.h"
#include "config_windows/anl_einst.h"
#include "config_windows/bound_controls.h"
#include "config_windows/port_pages.h"
#include "config_windows/tln_dlg.h"
#include "config_windows/tln_pages.h"
#include "config_windows/tln_rules.h"
#include "configurator/kfg_write.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "window_fixture.h"

namespace {

using wintest::AllOf;
using wintest::WindowTest;

KfgSystemData& Sys(CKfgRecord& r) { return r.KfgSystemBlock; }
CTlnEntry& Tln0(CKfgRecord& r) { return *r.TlnEntries[0]; }

// A box, the window and views that show it, and how the write-back sends its field: 'n' on for
// any value but 0, 'b' on when its low byte is not 0, '1' on for 1 only.
struct BoxRow {
  const char* name;
  char sense;
  int menu;
  std::vector<int> views;  // button values pressed, in turn, once the window is open
  int* (*field)(CKfgRecord&);
  const char* boxName = nullptr;  // a stored window's box, found by name; else by its field
};

const BoxRow kRows[] = {
    {"GebuehrErf", 'n', 10215, {}, [](CKfgRecord& r) { return &Sys(r).GebuehrErf; }},
    {"FernAktor", 'b', 10215, {}, [](CKfgRecord& r) { return &Sys(r).FernAktor; }},
    {"Reserves9899", 'n', 10215, {}, [](CKfgRecord& r) { return &Sys(r).FirmaEntry[0].Reserves9899; }},
    {"AlarmWahl", 'n', 10311, {}, [](CKfgRecord& r) { return &r.Units[0]->AlarmData->AlarmWahl; }},
    {"AlarmAktiv", 'n', 10311, {10001}, [](CKfgRecord& r) { return &r.Units[0]->AlarmData->AlarmAktiv; }},
    {"FeatureFlags0", '1', 10230, {}, [](CKfgRecord& r) { return &Tln0(r).FeatureFlags[0]; }},
    {"FeatureFlags2", 'n', 10230, {}, [](CKfgRecord& r) { return &Tln0(r).FeatureFlags[2]; }},
    {"FeatureFlags5", '1', 10230, {}, [](CKfgRecord& r) { return &Tln0(r).FeatureFlags[5]; }},
    {"FeatureFlags11", 'n', 10230, {}, [](CKfgRecord& r) { return &Tln0(r).FeatureFlags[11]; }},
    {"OrgGroupFlags1", 'n', 10230, {}, [](CKfgRecord& r) { return &Tln0(r).OrgGroupFlags[1]; }},
    {"UmlBesetztAktiv", 'b', 10230, {}, [](CKfgRecord& r) { return &Tln0(r).UmlBesetztAktiv; }},
    {"WeekdayFlags0", 'n', 10230, {TLN_SWAP_GROUPS}, [](CKfgRecord& r) { return &Tln0(r).WeekdayFlags[0]; }},
    {"GebReset", '1', 10230, {TLN_BUTTON_CHARGES}, [](CKfgRecord& r) { return &Tln0(r).GebReset; }},
    {"GebInfo", 'n', 10230, {TLN_BUTTON_CHARGES}, [](CKfgRecord& r) { return &Tln0(r).GebInfo; }},
    {"GebVerbindung", 'n', 10230, {TLN_BUTTON_CHARGES}, [](CKfgRecord& r) { return &Tln0(r).GebVerbindung; }},
    {"FeatureFlags2 table", 'n', 10230, {TLN_BUTTON_TABLES}, [](CKfgRecord& r) { return &Tln0(r).FeatureFlags[2]; }},
    {"WeekdayFlags3 table", 'n', 10230, {TLN_BUTTON_TABLES}, [](CKfgRecord& r) { return &Tln0(r).WeekdayFlags[3]; }},
    {"GebAnrufe table", 'n', 10230, {TLN_BUTTON_CHARGES, TLN_BUTTON_TABLES},
     [](CKfgRecord& r) { return &Tln0(r).GebAnrufe; }},
    {"OnBusy", 'b', 10220, {30102}, [](CKfgRecord& r) { return &r.Units[0]->MsnTables[0]->Entries[0].OnBusy; }},
    {"OnCw", 'b', 10220, {30102}, [](CKfgRecord& r) { return &r.Units[0]->MsnTables[0]->Entries[0].OnCw; }},
    {"SekAktiv", 'b', 10226, {}, [](CKfgRecord& r) { return &Sys(r).ChefSekEntry[0].SekAktiv; }, "SEK1_AKTIV"},
};

bool ShownOn(char sense, int value) {
  switch (sense) {
    case 'b': return (value & 0xFF) != 0;
    case '1': return value == 1;
    default: return value != 0;
  }
}

// The first object of that name below o, depth-first.
kit::Object* Named(kit::Object* o, const char* name) {
  if (!o) return nullptr;
  if (o->StringId() && std::strcmp(o->StringId(), name) == 0) return o;
  if (auto* c = dynamic_cast<kit::Container*>(o))
    for (kit::Object* k : c->Children())
      if (kit::Object* f = Named(k, name)) return f;
  return nullptr;
}

struct CheckBoxTest : WindowTest {
  // A 742 with an MSN on port 0, every field of the table holding
  // the value, saved as a .cfg file and opened from it.
  void OpenFileWith(int value) {
    NewRecord(10);
    CKfgRecord& r = *g_KfgRecord;
    ASSERT_EQ(r.Units[0]->Ports[0].Kind, PORT_KIND_MSN);
    r.CreateMsnTable(UNITSEL_UNIT0, 0);  // as showing the port's page would
    ASSERT_NE(r.Units[0]->MsnTables[0], nullptr);
    ASSERT_NE(r.Units[0]->AlarmData, nullptr);
    ::SetText(r.Units[0]->MsnTables[0]->Entries[0].Msn, "4711");
    for (const BoxRow& row : kRows) *row.field(r) = value;
    Save("box.cfg");
    ASSERT_EQ(LoadKfgFile((dir + "/box.cfg").c_str()), 1);
  }
  std::string Save(const std::string& name) {
    ::SetText(g_KfgRecord->KfgFileName, dir + "/" + name);
    EXPECT_EQ(SaveKfgFile(), 1) << name;
    return shelltest::ReadFile(dir + "/" + name);
  }
  kit::Window* Front() { return app->windows().Front() != g_MainWindow ? app->windows().Front() : nullptr; }
  // The row's window opened and its views shown; its box, or null.
  kit::Button* Show(const BoxRow& row) {
    RunMenuCommand(row.menu);
    user.RunUntilIdle();
    for (int value : row.views) {
      kit::Object* b = Front() ? ByValue(Front(), value) : nullptr;
      if (!b || !user.Press(b)) return nullptr;
      user.RunUntilIdle();
    }
    if (!Front()) return nullptr;
    if (row.boxName) return dynamic_cast<kit::Button*>(Named(Front(), row.boxName));
    const int* field = row.field(*g_KfgRecord);
    for (CCheckBox* box : AllOf<CCheckBox>(Front()))
      if (box->IntValue == field) return box;
    return nullptr;
  }
  void CloseFront() {
    if (kit::Window* w = Front()) app->windows().Close(w);
    user.RunUntilIdle();
    EXPECT_EQ(Front(), nullptr);
  }
};

TEST_F(CheckBoxTest, EachBoxShowsWhatIsSentKeepsAnUnpressedValueAndStoresAPress) {
  for (int value : {0, 1, 5, 0xFF, 0x100}) {
    for (const BoxRow& row : kRows) {
      SCOPED_TRACE(std::string(row.name) + " = " + std::to_string(value));
      OpenFileWith(value);
      const std::string opened = Save("opened.cfg");
      kit::Button* box = Show(row);
      ASSERT_NE(box, nullptr);
      const bool shown = ShownOn(row.sense, value);
      EXPECT_EQ(box->IsSelected(), shown);
      ASSERT_TRUE(user.Focus(box));
      CloseFront();
      EXPECT_TRUE(Save("opened.cfg") == opened) << "a box only looked at changed the file";

      box = Show(row);
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(user.Press(box));
      CloseFront();
      EXPECT_EQ(*row.field(*g_KfgRecord), shown ? 0 : 1);
    }
  }
}

// What a feature box shows is what the rights request carries: for every feature and value,
// the bit the request sends (by the read-out's table: the feature word, byte 10 bit 4, byte 14
// bit 4, byte 10 bit 0 inverted) is set exactly when the box shows the feature ticked.
TEST_F(CheckBoxTest, FeatureBoxesShowWhatTheRightsRequestSends) {
  NewRecord(10);
  std::vector<unsigned char> frame;
  CtiSetSendTap([&](const unsigned char* f, int count) { frame.assign(f, f + count + 1); });
  const int kFeatureBit[15] = {0, 2, -1, 1, 3, -1, 12, 13, 4, 8, 9, -1, 5, 6, 15};
  for (int index = 0; index < 15; ++index)
    for (int value : {0, 1, 5, 0xFF, -1}) {
      SCOPED_TRACE("FeatureFlags[" + std::to_string(index) + "] = " + std::to_string(value));
      Tln0(*g_KfgRecord).FeatureFlags[index] = value;
      frame.clear();
      SendTlnRechte(0);
      ASSERT_GE(frame.size(), 10u + 23u);  // 23 data bytes: number to rights code
      const unsigned char* d = frame.data() + 10;  // the data bytes after the frame head
      bool sent;
      if (index == 2) sent = d[14] & 0x10;
      else if (index == 5) sent = d[10] & 0x10;
      else if (index == 11) sent = !(d[10] & 0x01);
      else sent = (d[2] | d[3] << 8) >> kFeatureBit[index] & 1;
      int shownValue = value;
      CCheckBox box("F", 1, 1, 10, "F", &shownValue, 0, 0, ToggleCheckBox, 0, TlnFeatureSense(index));
      EXPECT_EQ(box.IsSelected(), sent);
      Tln0(*g_KfgRecord).FeatureFlags[index] = 0;
    }
  CtiSetSendTap(nullptr);
}

// FirmenEin: any value but 0 is written as two companies, so the windows show two: the second
// company's group and its reserved numbers in the settings, a frame of its own in the number
// lists, the company buttons on the numbering page. Pressing the switch turns them off.
TEST_F(CheckBoxTest, AnyCompanyValueButZeroShowsTheTwoCompaniesThatAreSent) {
  struct Case { int value; bool two; };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{5, true}}) {
    for (bool press : {false, true}) {
      SCOPED_TRACE(std::to_string(c.value) + (press ? " pressed" : " viewed"));
      NewRecord(10);
      Sys(*g_KfgRecord).FirmenEin = c.value;
      Save("companies.cfg");
      ASSERT_EQ(LoadKfgFile((dir + "/companies.cfg").c_str()), 1);
      const std::string opened = Save("opened.cfg");
      RunMenuCommand(10215);
      user.RunUntilIdle();
      auto* box = dynamic_cast<kit::Button*>(Named(Front(), "FIRMEN"));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->IsSelected(), c.two);
      EXPECT_EQ(Named(Front(), "FIRMA2") != nullptr, c.two);
      if (press) {
        ASSERT_TRUE(user.Press(box));
        EXPECT_EQ(Named(Front(), "FIRMA2") != nullptr, !c.two);
      }
      CloseFront();
      if (press) {
        EXPECT_EQ(Sys(*g_KfgRecord).FirmenEin, c.two ? 0 : 1);
        continue;
      }
      EXPECT_TRUE(Save("opened.cfg") == opened);

      // The number list: one frame per company.
      RunMenuCommand(10250);
      user.RunUntilIdle();
      ASSERT_NE(Front(), nullptr);
      EXPECT_EQ(Named(Front(), "NR2") != nullptr, c.two);
      CloseFront();

      // The numbering page of an internal S0 port: company buttons per row.
      ASSERT_NE(OpenView(), nullptr);
      Choose("GRUPPEMASTER/10006", MenItem(3));
      int rows = 0;
      for (kit::Object* o : AllOf<kit::Object>(g_WinAnlage->CurrentPage))
        if (o->StringId() && std::strcmp(o->StringId(), "TLNFIRMA") == 0) ++rows;
      EXPECT_EQ(rows, c.two ? 10 : 0);
      app->windows().Close(g_WinAnlage);
      user.RunUntilIdle();
      EXPECT_EQ(Sys(*g_KfgRecord).FirmenEin, c.value);
    }
  }
}

// A DDI port's digit mode that no item stands for (0, 3) shows as none; as for 2, which is how
// the write-back treats it (the mode is sent, no targets), the operator digit stays editable
// and no target rows are offered. Only looking keeps the mode; choosing stores the choice.
TEST_F(CheckBoxTest, DigitModeNoItemStandsForShowsNoneAndActsAsSent) {
  struct Case { int mode; const char* text; bool targets; };
  const Case cases[] = {{0, "", false}, {3, "", false}, {1, MenItem(123), true}, {2, MenItem(124), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    NewRecord(10);
    CAnlUnit& u = *g_KfgRecord->Units[0];
    u.Ports[1] = {1, PORT_KIND_DDI};
    g_KfgRecord->ClearBlockNumbers(1);
    g_KfgRecord->CreateDdiPort(UNITSEL_UNIT0, 1);
    ASSERT_NE(u.DdiPorts[1], nullptr);
    u.DdiPorts[1]->DigitMode = c.mode;
    Save("ddi.cfg");
    ASSERT_EQ(LoadKfgFile((dir + "/ddi.cfg").c_str()), 1);
    const std::string opened = Save("opened.cfg");
    ASSERT_NE(OpenView(), nullptr);
    Press("GRUPPEMASTER/10002");
    auto* page = dynamic_cast<CGroupAnlAnschl*>(g_WinAnlage->CurrentPage);
    ASSERT_NE(page, nullptr);
    kit::Object* mode = Named(page, "STELLIG");
    kit::Object* zen = Named(page, "ZENRNR");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(zen, nullptr);
    EXPECT_STREQ(mode->Text(), c.text);
    EXPECT_EQ(page->TargetPanel != nullptr, c.targets);
    EXPECT_EQ(zen->Selectable(), !c.targets);
    ASSERT_TRUE(user.Focus(mode));
    Press("ZURUECK");
    app->windows().Close(g_WinAnlage);
    user.RunUntilIdle();
    EXPECT_TRUE(Save("opened.cfg") == opened);
    EXPECT_EQ(g_KfgRecord->Units[0]->DdiPorts[1]->DigitMode, c.mode);
    if (c.mode == 0) {
      ASSERT_NE(OpenView(), nullptr);
      Press("GRUPPEMASTER/10002");
      ASSERT_TRUE(user.ChooseText(Named(g_WinAnlage->CurrentPage, "STELLIG"), MenItem(124)));
      Press("ZURUECK");
      app->windows().Close(g_WinAnlage);
      user.RunUntilIdle();
      EXPECT_EQ(g_KfgRecord->Units[0]->DdiPorts[1]->DigitMode, 2);
    }
  }
}

}  // namespace
