// The DDE face seen through the bare stand-in client: which items carry the answers, which
// pokes it takes, and that the state survives the program's state file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "exchange_sim/dde_face.h"
#include "exchange_sim/exchange.h"
#include "platform/dde.h"
#include "platform/fdwatch.h"
#include "platform/messages.h"

using Bytes = std::vector<std::uint8_t>;

namespace {
struct Advised {
  std::string item;
  Bytes data;
};

// Runs the platform event loop in 20 ms waits until pred holds, and gives up with false after 5 s.
bool PumpUntil(const std::function<bool()>& pred) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    plat::WaitForWork(20);
    plat::PollWatchedFds();
  }
  return true;
}
}  // namespace

TEST(DdeFace, AnswersPokedFramesOnTheLowestLiveItem) {
  std::string tmpl = ::testing::TempDir() + "/ddeface-XXXXXX";
  std::string dir = mkdtemp(tmpl.data());
  // The face's path is built under CTI_DDE_DIR, so the test points it at its own temporary
  // directory.
  setenv("CTI_DDE_DIR", dir.c_str(), 1);
  sim::Exchange exchange;
  sim::DdeFace face(exchange);
  ASSERT_TRUE(face.Start());
  EXPECT_EQ(face.Path(), dir + "/CtiServer.Cti");
  sim::DdeFaults f;
  // Items 0 and 1 refuse advise loops, so only CtiSend2 to CtiSend9 can carry answers.
  f.refuseAdvise = {{0, -1}, {1, -1}};
  face.SetFaults(f);

  std::vector<Advised> got;
  plat::DdeClient client;
  ASSERT_TRUE(client.Initialize(
      [&](unsigned type, unsigned, const std::string& item, const plat::DdeData* d) -> unsigned {
        if (type == plat::XTYP_ADVDATA) got.push_back({item, Bytes(d->bytes, d->bytes + d->size)});
        return plat::DDE_FACK;
      },
      plat::APPCMD_CLIENTONLY));
  ASSERT_TRUE(client.Connect("CtiServer", "Cti", nullptr));
  unsigned cti = plat::RegisterClipboardFormat("Cti"), other = plat::RegisterClipboardFormat("Text");
  for (int k = 0; k < 10; ++k) {
    std::string item = "CtiSend" + std::to_string(k);
    EXPECT_EQ(client.ClientTransaction(nullptr, 0, item, cti, plat::XTYP_ADVSTART, 10000), k >= 2) << k;
  }
  // Item numbers stop at 9, and a loop in another clipboard format is refused.
  EXPECT_FALSE(client.ClientTransaction(nullptr, 0, "CtiSend10", cti, plat::XTYP_ADVSTART, 10000));
  EXPECT_FALSE(client.ClientTransaction(nullptr, 0, "CtiSend5", other, plat::XTYP_ADVSTART, 10000));
  EXPECT_EQ(face.AdviseLoops(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));

  Bytes login = sim::MakeFrame(0x7E, 0xFF, 0, 0x10, 0, {0x29, 14});
  // Pokes on item 1 or in the wrong format are refused and do not reach the exchange.
  EXPECT_FALSE(client.ClientTransaction(login.data(), login.size(), "CtiSend1", cti, plat::XTYP_POKE, 10000));
  EXPECT_FALSE(client.ClientTransaction(login.data(), login.size(), "CtiSend0", other, plat::XTYP_POKE, 10000));
  EXPECT_FALSE(exchange.LoggedIn());
  ASSERT_TRUE(client.ClientTransaction(login.data(), login.size(), "CtiSend0", cti, plat::XTYP_POKE, 10000));
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 1; }));
  // The answer is advised on the lowest item that has a loop, here item 2.
  EXPECT_EQ(got[0].item, "CtiSend2");
  ASSERT_EQ(got[0].data.size(), 12u);  // [count][frame 1..count]
  EXPECT_EQ(got[0].data[0], 0x0B);
  EXPECT_EQ(got[0].data[7], 0x18);
  EXPECT_EQ(got[0].data[10], 0x29);
  EXPECT_TRUE(exchange.LoggedIn());
  // All three login pokes count, the two refused ones included.
  EXPECT_EQ(face.Stats().pokes, 3);

  // A poke that is no frame gets acknowledged and answered with nothing.
  EXPECT_TRUE(client.ClientTransaction("xy", 2, "CtiSend0", cti, plat::XTYP_POKE, 10000));
  // SendFrame puts a frame from the exchange out on an advise loop without any poke.
  EXPECT_TRUE(face.SendFrame(exchange.MakePoll()));
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[1].data[8], 32);

  // SendRaw targets one item and fails where no loop is open; item 9 has one, which gives the
  // third advise.
  EXPECT_FALSE(face.SendRaw({1, 2, 3}, 0));  // no loop on item 0
  EXPECT_TRUE(face.SendRaw({1, 2, 3}, 9));
  face.Disconnect();
  // A disconnect from the face's side ends the client's conversation.
  ASSERT_TRUE(PumpUntil([&] { return !client.Connected(); }));
  EXPECT_EQ(got.size(), 3u);
  face.Stop();
  unsetenv("CTI_DDE_DIR");
}
