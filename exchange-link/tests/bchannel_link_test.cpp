// The link protocol on the B channel: the engine's B-channel form on a virtual line (golden
// timelines "t:byte"), and the transport's link with the B channel down.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_link_engine.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_link_testing/posted_frames.h"
#include "exchange_link_testing/serial_mode.h"
#include "platform/heap.h"
#include "platform/timers.h"

using linktest::Bytes;
using linktest::Hex;

namespace {

// A line with its own clock: what the engine sends is noted with the time, timers fire when
// the clock passes them.
struct VirtualLine : cti::LinkPort {
  std::int64_t now = 0;
  std::string log;
  struct Timer {
    std::int64_t due;
    std::uint64_t gen;
  };
  std::map<int, Timer> timers;
  std::uint64_t nextGen = 1;
  cti::LinkEngine* engine = nullptr;
  int delivered = 0;

  void Note(const std::string& what) {
    if (!log.empty()) log += ' ';
    log += std::to_string(now) + ":" + what;
  }
  void SendByte(unsigned char b) override { Note(linktest::ToHex({b})); }
  bool SendFrame(const unsigned char*, int count) override {
    Note("frame" + std::to_string(count));
    return true;
  }
  std::uint64_t StartTimer(int id, std::int64_t ms) override {
    timers[id] = {now + ms, nextGen};
    return nextGen++;
  }
  void StopTimer(int id) override { timers.erase(id); }
  unsigned char* AllocBuffer() override { return static_cast<unsigned char*>(plat::LocalAlloc(256)); }
  void FreeBuffer(unsigned char* b) override { plat::LocalFree(b); }
  void Deliver(unsigned char* b, int) override {
    ++delivered;
    Note("deliver");
    plat::LocalFree(b);
  }
  void Notify(int what) override { Note(what == CTI_WP_LINK_LOST ? "LOST" : "BACK"); }

  // Runs the clock up to t, firing the timers due on the way in time order.
  void RunTo(std::int64_t t) {
    for (;;) {
      auto next = timers.end();
      for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.due <= t && (next == timers.end() || it->second.due < next->second.due)) next = it;
      if (next == timers.end()) break;
      const int id = next->first;
      const Timer tm = next->second;
      timers.erase(next);
      now = tm.due;
      engine->OnTimer(id, tm.gen);
    }
    now = t;
  }
  std::string Take() {
    std::string s;
    s.swap(log);
    return s;
  }
};

struct BChannel : ::testing::Test {
  VirtualLine line;
  cti::LinkEngine e{line};
  void SetUp() override {
    line.engine = &e;
    e.SetLine(cti::LinkLine::BChannelDial);
    e.Open();
  }
  // One block's content, as the receive thread hands it on.
  void Block(const std::string& hex) {
    const Bytes b = Hex(hex);
    e.OnBytes(b.data(), static_cast<int>(b.size()));
  }
  // A good frame of the exchange after its E2, as the assembly delivers it.
  void ExchangeFrame() {
    Block("E2");
    Block("AA E0 00 11 00 02 01 18 02 01 E0 05 77 E0 0A E8");
  }
};

}  // namespace

TEST_F(BChannel, IdleReceiverIgnoresDataAndResetsOnStrayControlBytes) {
  Block("41");
  EXPECT_EQ(line.Take(), "");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Idle);
  Block("E8");
  EXPECT_EQ(line.Take(), "0:E6");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::ResetSent);
  Block("E6");  // the exchange's reset: back to idle, unanswered on the B channel
  EXPECT_EQ(line.Take(), "");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Idle);
}

TEST_F(BChannel, AfterAFrameTheReceiverInvitesTheNextEverySecond) {
  ExchangeFrame();
  EXPECT_EQ(line.Take(), "0:E3 0:E4 0:deliver");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Delivered);
  line.RunTo(3500);
  EXPECT_EQ(line.Take(), "1000:E3 2000:E3 3000:E3");
  // The same frame again is the exchange's repeat after a lost acknowledgement: acknowledged,
  // not delivered twice.
  line.now = 3600;
  ExchangeFrame();
  EXPECT_EQ(line.Take(), "3600:E3 3600:E4");
  EXPECT_EQ(line.delivered, 1);
}

TEST_F(BChannel, AFrameMustFitItsBlockAndAResetIsNotAnswered) {
  Block("E2");
  line.Take();
  // Data bytes beyond the block's size: the frame is refused.
  e.OnByte(0x11, 1);
  EXPECT_EQ(line.Take(), "0:E5");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Receiving);
  Block("E6");
  EXPECT_EQ(line.Take(), "");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Idle);
}

TEST_F(BChannel, ListeningTheReceiverStaysSilentUntilTheExchangeResets) {
  e.SetLine(cti::LinkLine::BChannelListen);
  e.Open();
  Block("41");  // an event starts the keep-alive
  line.RunTo(9000);
  EXPECT_EQ(line.Take(), "9000:E6");
  line.RunTo(60000);  // no answer: no notice, no new reset, no timer
  EXPECT_EQ(line.Take(), "");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::ResetSent);
  Block("E7");
  EXPECT_EQ(line.Take(), "");
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Idle);
}

TEST_F(BChannel, DialingAnUnansweredKeepAliveReportsTheLinkLost) {
  Block("41");
  line.RunTo(10000);
  EXPECT_EQ(line.Take(), "9000:E6 10000:LOST");
}

TEST_F(BChannel, SenderSendsOneBlockAndItsEndIdlesTheReceiver) {
  ExchangeFrame();
  line.Take();
  ASSERT_TRUE(e.HandOver(linktest::MakeFrame(1, 0xFF, 0, 0x10, 0, {0x29, 0x0E}).data()));
  Block("E3");
  EXPECT_EQ(line.Take(), "0:E2 0:frame15");
  // Stopping the timers (download mode) also stops the acknowledgement's: no retry goes out.
  e.StopTimers();
  line.RunTo(5000);
  EXPECT_EQ(line.Take(), "");
  Block("E4");
  EXPECT_EQ(e.SenderState(), CtiSendState::Idle);
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Idle);  // no more invitations
}

// The transport with the B channel down: the first RTS of a frame reports the link lost, the
// repeats say nothing more (one fault, one notice), then the frame is dropped; nothing is
// queued for the driver.
TEST(BChannelTransport, AFrameWhileTheChannelIsDownReportsTheLossOnceAndIsDropped) {
  plat::FakeClock clock;
  linktest::EnterSerialMode(clock);
  g_CtiMode = CTI_MODE_CAPI_DIAL;
  const plat::HWND window = plat::CreateWindowHandle();
  CtiCapiSetWindow(window);
  CtiConnRecord conn;
  g_CtiConn = &conn;
  ASSERT_FALSE(CtiCapiGetState().bChannelUp);
  Bytes frame = linktest::MakeFrame(1, 0xFF, 0, 0x10, 0, {0x29, 0x0E});
  frame.resize(CTI_FRAME_SIZE);
  CtiSendFrame(frame.data(), frame[0]);
  plat::AdvanceTime(clock, 2000);
  int lost = 0;
  for (const linktest::Posted& p : linktest::TakePostedFrames()) lost += p.wParam == CTI_WP_LINK_LOST;
  EXPECT_EQ(lost, 1);
  const CtiCapiState s = CtiCapiGetState();
  EXPECT_EQ(s.sender, CtiSendState::Idle);
  EXPECT_TRUE(s.lossReported);
  EXPECT_EQ(s.queuedBlocks, 0);

  // A frame whose block would pass 255 bytes is refused whole, and the sender is told.
  Bytes big = linktest::MakeFrame(2, 0, 1, 0x11, 44, Bytes(140, 0xE5));
  big.resize(CTI_FRAME_SIZE);
  const int refusedBefore = CtiCapiGetState().refusedFrames;  // the count lives as long as the process
  EXPECT_EQ(CtiSendFrame(big.data(), big[0]), 0);
  EXPECT_EQ(CtiCapiGetState().refusedFrames, refusedBefore + 1);
  EXPECT_EQ(CtiCapiGetState().sender, CtiSendState::Idle);

  // So is a frame that finds the send ring full: one in transit, the ring's frames waiting.
  for (int i = 0; i <= CTI_SEND_RING_SIZE; ++i) ASSERT_EQ(CtiSendFrame(frame.data(), frame[0]), 1) << i;
  EXPECT_EQ(CtiSendFrame(frame.data(), frame[0]), 0);
  linktest::TakePostedFrames();
  CtiCapiClose();
  g_CtiConn = nullptr;
  linktest::LeaveSerialMode();
}
