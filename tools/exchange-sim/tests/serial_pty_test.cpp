// The program's serial transport against the exchange's serial face over a real pty pair.
// The program's link timers run on a virtual clock; the exchange answers in real time.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <unistd.h>

#include <memory>
#include <vector>

#include "exchange_link/cti_conn.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_serial.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/link_states.h"
#include "exchange_link_testing/posted_frames.h"
#include "exchange_link_testing/serial_mode.h"
#include "exchange_sim/exchange.h"
#include "exchange_sim/serial_face.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/timers.h"

namespace {

struct SerialPtyTest : ::testing::Test {
  void SetUp() override {
    linktest::EnterSerialMode(clock);
    window = plat::CreateWindowHandle();
    blocks = plat::LocalBlocksInUse();
  }
  void TearDown() override {
    CtiClose();
    if (face) face->Stop();
    Pump();
    linktest::LeaveSerialMode();
    unsetenv("CTI_COM1");
    EXPECT_EQ(plat::LocalBlocksInUse(), blocks);
  }

  void StartFace(sim::SerialFaceOptions o = {}) {
    face = std::make_unique<sim::SerialFace>(exchange, o);
    std::string error;
    ASSERT_TRUE(face->CreatePty(&error)) << error;
    ASSERT_TRUE(face->Start(&error)) << error;
    setenv("CTI_COM1", face->DevicePath().c_str(), 1);
    ASSERT_EQ(CtiOpen(window, 1, 2), 1);
  }

  // The GUI thread's loop: takes posted frames (and runs due timers, none on the virtual clock).
  void Pump() {
    plat::RunDueTimers();
    for (linktest::Posted& p : linktest::TakePostedFrames()) posts.push_back(std::move(p));
  }
  bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Pump();
      if (done()) {
        // The program posts a frame before its E4 goes out, so a condition on the line can
        // come true after the pump above: take what was posted before it did.
        Pump();
        return true;
      }
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "line: " << face->Trace();
        return false;
      }
      plat::WaitForWork(5);
    }
  }
  int Count(int type, int item) {
    int n = 0;
    for (auto& p : posts) n += p.Type() == type && p.Item() == item;
    return n;
  }
  int CountState(plat::WPARAM w) {
    int n = 0;
    for (auto& p : posts) n += p.buffer.empty() && p.wParam == w;
    return n;
  }
  bool LinkQuiet() { return CtiSerialLinkGetState().sender == CtiSendState::Idle && face->Idle(); }

  void Login() {
    CtiLogin(CTI_CLIENT_TYPE);
    ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 0) == 1; }));
    for (auto& p : posts) {
      if (p.Type() != 0x18 || p.Item() != 0) continue;
      std::uint16_t lid = static_cast<std::uint16_t>(p.buffer[5] | p.buffer[6] << 8);
      EXPECT_EQ(CtiSetLinkId(lid, p.buffer[CTI_OFS_DATA]), 1);
    }
    EXPECT_NE(g_CtiLinkId.load(), 0);
    EXPECT_EQ(g_CtiLinkId.load(), exchange.LinkId());
    // The answer is posted before its E4 reaches the exchange: wait for it, or a fault set
    // next could hit the login's acknowledgement instead of the test's own frames.
    ASSERT_TRUE(WaitUntil([&] { return LinkQuiet(); }));
  }
  void Request(unsigned char type, unsigned char item) {
    CtiFrameLock lock;
    CtiPrepareFrame(g_CtiUnit.load());
    g_CtiFrame[CTI_OFS_TYPE] = type;
    g_CtiFrame[CTI_OFS_ITEM] = item;
    g_CtiFrame[CTI_OFS_N] = 0;
    CtiSendRequest(g_CtiFrame, 3);
  }
  int ReceivedByExchange(int type, int item) {
    int n = 0;
    for (auto& f : exchange.ReceivedFrames()) n += f[7] == type && f[8] == item;
    return n;
  }

  plat::FakeClock clock{5000, 1};
  plat::HWND window = 0;
  long blocks = 0;
  sim::Exchange exchange;
  std::unique_ptr<sim::SerialFace> face;
  std::vector<linktest::Posted> posts;
};

}  // namespace

TEST_F(SerialPtyTest, SessionRequestPollAndClose) {
  StartFace();
  Login();
  Request(0x10, 2);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 2) == 1; }));

  face->Send(exchange.MakePoll());
  ASSERT_TRUE(WaitUntil([&] { return Count(0x10, 32) == 1; }));
  CtiAnswerAnlItem20();
  ASSERT_TRUE(WaitUntil([&] { return exchange.PollAnswers() == 1; }));

  CtiLogoff();
  ASSERT_TRUE(WaitUntil([&] { return Count(0x1B, 0) == 1 && LinkQuiet(); }));
  EXPECT_EQ(g_CtiLinkId.load(), 0);
  EXPECT_EQ(posts.size(), 4u);  // login answer, item answer, poll, logoff answer: each once
  auto stats = face->Stats();
  EXPECT_EQ(stats.framesIn, 4);
  EXPECT_EQ(stats.framesOut, 4);
  EXPECT_EQ(stats.repeatsOut + stats.rejectedIn + stats.duplicatesIn, 0);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CtiClose(), 1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 1000);
  EXPECT_FALSE(CtiSerialLinkGetState().open);
  EXPECT_EQ(CtiClose(), 0);
  // The port is free again for the next connection.
  ASSERT_EQ(CtiOpen(window, 1, 2), 1);
}

TEST_F(SerialPtyTest, DamagedBytesAreRepeatedAndDeliveredOnce) {
  StartFace();
  Login();
  // A damaged answer: rejected by the program and sent again by the exchange.
  sim::LineFaults f;
  f.corruptOut = 1;
  face->SetFaults(f);
  Request(0x10, 2);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 2) == 1 && LinkQuiet(); }));
  EXPECT_EQ(CtiSerialLinkGetState().rejected, 1);
  EXPECT_EQ(face->Stats().repeatsOut, 1);

  // A damaged request: rejected by the exchange, sent again by the program at once.
  f = {};
  f.corruptIn = 1;
  face->SetFaults(f);
  Request(0x10, 3);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 3) == 1 && LinkQuiet(); }));
  EXPECT_EQ(face->Stats().rejectedIn, 1);
  EXPECT_EQ(ReceivedByExchange(0x10, 3), 1);

  // A dropped byte: the exchange's E3 for the next request. The program asks again after
  // its ready wait.
  f = {};
  f.dropOut = 1;
  face->SetFaults(f);
  Request(0x10, 4);
  ASSERT_TRUE(WaitUntil([&] { return face->Faults().dropOut == 0 && face->InputDrained(); }));
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::WaitReady);
  plat::AdvanceTime(clock, 500);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 4) == 1 && LinkQuiet(); }));
  EXPECT_EQ(ReceivedByExchange(0x10, 4), 1);
  EXPECT_EQ(Count(0x18, 2) + Count(0x18, 3), 2);
}

TEST_F(SerialPtyTest, LostAcknowledgementsNeverDeliverAFrameTwice) {
  sim::SerialFaceOptions o;
  o.ackWaitMs = 300;
  StartFace(o);
  Login();
  // The exchange misses the program's E4 and sends the poll again.
  sim::LineFaults f;
  f.loseAcks = 1;
  face->SetFaults(f);
  face->Send(exchange.MakePoll());
  ASSERT_TRUE(WaitUntil([&] { return face->Stats().framesOut == 2 && LinkQuiet(); }));
  EXPECT_EQ(Count(0x10, 32), 1);
  EXPECT_EQ(CtiSerialLinkGetState().duplicates, 1);
  EXPECT_EQ(face->Stats().repeatsOut, 1);

  // The exchange withholds its E4: the program repeats after its acknowledgement wait.
  f = {};
  f.withholdAcks = 1;
  face->SetFaults(f);
  Request(0x10, 2);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 2) == 1 && face->Idle(); }));
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::WaitAck);
  plat::AdvanceTime(clock, 1000);
  ASSERT_TRUE(WaitUntil([&] { return LinkQuiet(); }));
  EXPECT_EQ(face->Stats().duplicatesIn, 1);
  EXPECT_EQ(ReceivedByExchange(0x10, 2), 1);
  EXPECT_EQ(Count(0x18, 2), 1);

  // Picked by number: the second frame from now loses its E4 once, the first keeps its own.
  f = {};
  f.withholdAckOf = {face->Stats().framesIn + 2};
  face->SetFaults(f);
  Request(0x10, 5);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 5) == 1 && LinkQuiet(); }));
  EXPECT_EQ(face->Stats().duplicatesIn, 1);
  Request(0x10, 15);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 15) == 1 && face->Idle(); }));
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::WaitAck);
  plat::AdvanceTime(clock, 1000);
  ASSERT_TRUE(WaitUntil([&] { return LinkQuiet(); }));
  EXPECT_EQ(face->Stats().duplicatesIn, 2);
  EXPECT_TRUE(face->Faults().withholdAckOf.empty());
  EXPECT_EQ(ReceivedByExchange(0x10, 15), 1);
}

TEST_F(SerialPtyTest, SilentLineIsReportedLostThenBack) {
  StartFace();
  Login();
  ASSERT_TRUE(WaitUntil([&] { return LinkQuiet(); }));
  plat::AdvanceTime(clock, 500);  // the receiver leaves its delivered state
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Idle);
  sim::LineFaults f;
  f.silent = true;
  face->SetFaults(f);
  plat::AdvanceTime(clock, 9000);  // keep-alive E6, unanswered
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::ResetSent);
  plat::AdvanceTime(clock, 1000);
  Pump();
  EXPECT_EQ(CountState(CTI_WP_LINK_LOST), 1);
  plat::AdvanceTime(clock, 9000 + 3000);  // E6 again, then every second
  Pump();
  EXPECT_EQ(CountState(CTI_WP_LINK_LOST), 1);

  // Five resets went unanswered: after 9 s, 9 s after the loss, then every second.
  ASSERT_TRUE(WaitUntil([&] { return face->Stats().ignoredIn == 5; }));
  face->SetFaults({});
  plat::AdvanceTime(clock, 1000);  // the next E6 is answered
  ASSERT_TRUE(WaitUntil([&] { return CountState(CTI_WP_LINK_BACK) == 1; }));
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Idle);
  // A fresh login over the line that came back.
  posts.clear();
  Login();
  EXPECT_EQ(CountState(CTI_WP_LINK_LOST) + CountState(CTI_WP_LINK_BACK), 0);
}

TEST_F(SerialPtyTest, PacedLineTakesItsTime) {
  sim::SerialFaceOptions o;
  o.baud = 2400;
  o.pace = true;
  StartFace(o);
  auto start = std::chrono::steady_clock::now();
  Login();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // E3, E4, E2 and the 15 wire bytes of the answer at 240 bytes per second.
  EXPECT_GE(ms, 18 * 1000 / 240 - 5);
}

TEST_F(SerialPtyTest, TrafficBothWaysArrivesOnceAndInOrder) {
  StartFace();
  Login();
  // Requests queue up in the send ring while polls come the other way.
  for (int i = 0; i < 60; ++i) Request(0x10, static_cast<unsigned char>(40 + i));
  for (int i = 0; i < 20; ++i) face->Send(exchange.MakePoll());
  ASSERT_TRUE(WaitUntil([&] { return posts.size() == 1 + 60 + 20 && LinkQuiet(); }, 20000));
  std::vector<int> items;
  for (auto& p : posts)
    if (p.Type() == 0x18 && p.Item() >= 40) items.push_back(p.Item());
  ASSERT_EQ(items.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)], 40 + i);
  EXPECT_EQ(Count(0x10, 32), 20);
  EXPECT_EQ(CtiSerialLinkGetState().duplicates, 0) << face->Trace();
  EXPECT_EQ(face->Stats().duplicatesIn, 0);
}

TEST_F(SerialPtyTest, CloseDuringTrafficEndsQuicklyAndPostsNothingLater) {
  StartFace();
  Login();
  for (int i = 0; i < 40; ++i) Request(0x10, static_cast<unsigned char>(40 + i));
  for (int i = 0; i < 40; ++i) face->Send(exchange.MakePoll());
  ASSERT_TRUE(WaitUntil([&] { return posts.size() > 10; }));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CtiClose(), 1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 1000);
  const int queued = plat::PendingMessages();
  usleep(200000);  // the exchange keeps talking to a closed port
  EXPECT_EQ(plat::PendingMessages(), queued);
  auto s = CtiSerialLinkGetState();
  EXPECT_FALSE(s.open);
  EXPECT_EQ(s.waiting, 0);
  EXPECT_EQ(s.sender, CtiSendState::Idle);
  for (bool running : s.timerRunning) EXPECT_FALSE(running);
}

TEST_F(SerialPtyTest, OverlongFramesAndUnknownControlBytesAreRefused) {
  StartFace();
  Login();
  plat::AdvanceTime(clock, 500);  // receiver idle again
  std::vector<std::uint8_t> bytes{0xE2};
  bytes.insert(bytes.end(), 300, 0x41);
  bytes.push_back(0xE8);
  face->InjectBytes(bytes);
  ASSERT_TRUE(WaitUntil([&] { return CtiSerialLinkGetState().rejected == 1; }));
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Receiving);
  face->InjectBytes({0xE9});  // no such control byte: the program resets, the exchange answers
  ASSERT_TRUE(WaitUntil([&] { return face->Stats().resetsIn == 1 && CtiSerialLinkGetState().receiver == CtiRecvState::Idle; }));
  posts.clear();
  Request(0x10, 2);
  ASSERT_TRUE(WaitUntil([&] { return Count(0x18, 2) == 1 && LinkQuiet(); }));
  EXPECT_EQ(posts.size(), 1u);
}

// The exchange goes away mid-job (killed: its end of the pty closes). The link is lost at
// once, not after the sender's retries and the keep-alive, and said so once; what was in
// transit goes, nothing handed over later goes out, the link is marked down, and the next
// job's open starts afresh on the exchange's new line.
TEST_F(SerialPtyTest, HangUpMidJobIsALostLinkAtOnceAndOnce) {
  StartFace();
  Login();
  g_LinkUp = 1;
  for (int i = 0; i < 5; ++i) Request(0x10, static_cast<unsigned char>(40 + i));
  face->HangUp();
  const std::int64_t at = clock.NowMs();
  ASSERT_TRUE(WaitUntil([&] { return CountState(CTI_WP_LINK_LOST) == 1; }));
  EXPECT_EQ(clock.NowMs(), at);  // no link timer had to run out
  Pump();
  EXPECT_EQ(g_LinkUp, 0);
  auto s = CtiSerialLinkGetState();
  EXPECT_TRUE(s.lineGone);
  EXPECT_EQ(s.sender, CtiSendState::Idle);
  EXPECT_EQ(s.waiting, 0);
  for (bool running : s.timerRunning) EXPECT_FALSE(running);

  Request(0x10, 50);  // dropped: no retries, no keep-alive, no second notice
  plat::AdvanceTime(clock, 30000);
  Pump();
  EXPECT_EQ(CountState(CTI_WP_LINK_LOST), 1);
  EXPECT_EQ(CountState(CTI_WP_LINK_BACK), 0);

  face = std::make_unique<sim::SerialFace>(exchange);
  std::string error;
  ASSERT_TRUE(face->CreatePty(&error)) << error;
  ASSERT_TRUE(face->Start(&error)) << error;
  setenv("CTI_COM1", face->DevicePath().c_str(), 1);
  ASSERT_EQ(CtiOpen(window, 1, 2), 1);
  EXPECT_FALSE(CtiSerialLinkGetState().lineGone);
  posts.clear();
  Login();
  EXPECT_EQ(CountState(CTI_WP_LINK_LOST), 0);
}
