// The reference-counted packet pool.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "support/engine_log.h"
#include "viewer/utils/avpacket.h"
#include "viewer/utils/ref_pool.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::waitUntil;

namespace {

// Tests a fixed pool of packets that return to it when their reference count reaches zero. An
// allocation sets the first count, addref raises it, and the two free calls lower it by one or by
// a given number; these take just the packet's address and rely on a hidden header in front of it.
// The fixture builds a pool of four packets for each test and destroys it afterwards. Destroying
// waits for packets still held, so a test must release all it took or its teardown blocks.
class RefPool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ref_pool_create(&pool_, AVPACKET_SIZE(1500), kCount), 0); }
  void TearDown() override { ref_pool_destroy(&pool_); }

  static constexpr int kCount = 4;
  ref_pool_t pool_;
};

}  // namespace

TEST_F(RefPool, HandsOutEveryPacketThenNoneAndReusesLeastRecentlyReleasedFirst) {
  std::vector<avpacket_t*> taken;
  for (int i = 0; i < kCount; ++i) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    ASSERT_NE(p, nullptr);
    // Aligned for the record and with the full data room usable.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(avpacket_t), 0u);
    // The last byte of the 1500-byte data room. It also serves as a mark to show later that a
    // reused packet keeps its old contents.
    p->buf[1499] = 0x5A;
    taken.push_back(p);
  }
  EXPECT_EQ(std::set<avpacket_t*>(taken.begin(), taken.end()).size(), static_cast<size_t>(kCount));
  // An exhausted pool answers with null at once; it does not wait for a release.
  EXPECT_EQ(ref_pool_alloc(&pool_, 1), nullptr);

  // Packet 2 is released before packet 0, against their order of allocation. Getting 2 back first
  // shows that the free packets form a first-in, first-out list, not a stack.
  ref_pool_free(taken[2]);
  ref_pool_free(taken[0]);
  EXPECT_EQ(ref_pool_alloc(&pool_, 1), taken[2]);
  EXPECT_EQ(ref_pool_alloc(&pool_, 1), taken[0]);
  // Not cleared on reuse.
  EXPECT_EQ(taken[0]->buf[1499], 0x5A);
  // Packets 2 and 0 were taken again above, so all four have one holder and need one release each.
  for (auto* p : taken) ref_pool_free(p);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
}

TEST_F(RefPool, ReturnsOnlyWhenTheLastHolderReleases) {
  void* p = ref_pool_alloc(&pool_, 2);
  // 2 + 1 makes three holders. Two releases leave one, and the third puts the packet back.
  ref_pool_addref(p, 1);
  ref_pool_free(p);
  ref_pool_free(p);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount - 1);
  ref_pool_free(p);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);

  void* q = ref_pool_alloc(&pool_, 3);
  // Drops two of the three references in one call, leaving one, so the packet stays out.
  ref_pool_free2(q, 2);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount - 1);
  ref_pool_free2(q, 1);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
}

TEST_F(RefPool, ConcurrentHoldersReturnThePacketExactlyOnce) {
  constexpr int kHolders = 8;
  constexpr int kRounds = 50;
  std::atomic<int> early{0};
  for (int round = 0; round < kRounds; ++round) {
    // The count covers all eight threads from the start, so none of them has to add a reference
    // before using the packet.
    void* p = ref_pool_alloc(&pool_, kHolders);
    ASSERT_NE(p, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> holders;
    for (int h = 0; h < kHolders; ++h)
      holders.emplace_back([&] {
        // Until the last holder has released it, the packet must not be back in the pool.
        if (released.load() < kHolders - 1 && ref_pool_free_count(&pool_) == kCount) ++early;
        // Counted before the release. During the check above this thread still has its own
        // reference, so a full pool there would mean the packet went back too soon.
        ++released;
        ref_pool_free(p);
      });
    for (auto& t : holders) t.join();
    ASSERT_EQ(ref_pool_free_count(&pool_), kCount);
  }
  EXPECT_EQ(early.load(), 0);

  // Volume: threads take, share and release packets at full speed.
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        void* p = ref_pool_alloc(&pool_, 2);
        // A null result gives nothing to release, so the round is simply skipped.
        if (!p) continue;
        // The count goes from 2 to 3 and is then given back as 1 and 2, mixing both release calls
        // under contention.
        ref_pool_addref(p, 1);
        ref_pool_free(p);
        ref_pool_free2(p, 2);
      }
    });
  for (auto& t : workers) t.join();
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
}

TEST_F(RefPool, SecondReleaseIsReportedAndThePoolStaysWhole) {
  EngineLogCapture log;
  void* p = ref_pool_alloc(&pool_, 1);
  ref_pool_free(p);
  // The count is already 0, so this call must log and change nothing; listing the packet as free a
  // second time would let two holders get it.
  ref_pool_free(p);
  EXPECT_EQ(log.count("]: invalide packet ref : 0"), 1);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
  // Still usable: all packets, each once.
  std::set<void*> all;
  // A packet listed twice would come out twice and leave fewer than four different addresses in
  // the set.
  for (int i = 0; i < kCount; ++i) all.insert(ref_pool_alloc(&pool_, 1));
  EXPECT_EQ(all.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(all.count(nullptr), 0u);
  for (void* x : all) ref_pool_free(x);
}

TEST_F(RefPool, DamagedHeaderIsReportedAndThePacketLeftAlone) {
  EngineLogCapture log;
  auto* p = static_cast<uint8_t*>(ref_pool_alloc(&pool_, 1));
  // The hidden header in front of the data starts with the magic number.
  uint32_t saved = 0;
  uint8_t* magic = p;
  // Searches backwards in steps of 4 bytes, up to 64, so the test needs no knowledge of the
  // header's size. On a match, magic is left pointing at the number to be damaged and later
  // restored.
  for (int back = 4; back <= 64 && saved != REF_POOL_MAGIC; back += 4) {
    magic = p - back;
    memcpy(&saved, magic, 4);
  }
  ASSERT_EQ(saved, REF_POOL_MAGIC);
  memset(magic, 0xEE, 4);
  ref_pool_free(p);
  ref_pool_addref(p, 1);
  // One report from the release and one from the addref. Neither changed the count, so after the
  // repair a single release is enough.
  EXPECT_EQ(log.count("]: memory overlapped\n"), 2);
  EXPECT_EQ(log.count("]: assert packet->magic == REF_POOL_MAGIC failed"), 2);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount - 1);
  // Without this repair the packet could not go back, and the teardown would wait for it.
  memcpy(magic, &saved, 4);
  ref_pool_free(p);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
}

TEST_F(RefPool, ReleasingMoreHoldersThanThereAreIsRefused) {
  EngineLogCapture log;
  void* p = ref_pool_alloc(&pool_, 1);
  // 1 - 2 would be negative, so the whole call is refused and the count stays at 1; it is not cut
  // down to zero.
  ref_pool_free2(p, 2);
  EXPECT_TRUE(log.contains("]: assert packet->ref>=0 failed"));
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount - 1);
  // The real holder still releases it properly.
  ref_pool_free(p);
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
}

TEST_F(RefPool, InvalidInitialCountIsRefused) {
  EngineLogCapture log;
  // A packet with no holder could never be released. The count is checked before a packet is
  // taken, so all four remain free.
  EXPECT_EQ(ref_pool_alloc(&pool_, 0), nullptr);
  EXPECT_TRUE(log.contains("]: assert (q!=NULL) && (out != NULL) && (default_ref>0) failed"));
  EXPECT_EQ(ref_pool_free_count(&pool_), kCount);
}

TEST(RefPoolLife, DestroyWaitsForTheLastHolder) {
  EngineLogCapture log;
  ref_pool_t pool;
  ASSERT_EQ(ref_pool_create(&pool, sizeof(avpacket_t), 1), 0);
  void* p = ref_pool_alloc(&pool, 1);
  std::atomic<bool> destroyed{false};
  // Runs on its own thread because the destroy call blocks until p is released below.
  std::thread destroyer([&] {
    ref_pool_destroy(&pool);
    destroyed = true;
  });
  // This log line shows that the destroy call has begun, so the next check sees a waiting call and
  // not a thread that has yet to start.
  ASSERT_TRUE(log.waitFor("]: entry\n"));
  EXPECT_FALSE(destroyed.load());
  EXPECT_FALSE(log.contains("]: success\n"));
  ref_pool_free(p);
  destroyer.join();
  EXPECT_TRUE(log.contains("]: success\n"));
}

TEST(RefPoolLife, NeverCreatedPoolIsDestroyedAtOnce) {
  // A zero-filled pool has no packets to wait for; the test passes if the call returns.
  ref_pool_t pool = {};
  ref_pool_destroy(&pool);
  SUCCEED();
}
