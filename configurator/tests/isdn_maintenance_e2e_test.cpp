// Maintenance over ISDN against the simulated exchange's CAPI face: the firmware download in
// raw blocks over a dial-out call, with the exchange refusing blocks or giving up; and the
// remote-maintenance session, in which the exchange calls the waiting program and proves
// itself with its code.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "common/format.h"
#include "configurator/maintenance_jobs.h"
#include "configurator/main_menu.h"
#include "configurator/wave_moh.h"
#include "isdn_maintenance_fixture.h"
#include "moh_oracle.h"

namespace shelltest {
namespace {

// The download from menu 10182 over a dial-out call: the 128-byte header stays behind, the
// blocks go in address order, 1792 bytes each and the last one 256 (the exchange refuses a
// block whose length, address or checksum does not fit, so a clean run with no refusal and
// the flash equal to the image pins the layout). A refused block is sent again, and nothing
// new goes out until it has been taken; the third resend may still be taken, the fourth
// refusal or the exchange giving up ends the download with MSG 179 and leaves download mode.
TEST_F(IsdnMaintenanceTest, FirmwareDownloadInRawBlocks) {
  struct Row {
    const char* name;
    std::map<std::uint32_t, int> refuse;  // address -> refusals
    std::uint32_t giveUpAt;
    bool completes;
  };
  const std::uint32_t middle = kFlash + 5 * kBlock, last = kFlash + 585 * kBlock;
  const Row rows[] = {{"clean", {}, 0, true},
                      {"first block refused once", {{kFlash, 1}}, 0, true},
                      {"third resend taken", {{middle, 3}}, 0, true},
                      {"last block refused twice", {{last, 2}}, 0, true},
                      {"fourth refusal", {{middle, 4}}, 0, false},
                      {"the exchange gives up", {}, middle, false}};
  const std::string image = MakeImage();
  WriteFile("fw.Ld", std::string(128, 'H') + image);
  std::uint16_t sum = 0;
  for (char c : image) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
  char flashOk[40];
  std::snprintf(flashOk, sizeof flashOk, "FLASH OK Crc = %04X", sum);
  auto before = std::make_shared<sim::CapiFaceStats>();

  for (const Row& r : rows) {
    display.Then(std::string("set up: ") + r.name, [this, r, before] {
      sim::CapiFaults f;
      f.refuseRawAt = r.refuse;
      f.giveUpRawAt = r.giveUpAt;
      capi->SetFaults(f);
      exchange.WithMaintenance([](sim::SimMaintenance& m) { m.Write(kFlash, std::vector<std::uint8_t>(0x100000, 0xFF)); });
      exchange.ClearTrace();
      *before = capi->Stats();
      display.fileDialogs.QueuePath(dir + "/fw.Ld");
      if (r.completes) display.messageBoxes.QueueAnswer(kit::Answer::NO);  // MSG 180: stay on this bank
    });
    Menu(10182);
    AddLong(std::string("ended: ") + r.name, [this] { return JobDone(); }, [=, this] {
      SCOPED_TRACE(r.name);
      const sim::CapiFaceStats st = capi->Stats();
      const std::vector<std::uint32_t> got(st.rawAddresses.begin() + static_cast<long>(before->rawAddresses.size()), st.rawAddresses.end());
      EXPECT_EQ(Received(kSetAnl, 47), 1);
      EXPECT_EQ(Received(kDelAnl, 47), 1) << "download mode left";
      EXPECT_FALSE(ExchangeInDownloadMode());
      // Each block once, in address order, except a refused one: sent again right away, and
      // nothing new meanwhile (only the block already in flight behind it).
      std::vector<std::uint32_t> distinct;
      for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::find(distinct.begin(), distinct.end(), got[k]) == distinct.end()) distinct.push_back(got[k]);
      }
      for (std::size_t k = 0; k < distinct.size(); ++k) EXPECT_EQ(distinct[k], kFlash + k * kBlock) << k;
      for (const auto& [address, times] : r.refuse) {
        const auto first = std::find(got.begin(), got.end(), address);
        const auto lastSent = std::find(got.rbegin(), got.rend(), address).base() - 1;
        ASSERT_NE(first, got.end());
        EXPECT_EQ(std::count(got.begin(), got.end(), address), std::min(times, 3) + 1);
        for (auto it = first; it <= lastSent; ++it)
          EXPECT_TRUE(*it == address || *it == address + kBlock) << "a new block while one was refused";
      }
      if (r.completes) {
        EXPECT_EQ(distinct.size(), 586u);
        EXPECT_EQ(st.rawRefused - before->rawRefused, static_cast<int>(r.refuse.empty() ? 0 : r.refuse.begin()->second));
        EXPECT_TRUE(Flash() == std::vector<std::uint8_t>(image.begin(), image.end()));
        EXPECT_EQ(JobStatus(), flashOk);
        EXPECT_EQ(Received(kGetAnl, 46), 1);
      } else {
        EXPECT_EQ(JobStatus(), MsgItem(179));
        EXPECT_LT(distinct.size(), 586u);
      }
    });
    AddLong(std::string("released: ") + r.name, [] { return g_LinkUp == 0 && NothingRuns(); }, [] {});
    CloseAnyJob();
  }
  display.Then("no violations", [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    EXPECT_EQ(capi->Stats().dials, 6);
  });
  app->Loop();
}

// The exchange stops answering in the middle of the download: the two blocks in flight are
// taken, their answers lost. The wait for them is guarded like every other: on the program's
// clock, 5000 ms after the last answer, the job ends with the no-answer text and does not say
// the firmware was transferred; it leaves download mode and releases the call.
TEST_F(IsdnMaintenanceTest, ALostRawBlockAnswerEndsTheDownloadWithTheNoAnswerText) {
  WriteFile("fw.Ld", std::string(128, 'H') + MakeImage());
  display.Then("set up", [this] {
    sim::CapiFaults f;
    f.loseRawAnswersFrom = kFlash + 7 * kBlock;
    capi->SetFaults(f);
    display.fileDialogs.QueuePath(dir + "/fw.Ld");
  });
  Menu(10182);
  // The block behind the first lost answer went out on the last answer that came.
  AddLong("both blocks in flight taken", [this] { return capi->Stats().rawAddresses.size() == 9; }, [this] {
    EXPECT_FALSE(JobDone());
    EXPECT_EQ(CloseText(), MsgItem(52));
    plat::AdvanceTime(clock, 4999);
  });
  display.Then("not yet", [this] {
    EXPECT_FALSE(JobDone());
    plat::AdvanceTime(clock, 1);
  });
  AddLong("no answer", [this] { return JobDone(); }, [this] {
    EXPECT_EQ(JobStatus(), MsgItem(43));
    EXPECT_EQ(CloseText(), MsgItem(30));
    EXPECT_EQ(capi->Stats().rawAnswersLost, 2);
    EXPECT_EQ(capi->Stats().rawAddresses.size(), 9u) << "nothing new after the lost answers";
    EXPECT_EQ(Received(kGetAnl, 46), 0) << "no flash check after unanswered blocks";
  });
  // As after a refusal: download mode left, and the dial-out call released at that end.
  AddLong("download mode left", [this] { return !ExchangeInDownloadMode(); }, [this] { EXPECT_EQ(Received(kDelAnl, 47), 1); }, 10);
  AddLong("released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0 && NothingRuns(); }, [] {}, 10);
  CloseAnyJob();
  display.Then("no violations", [this] { EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation; });
  app->Loop();
}

// Every end of the download but its own, over a dial-out call and inside a remote-maintenance
// session: the exchange is out of download mode within 10 s (the program sent DEL ANL 47
// where the channel could still carry it), the call is in the state the text names (released
// in dial-out, kept in the session), the text says that the flash may hold a partial image,
// and the next job runs: a version query (on the same session when it is kept), the end of the
// session, a new session's call. A killed exchange takes its call with it and comes back out
// of download mode; a stopped one takes in nothing for 30 s and then reads what came meanwhile.
enum class DownloadEnd { Cancel, NoAnswerFirst, NoAnswerMiddle, NoAnswerLast, Killed, Stopped };
struct DownloadEndRow {
  const char* name;
  DownloadEnd end;
  bool session;
};
struct DownloadEndTest : IsdnMaintenanceTest, ::testing::WithParamInterface<DownloadEndRow> {};

TEST_P(DownloadEndTest, NeverLeavesTheExchangeInDownloadMode) {
  using End = DownloadEnd;
  const DownloadEndRow r = GetParam();
  WriteFile("fw.Ld", std::string(128, 'H') + MakeImage());
  const std::string partial = MsgItem(MSG_LD_WRITE_CUT_SHORT);
  auto started = std::make_shared<std::size_t>(0);
  if (r.session) {
    WaitAndCall("4711", {'4', '7', '1', '1'}, false, CTI_MODE_CAPI_WAIT_2K);
    display.Then("session open", [] { ASSERT_EQ(g_FwzSessionActive, 1); });
    CloseAnyJob();  // the session goes on without its window
  }
  display.Then("start", [this, r, started] {
    sim::CapiFaults f;
    if (r.end == End::NoAnswerFirst) f.loseRawAnswersFrom = kFlash;
    if (r.end == End::NoAnswerMiddle) f.loseRawAnswersFrom = kFlash + 7 * kBlock;
    if (r.end == End::NoAnswerLast) f.loseRawAnswersFrom = kFlash + 585 * kBlock;
    capi->SetFaults(f);
    exchange.ClearTrace();
    *started = capi->Stats().rawAddresses.size();
    boxesBefore = display.messageBoxes.shown.size();
    display.fileDialogs.QueuePath(dir + "/fw.Ld");
    RunMenuCommand(10182);
  });
  // Where the fault strikes: the blocks in flight whose answers are lost have come, or five
  // blocks were taken.
  const std::size_t at = r.end == End::NoAnswerFirst ? 2 : r.end == End::NoAnswerMiddle ? 9 : r.end == End::NoAnswerLast ? 586 : 5;
  AddLong("in download mode", [this, at, started] { return capi->Stats().rawAddresses.size() - *started >= at; }, [this, r] {
    EXPECT_TRUE(ExchangeInDownloadMode());
    EXPECT_FALSE(JobDone());
    if (r.end == End::Cancel) app->events().Put(UI_EVENT(kit::S_CLOSE, Job()));
    if (r.end == End::Killed) capi->Kill();
    if (r.end == End::Stopped) {
      capi->Freeze();
      *settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    }
  });
  if (r.end == End::Stopped) {
    // What the exchange sent before it stopped has been handled; what answers the blocks in
    // flight waits with it.
    display.Add("stopped", [this] { return std::chrono::steady_clock::now() > *settled; }, [this] { plat::AdvanceTime(clock, 5000); });
    AddLong("no answer while stopped", [this] { return JobDone(); }, [this] { plat::AdvanceTime(clock, 25000); });
    display.Then("resumed", [this] { capi->Thaw(); });
  } else if (r.end != End::Cancel && r.end != End::Killed) {
    display.Then("answers lost", [this] { plat::AdvanceTime(clock, 5000); });
  }
  // The job is over (a cancelled one has its window closed), and the exchange out of download
  // mode within 10 s.
  AddLong("ended", [this, r] { return r.end == End::Cancel ? Job() == nullptr : JobDone(); }, [] {});
  AddLong("out of download mode", [this] { return !ExchangeInDownloadMode(); }, [] {}, 10);
  const bool kept = r.session && r.end != End::Killed;
  display.Then("told", [this, r, kept, partial] {
    EXPECT_EQ(Received(kGetAnl, 46), 0) << "no flash check after an unfinished image";
    std::string all;
    int partials = 0;
    for (std::size_t k = boxesBefore; k < display.messageBoxes.shown.size(); ++k) {
      const std::string& b = display.messageBoxes.shown[k].text;
      all += b + "\n";
      if (b.find(partial) != std::string::npos) ++partials;
    }
    // The flash may hold part of the image, said once, and the call's state as it is.
    EXPECT_EQ(partials, 1) << all;
    EXPECT_EQ(all.find(MsgItem(MSG_FWZ_SESSION_GOES_ON)) != std::string::npos, kept) << all;
    if (r.end == End::Killed) {
      EXPECT_EQ(JobStatus(), MsgItem(48));
    } else {
      if (r.end != End::Cancel) {
        EXPECT_EQ(JobStatus(), MsgItem(43));
      }
      EXPECT_EQ(all.find(MsgItem(149)) != std::string::npos, !r.session) << all;
      EXPECT_EQ(Received(kDelAnl, 47), 1) << "download mode left by the program";
    }
  });
  if (kept) {
    display.Then("session kept", [this] {
      EXPECT_TRUE(capi->Connected());
      EXPECT_EQ(g_FwzSessionActive, 1);
    });
  } else {
    AddLong("call released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0 && NothingRuns(); }, [] {}, 10);
  }
  CloseAnyJob();
  // What the ended job is still owed is waited for, 5000 ms at most, before the next speaks.
  display.Then("settled", [this, r] {
    // A cancel leaves only the blocks in flight, and their answers, raw as they come, settle
    // them: the session's next job speaks at once.
    if (r.end == End::Cancel && r.session) {
      EXPECT_EQ(g_MainWindow->AnswersOwed, 0);
    }
    if (g_MainWindow->AnswersOwed > 0) plat::AdvanceTime(clock, 5000);
  });
  if (!r.session) {
    // The next job dials anew and gets its answer.
    Menu(10410);
    AddLong("version", [this] { return JobDone(); }, [this] { EXPECT_EQ(JobStatus().rfind("FLASH-", 0), 0u) << JobStatus(); });
    AddLong("version's call released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {});
    CloseAnyJob();
  } else {
    if (kept) {
      // The version on the same session, then its end.
      Menu(10410);
      AddLong("version on the session", [this] { return JobDone(); }, [this] {
        EXPECT_EQ(JobStatus().rfind("FLASH-", 0), 0u) << JobStatus();
        EXPECT_TRUE(capi->Connected());
      });
      CloseAnyJob();
      Menu(10460);
      AddLong("session ended", [this] { return JobDone(); }, [this] { EXPECT_EQ(JobStatus(), MsgItem(115)); });
      AddLong("session's call released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {});
      CloseAnyJob();
    } else {
      display.Then("session gone", [] { EXPECT_EQ(g_FwzSessionActive, 0); });
    }
    // A new session's call is taken.
    WaitAndCall("4711", {'4', '7', '1', '1'}, false, CTI_MODE_CAPI_WAIT_2K);
    display.Then("a new session", [] { EXPECT_EQ(g_FwzSessionActive, 1); });
    CloseAnyJob();
    Menu(10460);
    AddLong("new session ended", [this] { return JobDone(); }, [this] { EXPECT_EQ(JobStatus(), MsgItem(115)); });
    CloseAnyJob();
  }
  display.Then("no violations", [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    g_ServiceMode = 0;
  });
  app->Loop();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadEndTest,
    ::testing::Values(DownloadEndRow{"DialOutCancel", DownloadEnd::Cancel, false},
                      DownloadEndRow{"DialOutNoAnswerAtTheFirstBlock", DownloadEnd::NoAnswerFirst, false},
                      DownloadEndRow{"DialOutNoAnswerAtAMiddleBlock", DownloadEnd::NoAnswerMiddle, false},
                      DownloadEndRow{"DialOutNoAnswerAtTheLastBlock", DownloadEnd::NoAnswerLast, false},
                      DownloadEndRow{"DialOutExchangeKilled", DownloadEnd::Killed, false},
                      DownloadEndRow{"DialOutExchangeStopped30s", DownloadEnd::Stopped, false},
                      DownloadEndRow{"SessionCancel", DownloadEnd::Cancel, true},
                      DownloadEndRow{"SessionNoAnswerAtTheFirstBlock", DownloadEnd::NoAnswerFirst, true},
                      DownloadEndRow{"SessionNoAnswerAtAMiddleBlock", DownloadEnd::NoAnswerMiddle, true},
                      DownloadEndRow{"SessionNoAnswerAtTheLastBlock", DownloadEnd::NoAnswerLast, true},
                      DownloadEndRow{"SessionExchangeKilled", DownloadEnd::Killed, true},
                      DownloadEndRow{"SessionExchangeStopped30s", DownloadEnd::Stopped, true}),
    [](const ::testing::TestParamInfo<DownloadEndRow>& p) { return std::string(p.param.name); });

// A file that cannot be sent is refused as it is chosen, before any call: one box that names
// the file and says what is wrong, no job window, nothing dialled, nothing sent.
TEST_F(IsdnMaintenanceTest, AFileThatCannotBeSentIsRefusedBeforeAnyCall) {
  namespace fs = std::filesystem;
  fs::create_directory(dir + "/ordner.Ld");
  ASSERT_EQ(mkfifo((dir + "/pipe.moh").c_str(), 0600), 0);
  WriteFile("leer.Ld", "");
  WriteFile("leer.moh", "");
  WriteFile("kopf.Ld", std::string(128, 'H'));
  mohoracle::WavSpec stereo;
  stereo.channels = 2;
  stereo.blockAlign = 2;
  stereo.data = std::string(400, '\x80');
  WriteFile("stereo.moh", mohoracle::Wav(stereo));
  mohoracle::WavSpec whole;
  whole.data = std::string(400, '\x80');
  WriteFile("kopflos.moh", mohoracle::Wav(whole).substr(0, 30));
  struct Row {
    int menu;
    const char* file;
    int text;
  };
  const Row rows[] = {
      {10182, "ordner.Ld", MSG_FILE_IS_FOLDER},   {10181, "pipe.moh", MSG_FILE_NOT_REGULAR},
      {10182, "leer.Ld", MSG_FILE_EMPTY},         {10181, "leer.moh", MSG_FILE_EMPTY},
      {10182, "kopf.Ld", MSG_LD_NO_IMAGE},        {10181, "stereo.moh", MSG_MOH_WRONG_FORMAT},
      {10181, "kopflos.moh", MSG_MOH_CUT_HEADER}, {10182, "fehlt.Ld", MSG_FILE_MISSING},
  };
  for (const Row& r : rows) {
    const std::string path = dir + "/" + r.file;
    display.Then(std::string("choose ") + r.file, [this, r, path] {
      SCOPED_TRACE(r.file);
      display.messageBoxes.shown.clear();
      display.fileDialogs.QueuePath(path);
      RunMenuCommand(r.menu);
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0], FormatChecked(MsgItem(r.text), {FmtArg(path)}));
      EXPECT_EQ(Job(), nullptr);
      EXPECT_EQ(g_JobState, JOB_NONE);
    });
  }
  // Given the loop's time, nothing follows.
  display.Then("idle", [] {});
  display.Then("nothing sent", [this] {
    EXPECT_EQ(capi->Stats().dials, 0);
    EXPECT_EQ(capi->Stats().dataRequests, 0);
    EXPECT_EQ(Received(kGetAnl, 3), 0);
    EXPECT_EQ(g_LinkUp, 0);
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe.moh"));
  });
  app->Loop();
}

// Codes that do not open the session: the exchange's code differs, is short, or the record's
// code was emptied (menu 10460 clears its first byte) and the exchange sends the record's
// bytes as they are left. The program takes no code, opens nothing, and closing its window
// releases the call.
TEST_F(IsdnMaintenanceTest, RemoteMaintenanceCodesThatOpenNoSession) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> exchangeCode;
    bool emptied;
  };
  const Row rows[] = {{"wrong code", {'4', '7', '1', '2'}, false},
                      {"short code", {'4', '7', '1'}, false},
                      {"emptied code", {0, '7', '1', '1'}, true}};
  for (const Row& r : rows) {
    WaitAndCall("4711", r.exchangeCode, r.emptied);
    display.Then(std::string("refused: ") + r.name, [this, r] {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(CodeAcks(), acksBefore);
      EXPECT_EQ(g_FwzSessionActive, 0);
      EXPECT_NE(CloseText(), "OK");
      EXPECT_EQ(Received(kGetAnl, 21), 0) << "no session end asked for";
      EXPECT_EQ(Title(), MsgItem(40));
      EXPECT_TRUE(capi->Connected());
    });
    CloseAnyJob();
    AddLong(std::string("released: ") + r.name, [this] { return !capi->Connected() && g_LinkUp == 0; }, [] {});
  }
  display.Then("no violations", [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    EXPECT_EQ(capi->Stats().connections, 3);
    g_ServiceMode = 0;
  });
  app->Loop();
}

// The matching code opens the session: the code is acknowledged (answer ANL 36), the window
// says "OK" and MSG 113, the title MSG 38, and the program asks the exchange to close its
// configuration session. The session ends by menu 10460 (SET ANL 30; its answer ends it, the
// call is released and the next start listens again; a refusal of it ends it all the same,
// the call released, and a box says the exchange refused) or by the exchange hanging up (the
// session's window says so; nobody cancelled anything, so no box).
TEST_F(IsdnMaintenanceTest, RemoteMaintenanceSessionOpensAndEnds) {
  enum class End { Menu, Refused, LinkLoss };
  struct Row {
    const char* name;
    End end;
  };
  const Row rows[] = {{"menu 10460", End::Menu}, {"SET ANL 30 refused", End::Refused}, {"link loss", End::LinkLoss}};
  for (const Row& r : rows) {
    WaitAndCall("4711", {'4', '7', '1', '1'});
    display.Then(std::string("open: ") + r.name, [this] {
      EXPECT_EQ(CodeAcks(), acksBefore + 1);
      EXPECT_EQ(g_FwzSessionActive, 1);
      EXPECT_EQ(CloseText(), "OK");
      EXPECT_EQ(JobStatus(), MsgItem(113));
      EXPECT_EQ(Title(), MsgItem(38));
      EXPECT_EQ(Received(kGetAnl, 21), 1);
      EXPECT_EQ(g_JobState, JOB_IDLE);
      EXPECT_EQ(g_CtiConn->CapiAllowed, 1);
    });
    if (r.end == End::Menu) {
      CloseAnyJob();  // the session stays open without its window
      display.Then("still open", [] { EXPECT_EQ(g_FwzSessionActive, 1); });
      Menu(10460);
      AddLong("ended by 10460", [this] { return g_FwzSessionActive == 0 && JobStatus() == MsgItem(115); }, [this] {
        EXPECT_EQ(g_KfgRecord->KfgSystemBlock.FwzCode[0], '\0');
        EXPECT_EQ(Received(kSetAnl, 30), 1);
        EXPECT_EQ(SessionEnds(), 1);
        EXPECT_EQ(CloseText(), MsgItem(30));
        EXPECT_EQ(Title(), MsgItem(40));
      });
      AddLong("call released", [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {});
      CloseAnyJob();
      // The next job listens again.
      display.Then("wait again", [] { new CJobWindow(nullptr, JOB_FWZ_START); });
      AddLong("listening again", [this] { return capi->Listening(); }, [] {});
      CloseAnyJob();
    } else if (r.end == End::Refused) {
      display.Then("SET ANL 30 to be refused", [this] {
        sim::Faults f;
        f.errorItems.insert({kSetAnl, 30});
        exchange.SetFaults(f);
      });
      CloseAnyJob();
      display.Then("mark", [this] { boxesBefore = display.messageBoxes.shown.size(); });
      Menu(10460);
      AddLong("refused", [] { return g_FwzSessionActive == 0; }, [this] {
        EXPECT_EQ(JobStatus(), MsgItem(115));
        EXPECT_EQ(CloseText(), MsgItem(30));
        EXPECT_EQ(Title(), MsgItem(40));
        ASSERT_EQ(display.messageBoxes.shown.size(), boxesBefore + 1);
        EXPECT_EQ(display.messageBoxes.shown.back().text, std::string(MsgItem(77)) + "\n" + MsgItem(115));
        exchange.SetFaults({});
      });
      CloseAnyJob();
    } else {
      display.Then("the exchange hangs up", [this] {
        boxesBefore = display.messageBoxes.shown.size();
        capi->HangUp();
      });
      // The program notices when it next sends: at the latest its keep-alive.
      AddLong("channel down", [] { return !CtiCapiGetState().bChannelUp; }, [this] { plat::AdvanceTime(clock, 9500); });
      AddLong("ended by the link loss", [] { return g_FwzSessionActive == 0; }, [this] {
        EXPECT_EQ(JobStatus(), MsgItem(MSG_FWZ_HUNG_UP));
        EXPECT_EQ(Title(), MsgItem(40));
        EXPECT_EQ(display.messageBoxes.shown.size(), boxesBefore);
      });
      CloseAnyJob();
    }
    AddLong(std::string("released: ") + r.name, [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {});
  }
  display.Then("no violations", [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    g_ServiceMode = 0;
  });
  app->Loop();
}

// What the session says of itself: a second session is refused while one is active (one box
// naming the running one, no code dialog); a music-on-hold upload cancelled inside it says
// that the exchange may hold part of the music and that the session goes on, and the session
// does go on (a version query on it); the window that waited for the call follows the session
// to its end, ended by 10460 or by the exchange hanging up.
TEST_F(IsdnMaintenanceTest, TheRemoteMaintenanceSessionSaysWhatItIs) {
  mohoracle::WavSpec music;
  music.data = std::string(0x10000, '\x80');
  WriteFile("musik.moh", mohoracle::Wav(music));
  struct Row {
    const char* name;
    bool hangUp;
  };
  const Row rows[] = {{"ended by 10460", false}, {"the exchange hangs up", true}};
  auto session = std::make_shared<CJobWindow*>(nullptr);
  auto sessionText = [session] { return *session && (*session)->StatusLine ? std::string((*session)->StatusLine->Text()) : ""; };
  auto running = [] { return g_MainWindow->JobWindow; };
  for (const Row& r : rows) {
    const std::string n = r.name;
    WaitAndCall("4711", {'4', '7', '1', '1'});
    display.Then("open: " + n, [this, session] {
      ASSERT_EQ(g_FwzSessionActive, 1);
      *session = Job();
      boxesBefore = display.messageBoxes.shown.size();
      RunMenuCommand(10450);
      ASSERT_EQ(display.messageBoxes.shown.size(), boxesBefore + 1);
      EXPECT_EQ(display.messageBoxes.shown.back().text, MsgItem(MSG_FWZ_ALREADY_ACTIVE));
      EXPECT_EQ(Top("FERNWART_KZ_DLG"), nullptr);
      boxesBefore = display.messageBoxes.shown.size();
      display.fileDialogs.QueuePath(dir + "/musik.moh");
      RunMenuCommand(10181);
    });
    AddLong("music going in: " + n, [this] { return Counted(&sim::SimMaintenance::memoryWrites) >= 3; }, [this, running] {
      app->events().Put(UI_EVENT(kit::S_CLOSE, running()));
    });
    AddLong("cancelled: " + n, [running] { return running() == nullptr; }, [this, session, sessionText] {
      std::vector<std::string> boxes;
      for (std::size_t k = boxesBefore; k < display.messageBoxes.shown.size(); ++k) boxes.push_back(display.messageBoxes.shown[k].text);
      EXPECT_EQ(boxes, (std::vector<std::string>{MsgItem(MSG_MOH_WRITE_CUT_SHORT),
                                                 std::string(MsgItem(148)) + "\n" + MsgItem(MSG_FWZ_SESSION_GOES_ON)}));
      EXPECT_EQ(g_FwzSessionActive, 1);
      EXPECT_TRUE(capi->Connected());
      EXPECT_EQ(sessionText(), MsgItem(113));
    });
    Menu(10410);
    AddLong("version on the session: " + n, [running] { return running() && running()->Finished(); }, [running] {
      EXPECT_EQ(std::string(running()->StatusLine->Text()).rfind("FLASH-", 0), 0u) << running()->StatusLine->Text();
    });
    display.Then("version closed: " + n, [this, running] { app->events().Put(UI_EVENT(kit::S_CLOSE, running())); });
    display.Add("version gone: " + n, [running] { return running() == nullptr; }, [] {});
    if (r.hangUp) {
      display.Then("the exchange hangs up: " + n, [this] { capi->HangUp(); });
      AddLong("channel down: " + n, [] { return !CtiCapiGetState().bChannelUp; }, [this] { plat::AdvanceTime(clock, 9500); });
      AddLong("session over: " + n, [] { return g_FwzSessionActive == 0; }, [sessionText] { EXPECT_EQ(sessionText(), MsgItem(MSG_FWZ_HUNG_UP)); });
    } else {
      Menu(10460);
      AddLong("session over: " + n, [] { return g_FwzSessionActive == 0; }, [sessionText] { EXPECT_EQ(sessionText(), MsgItem(115)); });
      display.Then("end closed: " + n, [this, running] {
        if (running()) app->events().Put(UI_EVENT(kit::S_CLOSE, running()));
      });
    }
    AddLong("released: " + n, [this] { return !capi->Connected() && g_CtiConn->ApplId == 0; }, [] {});
    display.Then("session window closed: " + n, [this, session] {
      app->events().Put(UI_EVENT(kit::S_CLOSE, *session));
      *session = nullptr;
    });
    display.Add("all closed: " + n, [this] { return Job() == nullptr; }, [] {});
  }
  display.Then("no violations", [this] {
    EXPECT_EQ(capi->Stats().violations, 0) << capi->Stats().lastViolation;
    g_ServiceMode = 0;
  });
  app->Loop();
}

}  // namespace
}  // namespace shelltest
