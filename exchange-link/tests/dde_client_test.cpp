// The DDE client against the simulated exchange's DDE face, over the real socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exchange_link/cti_dde.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_link_testing/clock_mover.h"
#include "exchange_link_testing/posted_frames.h"
#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "platform/clock.h"
#include "platform/fdwatch.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/process.h"

using linktest::Bytes;
using linktest::Hex;

namespace {

// Counts the starts and then really starts the program.
struct CountingStarter : plat::SpawnProcessStarter {
  unsigned Start(const std::string& program, int showCmd) override {
    names.push_back(program);
    return plat::SpawnProcessStarter::Start(program, showCmd);
  }
  std::vector<std::string> names;
};

// A sleeper that runs an action at its n-th pause (the server "comes up" while we wait).
struct ActingSleeper : plat::Sleeper {
  void Sleep(unsigned ms) override {
    ++calls;
    totalMs += ms;
    if (calls == actAt && act) act();
  }
  int calls = 0;
  long totalMs = 0;
  int actAt = 0;
  std::function<void()> act;
};

struct DdeClientTest : ::testing::Test {
  void SetUp() override {
    plat::ResetMessageQueue();
    CtiResetSession();
    g_CtiMode = CTI_MODE_DDE;
    std::string tmpl = ::testing::TempDir() + "/ddecli-XXXXXX";
    dir = mkdtemp(tmpl.data());
    setenv("CTI_DDE_DIR", dir.c_str(), 1);
    plat::SetSleeper(&sleeper);
    plat::SetProcessStarter(&starter);
    window = plat::CreateWindowHandle();
    baseline = plat::LocalBlocksInUse();
  }
  void TearDown() override {
    CtiClose();
    face.Stop();
    plat::ResetMessageQueue();
    plat::SetSleeper(nullptr);
    plat::SetProcessStarter(nullptr);
    g_CtiMode = CTI_MODE_DDE;
    CtiResetSession();
    unsetenv("CTI_DDE_DIR");
    EXPECT_EQ(plat::LocalBlocksInUse(), baseline);
  }

  // One turn of the GUI loop: descriptors, then the window's messages. The receiver frees
  // every frame buffer it takes, as the windows do.
  void Turn() {
    plat::WaitForWork(20);
    plat::PollWatchedFds();
    for (linktest::Posted& p : linktest::TakePosted()) got.push_back(std::move(p));
  }
  bool TurnUntil(const std::function<bool()>& pred, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Turn();
    }
    return true;
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) Turn();
  }
  void StartFace() { ASSERT_TRUE(face.Start()); }

  std::string dir;
  sim::Exchange exchange;
  sim::DdeFace face{exchange};
  plat::FakeSleeper sleeper;
  plat::FakeProcessStarter starter;
  plat::HWND window = 0;
  long baseline = 0;
  std::vector<linktest::Posted> got;  // what the window received
};

}  // namespace

TEST_F(DdeClientTest, SessionEndToEnd) {
  StartFace();
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  EXPECT_TRUE(starter.started.empty());  // the server was there: no start, no pause
  EXPECT_EQ(sleeper.calls, 0);
  EXPECT_EQ(face.AdviseLoops(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // The login goes out as a poke of count + 1 bytes.
  ASSERT_EQ(CtiLogin(CTI_CLIENT_TYPE), 1);
  ASSERT_EQ(exchange.ReceivedFrames().size(), 1u);
  Bytes login = exchange.ReceivedFrames()[0];
  EXPECT_EQ(login.size(), 12u);
  EXPECT_EQ(Bytes(login.begin(), login.begin() + 10), Hex("0B AA E0 7E FF 00 00 10 00 02"));

  // Its answer arrives on the GUI thread as WM_CTI_FRAME; the block is the advised data.
  ASSERT_TRUE(TurnUntil([&] { return !got.empty(); }));
  ASSERT_EQ(got[0].message, WM_CTI_FRAME);
  const Bytes& a = got[0].buffer;
  EXPECT_EQ(got[0].wParam, a[0]);
  EXPECT_EQ(a[0], 0x0B);
  EXPECT_EQ(a[CTI_OFS_TYPE], 0x18);
  EXPECT_EQ(a[CTI_OFS_ITEM], ANL_LINK_ID);
  EXPECT_EQ(a[12], 0);  // zero-filled behind the data
  std::uint16_t lid = static_cast<std::uint16_t>(a[5] | a[6] << 8);
  EXPECT_EQ(CtiSetLinkId(lid, a[CTI_OFS_DATA]), 1);
  EXPECT_EQ(g_CtiLinkId.load(), exchange.LinkId());
  EXPECT_NE(g_CtiLinkId.load(), 0);
  EXPECT_EQ(plat::LocalBlocksInUse(), baseline);  // the receiver freed it

  // A poll from the exchange, answered.
  ASSERT_TRUE(face.SendFrame(exchange.MakePoll()));
  ASSERT_TRUE(TurnUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[1].buffer[CTI_OFS_TYPE], 0x10);
  EXPECT_EQ(got[1].buffer[CTI_OFS_ITEM], ANL_POLL);
  EXPECT_TRUE(CtiFrameIsOwnSession(got[1].buffer.data()));
  ASSERT_EQ(CtiAnswerAnlItem20(), 1);
  EXPECT_EQ(exchange.PollAnswers(), 1);

  // Answers that come before the poke's acknowledgement keep their order.
  sim::DdeFaults f;
  f.answerBeforeAck = true;
  face.SetFaults(f);
  ASSERT_EQ(CtiAnswerAnlItem20(), 1);
  ASSERT_EQ(CtiLogoff(), 1);
  ASSERT_TRUE(face.SendFrame(exchange.MakePollWithLinkId(0x4242)));
  ASSERT_TRUE(TurnUntil([&] { return got.size() == 4; }));
  EXPECT_EQ(got[2].buffer[CTI_OFS_TYPE], 0x1B);  // the logoff answer
  EXPECT_EQ(got[3].buffer[CTI_OFS_LINK_ID], 0x42);
  EXPECT_TRUE(TurnUntil([&] { return face.Stats().adviseAcks == 4; }));

  // The server ends the conversation: its own notice, with no block, not the WM_CLOSE that a
  // close box sends.
  face.Disconnect();
  ASSERT_TRUE(TurnUntil([&] { return got.size() == 5; }));
  EXPECT_EQ(got[4].message, WM_CTI_FRAME);
  EXPECT_EQ(got[4].wParam, CTI_WP_SERVER_ENDED);
  EXPECT_TRUE(got[4].buffer.empty());
  EXPECT_FALSE(CtiDdeConnected());
  Settle();
  EXPECT_EQ(got.size(), 5u);
  EXPECT_EQ(CtiLogin(CTI_CLIENT_TYPE), 0);  // nothing to poke to any more
}

TEST_F(DdeClientTest, EveryOtherModeSelectsTheConversation) {
  StartFace();
  for (unsigned char mode : {0, 3, 5, 16, 255}) {
    g_CtiMode = mode;
    ASSERT_EQ(CtiOpen(window, 1, 2), 1) << int(mode);
    EXPECT_TRUE(CtiDdeConnected());
    EXPECT_EQ(CtiAnswerAnlItem20(), 1);
    CtiClose();
    EXPECT_FALSE(CtiDdeConnected());
  }
  EXPECT_EQ(face.Stats().conversations, 5);
  EXPECT_EQ(face.Stats().pokes, 5);
}

TEST_F(DdeClientTest, ServerAbsentStartsTheServerProgramOncePerOpen) {
  // A stand-in server program that only notes that it ran.
  std::string bin = dir + "/bin", marker = dir + "/started";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  ASSERT_TRUE(plat::AtomicSave(bin + "/Pelso98.EXE", "#!/bin/sh\necho started >> \"$PELSO_MARKER\"\n"));
  ASSERT_EQ(chmod((bin + "/Pelso98.EXE").c_str(), 0700), 0);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  setenv("PELSO_MARKER", marker.c_str(), 1);
  CountingStarter spawner;
  plat::SetProcessStarter(&spawner);

  EXPECT_EQ(CtiOpen(window, 0, 0), 0);
  EXPECT_EQ(spawner.names, (std::vector<std::string>{"Pelso98.EXE"}));
  EXPECT_EQ(sleeper.calls, 5);  // five attempts, each with its pause
  EXPECT_EQ(sleeper.totalMs, 10000);
  EXPECT_FALSE(CtiDdeConnected());
  EXPECT_EQ(CtiAnswerAnlItem20(), 0);

  std::string text;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(plat::ReadWholeFile(marker, text) && !text.empty()) && std::chrono::steady_clock::now() < end)
    usleep(10000);
  EXPECT_EQ(text, "started\n");  // found on PATH and run, without a shell of ours

  EXPECT_EQ(CtiOpen(window, 0, 0), 0);
  EXPECT_EQ(spawner.names.size(), 2u);
  Settle();
  EXPECT_TRUE(got.empty());
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("PELSO_MARKER");
}

TEST_F(DdeClientTest, ServerThatComesUpAfterItsStart) {
  // The server answers from the third attempt of the second round; that attempt is followed
  // by its pause too.
  ActingSleeper acting;
  acting.actAt = 2;
  acting.act = [this] { StartFace(); };
  plat::SetSleeper(&acting);
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  EXPECT_EQ(starter.started, (std::vector<std::string>{"Pelso98.EXE"}));
  EXPECT_EQ(acting.calls, 3);
  EXPECT_EQ(acting.totalMs, 6000);
  plat::SetSleeper(&sleeper);
}

TEST_F(DdeClientTest, OnlyTheLastAdviseItemDecides) {
  StartFace();
  struct Case {
    std::map<int, int> refuse;
    int opened;
    int starts;  // advise starts the server saw
  } cases[] = {
      {{{9, -1}}, 0, 9 + 5},
      {{{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}, {6, -1}, {7, -1}, {8, -1}}, 1, 9 * 5 + 1},
      {{{9, 4}}, 1, 9 + 5},   // granted on the fifth try
      {{{9, 5}}, 0, 9 + 5},   // five refusals: given up
      {{{3, 2}}, 1, 10 + 2},
  };
  int before = 0, disconnects = 0;
  for (const Case& c : cases) {
    sim::DdeFaults f;
    f.refuseAdvise = c.refuse;
    face.SetFaults(f);
    EXPECT_EQ(CtiOpen(window, 0, 0), c.opened);
    EXPECT_EQ(face.Stats().adviseStarts - before, c.starts);
    before = face.Stats().adviseStarts;
    EXPECT_EQ(CtiDdeConnected(), c.opened == 1);
    if (!c.opened) {
      // The conversation was ended, and nothing is poked afterwards.
      ++disconnects;
      ASSERT_TRUE(TurnUntil([&] { return face.Stats().disconnects == disconnects; }));
      EXPECT_EQ(CtiAnswerAnlItem20(), 0);
    } else {
      CtiClose();
      ++disconnects;
      ASSERT_TRUE(TurnUntil([&] { return face.Stats().disconnects == disconnects; }));
    }
  }
  Settle();
  EXPECT_TRUE(got.empty());  // the client's own endings post no notice
}

TEST_F(DdeClientTest, FailedPokeAndFailedInitialisation) {
  StartFace();
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  sim::DdeFaults f;
  f.failPokes = true;
  face.SetFaults(f);
  EXPECT_EQ(CtiLogin(CTI_CLIENT_TYPE), 0);
  EXPECT_TRUE(exchange.ReceivedFrames().empty());
  CtiClose();

  plat::DdeClient::SetInitializeFails(true);
  EXPECT_EQ(CtiOpen(window, 0, 0), 0);
  plat::DdeClient::SetInitializeFails(false);
  EXPECT_TRUE(starter.started.empty());
}

TEST_F(DdeClientTest, BadAdviseData) {
  StartFace();
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  Bytes good = Hex("0B AA E0 10 FF 02 01 18 00 02 29 0E");
  std::vector<Bytes> dropped = {
      {},                                   // empty: would read as "link lost"
      Hex("0B AA E0 10 FF 02 01 18 00"),    // shorter than a frame head
      Hex("00 AA E0 10 FF 02 01 18 00 00"), // count 0: "link lost"
      Hex("01 AA E0 10 FF 02 01 18 00 00"), // count 1: "link back"
      Hex("08 AA E0 10 FF 02 01 18 00 00"), // count below a frame head
      Hex("FF AA E0 10 FF 02 01 18 00 00"), // count 255: "raw block"
  };
  for (const Bytes& d : dropped) ASSERT_TRUE(face.SendRaw(d, 3));
  ASSERT_TRUE(face.SendRaw(good, 3));
  ASSERT_TRUE(TurnUntil([&] { return !got.empty(); }));
  Settle();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 0x0Bu);
  Bytes expect = good;
  expect.resize(CTI_FRAME_SIZE, 0);
  EXPECT_EQ(got[0].buffer, expect);
  EXPECT_TRUE(TurnUntil([&] { return face.Stats().adviseAcks == 7; }));  // every one was answered

  // The count byte promises six data bytes, one arrived: the data length is what arrived.
  Bytes cut = Hex("0F AA E0 10 FF 02 01 18 00 06 29");
  ASSERT_TRUE(face.SendRaw(cut, 0));
  ASSERT_TRUE(TurnUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[1].buffer[CTI_OFS_COUNT], 0x0F);
  EXPECT_EQ(CtiFrameDataLen(got[1].wParam, got[1].buffer.data()), 1);
  got.pop_back();

  // Longer than a buffer: the first 256 bytes are kept.
  Bytes big(300);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i);
  big[0] = 0xFE;
  big[CTI_OFS_N] = 0xF5;
  ASSERT_TRUE(face.SendRaw(big, 0));
  ASSERT_TRUE(TurnUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[1].wParam, 0xFEu);
  EXPECT_EQ(got[1].buffer, Bytes(big.begin(), big.begin() + CTI_FRAME_SIZE));

  // A receiving window that is gone: the block is freed, nothing is delivered.
  plat::HWND dead = plat::CreateWindowHandle();
  plat::DestroyWindowHandle(dead);
  CtiSetWindow(dead, 0);
  ASSERT_TRUE(face.SendRaw(good, 0));
  ASSERT_TRUE(TurnUntil([&] { return face.Stats().adviseAcks == 10; }));
  Settle();
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(plat::LocalBlocksInUse(), baseline);
}

TEST_F(DdeClientTest, TheStartedServerProgramTakesTheConversation) {
  // "Pelso98.EXE" here is the simulated exchange program itself.
  std::string simProgram = std::string(CTI_PROGRAM_DIR) + "/exchange-sim";
  if (!plat::FileExists(simProgram)) GTEST_SKIP() << "exchange-sim is not built";
  std::string bin = dir + "/bin", pidFile = dir + "/pid", socket = dir + "/CtiServer.Cti";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  ASSERT_TRUE(plat::AtomicSave(bin + "/Pelso98.EXE",
                               "#!/bin/sh\necho $$ > \"$PELSO_PID\"\nexec \"$PELSO_SIM\" --dde >/dev/null\n"));
  ASSERT_EQ(chmod((bin + "/Pelso98.EXE").c_str(), 0700), 0);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  setenv("PELSO_PID", pidFile.c_str(), 1);
  setenv("PELSO_SIM", simProgram.c_str(), 1);
  CountingStarter spawner;
  plat::SetProcessStarter(&spawner);

  // The pauses end as soon as the server's socket is there.
  struct SocketSleeper : plat::Sleeper {
    std::string path;
    int calls = 0;
    void Sleep(unsigned ms) override {
      ++calls;
      for (unsigned waited = 0; waited < ms && !plat::FileExists(path); waited += 10) usleep(10000);
    }
  } pauses;
  pauses.path = socket;
  plat::SetSleeper(&pauses);

  EXPECT_EQ(CtiOpen(window, 0, 0), 1);
  EXPECT_EQ(spawner.names.size(), 1u);
  ASSERT_EQ(CtiLogin(CTI_CLIENT_TYPE), 1);
  ASSERT_TRUE(TurnUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got[0].buffer[CTI_OFS_TYPE], 0x18);
  EXPECT_EQ(CtiSetLinkId(static_cast<std::uint16_t>(got[0].buffer[5] | got[0].buffer[6] << 8),
                         got[0].buffer[CTI_OFS_DATA]),
            1);
  EXPECT_NE(g_CtiLinkId.load(), 0);
  CtiClose();

  std::string pid;
  ASSERT_TRUE(plat::ReadWholeFile(pidFile, pid));
  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (plat::FileExists(socket) && std::chrono::steady_clock::now() < end) usleep(10000);
  EXPECT_FALSE(plat::FileExists(socket));  // it ended and took its socket with it
  plat::SetSleeper(&sleeper);
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("PELSO_PID");
  unsetenv("PELSO_SIM");
}

using linktest::ClockMover;

// A server that is there but answers nothing (a stopped process, or one that reads and stays
// mute) ends the open after one time-out on the program's clock: no further attempts, no
// server program started, no start-up pauses.
TEST_F(DdeClientTest, StoppedServerEndsTheOpenAfterOneTimeOut) {
  StartFace();
  for (bool frozen : {true, false}) {
    SCOPED_TRACE(frozen ? "frozen" : "mute");
    sim::DdeFaults mute;
    mute.stopped = true;
    if (frozen) face.Freeze();
    else face.SetFaults(mute);
    plat::FakeClock clock(1000);
    plat::SetClock(&clock);
    int opened;
    std::int64_t spent;
    {
      ClockMover mover(clock);
      const std::int64_t start = clock.NowMs();
      opened = CtiOpen(window, 0, 0);
      spent = clock.NowMs() - start;
    }
    plat::SetClock(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(spent, 10000);  // one wait, never a second one
    EXPECT_TRUE(starter.started.empty());
    EXPECT_EQ(sleeper.calls, 0);
    EXPECT_FALSE(CtiDdeConnected());
    face.Thaw();
    face.SetFaults({});
  }
  // Back to answering, the next open works.
  EXPECT_EQ(CtiOpen(window, 0, 0), 1);
}

// A server that stops mid-session holds the program for one poke's time-out; then the
// conversation is given up: the next poke fails at once, and what the server sends once it
// goes on (the late answer to the login) is never taken for an answer.
TEST_F(DdeClientTest, StoppedServerMidSessionHoldsOnePokeAndItsLateAnswerIsNeverTaken) {
  StartFace();
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  ASSERT_EQ(CtiLogin(CTI_CLIENT_TYPE), 1);
  ASSERT_TRUE(TurnUntil([&] { return !got.empty(); }));
  got.clear();
  const int pokes = face.Stats().pokes;

  face.Freeze();
  plat::FakeClock clock(1000);
  plat::SetClock(&clock);
  int sent;
  std::int64_t spent;
  {
    ClockMover mover(clock);
    const std::int64_t start = clock.NowMs();
    sent = CtiLogin(CTI_CLIENT_TYPE);
    spent = clock.NowMs() - start;
  }
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(spent, 10000);
  EXPECT_FALSE(CtiDdeConnected());

  // The clock stands still now: a second wait for the server would last 10 s in earnest.
  const auto real = std::chrono::steady_clock::now();
  EXPECT_EQ(CtiAnswerAnlItem20(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - real, std::chrono::seconds(1));
  plat::SetClock(nullptr);

  // The server goes on: it takes the login late and answers it.
  face.Thaw();
  ASSERT_TRUE(TurnUntil([&] { return face.Stats().pokes == pokes + 1 && !face.Connected(); }));
  Settle();
  EXPECT_TRUE(got.empty()) << "a late answer reached the window";

  // The next job opens a new conversation.
  CtiClose();
  ASSERT_EQ(CtiOpen(window, 0, 0), 1);
  ASSERT_EQ(CtiLogin(CTI_CLIENT_TYPE), 1);
  ASSERT_TRUE(TurnUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got[0].buffer[CTI_OFS_TYPE], 0x18);
}
