// The window-test harness: Tarvel98's own main routine under a KIT_SCRIPT player, against the
// simulated exchange as the CTI server. The script reads the configuration out first, then
// edits in a window; the record is taken when the read-out's job window has closed and again
// when the edited window has closed, and the two are compared field by field.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "config_model_testing/record_dump.h"
#include "config_windows/editing_window.h"
#include "config_windows/win_anlage.h"
#include "configurator/app.h"
#include "configurator/job_state.h"
#include "configurator/job_window.h"
#include "configurator/main_window.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "kit_testing/script.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "prepared_config.h"
#include "write_back_fixture.h"
#include "record_changes.h"

namespace {

namespace fs = std::filesystem;

// Plays the script and takes the record at the two points.
class RecordingScript : public kit::test::ScriptDisplay {
 public:
  using ScriptDisplay::ScriptDisplay;
  void WaitForWork(int timeoutMs) override {
    if (g_KfgRecord) {
      // The system view, or another editing window opened after the read-out.
      const bool editing = g_WinAnlage || (g_DialogOpen > 0 && g_KfgReadComplete == 1 && g_MainWindow &&
                                           !g_MainWindow->JobWindow);
      if (editing) {
        viewSeen = true;
      } else if (!viewSeen && g_KfgReadComplete == 1 && g_MainWindow && !g_MainWindow->JobWindow) {
        before = recdump::DumpRecord(*g_KfgRecord);
      } else if (viewSeen && after.empty()) {
        after = recdump::DumpRecord(*g_KfgRecord);
        if (afterView) afterView();
      } else if (viewSeen && g_KfgReadComplete == 1 && g_MainWindow && !g_MainWindow->JobWindow) {
        last = recdump::DumpRecord(*g_KfgRecord);
      }
    }
    ScriptDisplay::WaitForWork(timeoutMs);
  }
  bool viewSeen = false;
  // Before the view opened, when it had closed, and after the last read-out once it closed.
  std::vector<std::string> before, after, last;
  std::function<void()> afterView;
};

struct ProgramScriptTest : ::testing::Test {
  void SetUp() override {
    plat::ResetMessageQueue();
    plat::SetDisposer(WM_CTI_FRAME, [](const plat::MSG& m) { CtiFreeFrame(m.wParam, m.lParam); });
    plat::ResetTimers();
    plat::SetClock(&clock);
    CtiResetSession();
    ResetJobState();
    char tmpl[] = "/tmp/cwinscriptXXXXXX";
    dir = mkdtemp(tmpl);
    for (const char* f : {"TarvData.Dat", "Tarvel98.GER"})
      fs::copy_file(std::string(CTI_PROGRAM_DIR) + "/" + f, dir + "/" + f);
    std::ofstream(dir + "/Tarvel98.INI", std::ios::binary) << "[Init]\r\nDdeEin=0\r\n";
    g_IniFileOverride = dir + "/Tarvel98.INI";
    setenv("ZINC_PATH", dir.c_str(), 1);
    setenv("CTI_DDE_DIR", dir.c_str(), 1);
    setenv("CTI_WININI", (dir + "/win.ini").c_str(), 1);
    ASSERT_TRUE(prepared::WriteStateFile(dir + "/pair.state", 520));
    std::string error;
    ASSERT_TRUE(exchange.LoadState(dir + "/pair.state", &error)) << error;
    dde = std::make_unique<sim::DdeFace>(exchange);
    ASSERT_TRUE(dde->Start(&error)) << error;
    RegisterConfigWindows();
  }
  void TearDown() override {
    CtiClose();
    if (dde) dde->Stop();
    dde.reset();
    plat::ResetMessageQueue();
    plat::ResetTimers();
    plat::SetClock(nullptr);
    CtiResetSession();
    g_IniFileOverride.clear();
    for (const char* v : {"ZINC_PATH", "CTI_DDE_DIR", "CTI_WININI"}) unsetenv(v);
    fs::remove_all(dir);
  }
  // Runs the program on the script; its exit code.
  int Run(const std::string& script) {
    std::ofstream(dir + "/run.script", std::ios::binary) << script;
    display = std::make_unique<RecordingScript>(dir + "/run.script", dir + "/run.log", &clock);
    display->afterView = afterView;
    EXPECT_TRUE(display->Ok()) << display->Error();
    static char arg0[] = "Tarvel98";
    static char* argv[] = {arg0, nullptr};
    const int code = kit::WinMain(nullptr, nullptr, 1, argv, AppMain, display.get());
    return display->ExitCode(code);
  }
  std::string Log() {
    std::ifstream f(dir + "/run.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  std::string dir;
  plat::FakeClock clock;
  std::function<void()> afterView;
  sim::Exchange exchange;
  std::unique_ptr<sim::DdeFace> dde;
  std::unique_ptr<RecordingScript> display;
};

// The fields a write-back carries to the exchange and a read-out brings back. The write-back
// sends every X.31 mode as the same code, so the modes read back as that one.
std::vector<std::string> CarriedFields(const std::vector<std::string>& dump) {
  std::vector<std::string> kept;
  for (const std::string& line : shelltest::TransferredFields(dump))
    if (!(line.rfind("sys.X31Entry[", 0) == 0 && line.find("].Mode=") != std::string::npos)) kept.push_back(line);
  return kept;
}

// The start-up without a password, the read-out of the pair, then the system view opened.
#define READ_OUT                                                       \
  "type #5 \"\"\n"                                                       \
  "key return\n"                                                        \
  "answer no\n"                                                         \
  "menu 10151\n"                                                        \
  "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n" \
  "close\n"
const char* const kReadOut = READ_OUT;
const char* const kReadOutThenView = READ_OUT "menu 10210\n";

// OK in the view, the write-back from the menu, a second read-out, the end.
const std::string kOkWriteBackReadAgain =
    "press WINANLAGE/#11999\n"
    "idle\n"
    "menu 10161\n"
    "wait \"Die Anlage \xC3\xBC" "bernimmt die Konfiguration, bitte warten ...\" 60000\n"
    "answer ok\n"
    "advance 10000\n"
    "idle\n"
    "idle\n"
    "answer no\n"
    "menu 10151\n"
    "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
    "close\n"
    "idle\n"
    "close HAUPTMENUE\n";

// The read-out, then the system view of the pair: a master port's kind, an actor, a speed and
// the slave's model; OK. Outside the slave's unit and slots exactly those fields differ.
TEST_F(ProgramScriptTest, SystemViewEditsOfAReadPairLandInTheRecord) {
  const int code = Run(std::string(kReadOutThenView) +
      "choose WINANLAGE/10007 \"MSN\"\n"
      "press WINANLAGE/ZURUECK\n"
      "choose WINANLAGE/AKTOR1 \"Heizung\"\n"
      "choose WINANLAGE/rs232_2 2\n"  // 9600 first, then 2400, 4800
      "press WINANLAGE/#10503\n"
      "choose WINANLAGE/20000 \"M742\"\n"
      "press WINANLAGE/#10502\n"
      "press WINANLAGE/#11999\n"
      "idle\n"
      "close HAUPTMENUE\n");
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->before.empty()) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  // The slave took the 742's factory settings, its slots with it; port 2 got an MSN table.
  const std::vector<std::string> changed =
      wintest::ChangedFields(display->before, display->after, true, {"unit[0].MsnTables[2]"});
  const std::vector<std::string> expected = {
      "sys.TlnNumbers[20]", "sys.TlnNumbers[21]", "sys.TlnNumbers[22]", "sys.TlnNumbers[23]",
      "sys.TlnNumbers[24]", "sys.TlnNumbers[25]", "unit[0].AktorFunction[0]", "unit[0].MsnTables[2]",
      "unit[0].Ports[2].Kind", "unit[0].Rs232[1].BaudCode"};
  EXPECT_EQ(changed, expected) << testing::PrintToString(recdump::DiffDumps(display->before, display->after));
  EXPECT_NE(std::find(display->after.begin(), display->after.end(), "unit[1].ModelCode=742"), display->after.end());
  EXPECT_NE(std::find(display->after.begin(), display->after.end(), "unit[0].Rs232[1].BaudCode=3"), display->after.end());
}

// Edits of the actors and serial interfaces written back: the exchange is put into its factory state when the view has closed,
// the edited record is written into it from the menu, and a second read-out gives the edited
// record back.
TEST_F(ProgramScriptTest, SystemViewEditsWrittenBackReadBackEqual) {
  afterView = [this] {
    exchange.Reset(exchange.Model(0), exchange.Model(1));
    exchange.SetStrictSessions(true);
  };
  const int code = Run(std::string(kReadOutThenView) +
      "choose WINANLAGE/AKTOR1 \"Heizung\"\n"
      "press WINANLAGE/DRUCKER1\n"
      "choose WINANLAGE/rs232_2 2\n"
      + kOkWriteBackReadAgain);
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  EXPECT_EQ(wintest::ChangedFields(display->before, display->after, false),
            (std::vector<std::string>{"unit[0].AktorFunction[0]", "unit[0].Rs232[0].Service",
                                      "unit[0].Rs232[1].BaudCode"}));
  EXPECT_TRUE(recdump::SameRecord(CarriedFields(display->after), CarriedFields(display->last)));
  EXPECT_FALSE(exchange.SessionOpen(0));
  EXPECT_FALSE(exchange.SessionOpen(1));
}

// The system settings of a read pair: country code, language, and its two companies switched
// off, which puts the extensions of company 2 into company 1; closed, exactly those fields differ.
TEST_F(ProgramScriptTest, SystemSettingsEditsOfAReadPairLandInTheRecord) {
  const int code = Run(std::string(kReadOut) +
      "menu 10215\n"
      "type ANL_EINST/LKZ \"0041\"\n"
      "choose ANL_EINST/LANGUAGE \"Italienisch\"\n"
      "press ANL_EINST/FIRMEN\n"
      "close ANL_EINST\n"
      "idle\n"
      "close HAUPTMENUE\n");
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  EXPECT_EQ(wintest::ChangedFields(display->before, display->after, false),
            (std::vector<std::string>{"sys.AnlLanguage", "sys.FirmenEin", "sys.Lkz", "tln[1].Firma", "tln[44].Firma"}))
      << testing::PrintToString(recdump::DiffDumps(display->before, display->after));
}

// Edits in the port pages of a read pair: MSN 0 and its rhythm of master port 0, the number and
// digit 1's target of the direct-dial-in port 3; written back into the exchange in its factory
// state, they read back equal.
TEST_F(ProgramScriptTest, PortPageEditsWrittenBackReadBackEqual) {
  afterView = [this] {
    exchange.Reset(exchange.Model(0), exchange.Model(1));
    exchange.SetStrictSessions(true);
  };
  const int code = Run(std::string(kReadOutThenView) +
      "press WINANLAGE/10001\n"
      "type WINANLAGE/MSNRUF \"0301234\"\n"
      "press WINANLAGE/RUFRHYT3\n"
      "press WINANLAGE/10004\n"
      "type WINANLAGE/ANLRUF \"5550\"\n"
      "choose WINANLAGE/DDI \"12\"\n"
      "press WINANLAGE/ZURUECK\n"
      + kOkWriteBackReadAgain);
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  EXPECT_EQ(wintest::ChangedFields(display->before, display->after, false),
            (std::vector<std::string>{"unit[0].DdiPorts[3].Number", "unit[0].DdiPorts[3].Targets[0]",
                                      "unit[0].MsnTables[0].Entries[0].Msn",
                                      "unit[0].MsnTables[0].Entries[0].Rhythm"}))
      << testing::PrintToString(recdump::DiffDumps(display->before, display->after));
  const auto after = CarriedFields(display->after);
  const auto last = CarriedFields(display->last);
  EXPECT_TRUE(recdump::SameRecord(after, last)) << testing::PrintToString(recdump::DiffDumps(after, last));
}

// The extension window on the read pair: in the page view the type, rights class, forwarding
// target and delay and a feature of the master's first extension and its charge factor and
// limit; in the table view the same of the slave's first one. Closed, exactly those fields
// differ: the other extensions' delays, which the exchange reports as 0 when unset and the
// forwarding table showed, stay 0 as nobody changed them. Written back into the exchange in its factory state they are in its item store and read
// back equal.
TEST_F(ProgramScriptTest, ExtensionWindowEditsWrittenBackReadBackEqual) {
  afterView = [this] {
    exchange.Reset(exchange.Model(0), exchange.Model(1));
    exchange.SetStrictSessions(true);
  };
  const std::string writeBack = kOkWriteBackReadAgain.substr(kOkWriteBackReadAgain.find("menu 10161"));
  const int code = Run(std::string(kReadOut) +
      "menu 10230\n"
      "choose VERT_DLG/TLNTYP \"Fax\"\n"
      "choose VERT_DLG/TLNRECHTE \"R3\"\n"
      "type VERT_DLG/UML_SOFORT \"0301234\"\n"
      "type VERT_DLG/UML_DELAY \"30\"\n"
      "press VERT_DLG/ANRUF\n"
      "press VERT_DLG/30012\n"  // charges
      "type VERT_DLG/TLNGEB \"25\"\n"
      "type VERT_DLG/GEBLIMIT \"300\"\n"
      "press VERT_DLG/30025\n"  // the slave's analogue block
      "press VERT_DLG/30032\n"  // tables
      "type VERT_DLG/TLNGEB \"5\"\n"
      "type VERT_DLG/GEBLIMIT \"200\"\n"
      "press VERT_DLG/30011\n"  // settings
      "choose VERT_DLG/TLNTYP \"Modem\"\n"
      "choose VERT_DLG/TLNRECHTE \"R2\"\n"
      "page VERT_DLG/TLNNOTEBOOK 2\n"
      "type VERT_DLG/UML_SOFORT \"0555\"\n"
      "type VERT_DLG/UML_DELAY \"45\"\n"
      "page VERT_DLG/TLNNOTEBOOK 1\n"
      "close VERT_DLG\n"
      "idle\n"
      + writeBack);
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  EXPECT_EQ(wintest::ChangedFields(display->before, display->after, false),
            (std::vector<std::string>{"tln[0].FeatureFlags[1]", "tln[0].GebFaktor", "tln[0].GebLimit",
                                      "tln[0].RechteKlasse", "tln[0].TlnTyp", "tln[0].UmlDelay",
                                      "tln[0].UmlSofortRnr", "tln[40].GebFaktor", "tln[40].GebLimit",
                                      "tln[40].RechteKlasse", "tln[40].TlnTyp", "tln[40].UmlDelay",
                                      "tln[40].UmlSofortRnr"}))
      << testing::PrintToString(recdump::DiffDumps(display->before, display->after));
  // The charge settings as the exchange stores them: factor and limit, 16 bits each, high byte first.
  auto charges = [this](std::uint8_t unit, const char* number) {
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(exchange.Lookup({unit, 3, GEB_TLN_INFO, sim::PackNumber(number)}, data)) << number;
    return data.size() >= 6 ? std::vector<std::uint8_t>(data.begin() + 2, data.begin() + 6) : data;
  };
  EXPECT_EQ(charges(0, "11"), (std::vector<std::uint8_t>{0, 25, 1, 44}));
  EXPECT_EQ(charges(1, "51"), (std::vector<std::uint8_t>{0, 5, 0, 200}));
  const auto after = CarriedFields(display->after);
  const auto last = CarriedFields(display->last);
  EXPECT_TRUE(recdump::SameRecord(after, last)) << testing::PrintToString(recdump::DiffDumps(after, last));
}

// For the edits written back: the exchange in its factory state once the edited window has
// closed, and the script's write-back and second read-out.
void ResetExchangeAfterEdit(ProgramScriptTest& t) {
  t.afterView = [&t] {
    t.exchange.Reset(t.exchange.Model(0), t.exchange.Model(1));
    t.exchange.SetStrictSessions(true);
  };
}
std::string WriteBackReadAgain() { return kOkWriteBackReadAgain.substr(kOkWriteBackReadAgain.find("menu 10161")); }

// The door-intercom window on the read pair: in the grids the first and the last box of the
// master's first door intercom; in the settings its all-days variant from time A, that time and
// a ring duration beyond 255, which is set to 255 and said so. Closed, exactly those fields
// differ (the changed all-days values spread over the weekdays, the intercom's number is
// copied in); written back into the exchange in its factory state they are in its item store
// and read back equal.
TEST_F(ProgramScriptTest, DoorIntercomEditsWrittenBackReadBackEqual) {
  ResetExchangeAfterEdit(*this);
  const int code = Run(std::string(kReadOut) +
      "menu 10240\n"
      "press VERT_DLG/FIRSTB\n"
      "press VERT_DLG/LASTB\n"
      "press VERT_DLG/Rufzuordnung\n"  // the settings view
      "press VERT_DLG/TFEPROFILA/#4\n"
      "type VERT_DLG/TFEZEITA \"7:30\"\n"
      "type VERT_DLG/TFERUFDAUER \"300\"\n"
      "close VERT_DLG\n"
      "idle\n"
      + WriteBackReadAgain());
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  // The all-days values spread over every weekday; Tuesday (slot 3) had variant 4 from time A
  // already, and took the all-days variant from time B and time B.
  std::vector<std::string> expected = {"unit[0].TfeTable.Entries[0].Ava[0]", "unit[0].TfeTable.Entries[0].Ava[4]",
                                       "unit[0].TfeTable.Entries[0].RingDuration"};
  const std::string slot = "unit[0].TfeTable.Entries[0].Slots[";
  for (int d = 0; d < 8; ++d) {
    for (const char* f : d == 3 ? std::vector<const char*>{"ProfileB", "TimeA", "TimeB"} : std::vector<const char*>{"ProfileA", "TimeA"})
      expected.push_back(slot + std::to_string(d) + "]." + f);
  }
  std::sort(expected.begin(), expected.end());
  // The intercom's number is copied into the entry when its page is built; the exchange does not
  // carry it.
  auto withoutTfeNumbers = [](std::vector<std::string> fields) {
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [](const std::string& f) { return f.find(".TfeNumber") != std::string::npos; }),
                 fields.end());
    return fields;
  };
  EXPECT_EQ(withoutTfeNumbers(wintest::ChangedFields(display->before, display->after, false)), expected)
      << testing::PrintToString(recdump::DiffDumps(display->before, display->after));
  EXPECT_NE(std::find(display->after.begin(), display->after.end(), "unit[0].TfeTable.Entries[0].RingDuration='255'"),
            display->after.end());
  EXPECT_NE(Log().find("255"), std::string::npos) << Log();  // the message of the clamped value
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(exchange.Lookup({0, 2, POR_TFE_RUF_DAUER, {0}}, data));
  EXPECT_EQ(data.back(), 255);
  const auto after = withoutTfeNumbers(CarriedFields(display->after));
  const auto last = withoutTfeNumbers(CarriedFields(display->last));
  EXPECT_TRUE(recdump::SameRecord(after, last)) << testing::PrintToString(recdump::DiffDumps(after, last));
}

// The call groups dialog on the read pair: the two unused groups get numbers and a member each,
// one of the master, one of the slave. Closed, exactly those fields differ (the group without
// members that nobody touched keeps its number); written back they are in the master's item
// store and read back equal.
TEST_F(ProgramScriptTest, CallGroupEditsWrittenBackReadBackEqual) {
  ResetExchangeAfterEdit(*this);
  const int code = Run(std::string(kReadOut) +
      "menu 10225\n"
      // Items by place: no number, then the free numbers 10, 16, ...; the extensions 11, 12, ...
      // of the master, then 51, ... of the slave.
      "choose RUFGRUPPEN_DLG/#10 1\n"
      "choose RUFGRUPPEN_DLG/#12 0\n"
      "press RUFGRUPPEN_DLG/#13\n"
      "choose RUFGRUPPEN_DLG/#25 2\n"
      "choose RUFGRUPPEN_DLG/#27 12\n"
      "press RUFGRUPPEN_DLG/#28\n"
      "close RUFGRUPPEN_DLG\n"
      "idle\n"
      + WriteBackReadAgain());
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  // Group 1 of the exchange has a number but nobody in it; nobody touched it here, so it stays.
  EXPECT_EQ(wintest::ChangedFields(display->before, display->after, false),
            (std::vector<std::string>{"sys.Rufgruppe[2].Members", "sys.Rufgruppe[2].Rnr",
                                      "sys.Rufgruppe[3].Members", "sys.Rufgruppe[3].Rnr"}))
      << testing::PrintToString(recdump::DiffDumps(display->before, display->after));
  for (const char* field : {"sys.Rufgruppe[2].Rnr='10'", "sys.Rufgruppe[3].Rnr='16'"})
    EXPECT_NE(std::find(display->after.begin(), display->after.end(), field), display->after.end()) << field;
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(exchange.Lookup({0, 2, POR_INT_RNR, {POR_GROUP_RUFGRUPPE, 0}}, data));
  const std::vector<std::uint8_t> g2 = sim::PackNumber("10"), g3 = sim::PackNumber("16");
  ASSERT_GE(data.size(), 10u);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 6, data.begin() + 8), g2);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 8, data.begin() + 10), g3);
  const auto after = CarriedFields(display->after);
  const auto last = CarriedFields(display->last);
  EXPECT_TRUE(recdump::SameRecord(after, last)) << testing::PrintToString(recdump::DiffDumps(after, last));
}

}  // namespace

namespace {

// The built program itself opens the system view from its menu (its main file registers the
// windows): a headless run under a script, without an exchange.
TEST(ProgramRun, TheMenuOpensTheSystemView) {
  char tmpl[] = "/tmp/cwinrunXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (const char* f : {"TarvData.Dat", "Tarvel98.GER"})
    fs::copy_file(std::string(CTI_PROGRAM_DIR) + "/" + f, dir + "/" + f);
  fs::copy_file(TARVEL98_PROGRAM, dir + "/Tarvel98");
  std::ofstream(dir + "/Tarvel98.INI", std::ios::binary) << "[Init]\r\nDdeEin=0\r\n";
  std::ofstream(dir + "/run.script", std::ios::binary) << "type #5 \"\"\nkey return\nmenu 10210\ndump\n"
                                                          "press WINANLAGE/#11999\nidle\nclose HAUPTMENUE\n";
  const std::string command = "cd '" + dir + "' && env -u KIT_DISPLAY KIT_SCRIPT=run.script KIT_SCRIPT_LOG=run.log "
                              "CTI_DDE_DIR='" + dir + "' CTI_WININI='" + dir + "/win.ini' PATH=/usr/bin:/bin "
                              "./Tarvel98 2>run.err";
  const int status = std::system(command.c_str());
  std::ifstream f(dir + "/run.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("name=\"WINANLAGE\""), std::string::npos) << log;
  EXPECT_NE(log.find("name=\"GRUPPEMASTER\""), std::string::npos) << log;
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The call distribution of a read pair: a box and a row button in the grid of port 0's first
// MSN, then in its call assignment the all-days profile A, times B and the RWS times, and
// Wednesday's profile B; closed, only MSN 0's rows and slots differ, and every weekday holds
// the all-days values but Wednesday's own profile B. Written back into the exchange in its
// factory state, the exchange holds the row's members, and the weekdays read back equal (the
// all-days slot is the read-out's own when the weekdays differ).
TEST_F(ProgramScriptTest, CallDistributionEditsWrittenBackReadBackEqual) {
  afterView = [this] {
    exchange.Reset(exchange.Model(0), exchange.Model(1));
    exchange.SetStrictSessions(true);
  };
  const int code = Run(std::string(kReadOut) +
      "menu 10220\n"
      "press VERT_DLG/FIRSTB\n"
      "press VERT_DLG/#10002\n"
      "press VERT_DLG/#30102\n"
      "press VERT_DLG/PROFILA/#4\n"
      "type VERT_DLG/TIMEB \"19:30\"\n"
      "type VERT_DLG/RWSTIMEA \"45\"\n"
      "type VERT_DLG/RWSTIMEB \"20\"\n"
      "choose VERT_DLG/MSNTAGESWAHL \"Mittwoch\"\n"
      "press VERT_DLG/PROFILB/#5\n"
      "close VERT_DLG\n"
      "idle\n" + kOkWriteBackReadAgain.substr(kOkWriteBackReadAgain.find("menu 10161")));
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  const std::string e = "unit[0].MsnTables[0].Entries[0]";
  auto value = [](const std::vector<std::string>& dump, const std::string& path) {
    for (const std::string& l : dump)
      if (l.rfind(path + "=", 0) == 0) return l.substr(path.size() + 1);
    return std::string("<none>");
  };
  const std::vector<std::string> changed = wintest::ChangedFields(display->before, display->after, false);
  for (const std::string& p : changed) EXPECT_EQ(p.rfind(e + ".", 0), 0u) << p;
  for (const char* f : {".Ava[0]", ".Ava[1]", ".Slots[0].ProfileA", ".Slots[0].TimeB", ".Slots[0].RwsTimeA",
                        ".Slots[0].RwsTimeB", ".Slots[3].ProfileB"})
    EXPECT_NE(std::find(changed.begin(), changed.end(), e + f), changed.end()) << f;
  const std::string slot0 = e + ".Slots[0]";
  EXPECT_EQ(value(display->after, slot0 + ".ProfileA"), "3");
  EXPECT_NE(value(display->after, slot0 + ".TimeB").find("19:30"), std::string::npos);
  EXPECT_NE(value(display->after, slot0 + ".RwsTimeA").find("45"), std::string::npos);
  for (int d = 1; d < KFG_SLOT_DAYS; ++d)
    for (const char* f : {".ProfileA", ".ProfileB", ".RwsProfileA", ".RwsProfileB", ".TimeA", ".TimeB", ".RwsTimeA", ".RwsTimeB"}) {
      const std::string path = e + ".Slots[" + std::to_string(d) + "]" + f;
      const std::string want = d == 3 && std::string(f) == ".ProfileB" ? "4" : value(display->after, slot0 + f);
      EXPECT_EQ(value(display->after, path), want) << path;
    }

  // Row 2 of MSN 0 holds every ring target: the exchange stored each one's number.
  std::vector<std::uint8_t> members;
  for (const auto& [key, data] : exchange.Items())
    if (std::get<0>(key) == 0 && std::get<2>(key) == POR_MSN_AVA_TLN &&
        std::get<3>(key) == std::vector<std::uint8_t>{POR_GROUP_ISDN, 0, 0, 1})
      members = data;
  ASSERT_FALSE(members.empty());
  for (const char* number : {"11", "12", "90", "91", "77"}) {
    const std::vector<std::uint8_t> packed = sim::PackNumber(number);
    EXPECT_NE(std::search(members.begin(), members.end(), packed.begin(), packed.end()), members.end()) << number;
  }
  auto carried = [&](const std::vector<std::string>& dump) {
    std::vector<std::string> kept;
    for (const std::string& l : CarriedFields(dump))
      if (l.rfind(slot0 + ".", 0) != 0) kept.push_back(l);
    return kept;
  };
  const auto after = carried(display->after);
  const auto last = carried(display->last);
  EXPECT_TRUE(recdump::SameRecord(after, last)) << testing::PrintToString(recdump::DiffDumps(after, last));
}

}  // namespace

namespace {

// The windows of the periphery, one script each on the read pair: closed, exactly the edited
// fields differ.
struct PeripheryScript {
  const char* what;
  const char* edits;
  std::vector<std::string> changed;
};

class PeripheryScriptTest : public ProgramScriptTest, public ::testing::WithParamInterface<PeripheryScript> {};

const PeripheryScript kPeripheryScripts[] = {
    {"boss/secretary",
     "menu 10226\n"
     "choose CHEF_SEK_DLG/#58 2\n"  // the secretary of set 2: the second number offered
     "choose CHEF_SEK_DLG/#36 1\n"  // a boss: the first number offered
     "choose CHEF_SEK_DLG/#33 \"9\"\n"
     "press CHEF_SEK_DLG/SEK1_CHEF2_AKTIV\n"
     "close CHEF_SEK_DLG\n",
     {"sys.ChefSekEntry[0].Chef1Nr", "sys.ChefSekEntry[0].Chef2Aktiv", "sys.ChefSekEntry[0].Chef2Rnr",
      "sys.ChefSekEntry[1].SekRnr"}},
    {"number list",
     "menu 10250\n"
     "type WIN_FREI_NR/NR1 \"0301234\"\n"
     "type WIN_FREI_NR/NR2 \"004930555\"\n"
     "close WIN_FREI_NR\n",
     {"sys.FreiNrList[0][0]", "sys.FreiNrList[0][10]"}},
    {"virtual extension",
     "menu 10290\n"
     "type WIN_VIRT_TLN/TLNRUF \"\"\n"
     "type WIN_VIRT_TLN/TLNRUF \"78\"\n"
     "type WIN_VIRT_TLN/VPIN \"24680\"\n"
     "close WIN_VIRT_TLN\n",
     {"sys.VirtTln.Pin", "sys.VirtTln.Rnr"}},
    {"X.31",
     "menu 10280\n"
     "type X31DLG/TEI \"66\"\n"
     "close X31DLG\n",
     {"sys.X31Entry[2].Pairs[0].To"}},
    {"alarm calls",
     "menu 10311\n"
     "type WINALARM/ALARM0/RUF3 \"0301234\"\n"
     "press WINALARM/#10001\n"
     "type WINALARM/ALARMTAGE/VON \"07:15\"\n"
     "choose WINALARM/ALARMTAGE/AKTOR1 \"aus\"\n"
     "close WINALARM\n",
     {"unit[0].AlarmData.AktorZustand[0]", "unit[0].AlarmData.AlarmRnr[2]", "unit[0].AlarmData.AlarmZeit[0].From"}},
};

TEST_P(PeripheryScriptTest, EditsOfAReadPairLandInTheRecord) {
  const PeripheryScript& s = GetParam();
  const int code = Run(std::string(kReadOut) + s.edits + "idle\nclose HAUPTMENUE\n");
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->after.empty()) << Log();
  EXPECT_EQ(wintest::ChangedFields(display->before, display->after, false), s.changed)
      << testing::PrintToString(recdump::DiffDumps(display->before, display->after)) << Log();
}

INSTANTIATE_TEST_SUITE_P(Windows, PeripheryScriptTest, ::testing::ValuesIn(kPeripheryScripts),
                         [](const auto& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

// The edits of all five windows written back into the exchange in its factory state: its item
// store holds them, and a second read-out gives every one of them back.
TEST_F(ProgramScriptTest, PeripheryEditsWrittenBackReadBackEqual) {
  afterView = [this] {
    exchange.Reset(exchange.Model(0), exchange.Model(1));
    exchange.SetStrictSessions(true);
  };
  std::string script = kReadOut;
  for (const PeripheryScript& s : kPeripheryScripts) script += std::string(s.edits) + "idle\n";
  const int code = Run(script + kOkWriteBackReadAgain.substr(kOkWriteBackReadAgain.find("menu 10161")));
  EXPECT_EQ(code, 0) << Log();
  ASSERT_FALSE(display->last.empty()) << Log();
  std::vector<std::string> expected;
  for (const PeripheryScript& s : kPeripheryScripts) expected.insert(expected.end(), s.changed.begin(), s.changed.end());
  std::sort(expected.begin(), expected.end());
  const auto before = CarriedFields(display->before);
  const auto last = CarriedFields(display->last);
  EXPECT_EQ(wintest::ChangedFields(before, last, false), expected)
      << testing::PrintToString(recdump::DiffDumps(before, last));
  // The new PIN is in the exchange's store as the write-back sent it: five digits and the NUL.
  auto stored = [this](const std::string& text) {
    for (const auto& [key, data] : exchange.Items())
      if (std::get<0>(key) == 0 && std::search(data.begin(), data.end(), text.begin(), text.end()) != data.end())
        return true;
    return false;
  };
  EXPECT_TRUE(stored(std::string("24680", 6)));
}

}  // namespace
