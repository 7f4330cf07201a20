// Frames the exchange sends unasked while a job runs over the pty: the hand-over to the
// earlier program (a fake one the test writes) and the end of the job.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "configurator/actor_job.h"
#include "configurator/maintenance_jobs.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct HandOverTest : ShellTest {
  virtual void StartLine() { StartExchange(); }
  void SetUp() override {
    ShellTest::SetUp();
    StartLine();
    LoadShell();
    RegisterMaintenanceJobs();
    RegisterHandOver();
    // The version job waits for ever: its request gets no answer.
    sim::Faults f;
    f.dropItems.insert({0x10, 3});
    exchange.SetFaults(f);
    marker = dir + "/started";
  }
  void TearDown() override {
    g_StartHandOverDialog = nullptr;
    std::memset(g_V1TarvFile, 0, sizeof g_V1TarvFile);
    ShellTest::TearDown();
  }
  // The fake earlier program: notes each start with its arguments.
  std::string FakeProgram(const std::string& name, mode_t mode = 0755) {
    const std::string path = dir + "/" + name;
    WriteFile(name, "#!/bin/sh\necho \"$# $*\" >> '" + marker + "'\n");
    chmod(path.c_str(), mode);
    return path;
  }
  void SetProgram(const std::string& path) {
    ASSERT_LT(path.size(), sizeof g_V1TarvFile);
    std::strcpy(g_V1TarvFile, path.c_str());
  }
  // A job that logs in and then waits.
  void WaitingJob() {
    display.Then("open job", [this] {
      asked = Received(0x10, 3);
      OpenJobWindow(JOB_ANL_VERSION);
    });
    display.Add("logged in and waiting", [this] { return Received(0x10, 3) > asked && g_LinkUp == 1; }, [] {});
  }
  void CloseJob() {
    display.Then("close job", [this] {
      if (CJobWindow* j = Job()) app->events().Put(UI_EVENT(kit::S_CLOSE, j));
    });
    display.Add("job closed", [this] { return Job() == nullptr; }, [] {});
  }
  // Sends the frame, then a poll: once the poll is answered the frame has been handled.
  void Inject(const std::string& what, std::function<sim::Frame()> frame) {
    display.Then(what, [this, frame] {
      polls = exchange.PollAnswers();
      face->Send(frame());
      face->Send(exchange.MakePoll());
    });
  }
  void InjectAndWaitForDialog(const std::string& what, bool own) {
    display.Then(what, [this, own] { face->Send(exchange.MakeHandOver(own)); });
    display.Add("dialog shown", [this] { return Top("FWZDOSDLG") != nullptr; }, [] {});
  }
  bool Handled() { return exchange.PollAnswers() > polls; }
  std::string Started() { return std::filesystem::exists(marker) ? ReadFile(marker) : ""; }
  bool Shows(const std::string& text) {
    for (const std::string& t : Shown())
      if (t == text) return true;
    return false;
  }
  std::string marker;
  int polls = 0, asked = 0;
};

const char* kHandOverText =
    "Die Anlage \xFC" "bergibt an das fr\xFC" "here Konfigurationsprogramm.\n"
    "Die Verbindung zur Anlage ist getrennt.\nDas fr\xFC" "here Programm wird gestartet.";

TEST_F(HandOverTest, OwnHandOverStartsTheProgramOnceWithoutArguments) {
  const std::string program = FakeProgram("Tarvel.exe");
  SetProgram(program);
  WaitingJob();
  InjectAndWaitForDialog("hand-over", true);
  display.Add("program started", [this] { return !Started().empty(); }, [this] {
    EXPECT_EQ(Started(), "0 \n");
    EXPECT_TRUE(Shows(kHandOverText));
    EXPECT_EQ(g_LinkUp, 0);  // the link is closed first
    // The job that waited on it ends there, with the line gone as its reason.
    ASSERT_NE(Job(), nullptr);
    EXPECT_TRUE(Job()->Finished());
    EXPECT_EQ(Job()->Run(), JOB_RUN_LINK_LOST);
    EXPECT_STREQ(Job()->StatusLine->Text(), MsgItem(48));
  });
  // Another job logs in again while the window is open: a second hand-over starts nothing.
  CloseJob();
  WaitingJob();
  // It closes the link again, whatever the window.
  display.Then("second hand-over", [this] { face->Send(exchange.MakeHandOver(true)); });
  display.Add("handled", [] { return g_LinkUp == 0; }, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a start would have noted itself
    EXPECT_EQ(Started(), "0 \n");
    int windows = 0;
    for (kit::Object* w : app->windows().Children())
      windows += w->StringId() && std::string(w->StringId()) == "FWZDOSDLG";
    EXPECT_EQ(windows, 1);
    // The user closes the hand-over window.
    display.messageBoxes.shown.clear();
    app->events().Put(UI_EVENT(kit::S_CLOSE, Top("FWZDOSDLG")));
  });
  display.Add("window closed", [this] { return Top("FWZDOSDLG") == nullptr; }, [this] {
    EXPECT_TRUE(Shows("Die \xDC" "bergabe ist beendet."));
  });
  CloseJob();
  app->Loop();
}

TEST_F(HandOverTest, AHandOverOfAnotherSessionIsIgnored) {
  SetProgram(FakeProgram("Tarvel.exe"));
  WaitingJob();
  Inject("foreign hand-over", [this] { return exchange.MakeHandOver(false); });
  display.Add("handled", [this] { return Handled(); }, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Started(), "");
    EXPECT_EQ(Top("FWZDOSDLG"), nullptr);
    EXPECT_EQ(g_LinkUp, 1);
  });
  CloseJob();
  app->Loop();
}

TEST_F(HandOverTest, AProgramThatCannotBeStartedIsNamed) {
  struct Case {
    const char* what;
    std::function<std::string()> program;
  } cases[] = {
      {"missing", [this] { return dir + "/nowhere/Tarvel.exe"; }},
      {"not executable", [this] { return FakeProgram("Tarvel.exe", 0644); }},
      {"a folder", [this] { return dir; }},
  };
  for (const Case& c : cases) {
    display.Then(c.what, [this, c] {
      SetProgram(c.program());
      display.messageBoxes.shown.clear();
    });
    WaitingJob();
    InjectAndWaitForDialog(c.what, true);
    display.Then("told", [this, c] {
      SCOPED_TRACE(c.what);
      EXPECT_TRUE(Shows(kHandOverText));
      EXPECT_TRUE(Shows(std::string("Das Programm ") + g_V1TarvFile + " wurde nicht gefunden."));
      EXPECT_EQ(Started(), "");
      app->events().Put(UI_EVENT(kit::S_CLOSE, Top("FWZDOSDLG")));
    });
    CloseJob();
  }
  app->Loop();
}

// The exchange ends the job: the program acknowledges once and the job window closes. Over
// the CTI server: on the serial line the job window's close drops the link with what it has
// not sent yet, the acknowledgement among it.
struct JobEndTest : HandOverTest {
  void StartLine() override { StartDdeExchange(); }
};

TEST_F(JobEndTest, TheExchangeEndsTheJob) {
  WaitingJob();
  display.Then("job end", [this] { dde->SendFrame(exchange.MakeJobEnd()); });
  display.Add("job closed", [this] { return Job() == nullptr && Received(0x11, 37) > 0; }, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a second one would be there by now
    EXPECT_EQ(Received(0x11, 37), 1);
    int acks = 0;
    exchange.WithMaintenance([&](sim::SimMaintenance& m) { acks = m.jobEndAcks; });
    EXPECT_EQ(acks, 1);
    EXPECT_EQ(g_JobState, JOB_IDLE);
  });
  app->Loop();
}

TEST(StartProgram, RunsThePathItselfAndSaysWhyNot) {
  char tmpl[] = "/tmp/startprogXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string spaced = dir + "/with blank; echo x";
  // It notes whether it got a file of ours: one open here is not passed on.
  const int opened = open(dir.c_str(), O_RDONLY);
  const int ours = fcntl(opened, F_DUPFD, 100);  // clear of the shell's own
  close(opened);
  ASSERT_GE(ours, 100);
  std::ofstream(spaced) << "#!/bin/sh\n[ -e /proc/self/fd/" << ours << " ] || touch '" << dir << "/ran'\n";
  chmod(spaced.c_str(), 0755);
  EXPECT_EQ(StartProgram(spaced.c_str()), 0);
  close(ours);
  for (int i = 0; i < 200 && !std::filesystem::exists(dir + "/ran"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(dir + "/ran"));
  // The one who started it has been waited for: no child is left.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(StartProgram((dir + "/with blank").c_str()), ENOENT);
  EXPECT_EQ(StartProgram(""), ENOENT);
  EXPECT_EQ(StartProgram(dir.c_str()), EACCES);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace shelltest
