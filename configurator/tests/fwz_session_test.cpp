// The remote-maintenance session in an ISDN listen mode against the simulated exchange's CAPI
// face, one row per state and event: what the session's window, the job's window and the
// boxes say, what became of the call and of download mode, and what the next job or session
// finds. Every bound is read on the program's clock: one millisecond short of it nothing
// changes, at it the session ends.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "configurator/app.h"
#include "configurator/fwz_session.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_transport.h"
#include "isdn_maintenance_fixture.h"

namespace shelltest {
namespace {

enum class Ev {
  ListeningClosed,   // the start window closed before the call
  LoginSilent,       // the exchange calls and answers nothing, not even the login
  CodeMissing,       // the login is answered, the code never comes
  CodeWrong,         // the exchange's code is another
  JobStarted,        // a version query in the active session
  HungUpIdle,        // the exchange hangs up, no job running, the session's window open
  HungUpNoWindow,    // the same with the session's window closed
  EndByUser,         // "Fernwartung beenden", answered
  EndRefused,        // "Fernwartung beenden", refused
  EndSilent,         // the exchange stops answering, then "Fernwartung beenden"
  ProgramEnd,        // the program ends with the session open
  CancelRestart,     // a download cancelled and started again at once
  NoAnswerSettle,    // a download ends by no answer, its window kept open past the settle
  HungUpInDownload,  // the exchange hangs up while the download runs
  DownloadDone,      // a download through to its end, then a version query
};

// Texts by their message numbers, read when the row runs: a window's line is its numbers'
// texts joined by a blank, a box's by a line break.
using Msgs = std::vector<int>;
std::string Joined(const Msgs& m, const char* by) {
  std::string out;
  for (int n : m) out += (out.empty() ? "" : by) + std::string(MsgItem(n));
  return out;
}
std::string Two(int a, int b) { return Joined({a, b}, " "); }

struct Row {
  const char* name;
  Ev ev;
  FwzState after;
  Msgs faceText;  // the session window's text after the event (none: not checked)
  std::vector<Msgs> boxes;  // the boxes the event brought
  bool callAfter;
};

struct FwzSessionTest : IsdnMaintenanceTest, ::testing::WithParamInterface<Row> {
  void TearDown() override {
    CtiSetSendTap(nullptr);
    IsdnMaintenanceTest::TearDown();
  }
  // The job window on the screen other than the session's.
  CJobWindow* Running() {
    for (kit::Object* w : app->windows().Children())
      if (auto* j = dynamic_cast<CJobWindow*>(w); j && j != *face) return j;
    return nullptr;
  }
  std::string TextOf(CJobWindow* w) { return w && w->StatusLine ? w->StatusLine->Text() : ""; }
  std::vector<std::string> BoxesSince(std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t k = from; k < display.messageBoxes.shown.size(); ++k) out.push_back(display.messageBoxes.shown[k].text);
    return out;
  }
  // The program listens with the code 4711 in its record; the exchange will call with code.
  void Listen(std::vector<std::uint8_t> code = {'4', '7', '1', '1'}, unsigned char mode = CTI_MODE_CAPI_WAIT_2K) {
    display.Then("listen", [this, code, mode] {
      SetMode(mode);
      g_ServiceMode = 1;
      if (!g_KfgRecord) g_KfgRecord = NewBareRecord();
      std::snprintf(g_KfgRecord->KfgSystemBlock.FwzCode, sizeof g_KfgRecord->KfgSystemBlock.FwzCode, "4711");
      exchange.SetRemoteMaintenanceCode(code);
      exchange.ClearTrace();
      RunMenuCommand(11002);
      *face = Job();
    });
    AddLong("listening", [this] { return capi->Listening() && g_Fwz.State() == FwzState::Listening; }, [this] {
      EXPECT_EQ(TextOf(*face), MsgItem(114));
    }, 10);
  }
  void Open(unsigned char mode = CTI_MODE_CAPI_WAIT_2K) {
    Listen({'4', '7', '1', '1'}, mode);
    display.Then("call", [this] { capi->Call(); });
    AddLong("active", [this] { return g_Fwz.State() == FwzState::Active && capi->Idle() && g_MainWindow->AnswersOwed == 0; }, [this] {
      EXPECT_EQ(TextOf(*face), MsgItem(113));
      EXPECT_EQ(Title(), MsgItem(38));
    }, 10);
  }
  // The bound of the state now: 1 ms short of it nothing changes, at it the state ends.
  void Bound(FwzState in) {
    display.Then(std::string("bound of ") + FwzStateName(in), [this, in] {
      ASSERT_EQ(g_Fwz.State(), in);
      EXPECT_EQ(g_Fwz.BoundMs(), 5000u);
      plat::AdvanceTime(clock, 4999);
    });
    display.Then("1 ms short", [this, in] {
      EXPECT_EQ(g_Fwz.State(), in);
      plat::AdvanceTime(clock, 1);
    });
    display.Add("bound reached", [] { return g_Fwz.State() == FwzState::Off; }, [] {});
  }
  void Close(UI_WINDOW_OBJECT* w) { app->events().Put(UI_EVENT(kit::S_CLOSE, w)); }
  // The version query inside the session gets the exchange's FLASH answer; its window closes.
  void VersionAnsweredInTheSession() {
    AddLong("version answered", [this] { return (*job = Running()) && (*job)->Finished(); }, [this] {
      EXPECT_EQ(TextOf(*job).rfind("FLASH-", 0), 0u) << TextOf(*job);
      Close(*job);
    }, 10);
    display.Add("version closed", [this] { return Running() == nullptr; }, [] {});
  }
  void Download() {
    display.Then("download", [this] {
      display.fileDialogs.QueuePath(dir + "/fw.Ld");
      blocksBefore = capi->Stats().rawAddresses.size();
      RunMenuCommand(10182);
    });
    AddLong("in download mode", [this] { return capi->Stats().rawAddresses.size() >= blocksBefore + 5; }, [this] {
      EXPECT_TRUE(ExchangeInDownloadMode());
    }, 20);
  }
  // No session: a job in the listen mode is refused at once with MSG 722, and a new session
  // opens and ends as the first did.
  void NothingLeft() {
    display.Then("windows closed", [this] {
      for (kit::Object* w : app->windows().Children())
        if (auto* j = dynamic_cast<CJobWindow*>(w)) Close(j);
    });
    display.Add("all closed", [this] { return Job() == nullptr; }, [this] {
      *face = nullptr;
      RunMenuCommand(10410);
    });
    display.Add("a job without a session", [this] { return Job() && Job()->Finished(); }, [this] {
      EXPECT_EQ(TextOf(Job()), MsgItem(MSG_JOB_NEEDS_SESSION));
      Close(Job());
    });
    display.Add("refused job closed", [this] { return Job() == nullptr; }, [] {});
    Open();
    EndSession();
  }
  void EndSession() {
    display.Then("10460", [] { RunMenuCommand(10460); });
    AddLong("ended by 10460", [] { return g_Fwz.State() == FwzState::Off; }, [this] {
      EXPECT_EQ(TextOf(Running()), MsgItem(115));
      EXPECT_EQ(Title(), MsgItem(40));
    }, 10);
    AddLong("call released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {}, 10);
    display.Then("close all", [this] {
      for (kit::Object* w : app->windows().Children())
        if (auto* j = dynamic_cast<CJobWindow*>(w)) Close(j);
      *face = nullptr;
    });
    display.Add("closed", [this] { return Job() == nullptr; }, [] {});
  }

  std::shared_ptr<CJobWindow*> face = std::make_shared<CJobWindow*>(nullptr);
  std::shared_ptr<CJobWindow*> job = std::make_shared<CJobWindow*>(nullptr);
  std::size_t blocksBefore = 0;
  int violationsBefore = 0;
  std::size_t sent = 0;
};

TEST_P(FwzSessionTest, EndsWithTheTruth) {
  const Row r = GetParam();
  WriteFile("fw.Ld", std::string(128, 'H') + MakeImage());
  auto boxes = std::make_shared<std::size_t>(0);
  auto mark = [this, boxes] { *boxes = display.messageBoxes.shown.size(); };
  switch (r.ev) {
    case Ev::ListeningClosed:
      Listen();
      display.Then("closed", [this, mark] {
        mark();
        Close(*face);
      });
      display.Add("off", [] { return g_Fwz.State() == FwzState::Off; }, [this] { *face = nullptr; });
      break;
    case Ev::LoginSilent:
      Listen();
      display.Then("silent call", [this, mark] {
        mark();
        sim::Faults f;
        f.silent = true;
        exchange.SetFaults(f);
        capi->Call();
      });
      AddLong("called", [] { return g_Fwz.State() == FwzState::Login; }, [] {}, 10);
      Bound(FwzState::Login);
      display.Then("exchange back", [this] { exchange.SetFaults({}); });
      break;
    case Ev::CodeMissing:
    case Ev::CodeWrong:
      if (r.ev == Ev::CodeWrong) Listen({'4', '7', '1', '2'});
      else Listen();
      display.Then("call", [this, mark, r] {
        mark();
        if (r.ev == Ev::CodeMissing) {
          sim::Faults f;
          f.dropItems.insert({kGetAnl, 29});
          exchange.SetFaults(f);
        }
        capi->Call();
      });
      AddLong("code asked", [this] { return g_Fwz.State() == FwzState::Code && Received(kGetAnl, 29) == 1 && capi->Idle(); },
              [] {}, 10);
      Bound(FwzState::Code);
      display.Then("exchange back", [this] { exchange.SetFaults({}); });
      break;
    case Ev::JobStarted:
      Open();
      display.Then("version", [mark] {
        mark();
        RunMenuCommand(10410);
      });
      VersionAnsweredInTheSession();
      break;
    case Ev::HungUpIdle:
    case Ev::HungUpNoWindow:
      Open();
      if (r.ev == Ev::HungUpNoWindow) {
        display.Then("session window closed", [this] {
          Close(*face);
          *face = nullptr;
        });
        display.Add("closed", [this] { return Job() == nullptr; }, [] {});
      }
      display.Then("the exchange hangs up", [this, mark] {
        mark();
        capi->HangUp();
      });
      // The program notices when it next sends: at the latest its keep-alive.
      AddLong("channel down", [] { return !CtiCapiGetState().bChannelUp; }, [this] { plat::AdvanceTime(clock, 9500); }, 10);
      AddLong("off", [] { return g_Fwz.State() == FwzState::Off; }, [] {}, 10);
      break;
    case Ev::EndByUser:
    case Ev::EndRefused:
    case Ev::EndSilent:
      Open();
      display.Then("10460", [this, mark, r] {
        mark();
        sim::Faults f;
        if (r.ev == Ev::EndRefused) f.errorItems.insert({kSetAnl, 30});
        if (r.ev == Ev::EndSilent) f.silent = true;
        exchange.SetFaults(f);
        RunMenuCommand(10460);
      });
      // (An exchange that answers may have ended it again by the time this looks.)
      display.Add("ending", [this] { return (*job = Running()) && g_Fwz.State() != FwzState::Active; }, [] {
        EXPECT_NE(g_Fwz.Trace.find("ACTIVE -> ENDING (Fernwartung beenden)"), std::string::npos) << g_Fwz.Trace;
      });
      if (r.ev == Ev::EndSilent) {
        AddLong("asked", [this] { return Received(kSetAnl, 30) == 1 && capi->Idle(); }, [] {}, 10);
        Bound(FwzState::Ending);
      } else {
        AddLong("off", [] { return g_Fwz.State() == FwzState::Off; }, [] {}, 10);
      }
      display.Then("end window", [this, r] {
        const std::string want = r.ev == Ev::EndSilent ? Two(43, 115) : std::string(MsgItem(115));
        EXPECT_EQ(TextOf(*job), want);
        EXPECT_EQ(CloseText(), MsgItem(30));
        exchange.SetFaults({});
        // A new session may be started at once.
        RunMenuCommand(10450);
        kit::Window* dlg = Top("FERNWART_KZ_DLG");
        EXPECT_NE(dlg, nullptr);
        if (dlg) Close(dlg);
      });
      break;
    case Ev::ProgramEnd:
      Open();
      display.Then("program end", [mark] {
        mark();
        EndJobAndCallAtExit();
      });
      break;
    case Ev::CancelRestart:
      Open();
      Download();
      display.Then("cancel", [this, mark] {
        mark();
        Close(Running());
      });
      display.Add("cancelled", [this] { return Running() == nullptr; }, [] {});
      Download();  // at once
      display.Then("second download runs", [this] {
        *job = Running();
        ASSERT_NE(*job, nullptr);
        EXPECT_FALSE((*job)->Finished()) << TextOf(*job);
        Close(*job);
      });
      display.Add("second cancelled", [this] { return Running() == nullptr; }, [] {});
      AddLong("out of download mode", [this] { return !ExchangeInDownloadMode() && capi->Idle(); }, [] {}, 10);
      break;
    case Ev::NoAnswerSettle:
      Open();
      display.Then("blocks' answers lost", [this] {
        sim::CapiFaults f;
        f.loseRawAnswersFrom = kFlash;
        capi->SetFaults(f);
      });
      display.Then("download", [this] {
        display.fileDialogs.QueuePath(dir + "/fw.Ld");
        blocksBefore = capi->Stats().rawAddresses.size();
        RunMenuCommand(10182);
      });
      AddLong("blocks out", [this] { return (*job = Running()) && capi->Stats().rawAddresses.size() >= blocksBefore + 2 && capi->Idle(); },
              [this] { plat::AdvanceTime(clock, 5000); }, 10);
      AddLong("no answer", [this] { return (*job)->Finished(); }, [this, mark] {
        EXPECT_EQ(TextOf(*job), MsgItem(43));
        capi->SetFaults({});
        // The window stays open past the settle's bound, counted from the job's end.
        plat::AdvanceTime(clock, 5000);
        mark();
      }, 10);
      display.Then("closed late", [this] { Close(*job); });
      display.Add("download closed", [this] { return Running() == nullptr; }, [this] {
        sent = static_cast<std::size_t>(Received(kGetAnl, 3));
        RunMenuCommand(10410);
      });
      // The version asks at once: nothing on the program's clock moves meanwhile.
      AddLong("version asked at once", [this] { return static_cast<std::size_t>(Received(kGetAnl, 3)) > sent; }, [] {}, 5);
      VersionAnsweredInTheSession();
      AddLong("out of download mode", [this] { return !ExchangeInDownloadMode() && capi->Idle(); }, [] {}, 10);
      break;
    case Ev::DownloadDone: {
      // What the download left owed is in by the time it ends: the next job speaks at once.
      // The program's clock moves in steps of 100 ms until its first request goes out.
      Open();
      auto asked = std::make_shared<std::atomic<std::int64_t>>(-1);
      auto from = std::make_shared<std::int64_t>(0);
      display.Then("download", [this] {
        display.fileDialogs.QueuePath(dir + "/fw.Ld");
        display.messageBoxes.QueueAnswer(kit::Answer::NO);  // stay on this bank
        RunMenuCommand(10182);
      });
      // The exchange's word on leaving download mode came before the flash check: nothing of
      // the download is on its way once it is through.
      AddLong("download through", [this] { return (*job = Running()) && (*job)->Finished(); }, [this] {
        EXPECT_EQ(TextOf(*job).rfind("FLASH OK", 0), 0u) << TextOf(*job);
        Close(*job);
      }, 60);
      display.Add("download closed", [this] { return Running() == nullptr; }, [this, asked, from, mark] {
        mark();
        CtiSetSendTap([this, asked](const unsigned char* f, int) {
          if (f[CTI_OFS_TYPE] == kGetAnl && f[CTI_OFS_ITEM] == 3 && *asked < 0) *asked = clock.NowMs();
        });
        *from = clock.NowMs();
        RunMenuCommand(10410);
      });
      for (int k = 0; k < 60; ++k)
        display.Then("tick", [this, asked] {
          if (*asked < 0) plat::AdvanceTime(clock, 100);
        });
      display.Then("version asked", [asked, from] {
        CtiSetSendTap(nullptr);
        ASSERT_GE(*asked, 0) << "the version was never asked";
        EXPECT_LE(*asked - *from, 100) << "ms on the program's clock";
      });
      VersionAnsweredInTheSession();
      break;
    }
    case Ev::HungUpInDownload:
      Open();
      Download();
      display.Then("the exchange hangs up", [this, mark] {
        *job = Running();
        mark();
        capi->HangUp();
      });
      AddLong("off", [] { return g_Fwz.State() == FwzState::Off; }, [this] { plat::AdvanceTime(clock, 9500); }, 10);
      display.Then("download told", [this] {
        EXPECT_EQ(TextOf(*job), MsgItem(48));
        EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
      });
      break;
  }

  display.Then("after", [this, r, boxes] {
    EXPECT_EQ(g_Fwz.State(), r.after) << g_Fwz.Trace;
    if (!r.faceText.empty()) {
      EXPECT_EQ(TextOf(*face), Joined(r.faceText, " "));
    }
    std::vector<std::string> boxesWanted;
    for (const Msgs& b : r.boxes) boxesWanted.push_back(Joined(b, "\n"));
    EXPECT_EQ(BoxesSince(*boxes), boxesWanted);
    EXPECT_EQ(Title(), MsgItem(r.after == FwzState::Active ? 38 : 40));
    // One end for each session.
    std::size_t ends = 0;
    for (std::size_t at = g_Fwz.Trace.find("-> OFF"); at != std::string::npos; at = g_Fwz.Trace.find("-> OFF", at + 1)) ++ends;
    EXPECT_EQ(ends, r.after == FwzState::Off ? 1u : 0u) << g_Fwz.Trace;
  });
  if (r.callAfter) {
    display.Then("call kept", [this] { EXPECT_TRUE(capi->Connected()); });
  } else {
    AddLong("call gone", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {}, 10);
  }
  if (r.ev == Ev::HungUpInDownload) {
    // Whether the exchange left download mode when its call dropped is its own: this one did
    // not, and takes the next login for a block. That session says the exchange does not
    // answer, within its bound; once the exchange is restarted a session opens again.
    display.Then("windows closed", [this] {
      for (kit::Object* w : app->windows().Children())
        if (auto* j = dynamic_cast<CJobWindow*>(w)) Close(j);
    });
    display.Add("all closed", [this] { return Job() == nullptr; }, [this] { *face = nullptr; });
    Listen();
    display.Then("call", [this] { capi->Call(); });
    AddLong("called", [] { return g_Fwz.State() == FwzState::Login; }, [] {}, 10);
    Bound(FwzState::Login);
    display.Then("said", [this] {
      EXPECT_EQ(TextOf(*face), MsgItem(43));
      // What that exchange made of the login (a block that is none) is its own confusion.
      violationsBefore = capi->Stats().violations;
      capi->Kill();
    });
    AddLong("restarted", [this] { return !ExchangeInDownloadMode() && !capi->Connected(); }, [this] {
      Close(*face);
    }, 10);
    display.Add("closed", [this] { return Job() == nullptr; }, [this] { *face = nullptr; });
    Open();
    EndSession();
  } else if (r.ev != Ev::ProgramEnd) {
    if (r.after == FwzState::Active) {
      EndSession();
    } else {
      NothingLeft();
    }
  }
  display.Then("no violations", [this] {
    EXPECT_FALSE(ExchangeInDownloadMode());
    EXPECT_EQ(capi->Stats().violations, violationsBefore) << capi->Stats().lastViolation;
    g_ServiceMode = 0;
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FwzSessionTest,
    ::testing::Values(
        Row{"ListeningStartWindowClosed", Ev::ListeningClosed, FwzState::Off, {}, {{148, 149}}, false},
        Row{"LoginNeverAnswered", Ev::LoginSilent, FwzState::Off, {43}, {}, false},
        Row{"CodeNeverSent", Ev::CodeMissing, FwzState::Off, {43}, {}, false},
        Row{"CodeWrong", Ev::CodeWrong, FwzState::Off, {MSG_FWZ_WRONG_CODE}, {}, false},
        Row{"ActiveJobStarted", Ev::JobStarted, FwzState::Active, {113}, {}, true},
        Row{"ActiveHungUp", Ev::HungUpIdle, FwzState::Off, {MSG_FWZ_HUNG_UP}, {}, false},
        Row{"ActiveHungUpWindowClosed", Ev::HungUpNoWindow, FwzState::Off, {}, {{MSG_FWZ_HUNG_UP}}, false},
        Row{"EndedByTheUser", Ev::EndByUser, FwzState::Off, {115}, {}, false},
        Row{"EndRefused", Ev::EndRefused, FwzState::Off, {115}, {{77, 115}}, false},
        Row{"EndUnanswered", Ev::EndSilent, FwzState::Off, {43, 115}, {}, false},
        Row{"ProgramEnd", Ev::ProgramEnd, FwzState::Off, {}, {}, false},
        Row{"DownloadCancelledAndRestarted", Ev::CancelRestart, FwzState::Active, {113},
            {{MSG_LD_WRITE_CUT_SHORT}, {148, MSG_FWZ_SESSION_GOES_ON}, {MSG_LD_WRITE_CUT_SHORT}, {148, MSG_FWZ_SESSION_GOES_ON}}, true},
        Row{"DownloadNoAnswerSettlesFromItsEnd", Ev::NoAnswerSettle, FwzState::Active, {113}, {}, true},
        Row{"DownloadThroughNextJobAtOnce", Ev::DownloadDone, FwzState::Active, {113}, {}, true},
        Row{"HungUpInDownload", Ev::HungUpInDownload, FwzState::Off, {MSG_FWZ_HUNG_UP}, {{MSG_LD_WRITE_CUT_SHORT}}, false}),
    [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace shelltest
