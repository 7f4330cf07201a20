// The configuration file end to end: the built program, played by a script under the headless
// display against the simulated exchange behind the CTI server conversation, saves its
// configuration before a read-out, saves the read-out, opens it again and saves on exit. The
// files it leaves are read here with the program's own tables and compared field by field
// with the in-process read-out of the same exchange.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "config_model/kfg_file.h"
#include "config_model/text_field.h"
#include "prepared_config.h"
#include "read_out_fixture.h"

extern char** environ;

namespace shelltest {
namespace {

namespace fs = std::filesystem;

struct KfgFileProgramTest : ReadOutTest {
  // Runs the program in the test's folder on the script; its exit code, or -1 when it did
  // not end by itself within three minutes.
  int RunProgram(const std::string& script) {
    std::ofstream(dir + "/run.script", std::ios::binary) << script;
    std::ofstream(dir + "/Tarvel98.INI", std::ios::binary) << "[Init]\r\nDdeEin=0\r\n";
    std::error_code ec;
    if (!fs::exists(dir + "/Tarvel98")) fs::create_hard_link(TARVEL98_PROGRAM, dir + "/Tarvel98", ec);
    if (ec) fs::copy_file(TARVEL98_PROGRAM, dir + "/Tarvel98");
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      const std::string key = v.substr(0, v.find('='));
      for (const char* drop : {"KIT_DISPLAY", "ZINC_PATH", "CTI_COM1", "CTI_MASTER_PASSWORD", "CTI_CAPI_LIB",
                               "KIT_SCRIPT", "KIT_SCRIPT_LOG", "KIT_SCRIPT_CLOCK", "CTI_DDE_DIR", "CTI_WININI", "PATH"})
        if (key == drop) goto skip;
      vars.push_back(v);
    skip:;
    }
    for (const std::string& v : {"KIT_SCRIPT=" + dir + "/run.script", "KIT_SCRIPT_LOG=" + dir + "/run.log",
                                 std::string("KIT_SCRIPT_CLOCK=fake"), "CTI_DDE_DIR=" + dir,
                                 "CTI_WININI=" + dir + "/win.ini", std::string("PATH=/usr/bin:/bin")})
      vars.push_back(v);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = dir + "/Tarvel98";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const std::string err = dir + "/run.err";
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
      return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end\n" << Log();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status)) << Log() << ReadFile(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() { return ReadFile(dir + "/run.log"); }
  bool Logged(const std::string& line) { return Log().find(line + "\n") != std::string::npos; }
  std::string File(const std::string& name) const { return dir + "/" + name; }
  // The record a saved file loads as here, without the name it was loaded from and with the
  // start-up password given (a file holds none).
  std::vector<std::string> Loaded(const std::string& name, const char* password) {
    EXPECT_EQ(LoadKfgFile(File(name).c_str()), 1) << name;
    EXPECT_TRUE(FieldEmpty(g_KfgRecord->StartPassword));
    SetText(g_KfgRecord->KfgFileName, "");
    SetText(g_KfgRecord->StartPassword, password);
    return recdump::DumpRecord(*g_KfgRecord);
  }
};

TEST_F(KfgFileProgramTest, SavedBeforeTheReadOutSavedAfterItOpenedAgainAndSavedOnExit) {
  ASSERT_TRUE(prepared::WriteStateFile(StatePath(), 520));
  const std::vector<std::string> reference = Reference(StatePath());
  LoadPrepared();
  StartDde();
  // The configuration the program starts with: a default one (the start-up password, not
  // part of a file, left out).
  g_KfgRecord->StartPassword[0] = '\0';
  const std::vector<std::string> startDefault = recdump::DumpRecord(*g_KfgRecord);
  std::ofstream(File("vorher.cfg"), std::ios::binary) << "an earlier file";

  const std::string script =
      "press #3\n"
      // Read the configuration, saving the current one first: over the earlier file.
      "answer yes\n"
      "file \"" + File("vorher.cfg") + "\"\n"
      "answer yes\n"
      "menu 10151\n"
      "wait \"Die Konfiguration wurde vollst\xC3\xA4ndig gelesen.\" 60000\n"
      "close\n"
      // Save as: a name without extension gets .cfg.
      "file \"" + File("gelesen") + "\"\n"
      "menu 10140\n"
      // New, then open: the configuration was just saved, and then made new: neither asks.
      "menu 10101\n"
      "file \"" + File("gelesen.cfg") + "\"\n"
      "menu 10120\n"
      // Exit, saving: the opened configuration goes to a file of its own and the program ends.
      "answer yes\n"
      "file \"" + File("ende") + "\"\n"
      "menu 10190\n";
  EXPECT_EQ(RunProgram(script), 0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  EXPECT_TRUE(Logged("box \"Info\" \"Die Datei vorher.cfg existiert bereits. \xC3\x9C" "berschreiben?\" -> yes")) << Log();
  EXPECT_TRUE(Logged("save dialog \"Konfiguration sichern\" -> \"" + File("vorher.cfg") + "\"")) << Log();
  EXPECT_TRUE(Logged("open dialog \"Konfiguration \xC3\xB6" "ffnen\" -> \"" + File("gelesen.cfg") + "\"")) << Log();

  // The earlier file holds the configuration from before the read-out.
  EXPECT_TRUE(recdump::SameRecord(startDefault, Loaded("vorher.cfg", "")));
  // The read-out as saved, as opened again and as saved on exit: the in-process read-out,
  // field by field.
  for (const char* name : {"gelesen.cfg", "ende.cfg"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> got = Loaded(name, kPassword);
    prepared::CheckLanded(*g_KfgRecord, 520, true);
    EXPECT_TRUE(recdump::SameRecord(reference, got));
  }
  EXPECT_EQ(ReadFile(File("ende.cfg")), ReadFile(File("gelesen.cfg")));
}

// A save on exit that fails says so and keeps the program running: the dialog comes again,
// and cancelling it goes back to the program, which ends only when told to.
TEST_F(KfgFileProgramTest, ExitAfterAFailedSaveKeepsTheProgramRunning) {
  StartDde();
  const std::string nowhere = File("nirgends/x.cfg");
  const std::string script =
      "press #3\n"
      "answer yes\n"
      "file \"" + nowhere + "\"\n"
      "file cancel\n"
      "menu 10190\n"
      "log \"mark still running\"\n"
      "dump\n"
      // The close box asks the same question; no ends the program.
      "answer no\n"
      "close HAUPTMENUE\n";
  EXPECT_EQ(RunProgram(script), 0);
  EXPECT_EQ(Log().find("error:"), std::string::npos) << Log();
  const std::string log = Log();
  const std::size_t failed = log.find("box \"Fehler\" \"Die Datei kann nicht geschrieben werden.\" -> ok");
  const std::size_t running = log.find("mark still running");
  ASSERT_NE(failed, std::string::npos) << log;
  ASSERT_NE(running, std::string::npos) << log;
  EXPECT_LT(failed, running);
  EXPECT_NE(log.find("HAUPTMENUE", running), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace shelltest
