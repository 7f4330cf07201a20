/*
 * Tests the simulated exchange through its frame interface alone. Each test builds requests with
 * MakeFrame (first byte, unit, link id, type, item, data) and hands them to Receive. It then
 * checks the answer frames by position: first byte at 3, unit at 4, link id low then high at 5 and
 * 6, type at 7, item at 8, data length at 9 and data from 10. Login state, faults, held answers,
 * the request log and the item store all live in the one Exchange object, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "exchange_sim/exchange.h"
#include "platform/scratch_dir.h"

using sim::Frame;
using sim::MakeFrame;

// A login request on unit 0xFF with link id 0 is answered once with type 0x18 (the request type
// 0x10 with 0x08 set) and a new non-zero link id, which the poll answers below must carry to be
// counted.
TEST(Exchange, LoginLogoffAndPolls) {
  sim::Exchange ex;
  auto answers = ex.Receive(MakeFrame(0x7E, 0xFF, 0, 0x10, 0, {0x29, 14}));
  ASSERT_EQ(answers.size(), 1u);
  const Frame& a = answers[0];
  EXPECT_EQ(a[0], 0x0B);
  EXPECT_EQ(a[7], 0x18);
  EXPECT_EQ(a[8], 0);
  EXPECT_EQ(a[10], 0x29);  // the nonce byte echoed
  std::uint16_t lid = static_cast<std::uint16_t>(a[5] | a[6] << 8);
  EXPECT_NE(lid, 0);
  EXPECT_EQ(ex.LinkId(), lid);

  // MakePoll builds a frame of the exchange's own, type 0x10 item 32; the program's reply, type
  // 0x18 item 32, draws no answer and only raises PollAnswers.
  Frame poll = ex.MakePoll();
  EXPECT_EQ(poll[7], 0x10);
  EXPECT_EQ(poll[8], 32);
  EXPECT_TRUE(ex.Receive(MakeFrame(0x7F, 0, lid, 0x18, 32, {})).empty());
  EXPECT_EQ(ex.PollAnswers(), 1);
  ex.Receive(MakeFrame(0x80, 0, lid + 1, 0x18, 32, {}));  // another session's answer does not count
  EXPECT_EQ(ex.PollAnswers(), 1);

  // Logoff is type 0x13; its answer 0x1B echoes the session's link id and ends the login.
  answers = ex.Receive(MakeFrame(0x81, 0, lid, 0x13, 0, {}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][7], 0x1B);
  EXPECT_EQ(answers[0][5] | answers[0][6] << 8, lid);
  EXPECT_FALSE(ex.LoggedIn());
}

// Each block replaces the whole fault set through SetFaults, and f = {} clears the earlier fields
// first, so only one fault is in force at a time.
TEST(Exchange, FaultsAndStore) {
  sim::Exchange ex;
  sim::Faults f;
  f.refuseLogin = true;
  ex.SetFaults(f);
  // With refuseLogin the login gets type 0x1C (0x10 with 0x0C set) and link id 0, so no session
  // begins.
  auto answers = ex.Receive(MakeFrame(1, 0xFF, 0, 0x10, 0, {0x29, 14}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][7], 0x1C);
  EXPECT_EQ(answers[0][5] | answers[0][6] << 8, 0);

  f = {};
  // errorItems is keyed by request type and item, so this GET of item 2 is refused as 0x1C.
  f.errorItems.insert({0x10, 2});
  ex.SetFaults(f);
  EXPECT_EQ(ex.Receive(MakeFrame(2, 0, 0, 0x10, 2, {}))[0][7], 0x1C);

  f = {};
  // garbleItems maps a type and item to the data the answer carries instead: the request's {0x40,
  // 0} comes back as {0x40, 9}.
  f.garbleItems[{0x20, 12}] = {0x40, 9};
  ex.SetFaults(f);
  answers = ex.Receive(MakeFrame(2, 0, 0, 0x20, 12, {0x40, 0}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][7], 0x28);  // an answer, with the garbled data
  // From byte 9 the answer holds its data length, 2, then the data.
  EXPECT_EQ(Frame(answers[0].begin() + 9, answers[0].end()), (Frame{2, 0x40, 9}));

  ex.SetFaults({});
  // With no faults a SET (0x11) of item 5 is stored, and a GET (0x10) of item 5 returns length 3
  // then the three bytes.
  ex.Receive(MakeFrame(3, 0, 0, 0x11, 5, {1, 2, 3}));
  answers = ex.Receive(MakeFrame(4, 0, 0, 0x10, 5, {}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Frame(answers[0].begin() + 9, answers[0].end()), (Frame{3, 1, 2, 3}));

  // Held answers come out late, in the order of their requests, and only once.
  f = {};
  f.holdAnswers = true;
  ex.SetFaults(f);
  EXPECT_TRUE(ex.Receive(MakeFrame(5, 0, 0, 0x10, 5, {})).empty());
  EXPECT_TRUE(ex.Receive(MakeFrame(6, 0, 0, 0x10, 2, {})).empty());
  ex.SetFaults({});
  // The item bytes 5 then 2 of the held answers match the order of the two GETs.
  const std::vector<Frame> held = ex.TakeHeld();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0][8], 5);
  EXPECT_EQ(held[1][8], 2);
  // TakeHeld empties the hold, so a second call finds nothing.
  EXPECT_TRUE(ex.TakeHeld().empty());

  std::string path = plat::MakeScratchDir("sim-state") + "/state.txt";
  ASSERT_TRUE(ex.SaveState(path));
  sim::Exchange other;
  ASSERT_TRUE(other.LoadState(path));
  EXPECT_EQ(other.Items(), ex.Items());
  {
    FILE* bad = std::fopen(path.c_str(), "w");
    // A malformed item line is written over the file; LoadState fails and its message contains
    // ":1:" for that first line.
    std::fputs("item 0 1 5 - 01020\n", bad);
    std::fclose(bad);
  }
  std::string err;
  EXPECT_FALSE(other.LoadState(path, &err));
  EXPECT_NE(err.find(":1:"), std::string::npos);
  EXPECT_EQ(other.Items(), ex.Items());  // a bad file leaves the store as it was
}

// A long run keeps a window of the latest requests and a count of all, not every frame.
TEST(Exchange, RequestLogIsBounded) {
  sim::Exchange ex;
  // With 3 × kTraceWindow + 5 requests the window overflows more than once, so only the newest
  // kTraceWindow frames remain while ReceivedCount still counts all n.
  const std::size_t n = 3 * sim::Exchange::kTraceWindow + 5;
  for (std::size_t i = 0; i < n; ++i)
    ex.Receive(MakeFrame(static_cast<std::uint8_t>(i), 0, 0, 0x18, 32, {static_cast<std::uint8_t>(i >> 8)}));
  std::vector<Frame> log = ex.ReceivedFrames();
  ASSERT_EQ(log.size(), sim::Exchange::kTraceWindow);
  EXPECT_EQ(ex.ReceivedCount(), n);
  // Byte 3 wraps every 256 requests, so the data byte carries i >> 8 to keep frames apart; the
  // last logged frame must equal the last one sent.
  EXPECT_EQ(log.back(), MakeFrame(static_cast<std::uint8_t>(n - 1), 0, 0, 0x18, 32, {static_cast<std::uint8_t>((n - 1) >> 8)}));
  // The oldest kept frame is request n − kTraceWindow, seen through byte 3 cut to one byte.
  EXPECT_EQ(log.front()[3], static_cast<std::uint8_t>(n - sim::Exchange::kTraceWindow));
  // ClearTrace drops both the window and the count.
  ex.ClearTrace();
  EXPECT_TRUE(ex.ReceivedFrames().empty());
  EXPECT_EQ(ex.ReceivedCount(), 0u);
}

TEST(Exchange, PickedRequestsGetErrorAnswersAndStoreNothing) {
  sim::Exchange ex;
  ex.SetModel(1, 520);
  sim::Faults f;
  // errorRequests matches unit, full type, item and the start of the data, so only unit 0's
  // request for 12 FF is picked.
  f.errorRequests.insert({0, 0x51, 29, {0x12, 0xFF}});  // SET TLN_RECHTE of extension 12 on unit 0
  // errorAt counts every request received from one, so the fourth call is refused whatever it
  // carries.
  f.errorAt = {4};
  ex.SetFaults(f);
  auto set = [&](std::uint8_t unit, const std::vector<std::uint8_t>& tln) {
    std::vector<std::uint8_t> data = tln;
    // Data is padded to 23 bytes with 0x33; set returns the answer type: 0x59 is 0x51 with 0x08
    // set, 0x5D is 0x51 with 0x0C set.
    data.resize(23, 0x33);
    return ex.Receive(MakeFrame(1, unit, 0, 0x51, 29, data)).at(0)[7];
  };
  EXPECT_EQ(set(0, {0x12, 0xFF}), 0x5D);
  EXPECT_EQ(set(0, {0x13, 0xFF}), 0x59);
  EXPECT_EQ(set(1, {0x12, 0xFF}), 0x59) << "the other unit";
  EXPECT_EQ(set(0, {0x14, 0xFF}), 0x5D) << "the fourth request";
  EXPECT_EQ(set(0, {0x15, 0xFF}), 0x59);
  std::vector<std::uint8_t> stored;
  // Refused SETs store nothing; Lookup keys use 5, the high nibble of the request type 0x51.
  EXPECT_FALSE(ex.Lookup({0, 5, 29, {0x12, 0xFF}}, stored));
  EXPECT_FALSE(ex.Lookup({0, 5, 29, {0x14, 0xFF}}, stored));
  EXPECT_TRUE(ex.Lookup({0, 5, 29, {0x13, 0xFF}}, stored));
  EXPECT_TRUE(ex.Lookup({1, 5, 29, {0x12, 0xFF}}, stored));
}

// Erasing memory: a range inside the map is erased; one across a gap in the map is refused
// whole and leaves every byte as it was.
TEST(Exchange, EraseAcrossAGapInTheMemoryMapIsRefused) {
  sim::Exchange ex;
  auto login = ex.Receive(MakeFrame(0x7E, 0xFF, 0, 0x10, 0, {0x29, 14}));
  ASSERT_EQ(login.size(), 1u);
  const std::uint16_t lid = ex.LinkId();
  // Packs the from and to addresses as four bytes each, high byte first, as the data of a type
  // 0x13 item 44 request.
  auto range = [](std::uint32_t from, std::uint32_t to) {
    return std::vector<std::uint8_t>{std::uint8_t(from >> 24), std::uint8_t(from >> 16), std::uint8_t(from >> 8),
                                     std::uint8_t(from),       std::uint8_t(to >> 24),   std::uint8_t(to >> 16),
                                     std::uint8_t(to >> 8),    std::uint8_t(to)};
  };
  std::vector<std::uint8_t> before;
  // This snapshot of 0x100000 bytes from 0x00E000 covers the start of the first refused range.
  ex.WithMaintenance([&](sim::SimMaintenance& m) { before = m.Read(0x00E000, 0x100000); });
  for (auto [from, to] : {std::pair<std::uint32_t, std::uint32_t>{0x00E000, 0x1A0000}, {0x190000, 0x200100}}) {
    auto answers = ex.Receive(MakeFrame(0x81, 0, lid, 0x13, 44, range(from, to)));
    ASSERT_EQ(answers.size(), 1u);
    // Any answer type but 0x1B counts as a refusal here.
    EXPECT_NE(answers[0][7], 0x1B) << std::hex << from;
  }
  std::vector<std::uint8_t> after;
  ex.WithMaintenance([&](sim::SimMaintenance& m) { after = m.Read(0x00E000, 0x100000); });
  EXPECT_EQ(after, before);
  // A range within the map is taken, and its 0x10000 bytes (0x1A0000 − 0x190000) then read back as
  // 0xFF.
  auto answers = ex.Receive(MakeFrame(0x82, 0, lid, 0x13, 44, range(0x190000, 0x1A0000)));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][7], 0x1B);
  ex.WithMaintenance([&](sim::SimMaintenance& m) {
    EXPECT_EQ(m.Read(0x190000, 0x10000), std::vector<std::uint8_t>(0x10000, 0xFF));
  });
}

// Frames of the exchange's own accord around the hand-over, the configuration take-over that
// restarts it, and a refused actor switch.
TEST(Exchange, HandOverTakeOverAndRefusedActor) {
  sim::Exchange ex;
  ex.Receive(MakeFrame(1, 0xFF, 0, 0x10, 0, {0x29, 14}));
  const std::uint16_t lid = ex.LinkId();
  auto lidOf = [](const Frame& f) { return static_cast<std::uint16_t>(f[5] | f[6] << 8); };
  // All three frames are type 0x19; the own hand-over (item 38) and the job end (item 37) carry
  // the session's link id, the foreign hand-over a different non-zero one.
  const Frame own = ex.MakeHandOver(true), foreign = ex.MakeHandOver(false), end = ex.MakeJobEnd();
  for (const Frame* f : {&own, &foreign, &end}) EXPECT_EQ((*f)[7], 0x19);
  EXPECT_EQ(own[8], 38);
  EXPECT_EQ(lidOf(own), lid);
  EXPECT_NE(lidOf(foreign), lid);
  EXPECT_NE(lidOf(foreign), 0);
  EXPECT_EQ(end[8], 37);
  EXPECT_EQ(lidOf(end), lid);

  // The program's acknowledgement of the end is taken and not answered.
  EXPECT_TRUE(ex.Receive(MakeFrame(2, 0, lid, 0x11, 37, {})).empty());
  // The next GET is answered normally, and the maintenance counters show one acknowledgement taken
  // and one restart.
  auto answers = ex.Receive(MakeFrame(3, 0, lid, 0x10, 12, {}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0][7], 0x18);
  ex.WithMaintenance([](sim::SimMaintenance& m) {
    EXPECT_EQ(m.jobEndAcks, 1);
    EXPECT_EQ(m.Restarts(), 1);
  });

  sim::Faults f;
  // A key with data {1} matches the request whose data starts with 1 but not {0, 2}; 0x6D and 0x69
  // are 0x61 with 0x0C and 0x08 set.
  f.errorRequests.insert({0, 0x61, 10, {1}});
  ex.SetFaults(f);
  EXPECT_EQ(ex.Receive(MakeFrame(4, 0, lid, 0x61, 10, {1, 2})).at(0)[7], 0x6D);
  EXPECT_EQ(ex.Receive(MakeFrame(5, 0, lid, 0x61, 10, {0, 2})).at(0)[7], 0x69);
  std::vector<std::uint8_t> d;
  // Only the answered request is stored, and Lookup finds it by its first data byte.
  EXPECT_FALSE(ex.Lookup({0, 6, 10, {1}}, d));
  EXPECT_TRUE(ex.Lookup({0, 6, 10, {0}}, d));
}
