/*
 * Unit tests for the exchange-link session, packing and frame helpers. A fixture resets the global
 * session, installs a fake clock whose calendar time seeds the login nonce, and records each frame
 * the session hands to the send tap. Session tests then compare the recorded bytes and the globals
 * g_CtiNonce, g_CtiLinkId and g_CtiSeq with fixed values. The pack and frame tests run without the
 * fixture and call the helpers directly; the frame test also switches g_CtiMode between serial and
 * DDE.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_link/cti_frame.h"
#include "exchange_link/cti_pack.h"
#include "exchange_link/cti_session.h"
#include "exchange_link/cti_transport.h"
#include "exchange_link_testing/bytes.h"
#include "platform/clock.h"

namespace {
using linktest::Bytes;
using linktest::Hex;


struct SessionTest : ::testing::Test {
  void SetUp() override {
    CtiResetSession();
    g_CtiLoginUsesUnit = false;
    plat::SetClock(&clock);
    // The tap stores count + 1 bytes from f, so each recorded frame is one byte longer than the
    // count passed to it.
    CtiSetSendTap([this](const unsigned char* f, int count) { sent.emplace_back(f, f + count + 1); });
  }
  // Undoes SetUp so that a tap, clock or session state left by one test does not reach the next.
  void TearDown() override {
    CtiSetSendTap(nullptr);
    plat::SetClock(nullptr);
    CtiResetSession();
  }
  plat::FakeClock clock{0, 1};  // calendar time 1 s seeds the first nonce
  std::vector<Bytes> sent;
};
}  // namespace

TEST_F(SessionTest, LoginFrameByteForByte) {
  CtiLogin(CTI_CLIENT_TYPE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Hex("0B AA E0 7E FF 00 00 10 00 02 29 0E"));
  // The calendar seed 1 steps to 0x0029, the same step that NonceSteps checks for 0x0001.
  EXPECT_EQ(g_CtiNonce, 0x0029);
}

TEST_F(SessionTest, ChargeProgramLoginCarriesTheUnitByte) {
  g_CtiLoginUsesUnit = true;
  CtiLogin(CTI_CLIENT_TYPE);
  EXPECT_EQ(sent.at(0), Hex("0B AA E0 7E 00 00 00 10 00 02 29 0E"));
}

TEST_F(SessionTest, NonceSteps) {
  // Both 0x4E59 and 0xC3F0 step to 0.
  struct { std::uint16_t x, next; } cases[] = {
      {0x0001, 0x0029}, {0x0029, 0x00AC}, {0x1234, 0x3B98}, {0xFFFF, 0x4420}, {0x4E59, 0}, {0xC3F0, 0}};
  for (auto c : cases) EXPECT_EQ(CtiNextNonce(c.x), c.next) << std::hex << c.x;

  // A nonce of 0 makes the next login seed from the calendar again.
  g_CtiNonce = 0x4E59;
  CtiLogin(CTI_CLIENT_TYPE);
  EXPECT_EQ(g_CtiNonce, 0);
  clock.SetCalendarSeconds(0x10001);  // low 16 bits: 1
  CtiLogin(CTI_CLIENT_TYPE);
  // Reseeded from 1, the nonce steps to 0x0029 again.
  EXPECT_EQ(g_CtiNonce, 0x0029);
}

TEST_F(SessionTest, LinkIdFromLoginAnswer) {
  CtiLogin(CTI_CLIENT_TYPE);  // nonce 0x29
  // The answer is taken only when its second value matches the current nonce 0x29; a mismatch
  // returns 0 and leaves the link id at 0.
  EXPECT_EQ(CtiSetLinkId(0x0102, 0x2A), 0);
  EXPECT_EQ(g_CtiLinkId.load(), 0);
  EXPECT_EQ(CtiSetLinkId(0x0102, 0x29), 1);
  EXPECT_EQ(g_CtiLinkId.load(), 0x0102);
  EXPECT_EQ(CtiSetLinkId(0, 0x77), 1);  // link id 0 is always taken
  EXPECT_EQ(g_CtiLinkId.load(), 0);
}

TEST_F(SessionTest, PollAnswerLogoffAndTheNextLogin) {
  g_CtiSeq = 0x80;
  g_CtiLinkId = 0x1234;
  CtiAnswerAnlItem20();
  CtiLogoff();
  EXPECT_EQ(g_CtiLinkId.load(), 0);
  CtiLogin(CTI_CLIENT_TYPE);
  ASSERT_EQ(sent.size(), 3u);
  // The answer and the logoff take sequence numbers 0x80 and 0x81 in turn, and both carry the link
  // id 0x1234 as 34 12.
  EXPECT_EQ(sent[0], Hex("09 AA E0 80 00 34 12 18 20 00"));
  EXPECT_EQ(sent[1], Hex("09 AA E0 81 00 34 12 13 00 00"));
  // Logoff cleared the link id, so the next login carries 00 00 in those bytes.
  EXPECT_EQ(Bytes(sent[2].begin() + 5, sent[2].begin() + 7), Hex("00 00"));
}

TEST_F(SessionTest, SequenceNumbersWrapAndAreUsedEvenWhenSendingFails) {
  // The transport (no server) refuses every frame; the numbers run on all the same.
  for (int i = 1; i <= 131; ++i) {
    CtiAnswerAnlItem20();
  }
  ASSERT_EQ(sent.size(), 131u);
  // Starting at 0x7E, frame 129 has 0x7E + 129 = 0xFF, and the next frame wraps to 0x00.
  EXPECT_EQ(sent[0][CTI_OFS_SEQ], 0x7E);
  EXPECT_EQ(sent[129][CTI_OFS_SEQ], 0xFF);
  EXPECT_EQ(sent[130][CTI_OFS_SEQ], 0x00);
  {
  }
}

TEST(Pack, ExtensionNumbers) {
  struct { const char* text; const char* bytes; } cases[] = {
      {"12", "12 FF"}, {"1#", "1A FF"}, {"5", "FF FF"}, {"7", "FF FF"},
      {"78", "78 FF"}, {"A8", "F8 FF"}, {"", "FF FF"}, {"3A", "FF FF"}};
  for (auto c : cases) {
    unsigned char out[2] = {0, 0};
    // Every text fills both bytes and returns 2: two digits become one byte followed by 0xFF,
    // while one character, the empty text and "3A" give FF FF.
    EXPECT_EQ(CtiPackTlnNumber(out, 2, c.text), 2);
    EXPECT_EQ(Bytes(out, out + 2), Hex(c.bytes)) << c.text;
  }
  unsigned char one[1];
  // A one-byte buffer is refused with 0.
  EXPECT_EQ(CtiPackTlnNumber(one, 1, "12"), 0);
}

TEST(Pack, DialStrings) {
  struct { const char* text; int ret; const char* bytes; } cases[] = {
      {"0421", 2, "04 21 FF"}, {"123", 2, "12 3F 00"}, {"*31#", 2, "B3 1A FF"},
      {"", 1, "FF 00 00"}, {"9x", 1, "9F FF 00"}};
  for (auto c : cases) {
    unsigned char out[3] = {0, 0, 0};
    // The return need not count every byte changed: "9x" returns 1 yet writes 9F FF.
    EXPECT_EQ(CtiPackDialString(out, 3, c.text), c.ret) << c.text;
    EXPECT_EQ(Bytes(out, out + 3), Hex(c.bytes)) << c.text;
  }
  // Exactly the counted bytes fit: the trailing 0xFF is left out, nothing is overrun.
  unsigned char two[3] = {0, 0, 0x55};
  EXPECT_EQ(CtiPackDialString(two, 2, "0421"), 2);
  EXPECT_EQ(two[2], 0x55);
  // One byte cannot hold the two digit bytes, so the call returns 0.
  EXPECT_EQ(CtiPackDialString(two, 1, "0421"), 0);
}

TEST(Pack, UnpackDigits) {
  struct { const char* bytes; int len; const char* text; } cases[] = {
      {"12 3F", 2, "123"}, {"12 34 56", 3, "1234"}, {"F1", 1, ""}, {"1A", 1, "1"}, {"A5", 1, ""},
      {"12 34", 1, "12"}};  // never past what was received
  for (auto c : cases) {
    Bytes in = Hex(c.bytes);
    char text[5];
    // Unpacking stops at the first nibble that is not a decimal digit, so "1A" gives "1" and "A5"
    // gives nothing.
    CtiUnpackDigits4(in.data(), c.len, text);
    EXPECT_STREQ(text, c.text) << c.bytes;
  }
  Bytes twelve(13, 0x98);
  char text[25];
  CtiUnpackDigits24(twelve.data(), 13, text);
  EXPECT_EQ(std::string(text), "989898989898989898989898");  // 12 bytes at most
}

TEST(Pack, Numbers) {
  unsigned char out[4];
  CtiPutU32Le(out, 0x11223344);
  EXPECT_EQ(Bytes(out, out + 4), Hex("44 33 22 11"));
  CtiPutU16Be(out, 0x0123);
  EXPECT_EQ(Bytes(out, out + 2), Hex("01 23"));
}

TEST(Frame, NamesAndDataLength) {
  EXPECT_STREQ(CtiName(0), "UNKNOWN 0");
  EXPECT_STREQ(CtiName(7), "UNKNOWN 7");
  EXPECT_STREQ(CtiClassName(K_CTI_OFF), "K_CTI_OFF");
  EXPECT_STREQ(CtiOperationName(K_CTI_DEL), "K_CTI_DEL");
  EXPECT_STREQ(CtiName(23), "K_CTI_ERR");

  unsigned char buf[256] = {};
  // With the count byte at 200, the received length limits the result; with a count byte of 1, the
  // count byte limits it.
  buf[CTI_OFS_N] = 200;
  g_CtiMode = CTI_MODE_SERIAL;
  EXPECT_EQ(CtiFrameDataLen(13, buf), 2);    // 13 bytes received: 2 data bytes arrived
  EXPECT_EQ(CtiFrameDataLen(11, buf), 0);
  EXPECT_EQ(CtiFrameDataLen(CTI_WP_LINK_LOST, buf), 0);
  buf[CTI_OFS_N] = 1;
  EXPECT_EQ(CtiFrameDataLen(13, buf), 1);
  g_CtiMode = CTI_MODE_DDE;
  buf[0] = 0x0B;
  buf[CTI_OFS_N] = 255;
  // In DDE mode, a frame starting 0x0B with a count byte of 255 still gives 2 data bytes.
  EXPECT_EQ(CtiFrameDataLen(0x0B, buf), 2);
  buf[0] = 0xFF;
  EXPECT_EQ(CtiFrameDataLen(0xFF, buf), 0);   // the raw-block code is never a frame
}
