// The engine alone, on a recording port: timer generations and the send ring's limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "exchange_link/cti_frame.h"
#include "link/link_engine.h"
#include "link_test_util.h"

using linktest::Bytes;
using linktest::MakeFrame;

namespace {
struct RecordingPort : cti::LinkPort {
  Bytes sent;
  std::uint64_t nextGen = 1;
  int delivered = 0;
  void SendByte(unsigned char b) override { sent.push_back(b); }
  std::uint64_t StartTimer(int, std::int64_t) override { return nextGen++; }
  void StopTimer(int) override {}
  unsigned char* AllocBuffer() override { return static_cast<unsigned char*>(std::calloc(256, 1)); }
  void FreeBuffer(unsigned char* b) override { std::free(b); }
  void Deliver(unsigned char* b, int) override {
    ++delivered;
    std::free(b);
  }
  void Notify(int) override {}
};
}  // namespace

TEST(LinkEngine, StaleTimerExpiriesAreIgnored) {
  RecordingPort port;
  cti::LinkEngine e(port);
  Bytes f = MakeFrame(1, 0, 0, 0x10, 2, {});
  ASSERT_TRUE(e.HandOver(f.data()));
  const std::uint64_t first = e.TimerGeneration(CTI_TIMER_RTS);
  e.OnTimer(CTI_TIMER_RTS, first);  // first time-out: E2 again, timer restarted
  EXPECT_EQ(e.TriesLeft(), 2);
  e.OnTimer(CTI_TIMER_RTS, first);  // a late copy of the same expiry
  EXPECT_EQ(e.TriesLeft(), 2);
  e.OnByte(CTI_LINK_READY);  // timer 3 stopped
  const std::uint64_t current = e.TimerGeneration(CTI_TIMER_RTS);
  e.OnTimer(CTI_TIMER_RTS, current);  // expiry of a stopped timer
  EXPECT_EQ(e.SenderState(), cti::LinkEngine::kSendWaitAck);
  EXPECT_EQ(e.TriesLeft(), 2);
  e.OnTimer(CTI_TIMER_ACK, e.TimerGeneration(CTI_TIMER_ACK));
  EXPECT_EQ(e.SenderState(), cti::LinkEngine::kSendWaitReady);
  EXPECT_EQ(e.TriesLeft(), 1);
  e.OnTimer(0, 0);  // id 0 is never a link timer
  e.OnTimer(9, 1);
  EXPECT_EQ(e.TriesLeft(), 1);
}

TEST(LinkEngine, FullRingRefusesRatherThanOverwrites) {
  RecordingPort port;
  cti::LinkEngine e(port);
  for (int i = 0; i <= CTI_SEND_RING_SIZE; ++i) {
    Bytes f = MakeFrame(static_cast<unsigned char>(i), 0, static_cast<unsigned>(i), 0x10, 2, {});
    ASSERT_TRUE(e.HandOver(f.data())) << i;
  }
  EXPECT_EQ(e.Waiting(), CTI_SEND_RING_SIZE);
  Bytes extra = MakeFrame(0xEE, 0, 0xEEEE, 0x10, 2, {});
  EXPECT_FALSE(e.HandOver(extra.data()));
  // The frames leave in the order they came, the first waiting one (link id 1) next.
  e.OnByte(CTI_LINK_READY);
  e.OnByte(CTI_LINK_ACK);
  port.sent.clear();
  e.OnByte(CTI_LINK_READY);
  ASSERT_GE(port.sent.size(), 6u);
  EXPECT_EQ(port.sent[5], 1);  // link id low byte, after AA E0 00 seq unit
  EXPECT_EQ(e.Waiting(), CTI_SEND_RING_SIZE - 1);
  e.Reset();
  EXPECT_EQ(e.Waiting(), 0);
  EXPECT_EQ(e.SenderState(), cti::LinkEngine::kSendIdle);
}
