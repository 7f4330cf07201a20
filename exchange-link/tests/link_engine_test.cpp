// The engine alone, on a recording port: state timelines, timer generations and the send
// ring's limit.
#include <gtest/gtest.h>

#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_link_engine.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_link_testing/recording_port.h"

using linktest::Bytes;
using linktest::Hex;
using linktest::MakeFrame;

TEST(LinkEngine, TimelinesByStateName) {
  linktest::RecordingPort port;
  port.tracing = true;
  cti::LinkEngine e(port);
  e.Open();
  EXPECT_STREQ(CtiStateName(e.SenderState()), "idle");

  // A frame out, rejected once, then acknowledged.
  ASSERT_TRUE(e.HandOver(MakeFrame(0x7F, 0, 0x1234, 0x10, 2, {}).data()));
  EXPECT_EQ(port.TakeTrace(), "E2 [sender idle->wait-ready]");
  e.OnByte(CTI_LINK_READY);
  EXPECT_EQ(port.TakeTrace(), "AA E0 00 7F 00 34 12 10 02 00 E0 06 0E E8 [sender wait-ready->wait-ack]");
  e.OnByte(CTI_LINK_NAK);
  EXPECT_EQ(port.TakeTrace(), "E2 [sender wait-ack->wait-ready]");
  e.OnByte(CTI_LINK_READY);
  port.TakeTrace();
  e.OnByte(CTI_LINK_ACK);
  EXPECT_EQ(port.TakeTrace(), "[sender wait-ack->idle]");

  // A frame in, with an escaped byte; the gap timer ends the delivered state.
  e.OnBytes(Hex("E2 AA E0 00 10 FF 02 01 18 00 02 29 0E 38 A7 E8").data(), 16);
  EXPECT_EQ(port.TakeTrace(),
            "E3 [receiver idle->receiving] [receiver receiving->escape] [receiver escape->receiving] "
            "E4 [receiver receiving->delivered]");
  ASSERT_EQ(port.delivered.size(), 1u);
  EXPECT_EQ(linktest::ToHex(port.delivered[0]), "AA E0 10 FF 02 01 18 00 02 29 0E 38 A7");
  e.OnTimer(CTI_TIMER_RX, e.TimerGeneration(CTI_TIMER_RX));
  EXPECT_EQ(port.TakeTrace(), "[receiver delivered->idle]");

  // An idle line: the keep-alive's reset goes unanswered, the loss is reported once.
  e.OnTimer(CTI_TIMER_IDLE, e.TimerGeneration(CTI_TIMER_IDLE));
  EXPECT_EQ(port.TakeTrace(), "E6 [receiver idle->reset-sent]");
  e.OnTimer(CTI_TIMER_RESET, e.TimerGeneration(CTI_TIMER_RESET));
  EXPECT_EQ(port.TakeTrace(), "[receiver reset-sent->idle]");
  EXPECT_EQ(port.notified, std::vector<int>{static_cast<int>(CTI_WP_LINK_LOST)});
  EXPECT_EQ(e.ReceiverState(), CtiRecvState::Idle);
}

TEST(LinkEngine, StaleTimerExpiriesAndWriteFailuresAreIgnored) {
  linktest::RecordingPort port;
  cti::LinkEngine e(port);
  Bytes f = MakeFrame(1, 0, 0, 0x10, 2, {});
  ASSERT_TRUE(e.HandOver(f.data()));
  const std::uint64_t first = e.TimerGeneration(CTI_TIMER_RTS);
  e.OnTimer(CTI_TIMER_RTS, first);  // first time-out: CTI_LINK_RTS again, timer restarted
  EXPECT_EQ(e.TriesLeft(), 2);
  e.OnTimer(CTI_TIMER_RTS, first);  // a late copy of the same expiry
  EXPECT_EQ(e.TriesLeft(), 2);
  e.OnByte(CTI_LINK_READY);  // CTI_TIMER_RTS stopped
  const std::uint64_t current = e.TimerGeneration(CTI_TIMER_RTS);
  e.OnTimer(CTI_TIMER_RTS, current);  // expiry of a stopped timer
  EXPECT_EQ(e.SenderState(), CtiSendState::WaitAck);
  EXPECT_EQ(e.TriesLeft(), 2);
  e.OnTimer(CTI_TIMER_ACK, e.TimerGeneration(CTI_TIMER_ACK));
  EXPECT_EQ(e.SenderState(), CtiSendState::WaitReady);
  EXPECT_EQ(e.TriesLeft(), 1);
  e.OnTimer(0, 0);  // id 0 is never a link timer
  e.OnTimer(9, 1);
  EXPECT_EQ(e.TriesLeft(), 1);
  EXPECT_EQ(e.TimerGeneration(-1), 0u);  // no such timer
  EXPECT_EQ(e.TimerGeneration(CTI_TIMER_COUNT), 0u);

  // A write failure counts only for the sender's latest transmission.
  const std::uint64_t lost = e.SenderTransmission();
  e.OnTimer(CTI_TIMER_RTS, e.TimerGeneration(CTI_TIMER_RTS));  // the last try: dropped
  EXPECT_EQ(e.SenderState(), CtiSendState::Idle);
  ASSERT_TRUE(e.HandOver(f.data()));
  e.OnSendFailed(lost);  // a report about the dropped frame's try
  EXPECT_EQ(e.TriesLeft(), CTI_SEND_TRIES);
  e.OnSendFailed(e.SenderTransmission());
  EXPECT_EQ(e.TriesLeft(), CTI_SEND_TRIES - 1);
  EXPECT_TRUE(e.TimerRunning(CTI_TIMER_RTS));  // the new try waits for its ready
}

TEST(LinkEngine, FullRingRefusesRatherThanOverwrites) {
  linktest::RecordingPort port;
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
  EXPECT_EQ(e.SenderState(), CtiSendState::Idle);
}
