// The built Tarvel98 program, run as a child process on a script of user steps against the
// simulated exchange of this test: over the CTI server conversation and over a pty. Each run
// has a folder of its own holding the program (linked or copied there, so that it finds only
// the storage files put beside it), its settings file, the script and its log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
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

#include "common/settings.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/serial_face.h"
#include "common_testing/program_rig.h"
#include "kit_testing/child_program.h"

namespace {

namespace fs = std::filesystem;

using kit::test::ReadFile;

struct ProgramTest : ::testing::Test {
  void SetUp() override {
    dir = kit::test::MakeRunFolder("tarvel98run");
    kit::test::PlaceProgram(TARVEL98_PROGRAM, dir, "Tarvel98");
    for (const char* f : {"TarvData.Dat", "Tarvel98.GER"}) fs::copy_file(std::string(CTI_PROGRAM_DIR) + "/" + f, dir + "/" + f);
  }
  void TearDown() override {
    if (serial) serial->Stop();
    if (dde) dde->Stop();
    serial.reset();
    dde.reset();
    unsetenv("CTI_DDE_DIR");
    fs::remove_all(dir);
  }

  void WriteIni(const std::string& text) { std::ofstream(dir + "/Tarvel98.INI", std::ios::binary) << text; }
  void StartDde() {
    setenv("CTI_DDE_DIR", dir.c_str(), 1);  // the face listens where the program will look
    dde = std::make_unique<sim::DdeFace>(exchange);
    std::string error;
    ASSERT_TRUE(dde->Start(&error)) << error;
    WriteIni("[Init]\r\nDdeEin=0\r\n");
  }
  void StartSerial() {
    std::string error;
    serial = ctitest::StartPtyFace(exchange, {}, &error);
    ASSERT_TRUE(serial) << error;
    env["CTI_COM1"] = serial->DevicePath();
    WriteIni("[Init]\r\nDdeEin=1\r\nCOM=1\r\nBaud=2\r\n");
  }

  // Runs the program on the script (none when scripted is off); its exit code, or -1000 when
  // it had to be ended. Its stderr goes to run.err; an empty value in env unsets the variable.
  int Run(const std::string& script) {
    std::ofstream(dir + "/run.script", std::ios::binary) << script;
    std::map<std::string, std::string> set;
    if (scripted) {
      set["KIT_SCRIPT"] = dir + "/run.script";
      set["KIT_SCRIPT_LOG"] = dir + "/run.log";
      set["KIT_SCRIPT_CLOCK"] = "fake";
    }
    set["CTI_DDE_DIR"] = dir;
    set["CTI_WININI"] = dir + "/win.ini";
    set["PATH"] = "/usr/bin:/bin";  // no storage files on the way
    for (const auto& [k, v] : env) set[k] = v;
    std::string error;
    const pid_t pid = kit::test::SpawnChild(
        dir + "/Tarvel98", dir,
        kit::test::ChildEnvironment({"KIT_DISPLAY", "ZINC_PATH", "CTI_COM1", "CTI_MASTER_PASSWORD", "CTI_CAPI_LIB"}, set),
        dir + "/run.err", &error);
    if (pid < 0) {
      ADD_FAILURE() << error;
      return -1000;
    }
    // The script's own waits are bounded; this only guards against a program that hangs.
    const kit::test::ChildEnd end = kit::test::WaitChild(pid, 180);
    if (end.hung) ADD_FAILURE() << "the program did not end\n" << Log() << Err();
    else if (end.code == -1000)
      ADD_FAILURE() << "the program ended by signal " << end.signal << "\n" << Log() << Err();
    return end.code;
  }
  std::string Log() { return ReadFile(dir + "/run.log"); }
  std::string Err() { return ReadFile(dir + "/run.err"); }
  bool Logged(const std::string& line) { return Log().find(line + "\n") != std::string::npos; }
  // Requests of that type and item the exchange received.
  int Received(int type, int item) {
    int n = 0;
    for (const auto& f : exchange.ReceivedFrames()) n += f.size() > 8 && f[7] == type && f[8] == item;
    return n;
  }
  // What the log shows after its line "log MARK" up to the next such line.
  std::string After(const std::string& mark) {
    std::string log = Log();
    size_t at = log.find(mark + "\n");
    if (at == std::string::npos) return "";
    size_t end = log.find("\nmark ", at + mark.size());
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }

  std::string dir;
  bool scripted = true;
  std::map<std::string, std::string> env;
  sim::Exchange exchange;
  std::unique_ptr<sim::DdeFace> dde;
  std::unique_ptr<sim::SerialFace> serial;
};

const char* kQuestion =
    "box \"Info\" \"Die Konfiguration wird aus der Anlage gelesen.\\n"
    "Soll die aktuelle Konfiguration gespeichert werden?\" -> no";
const char* kIncomplete =
    "box \"Info\" \"Die Konfiguration wurde nicht vollst\xC3\xA4ndig gelesen.\\n"
    "Es wird eine neue Konfiguration angelegt.\" -> ok";

// Start, no password stored (the empty entry), read the configuration without saving the
// current one, close the job window and the main window.
const char* kReadOut =
    "press #3\n"
    "answer no\n"
    "menu 10151\n"
    "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"  // UTF-8, as scripts are written
    "log \"mark read\"\n"
    "dump\n"
    "close\n"
    "close HAUPTMENUE\n";

void ExpectCompleteReadOut(ProgramTest& t) {
  EXPECT_TRUE(t.Logged(kQuestion)) << t.Log();
  EXPECT_EQ(t.Log().find("error:"), std::string::npos) << t.Log();
  EXPECT_EQ(t.Log().find("nicht vollst"), std::string::npos) << t.Log();
  // The finished job's close button.
  EXPECT_NE(t.After("mark read").find("text=\"Schlie\xC3\x9F" "en\""), std::string::npos) << t.Log();
  EXPECT_EQ(t.Received(0x10, ANL_LINK_ID), 1);
  EXPECT_EQ(t.Received(0x10, ANL_KFG_START), 1);
  EXPECT_EQ(t.Received(0x10, ANL_KFG_ENDE), 1);  // the read-out's own last request
  EXPECT_EQ(t.Received(0x11, 24), 0);
  EXPECT_FALSE(t.exchange.SessionOpen(0));
  EXPECT_NE(ReadFile(t.dir + "/Tarvel98.INI").find("Language=10540"), std::string::npos);
}

TEST_F(ProgramTest, ReadsTheConfigurationOverTheCtiServerConversation) {
  StartDde();
  EXPECT_EQ(Run(kReadOut), 0);
  ExpectCompleteReadOut(*this);
}

TEST_F(ProgramTest, AsksTheVersionOverTheCtiServerConversation) {
  StartDde();
  EXPECT_EQ(Run("press #3\nmenu 10410\nwait \"FLASH-Version V3.20\" 60000\nclose\nclose HAUPTMENUE\n"), 0);
  EXPECT_EQ(Received(0x10, 3), 1);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
}

TEST_F(ProgramTest, ClosingThePasswordWindowEndsWithZero) {
  StartDde();
  EXPECT_EQ(Run("close\n"), 0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_NE(ReadFile(dir + "/Tarvel98.INI").find("Language=10540"), std::string::npos);
  EXPECT_TRUE(exchange.ReceivedFrames().empty());
}

TEST_F(ProgramTest, ReadsTheConfigurationOverASerialLineBehindAPassword) {
  StartSerial();
  g_IniFileName = dir + "/Tarvel98.INI";
  char stored[22] = "geheim";
  ASSERT_EQ(WriteIniPassword(stored), 1);
  g_IniFileName.clear();
  // kReadOut presses OK after the right entry.
  std::string script = std::string("type #5 \"falsch\"\npress #3\ntype #5 \"geheim\"\nlog \"mark typed\"\ndump\n") +
                       kReadOut;
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(Logged("box \"Fehler\" \"Das Passwort ist falsch.\" -> ok")) << Log();
  // The entry is kept but shown masked.
  EXPECT_NE(After("mark typed").find("UIW_STRING #5 text=\"******\" password"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("geheim"), std::string::npos) << Log();
  ExpectCompleteReadOut(*this);
  EXPECT_GT(serial->Stats().bytesIn, 0u);
}

TEST_F(ProgramTest, SilentExchangeTimesOutAfterFiveSeconds) {
  sim::Faults f;
  f.dropItems.insert({0x10, ANL_KFG_START});
  exchange.SetFaults(f);
  StartDde();
  EXPECT_EQ(Run("press #3\n"
                "menu 10151\n"
                "wait \"An der Anlage angemeldet.\"\n"
                "advance 4999\n"
                "log \"mark 4999\"\n"
                "dump\n"
                "advance 1\n"
                "wait \"Die Anlage antwortet nicht.\" 2000\n"
                "log \"mark 5000\"\n"
                "close\n"
                "close HAUPTMENUE\n"),
            0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_EQ(After("mark 4999").find("antwortet nicht"), std::string::npos) << Log();
  EXPECT_NE(After("mark 4999").find("text=\"Abbrechen\""), std::string::npos) << Log();
  EXPECT_TRUE(Logged(kIncomplete)) << Log();
  EXPECT_EQ(Received(0x10, ANL_KFG_START), 1);
  // The time-out dropped the link: closing sends nothing more.
  EXPECT_EQ(Received(0x10, ANL_KFG_ENDE), 0);
}

TEST_F(ProgramTest, ReadOutClosedEarlyEndsItsSession) {
  sim::Faults f;
  f.dropItems.insert({0x10, 10});  // the second item of the chain is never answered
  exchange.SetFaults(f);
  StartDde();
  EXPECT_EQ(Run("press #3\n"
                "menu 10151\n"
                "wait \"ElemInfo:\"\n"
                "close\n"
                "close HAUPTMENUE\n"),
            0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_TRUE(Logged(kIncomplete)) << Log();
  EXPECT_EQ(Received(0x10, 2), 1);
  EXPECT_EQ(Received(0x10, ANL_KFG_ENDE), 1);  // a read-out ends its session with GET ANL_KFG_ENDE
  EXPECT_EQ(Received(0x11, 24), 0);
  EXPECT_FALSE(exchange.SessionOpen(0));
}

TEST_F(ProgramTest, MissingStorageOrLanguageFileEndsWith255) {
  for (const char* missing : {"TarvData.Dat", "Tarvel98.GER"}) {
    SCOPED_TRACE(missing);
    for (const char* f : {"TarvData.Dat", "Tarvel98.GER"})
      fs::copy_file(std::string(CTI_PROGRAM_DIR) + "/" + f, dir + "/" + f, fs::copy_options::overwrite_existing);
    fs::remove(dir + "/" + std::string(missing));
    EXPECT_EQ(Run("press #3\n"), 255);
    EXPECT_TRUE(Logged(std::string("box \"Fehler\" \"No ") + missing + "!\" -> ok")) << Log();
  }
}

TEST_F(ProgramTest, HeadlessItWritesItsMessageBoxesToStderr) {
  fs::remove(dir + "/TarvData.Dat");
  scripted = false;
  env["KIT_DISPLAY"] = "headless";
  EXPECT_EQ(Run(""), 255);
  EXPECT_NE(Err().find("Tarvel98: Fehler: No TarvData.Dat! -> OK\n"), std::string::npos) << Err();
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoInOneLineAndEnds) {
  scripted = false;
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env[v] = "";
  EXPECT_EQ(Run(""), 1);
  std::string err = Err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.rfind("Tarvel98: no display", 0), 0u) << err;
  EXPECT_NE(err.find("KIT_DISPLAY=headless"), std::string::npos) << err;
  EXPECT_NE(err.find("KIT_SCRIPT="), std::string::npos) << err;
}

TEST_F(ProgramTest, AFailedScriptEndsTheProgramWithTwoAndNamesTheLine) {
  StartDde();
  EXPECT_EQ(Run("press #3\n"
                "wait \"Diesen Text zeigt kein Fenster\" 300\n"
                "close HAUPTMENUE\n"),
            2);
  EXPECT_TRUE(Logged("error: script:2: wait: no window shows \"Diesen Text zeigt kein Fenster\"")) << Log();
  EXPECT_NE(Err().find("Tarvel98: script:2: wait: no window shows"), std::string::npos) << Err();
  // A malformed line is refused before the program starts.
  EXPECT_EQ(Run("press #3\nanswer vielleicht\n"), 2);
  EXPECT_NE(Err().find("script:2: 'answer'"), std::string::npos) << Err();
  EXPECT_TRUE(exchange.ReceivedFrames().empty());
}

// The port dialog with a serial link up (a speed-dial read leaves it up): closing it logs off
// and closes the link; switched to the CTI server, the next read-out runs over its socket.
TEST_F(ProgramTest, ThePortDialogDropsTheSerialLinkAndSwitchesToTheCtiServer) {
  StartDde();
  StartSerial();
  std::ofstream(dir + "/buch.tlb", std::ios::binary) << "[Telefonbuch]\nMeier;;89;1234;0;\n[Ende Telefonbuch]\n";
  std::string script =
      "press #3\n"
      "file \"" + dir + "/buch.tlb\"\n"
      "menu 10320\n"
      "close TELB_DLG\n"
      "menu 10152\n"
      "wait \"Die Kurzwahlen wurden aus der Anlage gelesen.\" 60000\n"
      "close\n"
      "menu 10530\n"
      "close COM_DLG\n"
      "menu 10530\n"
      "press #20\n"
      "close COM_DLG\n"
      "answer no\n"
      "menu 10151\n"
      "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
      "close\n"
      "close HAUPTMENUE\n";
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_EQ(Received(CtiType(K_CTI_ANL, K_CTI_DEL), ANL_LINK_ID), 1) << Log();  // the logoff
  EXPECT_EQ(Received(0x10, ANL_KFG_START), 2);
  EXPECT_GT(serial->Stats().bytesIn, 0u);
  EXPECT_GT(dde->Stats().conversations, 0);
  const std::string ini = ReadFile(dir + "/Tarvel98.INI");
  EXPECT_NE(ini.find("DdeEin=0"), std::string::npos) << ini;
  const std::string win = ReadFile(dir + "/win.ini");
  EXPECT_NE(win.find("PORT=1"), std::string::npos) << win;
  EXPECT_NE(win.find("SPEED=9600"), std::string::npos) << win;
}

// The phone book from the menu: open a file, delete, change, add, print, close with saving.
TEST_F(ProgramTest, ThePhoneBookDialogEditsAndSavesTheFile) {
  StartDde();
  std::ofstream(dir + "/buch.tlb", std::ios::binary) << "[Telefonbuch]\nMeier;;89;1234;0;\nSchulz;;89;5555;110;\n"
                                                        "[Ende Telefonbuch]\n";
  EXPECT_EQ(Run("press #3\n"
                "file \"" + dir + "/buch.tlb\"\n"
                "menu 10320\n"
                "press #15\n"
                "type #7 \"Schulz-Neu\"\n"
                "press #14\n"
                "type #7 \"Wagner\"\n"
                "type #33 \"777\"\n"
                "type #35 \"43\"\n"
                "type #36 \"21\"\n"
                "type #23 \"120\"\n"
                "press #38\n"
                "print yes\n"
                "press #6\n"
                "answer yes\n"
                "close TELB_DLG\n"
                "close HAUPTMENUE\n"),
            0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_EQ(ReadFile(dir + "/buch.tlb"),
            "[Telefonbuch]\nSchulz-Neu;;89;5555;110;\nWagner;043;21;777;120;\n[Ende Telefonbuch]\n")
      << Log();
  EXPECT_NE(Log().find("     Schulz-Neu                 | " ), std::string::npos) << Log();
  EXPECT_NE(Log().find("     Wagner                     | 0043 | 021    | 777          | 120"), std::string::npos) << Log();
}

// The played user is asked as a person is before a read from the exchange replaces a file:
// No keeps the configuration the dialog proposed, Yes lets the music on hold replace it.
TEST_F(ProgramTest, AReadIntoAFileThatIsThereAsksFirst) {
  StartDde();
  std::ofstream(dir + "/anlage.cfg", std::ios::binary) << "old";
  // The reads are service commands: a first start stores the start password, the second
  // enters the master password.
  ASSERT_EQ(Run("press #3\nclose HAUPTMENUE\n"), 0);
  EXPECT_EQ(Run("type #5 \"Gute Wander\"\n"
                "press #3\n"
                "file \"" + dir + "/anlage.cfg\"\n"
                "answer no\n"
                "menu 10185\n"
                "file \"" + dir + "/anlage.cfg\"\n"
                "answer yes\n"
                "menu 10183\n"
                "wait \"Der Speicher wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
                "close\n"
                "close HAUPTMENUE\n"),
            0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  const std::string question = "box \"Info\" \"Die Datei anlage.cfg existiert bereits. \xC3\x9C" "berschreiben?\" -> ";
  EXPECT_TRUE(Logged(question + "no")) << Log();
  EXPECT_TRUE(Logged(question + "yes")) << Log();
  EXPECT_EQ(Received(0x10, 44), 512);  // the music on hold only, nothing for the refused read
  EXPECT_EQ(ReadFile(dir + "/anlage.cfg").size(), 44u + 65536u);
}

// The speed dials written from the book into a fresh exchange and read back.
TEST_F(ProgramTest, SpeedDialsGoIntoTheExchangeAndComeBack) {
  StartDde();
  std::ofstream(dir + "/buch.tlb", std::ios::binary)
      << "[Telefonbuch]\nMeier;;89;1234;105;\nSchulz;;89;5555;0;\nPizza;;;0301234;299;\n[Ende Telefonbuch]\n";
  const std::string written = "Die Kurzwahlen wurden in die Anlage geschrieben.";
  const std::string read = "Die Kurzwahlen wurden aus der Anlage gelesen.";
  EXPECT_EQ(Run("press #3\n"
                "file \"" + dir + "/buch.tlb\"\n"
                "menu 10320\n"
                "close TELB_DLG\n"
                "menu 10162\n"
                "wait \"" + written + "\" 60000\n"
                "close\n"
                "menu 10152\n"
                "wait \"" + read + "\" 60000\n"
                "close\n"
                "close HAUPTMENUE\n"),
            0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_DEL), ORG_RNR_FA), 1);
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_SET), ORG_RNR_FA), 2);
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_GET), ORG_RNR_FA), 20);
  EXPECT_FALSE(exchange.SessionOpen(0));
  // The own country's number goes with its area code and the area code's '0'.
  std::vector<std::uint8_t> stored;
  EXPECT_TRUE(exchange.Lookup({0, K_CTI_ORG, ORG_RNR_FA, {3, 0, 0, 5}}, stored));
  EXPECT_EQ(stored, (std::vector<std::uint8_t>{4, 0x08, 0x91, 0x23, 0x4F}));
  // Known numbers keep their names and indexes: nothing changed, nothing to save at the end.
  EXPECT_EQ(Log().find("Sollen die \xC3\x84nderungen gespeichert werden?"), std::string::npos) << Log();
}

// A number longer than the exchange holds is not sent and one the exchange refuses costs only
// itself: the rest still goes and the write ends.
TEST_F(ProgramTest, ASpeedDialTheExchangeCannotTakeDoesNotStallTheWrite) {
  StartDde();
  std::ofstream(dir + "/buch.tlb", std::ios::binary)
      << "[Telefonbuch]\nMeier;;89;1234;105;\nLang;0043;1;12345678901234567890;160;\nPizza;;;0301234;299;\n"
         "[Ende Telefonbuch]\n";
  sim::Faults f;
  f.errorRequests.insert({0, CtiType(K_CTI_ORG, K_CTI_SET), ORG_RNR_FA, {3, 0, 0, 5}});
  exchange.SetFaults(f);
  EXPECT_EQ(Run("press #3\n"
                "file \"" + dir + "/buch.tlb\"\n"
                "menu 10320\n"
                "close TELB_DLG\n"
                "menu 10162\n"
                "wait \"Die Kurzwahlen wurden in die Anlage geschrieben.\" 20000\n"
                "close\n"
                "close HAUPTMENUE\n"),
            0)
      << Log();
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_SET), ORG_RNR_FA), 2);
  EXPECT_EQ(Received(0x10, ANL_KFG_DATA_ENDE), 1);
  EXPECT_FALSE(exchange.SessionOpen(0));
  std::vector<std::uint8_t> stored;
  EXPECT_TRUE(exchange.Lookup({0, K_CTI_ORG, ORG_RNR_FA, {3, 0, 0, 199}}, stored));
  EXPECT_FALSE(exchange.Lookup({0, K_CTI_ORG, ORG_RNR_FA, {3, 0, 0, 60}}, stored));
}

// A read of the speed dials: 20 requests, an index becomes Kwz index + 100, a known number keeps
// its name, and the entry whose index the exchange gave to another one loses it.
TEST_F(ProgramTest, ASpeedDialReadFillsTheBookAndClearsASharedIndex) {
  StartDde();
  exchange.Store({0, K_CTI_ORG, ORG_RNR_FA, {3, 0, 0, 5}}, {4, 0x08, 0x91, 0x23, 0x4F});  // 0891234
  exchange.Store({0, K_CTI_ORG, ORG_RNR_FA, {3, 0, 0, 197}}, {2, 0x55, 0x51});
  std::ofstream(dir + "/buch.tlb", std::ios::binary)
      << "[Telefonbuch]\nMeier;;89;1234;0;\nSchulz;;89;5555;105;\n[Ende Telefonbuch]\n";
  EXPECT_EQ(Run("press #3\n"
                "file \"" + dir + "/buch.tlb\"\n"
                "menu 10320\n"
                "close TELB_DLG\n"
                "menu 10152\n"
                "wait \"Doppelt vergebene Kurzwahlen wurden entfernt.\" 60000\n"
                "close\n"
                "answer no\n"
                "answer yes\n"
                "close HAUPTMENUE\n"),
            0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_GET), ORG_RNR_FA), 20);
  EXPECT_EQ(Received(0x10, ANL_KFG_ENDE), 1);
  EXPECT_EQ(ReadFile(dir + "/buch.tlb"),
            "[Telefonbuch]\nMeier;;89;1234;105;\nSchulz;;89;5555;0;\nKwz297;;;5551;297;\n[Ende Telefonbuch]\n")
      << Log();
}

// A write from a book without speed dials sends only the delete; a refused data phase ends the
// session (the main window logs off) and nothing is deleted or reported as written.
TEST_F(ProgramTest, ASpeedDialWriteWithoutEntriesDeletesOnlyAndARefusedOneEndsTheSession) {
  StartDde();
  std::ofstream(dir + "/buch.tlb", std::ios::binary) << "[Telefonbuch]\nMeier;;89;1234;0;\n[Ende Telefonbuch]\n";
  const std::string open = "press #3\nfile \"" + dir + "/buch.tlb\"\nmenu 10320\nclose TELB_DLG\nmenu 10162\n";
  EXPECT_EQ(Run(open + "wait \"Die Kurzwahlen wurden in die Anlage geschrieben.\" 60000\nclose\nclose HAUPTMENUE\n"), 0);
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_DEL), ORG_RNR_FA), 1);
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_SET), ORG_RNR_FA), 0);
  EXPECT_EQ(Received(0x10, ANL_KFG_DATA_ENDE), 1);
  EXPECT_EQ(Received(0x10, ANL_KFG_ENDE), 1);
  EXPECT_FALSE(exchange.SessionOpen(0));

  exchange.ClearTrace();
  sim::Faults f;
  f.errorRequests.insert({0, 0x10, ANL_KFG_DATA_START, {}});
  exchange.SetFaults(f);
  EXPECT_EQ(Run(open + "wait \"Die Anlage lehnt die Daten\xC3\xBC" "bertragung ab.\" 60000\nclose\nclose HAUPTMENUE\n"), 0) << Log();
  EXPECT_EQ(Received(CtiType(K_CTI_ORG, K_CTI_DEL), ORG_RNR_FA), 0);
  EXPECT_EQ(Received(CtiType(K_CTI_ANL, K_CTI_DEL), ANL_LINK_ID), 1);
  EXPECT_FALSE(exchange.SessionOpen(0));
  EXPECT_EQ(Log().find("in die Anlage geschrieben"), std::string::npos) << Log();
}

}  // namespace
