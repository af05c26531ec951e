// The timer heap: ordering, cancelling, re-arming, growth, the thread's sleep rule, virtual
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "support/engine_log.h"
#include "support/virtual_clock.h"
#include "viewer/utils/timer.h"
#include "support/patience.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::VirtualClock;
using lintel::testing::waitUntil;

namespace {

// Records the order in which entries ran (their user data is their number).
struct Recorder {
  // Guards ran, which the heap's own thread fills while the test thread reads it.
  std::mutex mutex;
  std::vector<intptr_t> ran;

  // The entry's user data is taken up by its number, so the callback finds its recorder through
  // the static pointer. That must be set before an entry runs.
  static void cb(timer_heap_t*, timer_entry_t* entry) {
    auto* self = static_cast<Recorder*>(current);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->ran.push_back(reinterpret_cast<intptr_t>(entry->user_data));
  }
  // Returns a copy made under the lock, so the caller can compare it while callbacks go on
  // running.
  std::vector<intptr_t> snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return ran;
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(mutex);
    return ran.size();
  }
  static inline Recorder* current = nullptr;
};

// Puts everything in the milliseconds and lets normalising carry the whole seconds: 1500 becomes
// {1, 500}.
time_val_t ms(int64_t v) {
  time_val_t t{0, v};
  time_val_normalize(&t);
  return t;
}

// A delay in milliseconds, passed where the heap wants a time_val_t pointer.
struct Ms {
  explicit Ms(int64_t v) : t(ms(v)) {}
  // Points into the object itself. A temporary such as Ms(10) lives until the end of the full
  // expression, so pass it straight to a call and don't keep the pointer.
  operator const time_val_t*() const { return &t; }
  time_val_t t;
};

// A heap without a thread, driven by poll in virtual time.
class ManualHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::current = &rec_;
    auto c = clock_.clock();
    // The 0 asks for a heap without a thread; the thread tests pass 1. Entries then run just when
    // the test polls.
    ASSERT_EQ(timer_heap_create(1000, &c, 0, &heap_), 0);
  }
  void TearDown() override {
    // The heap goes before the recorder is unset and before entries_ is freed, because it holds
    // plain pointers to those entries.
    timer_heap_destroy(heap_);
    Recorder::current = nullptr;
  }
  timer_entry_t* entry(intptr_t n) {
    // Allocated singly so that an entry's address stays the same when the vector grows; the heap
    // refers to entries by address.
    entries_.push_back(std::make_unique<timer_entry_t>());
    timer_entry_init(entries_.back().get(), 1, reinterpret_cast<void*>(n), &Recorder::cb);
    return entries_.back().get();
  }
  // Moves the clock forward, then polls until a pass runs nothing, since one pass is limited to 64
  // entries. With 100 entries due, the passes give 64, 36 and 0, and the result is 100.
  int runFor(int64_t msAhead) {
    clock_.advance(msAhead, heap_);
    int n = 0, r;
    time_val_t next;
    while ((r = timer_heap_poll(heap_, &next)) > 0) n += r;
    return n;
  }

  VirtualClock clock_;
  timer_heap_t* heap_ = nullptr;
  Recorder rec_;
  std::vector<std::unique_ptr<timer_entry_t>> entries_;
};

}  // namespace

// After normalising, the milliseconds are below 1000 in size and both parts have the same sign.
// {10, -1500} is 8500 ms and becomes {8, 500}; {-2, 500} is -1500 ms and becomes {-1, -500}.
TEST(TimeVal, NormalisesMilliseconds) {
  struct Case {
    time_val_t in, out;
  } cases[] = {
      {{10, 1500}, {11, 500}}, {{10, -1500}, {8, 500}}, {{0, -1500}, {-1, -500}},
      {{-2, 500}, {-1, -500}}, {{3, 999}, {3, 999}},    {{0, 2000}, {2, 0}},
  };
  for (auto& c : cases) {
    time_val_t t = c.in;
    time_val_normalize(&t);
    EXPECT_EQ(t.sec, c.out.sec) << c.in.sec << "," << c.in.msec;
    EXPECT_EQ(t.msec, c.out.msec) << c.in.sec << "," << c.in.msec;
  }
}

TEST(TimerSleep, WakesAtAboutHalfTheRemainingTime) {
  struct Case {
    time_val_t wait;
    int sleeps;
    time_t sec;
    long nsec;
  } cases[] = {
      {{5, 900}, 1, 102, 0},                // T >= 2: second S + T/2, zero nanoseconds
      {{1, 300}, 1, 100, 750000000},        // T = 1: 500 ms
      {{0, 800}, 1, 100, 650000000},        // 400 ms
      {{0, 3}, 1, 100, 251000000},          // 1 ms
      {{0, 1}, 0, 0, 0},                    // under 2 ms: no sleep
      {{0, 0}, 0, 0, 0},
      {{3600000, 0}, 1, 1800100, 0},        // empty heap
      {{0, 1700}, 1, 101, 100000000},       // normalised input is expected; 850 ms carries over
  };
  for (auto& c : cases) {
    struct timespec d = {};
    time_val_t w = c.wait;
    // The current time is 100 s and 250000 microseconds. For {0, 800} half the wait is 400 ms,
    // giving 100.65 s; for {5, 900} whole seconds are used, 100 + 5/2 = 102; for {0, 1700} the 850
    // ms carry over to 101.1 s.
    int r = timer_heap_sleep_deadline(100, 250000, &w, &d);
    EXPECT_EQ(r, c.sleeps) << c.wait.sec << "," << c.wait.msec;
    // When no sleep is wanted the deadline has no meaning, so it isn't compared.
    if (r) {
      EXPECT_EQ(d.tv_sec, c.sec) << c.wait.sec << "," << c.wait.msec;
      EXPECT_EQ(d.tv_nsec, c.nsec) << c.wait.sec << "," << c.wait.msec;
    }
  }
}

TEST_F(ManualHeap, RunsInDeadlineOrderWhateverTheSchedulingOrder) {
  timer_heap_schedule(heap_, entry(2), Ms(20));
  timer_heap_schedule(heap_, entry(1), Ms(10));
  // One millisecond before the first deadline. The next two steps reach exactly 10 and 20 ms, so
  // an entry runs at its due time and not later.
  EXPECT_EQ(runFor(9), 0);
  EXPECT_EQ(runFor(1), 1);
  EXPECT_EQ(runFor(10), 1);
  EXPECT_EQ(rec_.snapshot(), (std::vector<intptr_t>{1, 2}));

  // Many timers at random deadlines come out sorted.
  rec_.ran.clear();
  // A fixed seed, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<intptr_t> due;
  for (int i = 0; i < 500; ++i) {
    intptr_t d = static_cast<intptr_t>(rng() % 5000) * 1000 + i;  // distinct, spread over 5000 s
    due.push_back(d);
    // The number carries its own due second: second 42 with i = 7 gives 42007, and dividing by
    // 1000 gives back a delay of 42 s.
    time_val_t delay = {d / 1000, 0};
    timer_heap_schedule(heap_, entry(d), &delay);
  }
  // Fifty steps of 100 s pass the latest deadline, 4999 s. Many entries fall due in the same step,
  // so the order within a step is tested as well.
  for (int s = 0; s < 5000; s += 100) runFor(100 * 1000);
  std::vector<intptr_t> ran = rec_.snapshot();
  ASSERT_EQ(ran.size(), 500u);
  // Entries due in the same second may run in either order, so the comparison uses the seconds
  // alone.
  std::vector<intptr_t> bySecond = ran;
  for (auto& v : bySecond) v /= 1000;
  EXPECT_TRUE(std::is_sorted(bySecond.begin(), bySecond.end()));
  std::sort(due.begin(), due.end());
  std::sort(ran.begin(), ran.end());
  // Both lists are sorted by now, so this checks that no entry was lost or run twice, whatever the
  // order.
  EXPECT_EQ(ran, due);
}

TEST_F(ManualHeap, ZeroDelayRunsOnTheNextPassAndSixtyFourRunPerPass) {
  timer_heap_schedule(heap_, entry(0), Ms(0));
  time_val_t next;
  EXPECT_EQ(timer_heap_poll(heap_, &next), 1);
  EXPECT_EQ(next.sec, 3600000);  // empty again

  for (int i = 0; i < 100; ++i) timer_heap_schedule(heap_, entry(i), Ms(50));
  clock_.advance(50, heap_);
  // All 100 are due, but one pass stops at 64 and reports a zero wait; the next pass takes the
  // other 36.
  EXPECT_EQ(timer_heap_poll(heap_, &next), 64);
  EXPECT_EQ(next.sec, 0);
  EXPECT_EQ(next.msec, 0);  // the rest are due: no sleep
  EXPECT_EQ(timer_heap_poll(heap_, &next), 36);
}

TEST_F(ManualHeap, CancelBeforeAndAfterRunning) {
  EngineLogCapture log;
  timer_entry_t* a = entry(1);
  timer_entry_t* b = entry(2);
  timer_heap_schedule(heap_, a, Ms(10));
  timer_heap_schedule(heap_, b, Ms(10));
  // 1 means an entry was taken out of the heap. The last argument is stored as the entry's id, and
  // slot -1 marks it as idle.
  EXPECT_EQ(timer_heap_cancel(heap_, a, 0), 1);
  EXPECT_EQ(a->id, 0);
  EXPECT_EQ(a->slot_id, -1);
  EXPECT_TRUE(log.contains("[INFO]"));
  EXPECT_TRUE(log.contains("]: cancel timer: remove node\n"));
  EXPECT_EQ(runFor(10), 1);
  EXPECT_EQ(rec_.snapshot(), (std::vector<intptr_t>{2}));
  // Already ran: nothing to remove, but the id is stored.
  b->id = 1;
  EXPECT_EQ(timer_heap_cancel(heap_, b, 0), 0);
  EXPECT_EQ(b->id, 0);
  // Idle entry: 0 as well.
  EXPECT_EQ(timer_heap_cancel(heap_, a, 5), 0);
  EXPECT_EQ(a->id, 5);
}

TEST_F(ManualHeap, AnEntryAlreadyScheduledIsNotScheduledTwice) {
  EngineLogCapture log;
  timer_entry_t* a = entry(1);
  ASSERT_EQ(timer_heap_schedule(heap_, a, Ms(10)), 0);
  // Scheduling an entry again needs a cancel or a run first; the refused call leaves the count at
  // 1.
  EXPECT_EQ(timer_heap_schedule(heap_, a, Ms(20)), -1);
  EXPECT_TRUE(log.contains("]: assert entry is not scheduled failed"));
  EXPECT_EQ(timer_heap_count(heap_), 1);
  // A zero-filled entry counts as idle.
  timer_entry_t zeroed = {};
  zeroed.cb = &Recorder::cb;
  zeroed.user_data = reinterpret_cast<void*>(2);
  EXPECT_EQ(timer_heap_schedule(heap_, &zeroed, Ms(10)), 0);
  // Also needed because zeroed is a local: it has run and left the heap before it goes out of
  // scope.
  EXPECT_EQ(runFor(20), 2);
}

TEST_F(ManualHeap, CancelOfAnEntryWhoseSlotIsNotItsOwnIsRefused) {
  EngineLogCapture log;
  timer_entry_t* a = entry(1);
  timer_entry_t* b = entry(2);
  timer_heap_schedule(heap_, a, Ms(10));
  timer_heap_schedule(heap_, b, Ms(20));
  timer_entry_t fake = *a;  // a copy claims a's slot
  // The copy has a's slot number but another address. Cancel compares the pointer in that slot
  // with its argument, so it removes nothing and a still runs.
  EXPECT_EQ(timer_heap_cancel(heap_, &fake, 0), 0);
  EXPECT_TRUE(log.contains("]: assert entry == ht->heap[timer_node_slot] failed"));
  EXPECT_EQ(timer_heap_count(heap_), 2);
  EXPECT_EQ(runFor(20), 2);
}

TEST_F(ManualHeap, ReArmsFromInsideItsCallback) {
  struct Ticker {
    timer_entry_t entry;
    int ticks = 0;
  } ticker;
  // The callback is a plain function pointer and cannot capture, so the ticker reaches it through
  // the entry's user data.
  timer_entry_init(&ticker.entry, 1, &ticker, [](timer_heap_t* heap, timer_entry_t* e) {
    auto* t = static_cast<Ticker*>(e->user_data);
    // Re-arms after ticks 1 to 4 and not after the fifth, so the heap ends up empty.
    if (++t->ticks < 5) {
      time_val_t again{1, 500};
      // This succeeds because the entry counts as idle by the time its callback runs.
      EXPECT_EQ(timer_heap_schedule(heap, e, &again), 0);
    }
  });
  time_val_t first{1, 500};
  timer_heap_schedule(heap_, &ticker.entry, &first);
  // Each step is as long as the delay, so it gives one tick. The five steps beyond the fifth tick
  // show that nothing further runs.
  for (int i = 0; i < 10; ++i) runFor(1500);
  EXPECT_EQ(ticker.ticks, 5);
  EXPECT_EQ(timer_heap_count(heap_), 0);
}

TEST_F(ManualHeap, GrowsPastItsInitialRoomAndRunsEveryEntryOnce) {
  int before = timer_heap_capacity(heap_);
  // The heap has two places more than the 1000 asked for.
  EXPECT_EQ(before, 1002);
  std::vector<timer_entry_t*> all;
  for (int i = 0; i < 1001; ++i) {
    all.push_back(entry(i));
    // Delays of 1 to 7 ms keep new entries moving among the old ones, so their slot numbers change
    // while the heap grows.
    ASSERT_EQ(timer_heap_schedule(heap_, all.back(), Ms(1 + i % 7)), 0);
  }
  EXPECT_EQ(timer_heap_capacity(heap_), 2004);
  std::vector<int> slots;
  for (auto* e : all) slots.push_back(e->slot_id);
  std::sort(slots.begin(), slots.end());
  // Two entries with the same slot number would make cancel look at the wrong one, so the numbers
  // must still be distinct after the growth.
  EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end());
  // 10 ms passes the longest delay of 7 ms. The 1001 entries take several passes of at most 64,
  // which runFor adds up.
  EXPECT_EQ(runFor(10), 1001);
  std::vector<intptr_t> ran = rec_.snapshot();
  std::sort(ran.begin(), ran.end());
  for (int i = 0; i < 1001; ++i) ASSERT_EQ(ran[i], i);
}

// The heap's own thread, in virtual time.
TEST(TimerThread, RunsEntriesWhenVirtualTimeReachesThem) {
  Recorder rec;
  Recorder::current = &rec;
  VirtualClock clock;
  auto c = clock.clock();
  ASSERT_EQ(timer_heap_init_with_clock(&c), 0);
  timer_entry_t a, b;
  timer_entry_init(&a, 1, reinterpret_cast<void*>(1), &Recorder::cb);
  timer_entry_init(&b, 1, reinterpret_cast<void*>(2), &Recorder::cb);
  time_val_t fifteen{15, 0};
  // A null heap stands for the shared one that timer_heap_init_with_clock has just set up. The
  // later entry is scheduled first, so the order of running has to come from the deadlines.
  timer_heap_schedule(nullptr, &b, &fifteen);
  timer_heap_schedule(nullptr, &a, Ms(10));
  clock.advance(10);
  ASSERT_TRUE(waitUntil([&] { return rec.size() == 1; }));
  // 10 + 14989 = 14999 ms, just under the 15 s deadline.
  clock.advance(14989);
  clock.advance(0);
  EXPECT_EQ(rec.size(), 1u);  // one millisecond short
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return rec.size() == 2; }));
  EXPECT_EQ(rec.snapshot(), (std::vector<intptr_t>{1, 2}));
  timer_heap_fini();
  EXPECT_EQ(m_timer_heap, nullptr);
  // With the shared heap gone, a null argument no longer names a heap and the call is refused.
  EXPECT_EQ(timer_heap_schedule(nullptr, &a, &fifteen), -1);
  Recorder::current = nullptr;
}

TEST(TimerThread, CancelDuringACallbackReturnsZeroAndWaitCallbackWaitsForIt) {
  VirtualClock clock;
  auto c = clock.clock();
  timer_heap_t* heap = nullptr;
  ASSERT_EQ(timer_heap_create(1000, &c, 1, &heap), 0);
  // Static because the callback cannot capture. They are reset below so that a repeated run in the
  // same process starts afresh.
  static std::atomic<bool> entered, release, finished;
  entered = release = finished = false;
  timer_entry_t slow;
  timer_entry_init(&slow, 1, nullptr, [](timer_heap_t*, timer_entry_t*) {
    entered = true;
    while (!release) std::this_thread::yield();
    finished = true;
  });
  timer_heap_schedule(heap, &slow, Ms(5));
  clock.advance(5, heap);
  // The callback is now running and held in its loop, so the cancel below is sure to come in the
  // middle of it.
  ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
  // The entry left the heap before its callback began, so there is nothing to remove. The cancel
  // does not wait for the callback either; otherwise it would hang here, as release is still
  // false.
  EXPECT_EQ(timer_heap_cancel(heap, &slow, 0), 0);
  // Needs a thread of its own, since this one is about to wait for the callback that release ends.
  std::thread releaser([] {
    // Let the waiter below block first, then end the callback.
    release = true;
  });
  timer_heap_wait_callback(heap, &slow);
  // Set as the callback's last step, so it must be true once the wait has returned.
  EXPECT_TRUE(finished.load());
  releaser.join();
  timer_heap_destroy(heap);
}

TEST(TimerThread, RealClockEntryRunsAndAScheduleWakesALongSleep) {
  timer_heap_t* heap = nullptr;
  // A null clock selects real time, and 1 starts the heap's thread.
  ASSERT_EQ(timer_heap_create(10, nullptr, 1, &heap), 0);
  static std::atomic<int> ran;
  ran = 0;
  timer_entry_t e;
  timer_entry_init(&e, 1, nullptr, [](timer_heap_t*, timer_entry_t*) { ++ran; });
  // The thread sleeps on an empty heap (an hour); scheduling must wake it.
  time_val_t soon{0, 20};
  // Taken before the scheduling, so the measured time includes the whole delay.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(timer_heap_schedule(heap, &e, &soon), 0);
  ASSERT_TRUE(waitUntil([&] { return ran.load() == 1; }, lintel::testing::kPatience));
  // Due times have millisecond resolution, so it may run up to 1 ms early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
  timer_heap_destroy(heap);
}

TEST(TimerThread, SecondInitIsReported) {
  EngineLogCapture log;
  ASSERT_EQ(timer_heap_init(), 0);
  // The second init replaces the shared pointer despite the failed assert, so the first heap must
  // be remembered here to be destroyed by hand.
  timer_heap_t* first = m_timer_heap;
  ASSERT_EQ(timer_heap_init(), 0);
  EXPECT_TRUE(log.contains("]: assert m_timer_heap == NULL failed"));
  EXPECT_NE(m_timer_heap, first);
  // Ends just the second heap, the one the shared pointer names now.
  timer_heap_fini();
  timer_heap_destroy(first);
  EXPECT_TRUE(log.contains("]: freed timer_ids\n"));
}
