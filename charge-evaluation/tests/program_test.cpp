// The built Orlin98 program, run as a child process on a script of user steps against the
// simulated exchange of this test, over the CTI server conversation and over a pty. Each run
// has a folder of its own with the program, its storage file, settings, script and log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/serial_face.h"
#include "common_testing/program_rig.h"
#include "kit_testing/child_program.h"

namespace {

namespace fs = std::filesystem;

using kit::test::ReadFile;

struct OrlinProgramTest : ::testing::Test {
  void SetUp() override {
    dir = kit::test::MakeRunFolder("orlin98run");
    Prepare(dir, true);
  }
  void TearDown() override {
    if (serial) serial->Stop();
    if (dde) dde->Stop();
    fs::remove_all(dir);
  }
  static void Prepare(const std::string& folder, bool withData) {
    kit::test::PlaceProgram(ORLIN98_PROGRAM, folder, "Orlin98");
    if (withData) fs::copy_file(std::string(CTI_PROGRAM_DIR) + "/ORLIN98.DAT", folder + "/ORLIN98.DAT");
  }
  void WriteIni(const std::string& text) { std::ofstream(dir + "/Orlin98.INI", std::ios::binary) << text; }
  void StartDde() {
    dde = std::make_unique<sim::DdeFace>(exchange);
    setenv("CTI_DDE_DIR", dir.c_str(), 1);
    std::string error;
    ASSERT_TRUE(dde->Start(&error)) << error;
    unsetenv("CTI_DDE_DIR");
    WriteIni("[Init]\r\nDdeEin=0\r\n");
  }
  void StartSerial() {
    std::string error;
    serial = ctitest::StartPtyFace(exchange, {}, &error);
    ASSERT_TRUE(serial) << error;
    com1 = serial->DevicePath();
    WriteIni("[Init]\r\nDdeEin=1\r\nCOM=1\r\nBaud=2\r\n");
  }

  // Starts the program in folder on the script (on the real clock: "sleep" lets the exchange
// answer meanwhile); its process id.
  pid_t Spawn(const std::string& folder, const std::string& script) {
    std::ofstream(folder + "/run.script", std::ios::binary) << script;
    const auto env = kit::test::ChildEnvironment({"KIT_DISPLAY", "ZINC_PATH", "CTI_COM1", "CTI_CAPI_LIB"},
                                                 {{"KIT_SCRIPT", folder + "/run.script"},
                                                  {"KIT_SCRIPT_LOG", folder + "/run.log"},
                                                  {"CTI_DDE_DIR", dir},
                                                  {"CTI_INSTANCE_DIR", dir},
                                                  {"PATH", "/usr/bin:/bin"},
                                                  {"CTI_COM1", com1}});
    std::string error;
    const pid_t pid = kit::test::SpawnChild(folder + "/Orlin98", folder, env, folder + "/run.err", &error);
    EXPECT_GT(pid, 0) << error;
    return pid;
  }
  // Its exit code, or -1000 when it had to be ended.
  int Wait(pid_t pid) {
    const kit::test::ChildEnd end = kit::test::WaitChild(pid, 180);
    if (end.hung) ADD_FAILURE() << "the program did not end\n" << Log();
    return end.code;
  }
  int Run(const std::string& script) { return Wait(Spawn(dir, script)); }
  std::string Log() { return ReadFile(dir + "/run.log") + ReadFile(dir + "/run.err"); }
  bool Logged(const std::string& line) { return Log().find(line + "\n") != std::string::npos; }

  std::string dir, com1;
  sim::Exchange exchange;
  std::unique_ptr<sim::DdeFace> dde;
  std::unique_ptr<sim::SerialFace> serial;
};

const char kDropQuestion[] =
    "box \"Info\" \"Die 15 Geb\xC3\xBChren im Speicher sind nicht gesichert, und das neue Lesen ersetzt sie. Vorher "
    "sichern? Bei \\\"Nein\\\" gehen sie verloren.\" -> cancel";

sim::SimCharge ChargeOf(int i) {
  sim::SimCharge c;
  c.amount = 121u * static_cast<unsigned>(i + 1);
  c.duration = 30;
  c.ext = 0x21;
  c.day = static_cast<std::uint8_t>(1 + i % 28);
  c.number = "0301234";
  return c;
}

// The system-data read fills the extension table, which the settings file keeps at exit.
TEST_F(OrlinProgramTest, SystemDataReadOverTheCtiServerConversation) {
  StartDde();
  EXPECT_EQ(Run("menu 406\nsleep 3000\ndump\nclose GEB_AUSW\n"), 0) << Log();
  const std::string ini = ReadFile(dir + "/Orlin98.INI");
  EXPECT_NE(ini.find("Ab Tln 11="), std::string::npos) << ini;
  EXPECT_NE(ini.find("TFE 15="), std::string::npos) << ini;
  EXPECT_EQ(Log().find("GEB_READ_DLG"), std::string::npos) << "the read window did not close\n" << Log();
}

// A pair's charges over a pty: the read opens the charge list; the second read asks before it
// drops them, and Cancel reads nothing.
TEST_F(OrlinProgramTest, ChargeReadOfAPairOverAPty) {
  ASSERT_TRUE(exchange.SetModel(1, 741));
  for (int i = 0; i < 12; ++i) exchange.AddCharge(0, ChargeOf(i));
  for (int i = 0; i < 3; ++i) exchange.AddCharge(1, ChargeOf(i));
  StartSerial();
  EXPECT_EQ(Run("menu 104\nsleep 4000\nanswer no\nclose GEB_LISTE_DLG\nanswer cancel\nmenu 104\ndump\nanswer no\n"
                "close GEB_AUSW\n"),
            0)
      << Log();
  EXPECT_TRUE(Logged(kDropQuestion)) << Log();
  int requests = 0;
  for (const auto& f : exchange.ReceivedFrames()) requests += f[7] == 0xB0 && f[8] == 0x0B;
  EXPECT_EQ(requests, 3);
}

// Charges and calls read from the exchange and saved, the charges by the save command, the
// call list by the offer at exit; the next start opens both files and saves them again under
// other names: the same bytes, so the records loaded are the ones read.
TEST_F(OrlinProgramTest, SavedReadOutsOpenAgainAsRead) {
  for (int i = 0; i < 12; ++i) exchange.AddCharge(0, ChargeOf(i));
  for (int i = 0; i < 3; ++i) {
    sim::SimCall c;
    c.number = "022" + std::to_string(i);
    exchange.AddCall(0, c);
  }
  StartDde();
  const std::string gds = dir + "/januar.GDS", anr = dir + "/januar.ANR";
  EXPECT_EQ(Run("menu 104\nsleep 3000\nanswer no\nclose GEB_LISTE_DLG\nmenu 106\nsleep 3000\nclose ANR_LISTE_DLG\nfile \"" +
                gds + "\"\nmenu 102\nanswer yes\nfile \"" + anr + "\"\nclose GEB_AUSW\n"),
            0)
      << Log();
  // The save command names what it saves: the unsaved charges come first.
  EXPECT_TRUE(Logged("save dialog \"Geb\xC3\xBChren speichern\" -> \"" + gds + "\"")) << Log();
  EXPECT_TRUE(Logged("box \"Info\" \"Die 3 gelesenen Anrufe sind nicht gesichert und gehen beim Beenden verloren. Vorher "
                     "sichern? Bei \\\"Nein\\\" gehen sie verloren.\" -> yes"))
      << Log();
  EXPECT_TRUE(Logged("save dialog \"Anrufliste speichern\" -> \"" + anr + "\"")) << Log();
  const std::string charges = ReadFile(gds), calls = ReadFile(anr);
  ASSERT_EQ(charges.size(), 22u + 30u * 12u) << Log();
  ASSERT_EQ(calls.size(), 18u + 22u * 3u) << Log();
  EXPECT_EQ(charges.compare(0, 18, std::string("Gebuehrend. V3.00", 18)), 0);
  const std::string asc = ReadFile(dir + "/januar.ASC");
  EXPECT_EQ(std::count(asc.begin(), asc.end(), '\n'), 12);
  EXPECT_TRUE(fs::exists(dir + "/januar.ANC"));
  const std::string ini = ReadFile(dir + "/Orlin98.INI");
  EXPECT_NE(ini.find("GebFile=" + gds), std::string::npos) << ini;

  const std::string gds2 = dir + "/wieder.GDS", anr2 = dir + "/wieder.ANR";
  EXPECT_EQ(Run("file \"" + gds + "\"\nmenu 101\nfile \"" + anr + "\"\nmenu 101\nfile \"" + gds2 +
                "\"\nmenu 102\nfile \"" + anr2 + "\"\nmenu 102\nclose GEB_AUSW\n"),
            0)
      << Log();
  EXPECT_EQ(Log().find("box"), std::string::npos) << Log();
  EXPECT_EQ(ReadFile(gds2), charges);
  EXPECT_EQ(ReadFile(anr2), calls);
}

// Charges read and their list closed with "no": closing the main window asks for them, Cancel
// keeps the program running; "save" then writes them and the program ends.
TEST_F(OrlinProgramTest, ClosingWithUnsavedChargesWhoseListWasClosedAsksFirst) {
  for (int i = 0; i < 4; ++i) exchange.AddCharge(0, ChargeOf(i));
  StartDde();
  const std::string gds = dir + "/ende.GDS";
  EXPECT_EQ(Run("menu 104\nwait \"Geb\u00fchren: 4\"\nanswer no\nclose GEB_LISTE_DLG\nanswer cancel\nclose GEB_AUSW\n"
                "menu 504\nclose INFO_UEBER_GEB\nanswer yes\nfile \"" + gds + "\"\nclose GEB_AUSW\n"),
            0)
      << Log();
  const std::string question =
      "box \"Info\" \"Die 4 gelesenen Geb\xC3\xBChren sind nicht gesichert und gehen beim Beenden verloren. Vorher "
      "sichern? Bei \\\"Nein\\\" gehen sie verloren.\" -> ";
  EXPECT_TRUE(Logged(question + "cancel")) << Log();
  EXPECT_TRUE(Logged(question + "yes")) << Log();
  EXPECT_TRUE(Logged("save dialog \"Geb\xC3\xBChren speichern\" -> \"" + gds + "\"")) << Log();
  EXPECT_EQ(ReadFile(gds).size(), 22u + 30u * 4u) << Log();
}

TEST_F(OrlinProgramTest, MissingStorageFileEndsWith255) {
  fs::remove(dir + "/ORLIN98.DAT");
  EXPECT_EQ(Run("close GEB_AUSW\n"), 255);
  EXPECT_NE(Log().find("No ORLIN98.DAT!"), std::string::npos) << Log();
}

// A second start while one runs ends with 0 before it looks for its storage file.
TEST_F(OrlinProgramTest, SecondStartEndsWithZero) {
  pid_t first = Spawn(dir, "sleep 6000\nclose GEB_AUSW\n");
  // The first copy listens for a raise request once it holds the lock: a fixed wait lost that
  // race on a busy machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir + "/Orlin98.raise") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(dir + "/Orlin98.raise")) << Log();
  const std::string other = dir + "/second";
  fs::create_directory(other);
  Prepare(other, false);  // no storage file there: a start that went on would end with 255
  EXPECT_EQ(Wait(Spawn(other, "")), 0) << ReadFile(other + "/run.log") << ReadFile(other + "/run.err");
  EXPECT_EQ(ReadFile(other + "/run.err").find("ORLIN98.DAT"), std::string::npos);
  EXPECT_EQ(Wait(first), 0) << Log();
}

// The "Teilnehmer" section of a settings file, its lines in order.
std::vector<std::string> TlnSection(const std::string& ini) {
  std::vector<std::string> out;
  std::istringstream in(ini);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inside = line == "[Teilnehmer]";
    else if (inside && !line.empty()) out.push_back(line);
  }
  return out;
}

// The system-data read fills the extension table; the groups window gives its first
// extension another factor and department; the settings file keeps that at exit and the next
// start shows the same entry and writes the same table.
TEST_F(OrlinProgramTest, GroupsWindowChangesAnExtensionThatTheNextStartKeeps) {
  StartDde();
  EXPECT_EQ(Run("menu 406\nsleep 3000\nmenu 305\nrow GRP_ABT_TABLE 0\ntype #16 \"250\"\npress #30\npress #36\n"
                "close GRP_ABT_DLG\nclose GEB_AUSW\n"),
            0)
      << Log();
  const std::vector<std::string> first = TlnSection(ReadFile(dir + "/Orlin98.INI"));
  ASSERT_FALSE(first.empty()) << Log();
  EXPECT_EQ(first[0], "Ab Tln 11=17,3,250");
  EXPECT_EQ(Run("menu 305\nrow GRP_ABT_TABLE 0\ndump\nclose GRP_ABT_DLG\nclose GEB_AUSW\n"), 0) << Log();
  EXPECT_EQ(TlnSection(ReadFile(dir + "/Orlin98.INI")), first);
  const std::string log = Log();
  EXPECT_NE(log.find("UIW_INTEGER #16 text=\"250\""), std::string::npos) << log;
  EXPECT_NE(log.find("#30 text=\"Gruppe 3\" [x]"), std::string::npos) << log;
}

// A window still open at exit stores what was typed before the settings file is written.
TEST_F(OrlinProgramTest, BaseSettingsLeftOpenAtExitReachTheSettingsFile) {
  StartDde();
  EXPECT_EQ(Run("menu 404\ntype #33 \"0043\"\ntype #36 \"0221\"\ntype #39 \"250\"\nclose GEB_AUSW\n"), 0) << Log();
  const std::string ini = ReadFile(dir + "/Orlin98.INI");
  for (const char* line : {"EigeneLkz=0043", "EigeneOkz=0221", "PTTFaktor=250"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini << Log();
}

// The port dialog and the phone book from this program's menu: the mode chosen is kept at exit,
// the entry added (with the area code the fields still show) is saved when the dialog closes.
TEST_F(OrlinProgramTest, PortDialogAndPhoneBookFromTheMenu) {
  StartDde();
  std::ofstream(dir + "/buch.tlb", std::ios::binary) << "[Telefonbuch]\nMeier;;89;1234;0;\n[Ende Telefonbuch]\n";
  EXPECT_EQ(Run("menu 405\npress #21\nclose COM_DLG\n"
                "file \"" + dir + "/buch.tlb\"\nmenu 303\n"
                "type #7 \"Neu\"\ntype #33 \"123\"\npress #38\nanswer yes\nclose TELB_DLG\nclose GEB_AUSW\n"),
            0)
      << Log();
  EXPECT_EQ(ReadFile(dir + "/buch.tlb"), "[Telefonbuch]\nMeier;;89;1234;0;\nNeu;;89;123;0;\n[Ende Telefonbuch]\n") << Log();
  EXPECT_NE(ReadFile(dir + "/Orlin98.INI").find("DdeEin=1"), std::string::npos) << ReadFile(dir + "/Orlin98.INI");
}

// The charge list end to end: a read opens it; the filter chooses extension 21, whose factor
// re-prices the rows and the total; an extension sort and a print show the order; the call list
// opens from its read and sorts by duration.
TEST_F(OrlinProgramTest, ChargeListFilteredSortedAndPrintedAfterARead) {
  const int exts[] = {0x22, 0x21, 0x23, 0x21};
  for (int i = 0; i < 4; ++i) {
    sim::SimCharge c = ChargeOf(i);  // 121, 242, 363, 484 thousandths
    c.ext = static_cast<std::uint8_t>(exts[i]);
    c.hour = static_cast<std::uint8_t>(8 + i);
    exchange.AddCharge(0, c);
  }
  for (int i = 0; i < 3; ++i) {
    sim::SimCall c;
    c.duration = static_cast<std::uint16_t>(100 - i * 30);
    c.ext = 0x21;
    c.day = static_cast<std::uint8_t>(1 + i);
    c.number = "022" + std::to_string(i);
    exchange.AddCall(0, c);
  }
  StartDde();
  WriteIni("[Init]\r\nDdeEin=0\r\nPTTFaktor=121\r\n[Teilnehmer]\r\nAb Tln 21=33,1,100\r\nChef=34,2,150\r\n");
  EXPECT_EQ(Run("menu 104\nwait \"Geb\u00fchren: 4\"\n"
                "press GEB_BUT_FILTER\nchoose FILTER_TLN_BOX 2\nclose FILTER_DLG\nwait \"Geb\u00fchren: 2\"\n"
                "dump\nprint yes\npress GEB_BUT_DRUCKEN\n"
                "press GEB_BUT_FILTER\nchoose FILTER_TLN_BOX 0\nclose FILTER_DLG\npress #5201\npress #5201\n"
                "print yes\npress GEB_BUT_DRUCKEN\nanswer no\nclose GEB_LISTE_DLG\n"
                "menu 106\nwait \"Anrufe: 3\"\npress #5204\nprint yes\npress ANR_BUT_DRUCKEN\n"
                "answer no\nanswer no\nclose GEB_AUSW\n"),
            0)
      << Log();
  const std::string log = Log();
  // Extension 21 (factor 100): 242 / 121 = 2 units, 484 / 121 = 4 units -> 0,200 and 0,400.
  EXPECT_NE(log.find("text=\"Summe: 0,600\""), std::string::npos) << log;
  EXPECT_NE(log.find("Geb\xC3\xBChren von Ab Tln 21 vom 1.1.98 bis 4.1.98"), std::string::npos) << log;
  EXPECT_NE(log.find("  1:     Ab Tln 21 | 02.01.98  9:00 |  0.00:30 |                  0301234 |   0,200 \n"
                     "  1:     Ab Tln 21 | 04.01.98 11:00 |  0.00:30 |                  0301234 |   0,400 \n"),
            std::string::npos)
      << log;
  // Extension descending: 23, 22, 21, 21 (the two 21 in the exchange sort's tie order).
  const size_t second = log.find("Geb\xC3\xBChren vom 1.1.98 bis 4.1.98");
  ASSERT_NE(second, std::string::npos) << log;
  const std::string rows = log.substr(second);
  const size_t t23 = rows.find("Tln 23 |"), t22 = rows.find("Chef |"), t21 = rows.find("Ab Tln 21 | 02.01.98");
  EXPECT_TRUE(t23 < t22 && t22 < t21 && t21 < rows.find("Ab Tln 21 | 04.01.98")) << rows;
  // The call list by duration: 40, 70, 100 seconds.
  const size_t calls = log.find("Anrufe vom");
  ASSERT_NE(calls, std::string::npos) << log;
  const std::string c = log.substr(calls);
  EXPECT_TRUE(c.find("0.00:40") < c.find("0.01:10") && c.find("0.01:10") < c.find("0.01:40")) << c;
}

// The groups window gives extension 11 (read from the exchange) factor 250 and department 3:
// the charge list read next re-prices that extension's charges with 250 and its department
// filter selects them.
TEST_F(OrlinProgramTest, GroupsWindowFactorAndDepartmentTakeEffectInTheChargeList) {
  const std::uint32_t amounts[] = {130, 260, 390, 520};  // 1, 2, 3 and 4 units at 130
  for (int i = 0; i < 4; ++i) {
    sim::SimCharge c = ChargeOf(i);
    c.amount = amounts[i];
    c.ext = i < 3 ? 0x11 : 0x12;
    c.hour = static_cast<std::uint8_t>(8 + i);
    c.project = i == 0 ? 7 : 12;
    exchange.AddCharge(0, c);
  }
  StartDde();
  WriteIni("[Init]\r\nDdeEin=0\r\nPortPrj=0\r\n");
  const std::string prj = dir + "/p.prj";
  EXPECT_EQ(Run("menu 406\nsleep 3000\nmenu 305\nrow GRP_ABT_TABLE 0\ntype #16 \"250\"\npress #30\npress #36\n"
                "close GRP_ABT_DLG\n"
                "file \"" + prj + "\"\nmenu 304\ntype #9 \"Kantine\"\ntype #8 \"7\"\npress #13\nanswer yes\n"
                "close PROJECT_DLG\n"
                "menu 104\nwait \"Geb\u00fchren: 4\"\nprint yes\npress GEB_BUT_DRUCKEN\n"
                "press GEB_BUT_FILTER\nchoose FILTER_TLN_BOX 1\nclose FILTER_DLG\nwait \"Summe: 1,500\"\n"
                "press GEB_BUT_FILTER\nchoose FILTER_TLN_BOX 0\nchoose FILTER_GRUPPE_BOX 3\nclose FILTER_DLG\n"
                "wait \"Geb\u00fchren: 3\"\nwait \"Summe: 0,780\"\n"
                "answer no\nclose GEB_LISTE_DLG\nanswer no\nclose GEB_AUSW\n"),
            0)
      << Log();
  EXPECT_EQ(ReadFile(prj), "[Projekte V2.0]\n007;Kantine;\n[Ende]\n");
}

}  // namespace
