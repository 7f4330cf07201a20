// The serial link on an in-memory port and a virtual clock: byte sequences and timelines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_link.h"
#include "exchange_link/cti_serial.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_link_testing/posted_frames.h"
#include "exchange_link_testing/link_states.h"
#include "exchange_link_testing/serial_mode.h"
#include "platform/heap.h"
#include "platform/serial_port.h"
#include "platform/timers.h"
#include "platform/worker_box.h"

using linktest::Bytes;
using linktest::Hex;
using linktest::MakeFrame;
using linktest::ToHex;

namespace {

// Counts the link's writes and makes the next ones fail, as a port does whose write timed out;
// or holds the first write until the test releases it, as a slow line does.
struct WriteKnobs {
  std::atomic<int> writes{0};
  std::atomic<int> failNext{0};
  void HoldFirstWrite(bool on) {
    {
      std::lock_guard lock(m);
      holdFirst = on;
    }
    released.notify_all();
  }
  void WaitIfHeld(int write) {
    std::unique_lock lock(m);
    released.wait(lock, [&] { return write != 1 || !holdFirst; });
  }
  std::mutex m;
  std::condition_variable released;
  bool holdFirst = false;
};

// Hands the link a port that the test keeps after the link lets go of it.
class SharedPort : public plat::SerialPort {
 public:
  SharedPort(std::shared_ptr<plat::FakeSerialPort> p, WriteKnobs* knobs) : p_(std::move(p)), knobs_(knobs) {}
  bool Write(const unsigned char* b, int n) override {
    knobs_->WaitIfHeld(++knobs_->writes);
    if (knobs_->failNext > 0) {
      --knobs_->failNext;
      return false;
    }
    return p_->Write(b, n);
  }
  int Available() override { return p_->Available(); }
  int Read(unsigned char* b, int max) override { return p_->Read(b, max); }
  plat::SerialWait WaitForInput(int fd, int ms) override { return p_->WaitForInput(fd, ms); }
  bool SetDtr(bool on) override { return p_->SetDtr(on); }
  void Purge() override { p_->Purge(); }

 private:
  std::shared_ptr<plat::FakeSerialPort> p_;
  WriteKnobs* knobs_;
};

struct SerialLinkTest : ::testing::Test {
  void SetUp() override {
    linktest::EnterSerialMode(clock);
    window = plat::CreateWindowHandle();
    plat::SetSerialPortFactory([this](const std::string& device, int baud, std::string*) {
      opened.emplace_back(device, baud);
      if (refuseOpen) return std::unique_ptr<plat::SerialPort>();
      return std::unique_ptr<plat::SerialPort>(std::make_unique<SharedPort>(fake, &knobs));
    });
    blocksBefore = plat::LocalBlocksInUse();
    ASSERT_EQ(CtiSerialOpen(window, 1, 2), 1);
  }
  void TearDown() override {
    CtiSerialClose();
    plat::SetSerialPortFactory({});
    Posts();
    linktest::LeaveSerialMode();
    EXPECT_EQ(plat::LocalBlocksInUse(), blocksBefore) << "a receive buffer leaked";
  }

  void Feed(const std::string& hex) {
    Bytes b = Hex(hex);
    CtiSerialLinkReceive(window, b.data(), static_cast<int>(b.size()));
  }
  void Send(Bytes frame) {
    frame.resize(CTI_FRAME_SIZE);
    CtiSendFrame(frame.data(), frame[0]);
  }
  std::string Out() { return ToHex(fake->TakeOutput()); }
  // Output grouped by the time it was written: "0:E2 500:E2".
  std::string Timeline() {
    std::string s;
    std::int64_t at = -1;
    for (auto& w : fake->TakeTimedOutput()) {
      char t[32];
      if (w.atMs != at) {
        std::snprintf(t, sizeof t, "%s%lld:%02X", s.empty() ? "" : " ", static_cast<long long>(w.atMs - t0), w.byte);
        at = w.atMs;
      } else {
        std::snprintf(t, sizeof t, ",%02X", w.byte);
      }
      s += t;
    }
    return s;
  }
  void Advance(std::int64_t ms) { plat::AdvanceTime(clock, ms); }
  std::vector<linktest::Posted> Posts() { return linktest::TakePostedFrames(); }
  // Marks now as time 0 of a timeline and forgets earlier output.
  void Mark() {
    t0 = clock.NowMs();
    fake->TakeOutput();
  }
  // Sends a frame through to its acknowledgement.
  void SendAcked(const Bytes& frame) {
    Send(frame);
    Feed("E3");
    Feed("E4");
    fake->TakeOutput();
  }

  plat::FakeClock clock{1000, 1};
  std::shared_ptr<plat::FakeSerialPort> fake = std::make_shared<plat::FakeSerialPort>();
  WriteKnobs knobs;
  std::vector<std::pair<std::string, int>> opened;
  bool refuseOpen = false;
  plat::HWND window = 0;
  std::int64_t t0 = 0;
  long blocksBefore = 0;
};

}  // namespace

TEST_F(SerialLinkTest, LoginGoesOutEscapedWithItsChecksum) {
  CtiLogin(CTI_CLIENT_TYPE);
  EXPECT_EQ(Out(), "E2");
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::WaitReady);
  Feed("E4 E5");  // not waited for: ignored
  EXPECT_EQ(Out(), "");
  Feed("E3");
  EXPECT_EQ(Out(), "AA E0 00 7E FF 00 00 10 00 02 29 0E 16 A7 E8");
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::WaitAck);
  Feed("E3");  // ignored while the acknowledgement is awaited
  EXPECT_EQ(Out(), "");
  Feed("E4");
  auto s = CtiSerialLinkGetState();
  EXPECT_EQ(s.sender, CtiSendState::Idle);
  EXPECT_FALSE(s.timerRunning[CTI_TIMER_ACK]);
  EXPECT_TRUE(s.timerRunning[CTI_TIMER_IDLE]);
}

TEST_F(SerialLinkTest, WireFormOfFrames) {
  struct { const char* frame; const char* wire; } cases[] = {
      // no data bytes; the checksum high byte E6 escaped
      {"09 AA E0 7F 00 34 12 10 02 00", "AA E0 00 7F 00 34 12 10 02 00 E0 06 0E E8"},
      // checksum high byte E5
      {"0A AA E0 B8 00 34 12 60 00 01 00", "AA E0 00 B8 00 34 12 60 00 01 00 E0 05 11 E8"},
      // a link id byte in the control range
      {"09 AA E0 80 00 E3 00 18 20 00", "AA E0 00 80 00 E0 03 00 18 20 00 9A 28 E8"},
      {"09 AA E0 80 00 34 12 18 20 00", "AA E0 00 80 00 34 12 18 20 00 E0 0A 1F E8"},
  };
  for (auto& c : cases) {
    Send(Hex(c.frame));
    EXPECT_EQ(Out(), "E2");
    Feed("E3");
    EXPECT_EQ(Out(), c.wire) << c.frame;
    Feed("E4");
  }
  Bytes empty(CTI_FRAME_SIZE, 0);
  CtiSerialLinkSend(empty.data(), 0);  // count 0: ignored
  EXPECT_EQ(Out(), "");
}

TEST_F(SerialLinkTest, LoginAnswerIsPostedWithItsChecksum) {
  Feed("E2");
  EXPECT_EQ(Out(), "E3");
  Feed("AA E0 00 10 FF 02 01 18 00 02 29 0E 38 A7 E8");
  EXPECT_EQ(Out(), "E4");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, 13u);
  Bytes expected = Hex("0D AA E0 10 FF 02 01 18 00 02 29 0E 38 A7");
  expected.resize(CTI_FRAME_SIZE, 0);
  EXPECT_EQ(posts[0].buffer, expected);
  EXPECT_EQ(CtiFrameDataLen(posts[0].wParam, posts[0].buffer.data()), 2);
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Delivered);
}

TEST_F(SerialLinkTest, WhatAnEventSendsGoesOutInOneWrite) {
  Send(MakeFrame(0x7F, 0, 0x1234, 0x10, 2, {}));
  Out();
  knobs.writes = 0;
  Feed("E3");
  EXPECT_EQ(Out(), "AA E0 00 7F 00 34 12 10 02 00 E0 06 0E E8");
  EXPECT_EQ(knobs.writes, 1);
  Feed("E4");
  EXPECT_EQ(knobs.writes, 1);  // nothing to send, nothing written
  // A whole frame read at once: its ready and its acknowledgement in one write.
  Feed("E2 AA E0 00 10 FF 02 01 18 00 02 29 0E 38 A7 E8");
  EXPECT_EQ(Out(), "E3 E4");
  EXPECT_EQ(knobs.writes, 2);
}

TEST_F(SerialLinkTest, AFailedWriteIsAFailedTryAtOnce) {
  const Bytes frame = MakeFrame(0x7F, 0, 0x1234, 0x10, 2, {});
  Mark();
  knobs.failNext = 1;
  Send(frame);  // the request does not reach the line: asked again at once, not after 500 ms
  EXPECT_EQ(Timeline(), "0:E2");
  EXPECT_EQ(CtiSerialLinkGetState().triesLeft, 2);
  knobs.failNext = 1;
  Feed("E3");  // nor does the frame
  EXPECT_EQ(Out(), "E2");
  auto s = CtiSerialLinkGetState();
  EXPECT_EQ(s.sender, CtiSendState::WaitReady);
  EXPECT_EQ(s.triesLeft, 1);
  EXPECT_FALSE(s.timerRunning[CTI_TIMER_ACK]);
  // The receiver's bytes are no try of the sender's.
  knobs.failNext = 1;
  Feed("E2");
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(CtiSerialLinkGetState().triesLeft, 1);
  Feed("E6");
  Out();
  knobs.failNext = 1;
  Feed("E3");  // the third failure drops the frame
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::Idle);
}

TEST_F(SerialLinkTest, ASlowWriteHoldsUpNeitherTheLinkNorTheOrderOfBytes) {
  // The request's write stays under way until the peer's byte has been taken: a link that
  // waited for the write would never take it, however long the test gave it.
  knobs.HoldFirstWrite(true);
  const Bytes frame = MakeFrame(0x7F, 0, 0x1234, 0x10, 2, Bytes(CTI_FRAME_SIZE - 10, 0));
  std::thread gui([&] { CtiSerialLinkSend(frame.data(), frame[0]); });
  while (knobs.writes == 0) usleep(1000);
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::WaitReady);
  // The peer asks meanwhile: its ready waits behind our request on the line.
  std::promise<void> fed;
  std::thread peer([&] {
    Feed("E2");
    fed.set_value();
  });
  EXPECT_EQ(fed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the peer's byte waited for the write";
  knobs.HoldFirstWrite(false);
  peer.join();
  gui.join();
  EXPECT_EQ(Out(), "E2 E3");
  EXPECT_EQ(knobs.writes, 2);
}

TEST_F(SerialLinkTest, ThreeReadyTimeoutsDropTheFrameAndStartTheNext) {
  Mark();
  Send(MakeFrame(1, 0, 0x1234, 0x10, 2, {}));
  Send(MakeFrame(2, 0, 0x1234, 0x10, 3, {}));
  EXPECT_EQ(CtiSerialLinkGetState().waiting, 1);
  Advance(1499);
  EXPECT_EQ(Timeline(), "0:E2 500:E2 1000:E2");
  Advance(1);
  EXPECT_EQ(Timeline(), "1500:E2");
  auto s = CtiSerialLinkGetState();
  EXPECT_EQ(s.waiting, 0);
  EXPECT_EQ(s.triesLeft, 3);
  Feed("E3");
  EXPECT_EQ(Out(), "AA E0 00 02 00 34 12 10 03 00 72 0D E8");  // the second frame
}

TEST_F(SerialLinkTest, RejectionsAndMissingAcknowledgementsRepeatThenDrop) {
  const Bytes frame = MakeFrame(0x7F, 0, 0x1234, 0x10, 2, {});
  const std::string wire = "AA E0 00 7F 00 34 12 10 02 00 E0 06 0E E8";
  Send(frame);
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(Out(), "E2");
    Feed("E3");
    EXPECT_EQ(Out(), wire);
    Feed("E5");
  }
  EXPECT_EQ(Out(), "");  // given up after the third rejection
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::Idle);

  // No acknowledgement: the frame is repeated from E2 1000 ms after it went out.
  Send(frame);
  Feed("E3");
  Mark();
  Advance(999);
  EXPECT_EQ(Timeline(), "");
  Advance(1);
  EXPECT_EQ(Timeline(), "1000:E2");
  Feed("E3");
  Feed("E4");
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::Idle);
}

TEST_F(SerialLinkTest, KeepAliveLinkLostAndBack) {
  Feed("E6");  // any event restarts the keep-alive
  EXPECT_EQ(Out(), "E7");
  Mark();
  Advance(9000);
  EXPECT_EQ(Timeline(), "9000:E6");
  Feed("E7");  // answered in time: silent
  EXPECT_TRUE(Posts().empty());

  Mark();
  Advance(10000);
  EXPECT_EQ(Timeline(), "9000:E6");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, CTI_WP_LINK_LOST);
  EXPECT_TRUE(CtiSerialLinkGetState().lossReported);
  Advance(12000);
  EXPECT_EQ(Timeline(), "19000:E6 20000:E6 21000:E6 22000:E6");
  EXPECT_TRUE(Posts().empty());  // the loss is reported once
  Feed("E7");
  posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, CTI_WP_LINK_BACK);
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Idle);
  Feed("E7");  // unexpected while idle: a fresh reset handshake, no second report
  EXPECT_EQ(Out(), "E6");
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SerialLinkTest, LoginIntoSilenceReportsLossAfterTheKeepAlive) {
  Mark();
  CtiLogin(CTI_CLIENT_TYPE);
  Advance(11500);
  EXPECT_EQ(Timeline(), "0:E2 500:E2 1000:E2 10500:E6");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, CTI_WP_LINK_LOST);
}

TEST_F(SerialLinkTest, StalledFrameIsPokedFourTimesThenReset) {
  for (int round = 0; round < 2; ++round) {  // the second frame gets its pokes too
    Feed("E6");
    Out();
    Feed("E2");
    EXPECT_EQ(Out(), "E3");
    Feed("AA E0 00");
    Mark();
    Advance(2500);
    EXPECT_EQ(Timeline(), "500:E1 1000:E1 1500:E1 2000:E1 2500:E6");
    EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::ResetSent);
  }
}

TEST_F(SerialLinkTest, ResetMidFrameLeavesTheSenderAlone) {
  Send(MakeFrame(1, 0, 0x1234, 0x10, 2, {}));
  Feed("E3");
  Out();
  Feed("E2");
  EXPECT_EQ(Out(), "E3");
  Feed("AA E0 00 10");
  Feed("E6");
  EXPECT_EQ(Out(), "E7");
  auto s = CtiSerialLinkGetState();
  EXPECT_EQ(s.receiver, CtiRecvState::Idle);
  EXPECT_EQ(s.sender, CtiSendState::WaitAck);
  Feed("E4");
  EXPECT_EQ(CtiSerialLinkGetState().sender, CtiSendState::Idle);
}

TEST_F(SerialLinkTest, FramesAfterADeliveredOneNeedNoNewRequest) {
  Feed("E2");
  Feed("AA E0 00 10 FF 02 01 18 00 02 29 0E 38 A7 E8");
  Out();
  // Data bytes and the end marker without a new E2.
  Feed("AA E0 00 22 00 34 12 10 20 00 72 1C E8");
  EXPECT_EQ(Out(), "E4");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].wParam, 11u);
  EXPECT_EQ(ToHex(Bytes(posts[1].buffer.begin(), posts[1].buffer.begin() + 12)),
            "0B AA E0 22 00 34 12 10 20 00 72 1C");
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Delivered);
  Advance(500);  // the gap timer ends the delivered state
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Idle);
}

TEST_F(SerialLinkTest, ProtocolViolationsStartAResetHandshake) {
  struct { const char* in; const char* out; } cases[] = {
      {"41", "E6"},                 // a data byte while idle
      {"E2 AA E0 00 E9", "E3 E6"},  // a control byte that does not exist
      {"E2 AA 00 E8", "E3 E6"},     // an end marker after two bytes
  };
  for (auto& c : cases) {
    Feed(c.in);
    EXPECT_EQ(Out(), c.out) << c.in;
    auto s = CtiSerialLinkGetState();
    EXPECT_EQ(s.receiver, CtiRecvState::ResetSent) << c.in;
    EXPECT_TRUE(s.timerRunning[CTI_TIMER_RESET]);
    Feed("E7");
    EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Idle);
  }
  // A time-out right after an escape byte.
  Feed("E2 AA E0");
  Out();
  Advance(500);
  EXPECT_EQ(Out(), "E6");
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SerialLinkTest, BadChecksumIsRejectedAndTheRepeatDelivered) {
  Feed("E2");
  Feed("AA E0 00 10 FF 02 01 18 00 02 29 0F 38 A7 E8");  // one data byte flipped
  EXPECT_EQ(Out(), "E3 E5");
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Receiving);
  EXPECT_TRUE(Posts().empty());
  Feed("E2");
  Feed("AA E0 00 10 FF 02 01 18 00 02 29 0E 38 A7 E8");
  EXPECT_EQ(Out(), "E3 E4");
  ASSERT_EQ(Posts().size(), 1u);
}

TEST_F(SerialLinkTest, RepeatAfterALostAcknowledgementIsAcknowledgedNotDelivered) {
  const std::string wire = "AA E0 00 22 00 34 12 10 20 00 72 1C E8";
  Feed("E2");
  Feed(wire);
  EXPECT_EQ(Posts().size(), 1u);
  // Our E4 got lost: the peer sends the same frame again, and then once more after a bad try.
  Feed("E2");
  Feed(wire);
  Feed("E2");
  Feed("AA E0 00 22 00 34 12 10 20 00 72 1D E8");
  Feed("E2");
  Feed(wire);
  EXPECT_EQ(Out(), "E3 E4 E3 E4 E3 E5 E3 E4");
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(CtiSerialLinkGetState().duplicates, 2);
  // The next frame (another sequence number) is delivered, and so is the first one again
  // once something came between.
  Feed("E2");
  Feed("AA E0 00 23 00 34 12 10 20 00 76 1C E8");
  Feed("E2");
  Feed(wire);
  EXPECT_EQ(Posts().size(), 2u);
}

TEST_F(SerialLinkTest, OverlongFrameIsRejectedAndNothingOverruns) {
  Feed("E2");
  Out();
  std::string longFrame;
  for (int i = 0; i < 300; ++i) longFrame += (i % 3 == 0) ? "E0 05 " : "41 ";
  Feed(longFrame + "E8");
  EXPECT_EQ(Out(), "E5");
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(CtiSerialLinkGetState().receiver, CtiRecvState::Receiving);
  // A frame of 252 bytes (L 254) still fits.
  Bytes frame = MakeFrame(0x30, 0, 0x1234, 0x19, 44, Bytes(243, 0x11));
  std::uint16_t sum = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) sum = static_cast<std::uint16_t>(((sum >> 1) | (sum << 15)) + frame[i]);
  Bytes wire;
  for (std::size_t i = 1; i < frame.size(); ++i) wire.push_back(frame[i]);
  wire.push_back(static_cast<unsigned char>(sum >> 8));
  wire.push_back(static_cast<unsigned char>(sum & 0xFF));
  std::string hex;
  for (unsigned char b : wire) {
    char t[8];
    std::snprintf(t, sizeof t, (b & 0xF0) == 0xE0 ? "E0 %02X " : "%02X ", (b & 0xF0) == 0xE0 ? (b & 0x0F) : b);
    hex += t;
  }
  Feed("E2");
  Feed(hex + "E8");
  EXPECT_EQ(Out(), "E3 E4");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, 254u);
  EXPECT_EQ(CtiFrameDataLen(posts[0].wParam, posts[0].buffer.data()), 243);
}

TEST_F(SerialLinkTest, CloseDiscardsEverythingAndReopenStartsAfresh) {
  Send(MakeFrame(1, 0, 0, 0x10, 2, {}));
  Send(MakeFrame(2, 0, 0, 0x10, 3, {}));
  Feed("E6");
  Advance(10000 + 9000);  // keep-alive unanswered: loss reported
  ASSERT_TRUE(CtiSerialLinkGetState().lossReported);
  Posts();
  EXPECT_EQ(CtiSerialClose(), 1);
  EXPECT_FALSE(fake->Dtr());
  EXPECT_GE(fake->Purges(), 1);
  EXPECT_EQ(CtiSerialClose(), 0);
  Out();
  Advance(30000);
  EXPECT_EQ(Out(), "");  // no timer of the closed link survives
  Send(MakeFrame(3, 0, 0, 0x10, 3, {}));
  EXPECT_EQ(Out(), "");  // nothing goes out while closed
  EXPECT_TRUE(Posts().empty());

  ASSERT_EQ(CtiSerialOpen(window, 1, 2), 1);
  EXPECT_TRUE(fake->Dtr());
  auto s = CtiSerialLinkGetState();
  EXPECT_FALSE(s.lossReported);
  EXPECT_EQ(s.sender, CtiSendState::Idle);
  EXPECT_EQ(s.waiting, 0);
  EXPECT_EQ(CtiSerialOpen(window, 1, 2), 0);  // already open
}

TEST_F(SerialLinkTest, PortNamesSpeedsAndFailedOpen) {
  CtiSerialClose();
  opened.clear();
  for (int index : {0, 1, 2, 7}) {
    ASSERT_EQ(CtiSerialOpen(window, 2, index), 1);
    CtiSerialClose();
  }
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0].second, 2400);
  EXPECT_EQ(opened[1].second, 4800);
  EXPECT_EQ(opened[2].second, 9600);
  EXPECT_EQ(opened[3].second, 9600);  // out of range: the fastest speed
  EXPECT_EQ(opened[0].first, plat::SerialDevicePath(2));

  refuseOpen = true;
  EXPECT_EQ(CtiSerialOpen(window, 3, 2), 0);
  EXPECT_FALSE(CtiSerialLinkGetState().open);
  EXPECT_EQ(CtiSerialClose(), 0);
  refuseOpen = false;
  ASSERT_EQ(CtiSerialOpen(window, 1, 2), 1);
}

TEST_F(SerialLinkTest, ReaderWithoutItsEventIsShownAndTheLinkReportsItselfLost) {
  CtiSerialClose();
  plat::ShowWorkerBoxes();
  plat::SerialReader::FailNextEventForTest();
  ASSERT_EQ(CtiSerialOpen(window, 1, 2), 1);
  for (int i = 0; i < 200 && plat::PendingWorkerBoxes().empty(); ++i) usleep(5000);
  auto boxes = plat::PendingWorkerBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to create event for thread!");
  plat::SetWorkerBoxShower([](const plat::WorkerBox&) {});
  EXPECT_EQ(plat::ShowWorkerBoxes(), 1);
  plat::SetWorkerBoxShower({});
  // Nothing is ever read, so the login goes unanswered and the keep-alive finds the loss.
  fake->PushInput(Hex("E3"));
  Mark();
  CtiLogin(CTI_CLIENT_TYPE);
  Advance(11500);
  EXPECT_EQ(Timeline(), "0:E2 500:E2 1000:E2 10500:E6");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, CTI_WP_LINK_LOST);
}
