/*
 * Tests the descriptor watch behind the GUI loop and a DDE-style client and server that talk over
 * Unix sockets. The DdeTest fixture points CTI_DDE_DIR at a fresh temporary folder, wires a
 * recording Handler into the server and a recording callback into the client, and Open brings up
 * one conversation. Client callbacks are delivered by pumping WaitForWork and PollWatchedFds on
 * the test thread, which plays the GUI thread. The tests check order, threads, time-outs, refusals
 * and the handling of the socket path.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dde.h"
#include "platform/fdwatch.h"
#include "platform/files.h"
#include "platform/messages.h"

using namespace plat;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Runs the GUI loop's descriptor part until pred holds or 5 s have passed.
bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
  // Each round waits for work for up to 50 ms, then PollWatchedFds runs the ready callbacks on
  // this thread before pred is checked again.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    WaitForWork(50);
    PollWatchedFds();
  }
  return true;
}

// Server handler whose fields the test reads and writes through Locked and Get, under the same
// mutex that the callbacks take.
struct Handler : DdeServerHandler {
  std::mutex m;
  std::set<std::string> refused;           // advise items refused
  DdeAnswer pokeAnswer = DdeAnswer::Ack;
  bool acceptConversations = true;
  std::vector<Bytes> adviseBeforeAck;      // sent from inside the poke, before its answer
  DdeServer* server = nullptr;
  std::vector<std::string> advStarts, formats;
  std::vector<Bytes> pokes;
  std::vector<unsigned> adviseAnswers;
  int disconnects = 0;
  unsigned codePage = 0;

  // Records the code page the client sent and refuses the conversation while acceptConversations
  // is false.
  bool OnConnect(int, const std::string&, const std::string&, unsigned cp) override {
    std::lock_guard l(m);
    codePage = cp;
    return acceptConversations;
  }
  DdeAnswer OnAdvStart(int, const std::string& item, const std::string& format) override {
    std::lock_guard l(m);
    advStarts.push_back(item);
    formats.push_back(format);
    return refused.count(item) ? DdeAnswer::Nack : DdeAnswer::Ack;
  }
  // Copies the shared settings under the lock, then posts advise data outside it, so that the data
  // reaches the client before this poke's answer.
  DdeAnswer OnPoke(int conv, const std::string&, const std::string&, const Bytes& data) override {
    std::vector<Bytes> early;
    DdeAnswer answer;
    {
      std::lock_guard l(m);
      pokes.push_back(data);
      early = adviseBeforeAck;
      answer = pokeAnswer;
    }
    for (auto& b : early) server->PostAdvise(conv, "CtiSend3", "Cti", b.data(), b.size());
    return answer;
  }
  void OnAdviseAnswer(int, unsigned a) override {
    std::lock_guard l(m);
    adviseAnswers.push_back(a);
  }
  void OnDisconnect(int) override {
    std::lock_guard l(m);
    ++disconnects;
  }
  void Locked(const std::function<void()>& f) {
    std::lock_guard l(m);
    f();
  }
  // Returns a copy of the field named by a member pointer, read under the lock, as in
  // Get(&Handler::pokes).
  template <class T>
  T Get(T Handler::*field) {
    std::lock_guard l(m);
    return this->*field;
  }
};

// One client callback call, with the thread it ran on.
struct Received {
  unsigned type;
  unsigned format;
  std::string item;
  Bytes data;
  std::thread::id thread;
};

struct DdeTest : ::testing::Test {
  void SetUp() override {
    ResetMessageQueue();
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable; each test gets its own
    // socket folder.
    std::string tmpl = ::testing::TempDir() + "/dde-XXXXXX";
    dir = mkdtemp(tmpl.data());
    setenv("CTI_DDE_DIR", dir.c_str(), 1);
    // Lets OnPoke post advises on the same server the client talks to.
    handler.server = &server;
    fmt = RegisterClipboardFormat("Cti");
  }
  void TearDown() override {
    // Clears the injected Initialize failure so that it cannot carry over into later tests.
    client.Uninitialize();
    server.Stop();
    DdeClient::SetInitializeFails(false);
    unsetenv("CTI_DDE_DIR");
  }
  DdeCallback Recorder() {
    // Copies any data through DdeGetData, answers DDE_FACK to advise data and 0 to anything else,
    // and, when asked, tries a poke from inside the callback and records whether it succeeded.
    return [this](unsigned type, unsigned format, const std::string& item, const DdeData* data) -> unsigned {
      Received r{type, format, item, {}, std::this_thread::get_id()};
      if (data) {
        r.data.resize(data->size);
        DdeGetData(data, r.data.data(), r.data.size());
      }
      got.push_back(r);
      if (tryTransactionInCallback)
        transactionInCallback = client.ClientTransaction("x", 1, "CtiSend0", fmt, XTYP_POKE, 1000);
      return type == XTYP_ADVDATA ? DDE_FACK : 0;
    };
  }
  void Open() {
    ASSERT_TRUE(server.Listen("CtiServer", "Cti"));
    ASSERT_TRUE(client.Initialize(Recorder(), APPCMD_CLIENTONLY));
    DdeConvContext ctx;
    ctx.codePage = CP_WINANSI;
    ASSERT_TRUE(client.Connect("CtiServer", "Cti", &ctx));
    // Exactly one conversation on the server before any test step, so Conv() has a single choice.
    ASSERT_EQ(server.Conversations().size(), 1u);
  }
  int Conv() { return server.Conversations().at(0); }
  bool Advise(const Bytes& b, const std::string& item = "CtiSend0") {
    return server.PostAdvise(Conv(), item, "Cti", b.data(), b.size());
  }

  std::string dir;
  Handler handler;
  DdeServer server{handler};
  DdeClient client;
  unsigned fmt = 0;
  std::vector<Received> got;
  bool tryTransactionInCallback = false;
  // Starts true, so a false afterwards proves that the callback tried a transaction and was
  // refused.
  bool transactionInCallback = true;
};

}  // namespace

// A write from another thread must end WaitForWork early, and the callback must run in
// PollWatchedFds on the calling thread.
TEST(FdWatch, WakesTheLoopAndRunsCallbacksOnTheGuiThread) {
  int p[2];
  // Non-blocking, so a callback fired by a mark with nothing to read returns at once instead of
  // hanging.
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  int runs = 0;
  WatchFd(p[0], [&](int fd) {
    char c;
    if (read(fd, &c, 1) == 1) ++runs;
  });
  std::thread writer([&] { ASSERT_EQ(write(p[1], "a", 1), 1); });
  auto start = std::chrono::steady_clock::now();
  WaitForWork(5000);
  writer.join();
  // Well under the 5 s time-out, so the write ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(PollWatchedFds(), 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(PollWatchedFds(), 0);  // nothing readable any more

  // A mark runs the callback with nothing to read, and makes the wait return at once.
  MarkFdReady(p[0]);
  start = std::chrono::steady_clock::now();
  WaitForWork(5000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(PollWatchedFds(), 1);
  // The marked callback read nothing, so runs stays 1.
  EXPECT_EQ(runs, 1);

  // A callback may end its own watch.
  WatchFd(p[0], [&](int fd) {
    ++runs;
    UnwatchFd(fd);
  });
  // The new callback reads nothing and ends its watch on the first poll, so the second poll finds
  // no watch though two bytes remain.
  ASSERT_EQ(write(p[1], "bc", 2), 2);
  EXPECT_EQ(PollWatchedFds(), 1);
  EXPECT_EQ(PollWatchedFds(), 0);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(IsFdWatched(p[0]));
  close(p[0]);
  close(p[1]);
}

TEST_F(DdeTest, ConnectsOnlyWhereAServerAcceptsTheConversation) {
  // The path is the CTI_DDE_DIR folder plus server and topic joined by a dot.
  EXPECT_EQ(DdeSocketPath("CtiServer", "Cti"), dir + "/CtiServer.Cti");
  ASSERT_TRUE(client.Initialize(Recorder(), APPCMD_CLIENTONLY));
  EXPECT_FALSE(client.Connect("CtiServer", "Cti", nullptr));  // nothing there
  EXPECT_EQ(client.LastFailure(), DdeFailure::NoServer);
  // With no conversation a transaction fails.
  EXPECT_FALSE(client.ClientTransaction(nullptr, 0, "CtiSend0", fmt, XTYP_ADVSTART, 100));

  ASSERT_TRUE(server.Listen("CtiServer", "Cti"));
  // Server listening but handler refusing: the reason is Refused and the server keeps no
  // conversation.
  handler.Locked([&] { handler.acceptConversations = false; });
  EXPECT_FALSE(client.Connect("CtiServer", "Cti", nullptr));
  EXPECT_EQ(client.LastFailure(), DdeFailure::Refused);
  EXPECT_TRUE(server.Conversations().empty());

  handler.Locked([&] { handler.acceptConversations = true; });
  DdeConvContext ctx;
  ctx.codePage = CP_WINANSI;
  EXPECT_TRUE(client.Connect("CtiServer", "Cti", &ctx));
  EXPECT_EQ(handler.Get(&Handler::codePage), CP_WINANSI);
  EXPECT_FALSE(client.Connect("CtiServer", "Other", &ctx));  // no such topic here

  // Initialising: client-only, and failure can be injected.
  EXPECT_FALSE(client.Initialize(Recorder(), 0));
  DdeClient::SetInitializeFails(true);
  EXPECT_FALSE(client.Initialize(Recorder(), APPCMD_CLIENTONLY));
  DdeClient::SetInitializeFails(false);
  EXPECT_TRUE(client.Initialize(Recorder(), APPCMD_CLIENTONLY));
}

TEST_F(DdeTest, AdviseStartsAndPokes) {
  Open();
  handler.Locked([&] { handler.refused = {"CtiSend4"}; });
  // The refused advise start returns false, yet the handler saw both requests in order.
  EXPECT_TRUE(client.ClientTransaction(nullptr, 0, "CtiSend3", fmt, XTYP_ADVSTART, 10000));
  EXPECT_FALSE(client.ClientTransaction(nullptr, 0, "CtiSend4", fmt, XTYP_ADVSTART, 10000));
  EXPECT_EQ(handler.Get(&Handler::advStarts), (std::vector<std::string>{"CtiSend3", "CtiSend4"}));
  EXPECT_EQ(handler.Get(&Handler::formats).at(0), "Cti");

  Bytes frame{0x09, 0xAA, 0xE0, 0x7E, 0x00, 0x00, 0x00, 0x10, 0x05, 0x00};
  EXPECT_TRUE(client.ClientTransaction(frame.data(), frame.size(), "CtiSend0", fmt, XTYP_POKE, 10000));
  handler.Locked([&] { handler.pokeAnswer = DdeAnswer::Nack; });
  EXPECT_FALSE(client.ClientTransaction(frame.data(), frame.size(), "CtiSend0", fmt, XTYP_POKE, 10000));
  // The poke payload reaches the handler byte for byte.
  EXPECT_EQ(handler.Get(&Handler::pokes).at(0), frame);

  // No answer: the wait ends at its time-out, and the late answer of nothing confuses no one.
  handler.Locked([&] { handler.pokeAnswer = DdeAnswer::None; });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ClientTransaction(frame.data(), frame.size(), "CtiSend0", fmt, XTYP_POKE, 100));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  handler.Locked([&] { handler.pokeAnswer = DdeAnswer::Ack; });
  // A following transaction succeeds, so the unanswered one left nothing behind to be taken for
  // this answer.
  EXPECT_TRUE(client.ClientTransaction(frame.data(), frame.size(), "CtiSend0", fmt, XTYP_POKE, 10000));
  EXPECT_FALSE(client.ClientTransaction(nullptr, 0, "CtiSend0", 12345, XTYP_POKE, 100));  // unknown format
}

// The wait for an answer that does not come is measured on the program's clock: a fake clock
// moved on past the time-out ends it long before that time has passed in earnest.
TEST_F(DdeTest, UnansweredTransactionWaitsOnTheProgramsClock) {
  Open();
  handler.Locked([&] { handler.pokeAnswer = DdeAnswer::None; });
  FakeClock clock;
  SetClock(&clock);
  const std::size_t pokesBefore = handler.Get(&Handler::pokes).size();
  // Once the poke has reached the handler, moves the fake clock to 9999 ms, one short of the 10000
  // ms time-out, and after a pause to 10000; the transaction must still be waiting after the first
  // step.
  std::thread mover([&] {
    // Once the poke is waiting for its answer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (handler.Get(&Handler::pokes).size() == pokesBefore && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.AdvanceMs(9999);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.AdvanceMs(1);
  });
  Bytes frame{0x09, 0xAA, 0xE0, 0x7E, 0x00, 0x00, 0x00, 0x10, 0x05, 0x00};
  const auto start = std::chrono::steady_clock::now();
  const bool acked = client.ClientTransaction(frame.data(), frame.size(), "CtiSend0", fmt, XTYP_POKE, 10000);
  const auto took = std::chrono::steady_clock::now() - start;
  mover.join();
  SetClock(nullptr);
  EXPECT_FALSE(acked);
  // The fake clock starts at 0, so the steps of 9999 and 1 land exactly on the time-out.
  EXPECT_EQ(clock.NowMs(), 10000);
  EXPECT_GE(took, std::chrono::milliseconds(200));  // not before the clock reached the time-out
  // Far below the 10 s the time-out would take in real time.
  EXPECT_LT(took, std::chrono::seconds(5));
}

// A server that has stopped accepts nothing; the system queues a few connections for it and
// then refuses more. No attempt waits beyond its own time-out, however many there are.
TEST_F(DdeTest, ConnectingToAStoppedServerNeverWaitsBeyondItsTimeOut) {
  ASSERT_TRUE(server.Listen("CtiServer", "Cti"));
  // Paused, the server accepts nothing, so each attempt must end at its own 20 ms time-out.
  server.SetPaused(true);
  ASSERT_TRUE(client.Initialize(Recorder(), APPCMD_CLIENTONLY));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    EXPECT_FALSE(client.Connect("CtiServer", "Cti", nullptr, 20)) << i;
    EXPECT_EQ(client.LastFailure(), DdeFailure::NoAnswer) << i;
  }
  // 40 attempts of 20 ms come to 0.8 s; the 5 s bound shows that no attempt waited far beyond its
  // time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(client.Connected());

  // Going on, it works through what queued up; then a new conversation comes up.
  server.SetPaused(false);
  // Connect is retried while pumping, as the resumed server may first work through the queued
  // connections.
  EXPECT_TRUE(PumpUntil([&] { return client.Connect("CtiServer", "Cti", nullptr, 1000); }));
  EXPECT_EQ(client.LastFailure(), DdeFailure::None);
}

TEST_F(DdeTest, AdviseDataReachesTheCallbackOnTheGuiThreadInOrder) {
  Open();
  // Two advises on different items must arrive in the order they were posted.
  ASSERT_TRUE(Advise({1, 2, 3}));
  ASSERT_TRUE(Advise({4}, "CtiSend7"));
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0].type, XTYP_ADVDATA);
  EXPECT_EQ(got[0].format, fmt);
  EXPECT_EQ(got[0].item, "CtiSend0");
  EXPECT_EQ(got[0].data, (Bytes{1, 2, 3}));
  // The callback ran on the test thread that pumps the loop.
  EXPECT_EQ(got[0].thread, std::this_thread::get_id());
  EXPECT_EQ(got[1].item, "CtiSend7");
  // The server hears the DDE_FACK the Recorder returned for each advise.
  ASSERT_TRUE(PumpUntil([&] { return handler.Get(&Handler::adviseAnswers).size() == 2; }));
  EXPECT_EQ(handler.Get(&Handler::adviseAnswers), (std::vector<unsigned>{DDE_FACK, DDE_FACK}));

  // Data larger than any frame travels whole; cutting it is the receiver's business.
  Bytes big(300, 0x5A);
  ASSERT_TRUE(Advise(big));
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 3; }));
  EXPECT_EQ(got[2].data, big);

  // The callback may not start a transaction of its own.
  tryTransactionInCallback = true;
  ASSERT_TRUE(Advise({9}));
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 4; }));
  // False replaces the initial true, so the attempt was made and refused.
  EXPECT_FALSE(transactionInCallback);
}

TEST_F(DdeTest, AdviseDataDuringATransactionWaitsAndKeepsItsOrder) {
  Open();
  // The handler posts two advises from inside the poke, before answering it.
  handler.Locked([&] { handler.adviseBeforeAck = {{0x11}, {0x22}}; });
  EXPECT_TRUE(client.ClientTransaction("p", 1, "CtiSend0", fmt, XTYP_POKE, 10000));
  EXPECT_TRUE(got.empty());  // not inside the transaction
  // Both are held by the client until the loop is pumped.
  EXPECT_EQ(client.PendingAdvise(), 2u);
  ASSERT_TRUE(Advise({0x33}));
  // The held data comes before the advise posted after the transaction.
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 3; }));
  EXPECT_EQ(got[0].data, Bytes{0x11});
  // The item is the one OnPoke posts under.
  EXPECT_EQ(got[0].item, "CtiSend3");
  EXPECT_EQ(got[1].data, Bytes{0x22});
  EXPECT_EQ(got[2].data, Bytes{0x33});
}

TEST_F(DdeTest, EndOfTheConversation) {
  Open();
  // The server ends it: data still waiting comes first, then one disconnect.
  handler.Locked([&] { handler.adviseBeforeAck = {{0x11}}; });
  EXPECT_TRUE(client.ClientTransaction("p", 1, "CtiSend0", fmt, XTYP_POKE, 10000));
  server.Disconnect(Conv());
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0].type, XTYP_ADVDATA);
  EXPECT_EQ(got[1].type, XTYP_DISCONNECT);
  EXPECT_FALSE(client.Connected());
  // Pumping 100 ms more shows that no second disconnect arrives.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(handler.Get(&Handler::disconnects), 1);
  // No transaction without a conversation.
  EXPECT_FALSE(client.ClientTransaction("p", 1, "CtiSend0", fmt, XTYP_POKE, 100));

  // The client ends it: the server hears of it, the own callback does not.
  DdeConvContext ctx;
  // A new conversation after the server ended the last one.
  ASSERT_TRUE(client.Connect("CtiServer", "Cti", &ctx));
  client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return handler.Get(&Handler::disconnects) == 2; }));
  // Still 2 entries: the client's own disconnect does not reach its callback.
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(DdeTest, TheSocketPath) {
  std::string path = dir + "/CtiServer.Cti";
  // Anything but a socket at the path is left alone.
  ASSERT_TRUE(AtomicSave(path, "keep"));
  std::string error;
  EXPECT_FALSE(server.Listen("CtiServer", "Cti", &error));
  EXPECT_NE(error.find("not a socket"), std::string::npos);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, text));
  EXPECT_EQ(text, "keep");
  unlink(path.c_str());

  // A socket left behind by a dead server is replaced.
  {
    // Binding and then closing leaves a socket file that no one listens on, as a dead server
    // would.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }
  ASSERT_TRUE(server.Listen("CtiServer", "Cti", &error)) << error;

  // A live one is not.
  Handler other;
  // A second server on the same name finds the first one alive and refuses.
  DdeServer second(other);
  EXPECT_FALSE(second.Listen("CtiServer", "Cti", &error));
  EXPECT_NE(error.find("another server"), std::string::npos);

  server.Stop();
  // Stop removes its socket file.
  EXPECT_FALSE(FileExists(path));

  // A folder name of 120 x's makes the path longer than sun_path can hold, so Listen reports it as
  // too long.
  setenv("CTI_DDE_DIR", (dir + "/" + std::string(120, 'x')).c_str(), 1);
  EXPECT_FALSE(server.Listen("CtiServer", "Cti", &error));
  EXPECT_NE(error.find("too long"), std::string::npos);
}
