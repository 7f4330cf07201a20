// The ISDN transport end to end: the program's side loads the fake CAPI library, which reaches
// the simulated exchange's CAPI face over its socket. Dial-out and listen flows, the connect
// failures, a disconnect by the exchange, and hang-up while other threads send.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "capi/send_queue.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_requests.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/posted_frames.h"
#include "exchange_sim/capi_face.h"
#include "exchange_sim/capi_wire.h"
#include "exchange_sim/exchange.h"
#include "platform/capi20.h"
#include "platform/scratch_dir.h"
#include "platform/timers.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CapiTransport : ::testing::Test {
  sim::Exchange exchange;
  sim::CapiFace face{exchange};
  plat::HWND window = 0;
  std::vector<linktest::Posted> posted;
  CtiConnRecord conn;
  std::string socketPath;

  void SetUp() override {
    plat::ResetMessageQueue();
    plat::ResetTimers();
    CtiResetSession();
    socketPath = plat::MakeScratchDir("cti-capi-test") + "/capi.sock";  // the test's own folder
    std::string error;
    ASSERT_TRUE(face.Start(socketPath, &error)) << error;
    setenv(sim::capiwire::kSocketEnv, socketPath.c_str(), 1);
    setenv("CTI_CAPI_LIB", CTI_FAKE_CAPI_LIB, 1);
    plat::CapiForgetBindingForTests();
    window = plat::CreateWindowHandle();
    g_CtiConn = &conn;
    std::snprintf(conn.CallingNumber, sizeof conn.CallingNumber, "%s", "4711");
    g_LinkUp = 0;
  }
  void TearDown() override {
    CtiCapiStopThreads();
    CtiCapiClose();
    Pump([] { return true; }, 0);
    g_CtiConn = nullptr;
    g_CtiMode = CTI_MODE_DDE;
    g_LinkUp = 0;
    face.Stop();
    plat::ResetTimers();
    plat::ResetMessageQueue();
    CtiResetSession();
  }

  // The GUI thread's part: timers and posted messages, until ready or the time is up.
  bool Pump(const std::function<bool()>& ready, int ms = 10000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      plat::RunDueTimers();
      for (linktest::Posted& p : linktest::TakePostedFrames()) posted.push_back(std::move(p));
      if (ready()) return true;
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  int Received(int type, int item) {
    int n = 0;
    for (const auto& p : posted) n += p.wParam != CTI_WP_LINK_LOST && p.wParam != CTI_WP_LINK_BACK && p.Type() == type && p.Item() == item;
    return n;
  }
  int Lost() {
    int n = 0;
    for (const auto& p : posted) n += p.wParam == CTI_WP_LINK_LOST;
    return n;
  }
  bool NothingRuns() {
    const CtiCapiState s = CtiCapiGetState();
    return !s.sendThread && !s.receiveThread && !s.linkUpThread && !s.threadsStarted && s.queuedBlocks == 0;
  }
  // Dials and logs in, as the main window does.
  void DialAndLogIn() {
    g_CtiMode = CTI_MODE_CAPI_DIAL;
    ASSERT_EQ(CtiCapiLoad("capi2032.dll"), 1);
    ASSERT_EQ(CtiOpen(window, 0, 0), 1);
    ASSERT_EQ(CtiCapiDial(conn.ApplId, conn.Controller, conn.CallingNumber, conn.CalledNumber), 1);
    CtiLogin(CTI_CLIENT_TYPE);
    ASSERT_TRUE(Pump([&] { return Received(0x18, 0) == 1; })) << "no login answer";
    const linktest::Bytes& b = posted.back().buffer;
    ASSERT_EQ(CtiSetLinkId(static_cast<std::uint16_t>(b[5] | b[6] << 8), b[10]), 1);
  }
};

TEST_F(CapiTransport, DialOutLogsInAnswersRequestsAndHangsUp) {
  EXPECT_EQ(CtiCapiLoad(""), 0);
  DialAndLogIn();
  EXPECT_TRUE(exchange.LoggedIn());
  CtiGetAnlTyp();
  ASSERT_TRUE(Pump([&] { return Received(0x18, 2) == 1; }));
  const CtiCapiState up = CtiCapiGetState();
  EXPECT_TRUE(up.bChannelUp);
  EXPECT_TRUE(up.sendThread && up.receiveThread);
  EXPECT_FALSE(up.linkUpThread);  // dialling: the main window logs in
  EXPECT_EQ(CtiCapiHangUp(conn.ApplId, conn.Ncci, conn.Plci), 1);
  EXPECT_TRUE(NothingRuns());
  EXPECT_EQ(conn.ApplId, 0u);
  EXPECT_EQ(g_LinkUp, 0);
  const sim::CapiFaceStats st = face.Stats();
  EXPECT_EQ(st.violations, 0) << st.lastViolation;
  EXPECT_EQ(st.newConnectionMarks, 1);
  EXPECT_EQ(st.badFramesIn, 0);
  EXPECT_GE(st.framesIn, 2);

  // The next dial starts everything again.
  posted.clear();
  CtiResetSession();
  DialAndLogIn();
  EXPECT_EQ(face.Stats().connections, 2);
}

TEST_F(CapiTransport, ConnectFailuresSayWhyAndLeaveNothingRunning) {
  struct Row {
    const char* name;
    sim::CapiFaults faults;
    CtiCapiFailure want;
    bool opens;
  };
  sim::CapiFaults notInstalled, refused, noController, busy;
  notInstalled.notInstalled = true;
  refused.refuseRegistration = true;
  noController.noController = true;
  busy.busy = true;
  const Row rows[] = {{"not installed", notInstalled, CtiCapiFailure::NotInstalled, false},
                      {"registration refused", refused, CtiCapiFailure::Registration, true},
                      {"no controller", noController, CtiCapiFailure::NoController, true},
                      {"busy", busy, CtiCapiFailure::Busy, true}};
  g_CtiMode = CTI_MODE_CAPI_DIAL;
  ASSERT_EQ(CtiCapiLoad("capi2032.dll"), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    face.SetFaults(r.faults);
    const auto start = Clock::now();
    ASSERT_EQ(CtiOpen(window, 0, 0), r.opens ? 1 : 0);
    if (r.opens) {
      EXPECT_EQ(CtiCapiDial(conn.ApplId, conn.Controller, conn.CallingNumber, conn.CalledNumber), 0);
    }
    EXPECT_EQ(CtiCapiLastFailure(), r.want);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));  // the refusal ends the wait
    EXPECT_TRUE(NothingRuns());
    EXPECT_EQ(conn.ApplId, 0u);
  }
  EXPECT_EQ(face.Stats().violations, 0) << face.Stats().lastViolation;
}

TEST_F(CapiTransport, NoAnswerWithinTheDialTimeOut) {
  sim::CapiFaults f;
  f.noAnswer = true;
  face.SetFaults(f);
  g_CtiMode = CTI_MODE_CAPI_DIAL;
  ASSERT_EQ(CtiCapiLoad("capi2032.dll"), 1);
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  const auto start = Clock::now();
  EXPECT_EQ(CtiCapiDial(conn.ApplId, conn.Controller, conn.CallingNumber, conn.CalledNumber), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5900));
  EXPECT_EQ(CtiCapiLastFailure(), CtiCapiFailure::NoAnswer);
  EXPECT_TRUE(NothingRuns());
  EXPECT_EQ(face.Stats().releases, 1);
}

// The exchange hangs up while frames are in transit (an upload): the link is lost at the
// disconnect itself, said once; the frames in transit and those handed over later bring no
// retries and no further notice. Our own hang-up after it reports nothing.
TEST_F(CapiTransport, ADisconnectByTheExchangeReportsTheLinkLostOnceAtOnceAndTheNextDialWorks) {
  DialAndLogIn();
  plat::FakeClock clock(1000);
  plat::SetClock(&clock);  // from here the link's timers run only when the test moves them
  struct SystemClockAgain {
    ~SystemClockAgain() { plat::SetClock(nullptr); }
  } systemClockAgain;
  for (int i = 0; i < 5; ++i) CtiGetAnlTyp();
  face.HangUp();
  ASSERT_TRUE(Pump([&] { return Lost() == 1; })) << "not reported at the disconnect";
  EXPECT_FALSE(CtiCapiGetState().bChannelUp);
  EXPECT_EQ(CtiCapiGetState().sender, CtiSendState::Idle);
  CtiGetAnlTyp();  // its three tries find the channel down
  plat::AdvanceTime(clock, 10000);
  plat::SetClock(nullptr);
  Pump([] { return false; }, 100);
  EXPECT_EQ(Lost(), 1);
  EXPECT_EQ(CtiCapiHangUp(conn.ApplId, conn.Ncci, conn.Plci), 1);
  Pump([] { return false; }, 100);
  EXPECT_EQ(Lost(), 1);
  EXPECT_TRUE(NothingRuns());
  posted.clear();
  CtiResetSession();
  DialAndLogIn();
  EXPECT_EQ(face.Stats().violations, 0) << face.Stats().lastViolation;
}

TEST_F(CapiTransport, GarbledBlocksSlowConfirmationsAndOversizedIndicationsAreSurvived) {
  DialAndLogIn();
  sim::CapiFaults f;
  f.garbleBlocks = 1;
  f.oversizedIndications = 1;
  f.confirmDelayMs = 50;
  face.SetFaults(f);
  CtiGetAnlTyp();
  ASSERT_TRUE(Pump([&] { return Received(0x18, 2) == 1; }));
  const sim::CapiFaceStats st = face.Stats();
  EXPECT_EQ(st.nakIn, 1);  // the garbled frame was refused and sent again
  EXPECT_EQ(st.violations, 0) << st.lastViolation;
}

// The exchange answers the request that enters download mode already in raw blocks, and the
// receive thread may read that answer before the requesting thread is back from handing the
// request over: the channel is in raw mode when the request goes out, and the answer reaches
// the window as a raw block.
TEST_F(CapiTransport, TheAnswerThatEntersDownloadModeComesRawAndIsNotLost) {
  DialAndLogIn();
  int rawWhenHandedOver = -1;
  CtiSetSendTap([&](const unsigned char* f, int) {
    if (f[CTI_OFS_TYPE] == 0x11 && f[CTI_OFS_ITEM] == ANL_ITEM_2F) rawWhenHandedOver = conn.RawMode.load();
  });
  const int sent = CtiSetAnlItem2F(64);
  CtiSetSendTap(nullptr);
  ASSERT_EQ(sent, 1);
  EXPECT_EQ(rawWhenHandedOver, 1) << "an answer read before the request returned would be taken for a link frame";
  ASSERT_TRUE(Pump([&] { return Received(0x19, ANL_ITEM_2F) == 1; })) << "the answer was lost";
  EXPECT_EQ(posted.back().wParam, CTI_WP_RAW_BLOCK);
  EXPECT_TRUE(exchange.DownloadMode());
  EXPECT_EQ(face.Stats().violations, 0) << face.Stats().lastViolation;
}

TEST_F(CapiTransport, ListeningTheExchangeCallsAndTheProgramLogsIn) {
  g_CtiMode = CTI_MODE_CAPI_WAIT;
  ASSERT_EQ(CtiCapiLoad("capi2032.dll"), 1);
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  EXPECT_TRUE(CtiCapiGetState().linkUpThread);
  EXPECT_EQ(CtiOpen(window, 0, 0), 0);  // registered already
  ASSERT_EQ(CtiCapiListen(conn.ApplId, conn.Controller, ""), 1);
  ASSERT_TRUE(Pump([&] { return face.Listening() && CtiCapiGetState().listenConfirmed; }));
  face.Call();
  ASSERT_TRUE(Pump([&] { return Received(0x18, 0) == 1; })) << "no login";
  EXPECT_EQ(face.Stats().dials, 0);
  // Close ends every thread, so none logs in on a closed transport.
  EXPECT_EQ(CtiCapiClose(), 1);
  EXPECT_TRUE(NothingRuns());
  EXPECT_EQ(face.Stats().violations, 0) << face.Stats().lastViolation;
  // And a later open works again.
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  EXPECT_EQ(CtiCapiClose(), 1);
}

// Producers on three threads while the GUI thread hangs up: every thread is joined in time,
// and the queue's lock is free afterwards.
TEST_F(CapiTransport, HangUpWhileOtherThreadsSend) {
  DialAndLogIn();
  std::atomic<bool> run{true};
  std::vector<std::thread> producers;
  for (int i = 0; i < 3; ++i)
    producers.emplace_back([&, i] {
      while (run) {
        if (i == 0) CtiCapiSendControlBlock(CTI_LINK_POKE);
        else if (i == 1) CtiGetAnlTyp();
        else CtiCapiLinkStopTimers(window);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  Pump([] { return false; }, 300);
  const auto start = Clock::now();
  EXPECT_EQ(CtiCapiHangUp(conn.ApplId, conn.Ncci, conn.Plci), 1);
  // Well below the send thread's confirmation wait: a stop that wait missed would show.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  run = false;
  for (auto& t : producers) t.join();
  EXPECT_FALSE(CtiCapiGetState().sendThread);
  const std::uint8_t m[12] = {12, 0, 1, 0, 0x04, 0x80, 1, 0};
  EXPECT_EQ(cti::capi::SendQueue().AddMessage(m, 12), 1);  // the lock is not held
  cti::capi::SendQueue().Flush();
}

}  // namespace

namespace {

struct LibraryChoice : ::testing::Test {
  void TearDown() override {
    unsetenv("CTI_CAPI_LIB");
    plat::CapiForgetBindingForTests();
    g_CtiMode = CTI_MODE_DDE;
  }
  static void Use(const char* library) {
    setenv("CTI_CAPI_LIB", library, 1);
    plat::CapiForgetBindingForTests();
  }
};

TEST_F(LibraryChoice, AMissingLibraryLeavesEveryCallNotInstalled) {
  Use("/nonexistent/libcapi20.so.3");
  EXPECT_EQ(CtiCapiLoad("capi2032.dll"), 0);
  EXPECT_EQ(CtiCapiLastFailure(), CtiCapiFailure::NotLoaded);
  unsigned appl = 7;
  EXPECT_EQ(CtiCapiRegister(1, 7, 256, &appl), CAPI_NOT_INSTALLED);
  EXPECT_EQ(CtiCapiInstalled(), CAPI_NOT_INSTALLED);
  EXPECT_EQ(CtiCapiWaitForSignal(1, 0), CAPI_NOT_INSTALLED);
  EXPECT_NE(plat::CapiBindError(), "");
  g_CtiMode = CTI_MODE_CAPI_DIAL;
  EXPECT_EQ(CtiOpen(plat::CreateWindowHandle(), 0, 0), 0);
}

// Debian's CAPI library binds all seven names; on a machine without an ISDN card it reports
// CAPI as not installed and the open fails cleanly.
TEST_F(LibraryChoice, TheSystemLibraryBindsAndWithoutACardTheOpenFails) {
  Use("libcapi20.so.3");
  ASSERT_EQ(CtiCapiLoad("capi2032.dll"), 1) << plat::CapiBindError();
  g_CtiMode = CTI_MODE_CAPI_DIAL;
  if (access("/dev/capi20", F_OK) == 0) GTEST_SKIP() << "this machine has a CAPI device";
  EXPECT_NE(CtiCapiInstalled(), 0u);
  EXPECT_EQ(CtiOpen(plat::CreateWindowHandle(), 0, 0), 0);
  EXPECT_EQ(CtiCapiLastFailure(), CtiCapiFailure::NotInstalled);
}

}  // namespace
