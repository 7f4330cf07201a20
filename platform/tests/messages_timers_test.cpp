/*
 * Checks the message queue and the timers of plat. Before each test, QueueTest empties the queue
 * and the timer list and puts a FakeClock in place; after the test it undoes all three. With the
 * fake clock, AdvanceTime moves virtual time and fires due timers on the calling thread. Messages
 * are posted from other threads and drained on the test thread with WaitForWork and PeekMessage. A
 * disposer set per message number frees payloads that are never delivered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/timers.h"

using namespace plat;

namespace {
// Registered for WM_USER below, so a message dropped undelivered still releases the LocalAlloc
// block carried in its lParam.
void FreeBuffer(const MSG& m) { LocalFree(reinterpret_cast<void*>(m.lParam)); }

struct QueueTest : ::testing::Test {
  void SetUp() override {
    ResetMessageQueue();
    ResetTimers();
    SetClock(&clock);
  }
  void TearDown() override {
    ResetMessageQueue();
    ResetTimers();
    SetClock(nullptr);
  }
  // SetClock receives this member's address, so TearDown clears it before the fixture goes away.
  FakeClock clock;
};
}  // namespace

TEST_F(QueueTest, PostsArriveInOrderFromAnyThread) {
  HWND w = CreateWindowHandle();
  std::thread t([&] {
    for (int i = 0; i < 1000; ++i) PostMessage(w, WM_USER, i, 0);
  });
  std::vector<WPARAM> got;
  // Each wake drains everything queued, since one wake can cover many posts; the loop ends once
  // all 1000 have arrived.
  while (got.size() < 1000) {
    WaitForWork(1000);
    MSG m;
    while (PeekMessage(m)) got.push_back(m.wParam);
  }
  t.join();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(got[i], static_cast<WPARAM>(i));
}

TEST_F(QueueTest, UndeliverableMessagesAreDisposed) {
  SetDisposer(WM_USER, FreeBuffer);
  long before = LocalBlocksInUse();
  HWND w = CreateWindowHandle();
  EXPECT_TRUE(PostMessage(w, WM_USER, 13, reinterpret_cast<LPARAM>(LocalAlloc(256))));
  EXPECT_TRUE(PostMessage(w, WM_USER, 13, reinterpret_cast<LPARAM>(LocalAlloc(256))));
  EXPECT_EQ(LocalBlocksInUse(), before + 2);
  // Destroying the window runs the disposer on both queued messages, bringing the count back to
  // the baseline.
  DestroyWindowHandle(w);  // both queued buffers are freed
  EXPECT_EQ(LocalBlocksInUse(), before);
  // Posting to the destroyed handle fails, and the block made for it is disposed as well, so the
  // count stays at the baseline.
  EXPECT_FALSE(PostMessage(w, WM_USER, 13, reinterpret_cast<LPARAM>(LocalAlloc(256))));
  EXPECT_EQ(LocalBlocksInUse(), before);
  MSG m;
  EXPECT_FALSE(PeekMessage(m));
}

TEST_F(QueueTest, PostFromAnotherThreadWakesTheWaiter) {
  HWND w = CreateWindowHandle();
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessage(w, WM_CLOSE, 0, 0);
  });
  // The fixture's clock is fake, so the elapsed time is measured on a real one; staying below 4000
  // ms of the 5000 ms limit shows the post woke the wait.
  SystemClock real;
  auto start = real.NowMs();
  WaitForWork(5000);
  EXPECT_LT(real.NowMs() - start, 4000);
  MSG m;
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.message, WM_CLOSE);
  t.join();
}

TEST_F(QueueTest, TimersFireInTimeOrderOnTheVirtualClock) {
  std::vector<std::pair<int, std::int64_t>> fired;
  StartTimer({1, 4}, 9000, [&](std::uint64_t) { fired.push_back({4, clock.NowMs()}); });
  // Fires at 500 and arms {1, 3} again with a callback that does not re-arm, which fires at 1000;
  // together with {1, 4} at 9000 that gives three entries.
  StartTimer({1, 3}, 500, [&](std::uint64_t) {
    fired.push_back({3, clock.NowMs()});
    // a timer restarted from its own expiry goes on in time order
    if (clock.NowMs() < 1500) StartTimer({1, 3}, 500, [&](std::uint64_t) { fired.push_back({3, clock.NowMs()}); });
  });
  AdvanceTime(clock, 10000);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0], std::make_pair(3, std::int64_t{500}));
  EXPECT_EQ(fired[1], std::make_pair(3, std::int64_t{1000}));
  EXPECT_EQ(fired[2], std::make_pair(4, std::int64_t{9000}));
  EXPECT_EQ(NextTimerDueMs(), -1);
}

TEST_F(QueueTest, RestartMovesTheDeadlineAndStopCancels) {
  int fired = 0;
  std::uint64_t gen1 = SetTimer(7, 2, 1000, [&](std::uint64_t) { ++fired; });
  AdvanceTime(clock, 900);
  // Re-arming the same id at 900 moves its deadline from 1000 to 1900 and hands out a new
  // generation, so nothing fires at 1800 and one call comes at 1900.
  std::uint64_t gen2 = SetTimer(7, 2, 1000, [&](std::uint64_t g) {
    ++fired;
    EXPECT_NE(g, 0u);
  });
  EXPECT_NE(gen1, gen2);
  AdvanceTime(clock, 900);
  EXPECT_EQ(fired, 0);
  AdvanceTime(clock, 100);
  EXPECT_EQ(fired, 1);
  SetTimer(7, 2, 1000, [&](std::uint64_t) { ++fired; });
  // KillTimer reports whether a timer was armed: true for the first call, false once it is gone.
  EXPECT_TRUE(KillTimer(7, 2));
  EXPECT_FALSE(KillTimer(7, 2));
  AdvanceTime(clock, 5000);
  EXPECT_EQ(fired, 1);
}

TEST_F(QueueTest, TimersArmedFromOtherThreadsRunOnTheCallingThread) {
  std::atomic<int> fired{0};
  std::thread::id where;
  std::thread t([&] {
    for (int i = 0; i < 100; ++i) {
      StartTimer({2, static_cast<std::uintptr_t>(i)}, i, [&](std::uint64_t) {
        where = std::this_thread::get_id();
        ++fired;
      });
      // Every id divisible by 3 from 0 to 99 is stopped, 34 of them, leaving 66 that fire.
      if (i % 3 == 0) StopTimer({2, static_cast<std::uintptr_t>(i)});
    }
  });
  t.join();
  // Timers armed on the other thread fire only here, inside AdvanceTime, so each callback runs on
  // the test thread.
  AdvanceTime(clock, 200);
  EXPECT_EQ(fired.load(), 66);
  EXPECT_EQ(where, std::this_thread::get_id());
}
