/*
 * Checks the order, timing and thread on which queued tasks run. The test thread acts as the main
 * thread: it pumps a ManualLoop by hand and moves its virtual clock with advance(), so delays cost
 * no real waiting. The global queue tests install such a loop first, then let tasks run on other
 * threads and post back through mainQueue(). Tasks capture locals by reference, so they must
 * finish before their test returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/manual_loop.h"

using namespace lintel::platform;
using namespace std::chrono_literals;

TEST(ManualLoop, RunsPostsInOrder) {
  ManualLoop loop;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) loop.post([&, i] { seen.push_back(i); });
  EXPECT_EQ(loop.runUntilIdle(), 5);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ManualLoop, DelayedPostsRunInDeadlineOrderInVirtualTime) {
  ManualLoop loop;
  std::vector<std::pair<int, long>> seen;
  auto start = loop.now();
  auto at = [&] { return std::chrono::duration_cast<Millis>(loop.now() - start).count(); };
  loop.postAfter(300ms, [&] { seen.push_back({3, at()}); });
  loop.postAfter(100ms, [&] { seen.push_back({1, at()}); });
  loop.postAfter(200ms, [&] { seen.push_back({2, at()}); });
  loop.postAfter(100ms, [&] { seen.push_back({4, at()}); });  // same deadline: after the first
  loop.runUntilIdle();
  EXPECT_TRUE(seen.empty());
  // Each task sees the clock at its own deadline (100, 100, 200), not at the 250 where the advance
  // ends.
  loop.advance(250ms);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(1, 100L));
  EXPECT_EQ(seen[1], std::make_pair(4, 100L));
  EXPECT_EQ(seen[2], std::make_pair(2, 200L));
  EXPECT_EQ(at(), 250);
  loop.advance(50ms);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3], std::make_pair(3, 300L));
}

TEST(ManualLoop, TaskPostedFromDelayedTaskRunsAtItsOwnDeadline) {
  ManualLoop loop;
  int fired = 0;
  // The inner delay counts from 100, when the outer task runs, so it is due at 200; counted from
  // the advance's end at 150, it would miss the second check.
  loop.postAfter(100ms, [&] { loop.postAfter(100ms, [&] { ++fired; }); });
  loop.advance(150ms);
  EXPECT_EQ(fired, 0);
  loop.advance(50ms);
  EXPECT_EQ(fired, 1);
}

TEST(ManualLoop, CancelStopsAPendingDelayedPost) {
  ManualLoop loop;
  int fired = 0;
  TaskId a = loop.postAfter(10ms, [&] { ++fired; });
  // Adding 10 tells the tasks apart: a total of 11 would mean the cancelled one ran too.
  TaskId b = loop.postAfter(20ms, [&] { fired += 10; });
  EXPECT_TRUE(loop.cancel(a));
  EXPECT_FALSE(loop.cancel(a));
  loop.advance(30ms);
  EXPECT_EQ(fired, 10);
  EXPECT_FALSE(loop.cancel(b));  // already run
}

TEST(ManualLoop, PostsFromManyThreadsRunOnceOnTheMainThread) {
  ManualLoop loop;
  constexpr int kThreads = 8, kPerThread = 500;
  std::atomic<int> offMain{0};
  int count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i)
        loop.post([&] {
          if (!loop.isMainThread()) ++offMain;
          ++count;
        });
    });
  EXPECT_TRUE(loop.runUntil([&] { return count == kThreads * kPerThread; }));
  for (auto& t : threads) t.join();
  // With every poster joined, a task run twice would now push the count past 4000.
  loop.runUntilIdle();
  EXPECT_EQ(count, kThreads * kPerThread);
  EXPECT_EQ(offMain.load(), 0);
}

TEST(GlobalQueues, RunTasksOffTheMainThreadAndHandBack) {
  ManualLoop loop;
  loop.install();
  std::atomic<int> ran{0};
  bool backOnMain = false;
  for (auto p : {QueuePriority::High, QueuePriority::Default, QueuePriority::Low})
    dispatchGlobal(p, [&] {
      EXPECT_FALSE(loop.isMainThread());
      // The atomic increment gives 3 to exactly one task, so one post goes back whatever order
      // they finish in.
      if (++ran == 3) mainQueue().post([&] { backOnMain = loop.isMainThread(); });
    });
  EXPECT_TRUE(loop.runUntil([&] { return backOnMain; }));
  drainGlobalQueues();
}

TEST(GlobalQueues, DelayedDispatchWaitsForVirtualTime) {
  ManualLoop loop;
  loop.install();
  std::atomic<bool> ran{false};
  dispatchGlobalAfter(2000ms, QueuePriority::Default, [&] { ran = true; });
  loop.advance(1999ms);
  // Without this wait, a task released too early might not have run yet and the check would pass
  // by luck.
  drainGlobalQueues();
  EXPECT_FALSE(ran);
  loop.advance(1ms);
  drainGlobalQueues();
  EXPECT_TRUE(ran);
}
