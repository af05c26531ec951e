/*
 * Follows reply records from raw bytes to delegate callbacks and checks the thread, the order and
 * the receiver of each. A fake link supplies the delegate, the main queue and the few state
 * setters that dispatchReplies needs. Most tests dispatch on a separate thread and then run the
 * manual loop on their own, so queued callbacks happen exactly when the test lets them. A replaced
 * operator new counts allocations, which shows that replies nobody takes cost none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "gateway/reply_delivery.h"
#include "platform/manual_loop.h"
#include "recording_delegate.h"
#include "reply_test_support.h"

using namespace lintel::gateway;
using namespace lintel::gateway::testing;
using lintel::platform::ManualLoop;

// Counts the allocations that the current thread makes while counting is on.
namespace {
// Both are per thread, so allocations made elsewhere in the process don't disturb the count.
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

// GCC sees free() of memory from this operator new as a mismatch when it inlines the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (tCounting) ++tAllocations;
  // malloc(0) may return null, which would look like a failure here, while operator new must
  // return a valid pointer for size 0; so at least one byte is requested.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Since operator new takes its memory from malloc, both the plain and the sized delete have to
// return it with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// What the reply path needs of the link, and nothing else.
struct FakeLink {
  explicit FakeLink(ManualLoop& loop) : loop(loop) {}
  std::weak_ptr<JNIOperatingDelegate> delegate() const {
    // The reader thread asks for the delegate while the test thread may set it. The weak pointer
    // is copied under the lock, and the link does not keep the delegate alive.
    std::lock_guard<std::mutex> lock(mutex);
    return delegate_;
  }
  void setDelegate(std::weak_ptr<JNIOperatingDelegate> d) {
    std::lock_guard<std::mutex> lock(mutex);
    delegate_ = std::move(d);
  }
  lintel::platform::MainQueue& mainQueue() const { return loop; }
  void sceneReplyArrived() { ++scenes; }
  void setBFlashRET(int value) { flash = value; }
  std::uint8_t languageType() const { return 1; }

  ManualLoop& loop;
  mutable std::mutex mutex;
  std::weak_ptr<JNIOperatingDelegate> delegate_;
  // Atomic because the reader thread writes them and the test thread reads them.
  std::atomic<int> scenes{0};
  std::atomic<int> flash{-1};
};

Bytes allRecords() {
  Bytes all;
  for (const auto& [op, bytes] : oneRecordPerOperation()) all = all + bytes;
  return all;
}

// Runs the dispatch on a thread of its own, as the link's reader does.
std::size_t dispatchOnReaderThread(FakeLink& link, const Bytes& bytes, std::thread::id* readerId = nullptr) {
  std::size_t consumed = 0;
  // A new thread for each call, so its ID differs from that of the test thread, which stays alive
  // meanwhile.
  std::thread reader([&] {
    if (readerId) *readerId = std::this_thread::get_id();
    consumed = dispatchReplies(link, bytes.data(), bytes.size());
  });
  // The join makes the writes to consumed and readerId visible here, and it means that all
  // queueing is done when the function returns.
  reader.join();
  return consumed;
}

}  // namespace

TEST(ReplyDelivery, EveryReplyReachesItsOperationOnItsThread) {
  ManualLoop loop;
  FakeLink link(loop);
  auto delegate = std::make_shared<RecordingDelegate>(Ops::all());
  link.setDelegate(delegate);
  const Bytes all = allRecords();
  std::thread::id readerId;
  EXPECT_EQ(dispatchOnReaderThread(link, all, &readerId), all.size());

  // The four reader-thread operations have been called already, on the reader thread.
  const std::vector<Op> readerOps{Op::ZigBeeInfo, Op::GetDeviceColorTemperature, Op::GetDeviceReceiveRSSI,
                                  Op::GetEffectiveDefense};
  // The loop has not run yet, so anything recorded so far was called directly during the dispatch.
  EXPECT_EQ(delegate->ops(), readerOps);
  for (const Call& c : delegate->calls()) EXPECT_EQ(c.thread, readerId);

  loop.runUntilIdle();
  std::vector<Op> mainOps;
  for (const auto& [op, bytes] : oneRecordPerOperation()) {
    // The expected main-thread order is the record order with the reader-thread operations left
    // out.
    if (!operationRunsOnReaderThread(op)) mainOps.push_back(op);
  }
  const std::vector<Call> calls = delegate->calls();
  ASSERT_EQ(calls.size(), readerOps.size() + mainOps.size());
  for (std::size_t i = 0; i < mainOps.size(); ++i) {
    // Main-thread calls come after the reader's in the list, hence the offset.
    EXPECT_EQ(calls[readerOps.size() + i].op, mainOps[i]) << i;
    EXPECT_EQ(calls[readerOps.size() + i].thread, std::this_thread::get_id());
  }
}

TEST(ReplyDelivery, DelegateReceivesOnlyWhatItImplements) {
  ManualLoop loop;
  FakeLink link(loop);
  // The delegate implements a single operation, so the other records must be consumed without
  // queueing a block.
  auto delegate = std::make_shared<RecordingDelegate>(Ops{Op::GetANewDevice});
  link.setDelegate(delegate);
  const Bytes all = allRecords();
  dispatchOnReaderThread(link, all);
  // runUntilIdle() returns how many blocks it ran, which shows what was queued even where no
  // callback followed.
  EXPECT_EQ(loop.runUntilIdle(), 1);  // one block queued: the device
  EXPECT_EQ(delegate->ops(), std::vector<Op>{Op::GetANewDevice});
}

TEST(ReplyDelivery, WithoutDelegateNothingIsQueued) {
  ManualLoop loop;
  FakeLink link(loop);
  const Bytes all = allRecords() + record(13, Bytes{1, 0} + lengthText("new")) + Bytes{0xFA, 1, 0x0A, 0, 0, 0, 0};
  EXPECT_EQ(dispatchOnReaderThread(link, all), all.size());
  EXPECT_EQ(loop.runUntilIdle(), 0);
  // The link's own state still follows the replies.
  EXPECT_EQ(link.scenes.load(), 1);
  EXPECT_EQ(link.flash.load(), -1);

  auto gone = std::make_shared<RecordingDelegate>(Ops::all());
  link.setDelegate(gone);
  // The link now holds an expired weak pointer, which has to behave like no delegate at all.
  gone.reset();
  dispatchOnReaderThread(link, all);
  EXPECT_EQ(loop.runUntilIdle(), 0);
}

TEST(ReplyDelivery, QueuedRepliesGoToTheDelegateOfTheMomentTheyRun) {
  ManualLoop loop;
  FakeLink link(loop);
  auto first = std::make_shared<RecordingDelegate>(Ops::all());
  auto second = std::make_shared<RecordingDelegate>(Ops{Op::GetDeviceState});
  auto third = std::make_shared<RecordingDelegate>(Ops{Op::GetDeviceLevel});
  link.setDelegate(first);
  // The bytes are a low-first 16-bit address, the upper part of the UID, the value and a zero:
  // device 0x21234 with state 1.
  const Bytes state = record(7, Bytes{0x34, 0x12, 0x02, 1, 0});
  const Bytes level = record(8, Bytes{0x34, 0x12, 0x02, 9, 0});
  dispatchOnReaderThread(link, state + level);
  // Both replies were queued while the first delegate was set. The delegate is looked up again
  // when a block runs, so the state goes to the second one and the level, which it does not
  // implement, is dropped.
  link.setDelegate(second);  // takes states only
  loop.runUntilIdle();
  EXPECT_TRUE(first->calls().empty());
  EXPECT_EQ(second->ops(), std::vector<Op>{Op::GetDeviceState});

  dispatchOnReaderThread(link, state);
  link.setDelegate(std::weak_ptr<JNIOperatingDelegate>());  // the hub stopped
  loop.runUntilIdle();
  // Still the one call from before: the second state was queued for this delegate, but none was
  // set when its block ran.
  EXPECT_EQ(second->calls().size(), 1u);
  EXPECT_TRUE(third->calls().empty());
}

TEST(ReplyDelivery, CallbacksKeepTheOrderOfTheRecords) {
  ManualLoop loop;
  FakeLink link(loop);
  auto delegate = std::make_shared<RecordingDelegate>(Ops{Op::GetDeviceState});
  link.setDelegate(delegate);
  Bytes many;
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    // Each record has its own address, so a swap of any two shows up. For i = 5 the UID is 0x10005
    // and the expected text "65541:1".
    many = many + record(7, Bytes{static_cast<std::uint8_t>(i), 0, 1, static_cast<std::uint8_t>(i % 2), 0});
    expected.push_back(std::to_string(deviceUid(static_cast<std::uint16_t>(i), 1)) + ":" + std::to_string(i % 2));
  }
  dispatchOnReaderThread(link, many);
  loop.runUntilIdle();
  std::vector<std::string> got;
  for (const Call& c : delegate->calls()) got.push_back(c.detail);
  EXPECT_EQ(got, expected);
}

TEST(ReplyDelivery, NoAllocationForRepliesTheDelegateDoesNotTake) {
  ManualLoop loop;
  FakeLink link(loop);
  auto delegate = std::make_shared<RecordingDelegate>(Ops{Op::GetANewDevice});
  link.setDelegate(delegate);
  Bytes others;
  for (const auto& [op, bytes] : oneRecordPerOperation()) {
    // The one operation the delegate takes is left out, since delivering it may allocate.
    if (op != Op::GetANewDevice) others = others + bytes;
  }
  tAllocations = 0;
  tCounting = true;
  // Called on this thread and not through the reader helper: the counter is per thread, and
  // starting a thread could allocate too. The records were built before counting began.
  const std::size_t consumed = dispatchReplies(link, others.data(), others.size());
  // Counting ends before the checks, so that allocations inside the test macros are not included.
  tCounting = false;
  EXPECT_EQ(consumed, others.size());
  EXPECT_EQ(tAllocations, 0);
  EXPECT_EQ(loop.runUntilIdle(), 0);
}
