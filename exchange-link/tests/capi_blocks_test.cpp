// The pure pieces of the ISDN transport against hand-derived vectors: bit reversal and
// control blocks, the receive assembly, frame blocks both ways, the raw block, the CAPI
// messages and the send queue's packing.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "capi/bchannel_blocks.h"
#include "capi/capi_messages.h"
#include "capi/send_queue.h"
#include "exchange_link/cti_capi.h"
#include "exchange_link/cti_link_engine.h"
#include "exchange_link_testing/bytes.h"
#include "exchange_link_testing/recording_port.h"

namespace cap = cti::capi;
using linktest::Bytes;
using linktest::Hex;
using linktest::ToHex;

namespace {

// What the assembler hands on, as text: "C:E2", "R:<hex>", "L:<hex>".
struct Collect : cap::BlockAssembler::Sink {
  std::vector<std::string> got;
  void ControlByte(std::uint8_t b) override { got.push_back("C:" + ToHex({b})); }
  void RawBlock(const std::uint8_t* c, int n) override { got.push_back("R:" + ToHex(Bytes(c, c + n))); }
  void LinkBytes(const std::uint8_t* c, int n) override { got.push_back("L:" + ToHex(Bytes(c, c + n))); }
};

Bytes Wire(const Bytes& block) { return cap::WireBlock(block.data(), static_cast<int>(block.size())); }

// The engine on the B channel sends whole frames; this port keeps each as its wire block.
struct BlockPort : linktest::RecordingPort {
  std::vector<Bytes> blocks;
  bool SendFrame(const unsigned char* bytes, int count) override {
    Bytes block{static_cast<unsigned char>(count + 1)};
    block.insert(block.end(), bytes, bytes + count);
    blocks.push_back(block);
    return true;
  }
};

}  // namespace

TEST(CapiBlocks, BitReversalAndControlBlocks) {
  const std::pair<int, int> rev[] = {{0x01, 0x80}, {0xE2, 0x47}, {0xE3, 0xC7}, {0xE4, 0x27}, {0xE5, 0xA7},
                                     {0xE6, 0x67}, {0xE7, 0xE7}, {0xE8, 0x17}, {0xE0, 0x07}, {0xAA, 0x55},
                                     {0x10, 0x08}, {0x02, 0x40}, {0x00, 0x00}, {0xFF, 0xFF}};
  for (auto [in, out] : rev) EXPECT_EQ(CtiReverseBits(static_cast<unsigned char>(in)), out) << in;
  const std::pair<int, const char*> blocks[] = {{0xE2, "40 47 FF"}, {0xE3, "40 C7 FF"}, {0xE4, "40 27 FF"},
                                                {0xE5, "40 A7 FF"}, {0xE6, "40 67 FF"}, {0xE7, "40 E7 FF"},
                                                {0xE1, "40 87 FF"}, {0xFF, "40 FF FF"}};
  for (auto [b, wire] : blocks) EXPECT_EQ(ToHex(Wire({2, static_cast<unsigned char>(b)})), wire) << b;
}

TEST(CapiBlocks, AssemblyHandsABlockOnWhenTheNextByteArrives) {
  cap::BlockAssembler a;
  Collect c;
  const Bytes wire = Hex("FF FF 40 47 FF");
  a.Feed(wire.data(), static_cast<int>(wire.size()), false, c);
  EXPECT_TRUE(c.got.empty());  // the closing FF might still be followed by content
  const Bytes filler = Hex("00");
  a.Feed(filler.data(), 1, false, c);
  EXPECT_EQ(c.got, std::vector<std::string>{"C:E2"});

  // Split across indications.
  Collect d;
  for (const char* part : {"40", "C7", "FF", "00"}) {
    const Bytes b = Hex(part);
    a.Feed(b.data(), 1, false, d);
  }
  EXPECT_EQ(d.got, std::vector<std::string>{"C:E3"});
}

TEST(CapiBlocks, FrameBlocksBothWays) {
  // The login out: one block, escaped, checksum, end marker, bit-reversed and closed.
  BlockPort port;
  cti::LinkEngine e(port);
  e.SetLine(cti::LinkLine::BChannelDial);
  e.Open();
  const Bytes login = linktest::MakeFrame(0x7E, 0xFF, 0, 0x10, 0, {0x29, 0x0E});
  ASSERT_TRUE(e.HandOver(login.data()));
  e.OnByte(CTI_LINK_READY, 1);
  ASSERT_EQ(port.blocks.size(), 1u);
  EXPECT_EQ(ToHex(port.blocks[0]), "10 AA E0 00 7E FF 00 00 10 00 02 29 0E 16 A7 E8");
  EXPECT_EQ(ToHex(Wire(port.blocks[0])), "08 55 07 00 7E FF 00 00 08 00 40 94 70 68 E5 17 FF");
  EXPECT_EQ(cti::LinkEngine::EscapedSize(login.data()), 15);

  // The exchange's block carries the frame unescaped: the assembly escapes it again, sparing
  // the end marker, and the receiver delivers the frame.
  cap::BlockAssembler a;
  Collect c;
  const Bytes wire = Hex("70 55 07 88 00 40 80 18 40 80 A7 EE 57 17 FF 00");
  a.Feed(wire.data(), static_cast<int>(wire.size()), false, c);
  ASSERT_EQ(c.got.size(), 1u);
  EXPECT_EQ(c.got[0], "L:AA E0 00 11 00 02 01 18 02 01 E0 05 77 E0 0A E8");
  linktest::RecordingPort rp;
  cti::LinkEngine r(rp);
  r.SetLine(cti::LinkLine::BChannelDial);
  r.Open();
  r.OnByte(CTI_LINK_RTS, 1);
  const Bytes link = Hex(c.got[0].substr(2));
  r.OnBytes(link.data(), static_cast<int>(link.size()));
  ASSERT_EQ(rp.delivered.size(), 1u);
  EXPECT_EQ(ToHex(rp.delivered[0]), "AA E0 11 00 02 01 18 02 01 E5 77 EA");
}

TEST(CapiBlocks, RawBlocksAndBounds) {
  // The raw DEL ANL 47 as it goes out.
  Bytes raw = Hex("09 AA E0 82 00 34 12 13 2F 00");
  raw.resize(30, 0x00);
  Bytes want = Hex("90 55 07 41 00 2C 48 C8 F4");
  want.resize(30, 0x00);
  want.push_back(0xFF);
  EXPECT_EQ(Wire(raw), want);

  // Raw mode: control blocks still reach the link; a longer block goes on as it was sent
  // (with its closing byte), without the link's escapes.
  cap::BlockAssembler a;
  Collect c;
  Bytes in = Wire({2, 0xE4});
  const Bytes rawIn = Wire({5, 0xAA, 0xE5, 0x01, 0x02});
  in.insert(in.end(), rawIn.begin(), rawIn.end());
  in.push_back(0x00);
  a.Feed(in.data(), static_cast<int>(in.size()), true, c);
  EXPECT_EQ(c.got, (std::vector<std::string>{"C:E4", "R:AA E5 01 02 FF"}));

  // A block that the escapes would grow past its buffer is dropped whole; the next is read.
  Bytes big{250};
  big.insert(big.end(), 249, 0xE5);
  Bytes over = Wire(big);
  const Bytes next = Wire({2, 0xE2});
  over.insert(over.end(), next.begin(), next.end());
  over.push_back(0x00);
  Collect d;
  a.Feed(over.data(), static_cast<int>(over.size()), false, d);
  EXPECT_EQ(d.got, std::vector<std::string>{"C:E2"});
  EXPECT_EQ(a.Dropped(), 1);
}

TEST(CapiMessages, StandardLayouts) {
  EXPECT_EQ(ToHex(cap::ListenReq(1, 1, 1)),
            "1A 00 01 00 05 80 01 00 01 00 00 00 10 00 00 00 04 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(ToHex(cap::ConnectReq(1, 5, 1, "CTI", "4711")),
            "2A 00 01 00 02 80 05 00 01 00 00 00 02 00 04 80 43 54 49 06 00 80 34 37 31 31 00 00 "
            "09 01 00 01 00 00 00 00 00 00 00 00 00 00");
  // 64-bit form: the 32-bit pointer 0, the data length at 16, the 64-bit pointer at 22.
  const cap::Message d = cap::DataB3Req(3, 9, 0x10201, 17);
  EXPECT_EQ(ToHex(d), "1E 00 03 00 86 80 09 00 01 02 01 00 00 00 00 00 11 00 00 00 00 00 "
                      "00 00 00 00 00 00 00 00");
  EXPECT_EQ(ToHex(cap::DisconnectReq(3, 7, 0x201)), "0D 00 03 00 04 80 07 00 01 02 00 00 00");
  EXPECT_EQ(ToHex(cap::DataB3Resp(3, 7, 0x10201, 0x55)), "0E 00 03 00 86 83 07 00 01 02 01 00 55 00");

  // Decoding is bounded by what the driver handed over.
  const Bytes conf = Hex("0E 00 03 00 05 81 01 00 01 00 00 00 02 20");
  const cap::Received r = cap::Decode(conf.data(), static_cast<int>(conf.size()));
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.info, 0x2002);
  EXPECT_EQ(r.controller, 1u);
  EXPECT_FALSE(cap::Decode(conf.data(), 10).complete);
}

// The responses and the B3 requests, as the standard lays them out: header (length, application
// id 3, command, subcommand, message number 0x1234), then the PLCI 0x201 or the NCCI 0x10201
// and the parameters that follow it.
TEST(CapiMessages, ResponsesAndB3RequestsInTheStandardLayout) {
  constexpr std::uint32_t plci = 0x201, ncci = 0x10201;
  const struct {
    const char* name;
    cap::Message built;
    const char* wire;
  } rows[] = {
      // reject 0; B protocol 1/1/0 with three empty configurations; connected number and
      // subaddress, LLC and additional info empty.
      {"CONNECT_RESP", cap::ConnectResp(3, 0x1234, plci),
       "1C 00 03 00 02 83 34 12 01 02 00 00 00 00 09 01 00 01 00 00 00 00 00 00 00 00 00 00"},
      {"CONNECT_ACTIVE_RESP", cap::ConnectActiveResp(3, 0x1234, plci), "0C 00 03 00 03 83 34 12 01 02 00 00"},
      {"CONNECT_B3_REQ", cap::ConnectB3Req(3, 0x1234, plci), "0D 00 03 00 82 80 34 12 01 02 00 00 00"},  // empty NCPI
      {"CONNECT_B3_RESP", cap::ConnectB3Resp(3, 0x1234, ncci),
       "0F 00 03 00 82 83 34 12 01 02 01 00 00 00 00"},  // reject 0, empty NCPI
      {"CONNECT_B3_ACTIVE_RESP", cap::ConnectB3ActiveResp(3, 0x1234, ncci), "0C 00 03 00 83 83 34 12 01 02 01 00"},
      {"DISCONNECT_B3_REQ", cap::DisconnectB3Req(3, 0x1234, ncci),
       "0D 00 03 00 84 80 34 12 01 02 01 00 00"},  // empty NCPI
      {"DISCONNECT_B3_RESP", cap::DisconnectB3Resp(3, 0x1234, ncci), "0C 00 03 00 84 83 34 12 01 02 01 00"},
      {"DISCONNECT_RESP", cap::DisconnectResp(3, 0x1234, plci), "0C 00 03 00 04 83 34 12 01 02 00 00"},
  };
  for (const auto& r : rows) EXPECT_EQ(ToHex(r.built), r.wire) << r.name;
}

TEST(CapiSendQueue, PacksDataMessagesTenToABlock) {
  cap::CCtiBlockPool pool;
  cap::CCtiSendQueue q(pool);
  const Bytes data = Wire({2, 0xE2});
  for (int i = 0; i < 11; ++i) {
    const cap::Message m = cap::DataB3Req(1, static_cast<std::uint16_t>(i + 1), 0x10201, 3);
    ASSERT_EQ(q.AddDataMessage(m.data(), static_cast<int>(m.size()), data.data(), 3), 1);
  }
  EXPECT_EQ(q.GetCount(), 2);
  std::uint8_t* first = q.TakeBlock();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cap::CCtiSendQueue::MessageCount(first), 10);
  EXPECT_EQ(cap::GetU16(first), 10 * (cap::DATA_B3_REQ_SIZE + 3));
  // Each message's data pointer names its copy right behind it.
  int n = 0;
  for (std::uint8_t* m = cap::CCtiSendQueue::FirstMessage(first); m; m = cap::CCtiSendQueue::NextMessage(first, m)) {
    std::uint64_t p = 0;
    for (int i = 0; i < 8; ++i) p |= static_cast<std::uint64_t>(m[cap::DATA_B3_DATA64_OFFSET + i]) << (8 * i);
    EXPECT_EQ(p, reinterpret_cast<std::uintptr_t>(m + cap::DATA_B3_REQ_SIZE));
    EXPECT_EQ(cap::GetU16(m + 6), n + 1);
    ++n;
  }
  EXPECT_EQ(n, 10);
  std::uint8_t* second = q.TakeBlock();
  EXPECT_EQ(cap::CCtiSendQueue::MessageCount(second), 1);
  EXPECT_EQ(q.TakeBlock(), nullptr);

  // Releasing something not in progress changes nothing; the taken blocks go back to the pool.
  std::uint8_t stray[16] = {};
  q.ReleaseBlock(stray + 4);
  EXPECT_EQ(q.InProgressCount(), 2);
  q.ReleaseBlock(first);
  q.ReleaseBlock(second);
  EXPECT_EQ(q.InProgressCount(), 0);
  EXPECT_EQ(pool.FreeCount(), 2);
}

TEST(CapiSendQueue, AFullBlockIsNotFilledFurtherAndFlushEmptiesBoth) {
  cap::CCtiBlockPool pool;
  cap::CCtiSendQueue q(pool);
  std::vector<std::uint8_t> big(4000, 0);
  big[0] = 0xA0, big[1] = 0x0F;  // a message of 4000 bytes (length word 0x0FA0)
  big[4] = 0x02, big[5] = 0x80;
  std::vector<std::uint8_t> small(12, 0);
  small[0] = 12;
  small[4] = 0x04, small[5] = 0x80;
  ASSERT_EQ(q.AddMessage(big.data(), 4000), 1);
  ASSERT_EQ(q.AddMessage(big.data(), 4000), 1);  // 8000 > 7682: a second block
  ASSERT_EQ(q.AddMessage(small.data(), 12), 1);  // goes to the last block, never the first
  EXPECT_EQ(q.GetCount(), 2);
  std::uint8_t* first = q.TakeBlock();
  EXPECT_EQ(cap::CCtiSendQueue::MessageCount(first), 1);
  EXPECT_EQ(cap::CCtiSendQueue::NextMessage(first, cap::CCtiSendQueue::FirstMessage(first)), nullptr);
  std::vector<std::uint8_t> huge(7700, 0);
  huge[0] = 0x14, huge[1] = 0x1E;
  EXPECT_EQ(q.AddMessage(huge.data(), 7700), 0);  // not even a fresh block holds it
  q.Flush();
  EXPECT_EQ(q.GetCount(), 0);
  EXPECT_EQ(q.InProgressCount(), 0);
  EXPECT_EQ(pool.FreeCount(), 2);
}

// A pool that has no memory for a new block: the message is refused and the queue's lock is
// free again (a later add would otherwise never return).
TEST(CapiSendQueue, NoMemoryForABlockRefusesTheMessageAndFreesTheLock) {
  struct NoMemoryPool : cap::CCtiBlockPool {
    bool empty = true;
    cap::CtiQueueBlock* GetBlock() override {
      if (empty) throw std::bad_alloc();
      return cap::CCtiBlockPool::GetBlock();
    }
  } pool;
  cap::CCtiSendQueue q(pool);
  const cap::Message m = cap::DisconnectResp(1, 2, 0x201);
  EXPECT_EQ(q.AddMessage(m.data(), static_cast<int>(m.size())), 0);
  EXPECT_EQ(q.GetCount(), 0);
  pool.empty = false;
  EXPECT_EQ(q.AddMessage(m.data(), static_cast<int>(m.size())), 1);
  EXPECT_EQ(q.GetCount(), 1);
  q.Flush();
}
