// End to end: a prepared pair read from the simulated exchange through the job window, then
// edited in the system view by the scripted user; afterwards exactly the edited fields differ
// from the read-out's record.
#include <algorithm>
#include <cstring>

#include "config_model/kfg_messages.h"
#include "config_model/text_field.h"
#include "config_windows/editing_window.h"
#include "config_windows/win_anlage.h"
#include "configurator/main_menu.h"
#include "kit_testing/user.h"
#include "prepared_config.h"
#include "read_out_fixture.h"
#include "record_changes.h"

namespace {

struct SystemViewEndToEnd : shelltest::ReadOutTest {
  void SetUp() override {
    ReadOutTest::SetUp();
    previousSink = SetKfgMessageSink(ShowKfgMessage);
    RegisterConfigWindows();
  }
  void TearDown() override {
    SetKfgMessageSink(previousSink);
    ReadOutTest::TearDown();
  }
  // Reads the prepared pair over the DDE stand-in; the next steps run on the read record.
  void ReadPreparedPair() {
    ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
    StartDde();
    LoadPrepared();
    OpenReadOut();
    AddLong("read-out complete", [] { return g_KfgReadComplete == 1; }, [] {});
    CloseJob();
    display.Add("job closed", [] { return g_MainWindow->JobWindow == nullptr; }, [] {});
  }
  kit::Object* Find(const std::string& path) { return user.Find("WINANLAGE/" + path); }
  void Choose(const std::string& path, const std::string& text) {
    kit::Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(user.ChooseText(o, text)) << path << ": " << user.lastError;
  }
  void PressValue(int value) {
    std::function<kit::Object*(kit::Object*)> find = [&](kit::Object* o) -> kit::Object* {
      if (o->Value() == value && dynamic_cast<kit::Button*>(o)) return o;
      if (auto* c = dynamic_cast<kit::Container*>(o))
        for (kit::Object* k : c->Children())
          if (kit::Object* f = find(k)) return f;
      return nullptr;
    };
    kit::Object* b = g_WinAnlage ? find(g_WinAnlage) : nullptr;
    ASSERT_NE(b, nullptr) << value;
    ASSERT_TRUE(user.Press(b));
  }
  kit::test::User user{&clock};
  KfgMessageFn previousSink = nullptr;
};

TEST_F(SystemViewEndToEnd, EditingThePairChangesExactlyTheEditedFields) {
  ReadPreparedPair();
  display.Then("edit in the system view", [this] {
    user.autoRun = false;  // the program's own loop runs the queue between the steps
    const std::vector<std::string> before = recdump::DumpRecord(*g_KfgRecord);
    CAnlUnit& u0 = *g_KfgRecord->Units[0];
    ASSERT_EQ(g_KfgRecord->KfgSystemBlock.Anlagenart, ANLAGENART_PAIR);
    ASSERT_EQ(RunMenuCommand(10210), 0);
    ASSERT_NE(g_WinAnlage, nullptr);
    user.autoRun = true;
    // The master: port 3 (an internal S0 bus) becomes an MSN port; actor 1 and the second
    // serial interface's speed.
    Choose("GRUPPEMASTER/10007", MenItem(1));
    PressValue(10501);
    Choose("AKTOR1", MenItem(10));
    Choose("rs232_2", "4800");
    // The slave: a 742 instead of the 520, with its factory settings.
    PressValue(10503);
    Choose("GRUPPESLAVE/20000", Lvfv(10));
    PressValue(10502);
    PressValue(EVT_ANLAGE_OK);
    ASSERT_EQ(g_WinAnlage, nullptr) << "the port set-up was refused";

    // Unit 1 took the 742's factory settings, its extension slots (40 on) included; outside
    // them only the edited fields differ (port 2's new MSN table as one).
    const std::vector<std::string> outsideUnit1 = wintest::ChangedFields(
        before, recdump::DumpRecord(*g_KfgRecord), true, {"unit[0].MsnTables[2]"});
    std::vector<std::string> expected = {"sys.TlnNumbers[20]", "sys.TlnNumbers[21]", "sys.TlnNumbers[22]",
                                         "sys.TlnNumbers[23]", "sys.TlnNumbers[24]", "sys.TlnNumbers[25]",
                                         "unit[0].Ports[2].Kind", "unit[0].MsnTables[2]",
                                         "unit[0].Rs232[1].BaudCode",
                                         "unit[0].AktorFunction[0]"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(outsideUnit1, expected) << testing::PrintToString(recdump::DiffDumps(before, recdump::DumpRecord(*g_KfgRecord)));
    EXPECT_EQ(u0.Ports[2].Kind, PORT_KIND_MSN);
    EXPECT_NE(u0.MsnTables[2], nullptr);
    EXPECT_STREQ(u0.AktorFunction[0], MenItem(10));
    EXPECT_STREQ(u0.GetBaudText(1), "4800");
    EXPECT_STREQ(g_KfgRecord->Units[1]->GetModelText(), Lvfv(10));
    EXPECT_EQ(g_KfgRecord->Units[1]->Role, UNIT_ROLE_SLAVE);
    EXPECT_EQ(g_KfgRecord->Units[1]->IsdnPortCount, 4);
    EXPECT_EQ(g_DialogOpen, 0);
  });
  app->Loop();
}

}  // namespace
