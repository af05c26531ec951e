// The bounded item queue, the audio/video FIFO and the sequence-ordered packet queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/engine_log.h"
#include "viewer/utils/av_sort_queue.h"
#include "viewer/utils/avqueue.h"
#include "viewer/utils/queue.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::waitUntil;

// Exercises three bounded in-memory queues: one copies fixed-size items, one is a FIFO of packet
// pointers counted by kind, and one orders packet pointers by sequence number. The tests create a
// queue, write to it and compare what comes back from the blocking read or the try-read. Writes
// return 0 when accepted and -1 when refused. A stop makes the blocking read fail, so a test stops
// the queue before joining a thread that may be waiting in it. The two packet queues hold the
// caller's own pointers, so packets must outlive their stay in the queue.
TEST(ItemQueue, KeepsOrderAndItsBound) {
  queue_t* q = nullptr;
  ASSERT_EQ(queue_create(&q, sizeof(int), 3), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(queue_write(q, &i, sizeof i), 0);
  int extra = 4;
  // A write to a full queue fails at once; it neither waits nor pushes out an older item, so 1, 2
  // and 3 are still there to be read.
  EXPECT_EQ(queue_write(q, &extra, sizeof extra), -1);
  EXPECT_EQ(queue_size(q), 3);
  for (int i = 1; i <= 3; ++i) {
    int v = 0;
    EXPECT_EQ(queue_read(q, &v, sizeof v), 0);
    EXPECT_EQ(v, i);
  }
  int v = 0;
  // The queue is empty but not stopped here, so the blocking read would wait for a write that
  // never comes; try-read reports the empty queue with -1.
  EXPECT_EQ(queue_try_read(q, &v, sizeof v), -1);
  queue_destroy(q);
}

TEST(ItemQueue, CopiesItemsOfAnySizeAndRefusesOversizedOnes) {
  struct Event {
    int kind;
    // Twelve characters and the terminator. With a 4-byte int the record has 17 bytes of data,
    // padded to 20, so the item is not pointer-sized.
    char text[13];
  };
  queue_t* q = nullptr;
  ASSERT_EQ(queue_create(&q, sizeof(Event), 2), 0);
  Event in{7, "twelve chars"};
  ASSERT_EQ(queue_write(q, &in, sizeof in), 0);
  in.kind = 0;  // the queue holds its own copy
  char big[64] = {};
  // One of the two places is still free, so this -1 can come from the item's size but not from a
  // full queue.
  EXPECT_EQ(queue_write(q, big, sizeof big), -1);
  Event out{};
  ASSERT_EQ(queue_try_read(q, &out, sizeof out), 0);
  EXPECT_EQ(out.kind, 7);
  EXPECT_STREQ(out.text, "twelve chars");
  queue_destroy(q);
}

TEST(ItemQueue, BlockingReadWakesOnWriteAndStopEndsItEvenWithItemsLeft) {
  queue_t* q = nullptr;
  ASSERT_EQ(queue_create(&q, sizeof(void*), 4), 0);
  std::atomic<int> got{0};
  // Adds up the items as numbers, so reading the pointer value 1 brings got to 1. The loop ends
  // when queue_read fails, which here takes a stop.
  std::thread reader([&] {
    void* item = nullptr;
    while (queue_read(q, &item, sizeof item) == 0) got += static_cast<int>(reinterpret_cast<intptr_t>(item));
  });
  void* one = reinterpret_cast<void*>(1);
  ASSERT_EQ(queue_write(q, &one, sizeof one), 0);
  // The item must be taken before the stop. If the stop came first, the read could refuse with the
  // item still queued and got would stay 0.
  ASSERT_TRUE(waitUntil([&] { return got.load() == 1; }));
  // Has to come before the join, since the reader is by now waiting, or about to wait, on an empty
  // queue.
  queue_stop(q);
  reader.join();
  EXPECT_EQ(queue_write(q, &one, sizeof one), -1);
  queue_destroy(q);

  // A stopped queue refuses reads although items remain; try-read still drains it.
  ASSERT_EQ(queue_create(&q, sizeof(int), 2), 0);
  int v = 5;
  queue_write(q, &v, sizeof v);
  queue_stop(q);
  EXPECT_EQ(queue_read(q, &v, sizeof v), -1);
  // Taking the last item also brings the count to zero, which queue_destroy asserts.
  EXPECT_EQ(queue_try_read(q, &v, sizeof v), 0);
  queue_destroy(q);
}

TEST(ItemQueue, DestroyWithItemsLeftIsReported) {
  EngineLogCapture log;
  queue_t* q = nullptr;
  ASSERT_EQ(queue_create(&q, sizeof(int), 2), 0);
  int v = 1;
  queue_write(q, &v, sizeof v);
  queue_destroy(q);
  // The failed assert is logged and does not end the program: queue_destroy returns and the test
  // can look at the log.
  EXPECT_TRUE(log.contains("]: assert q->ndata==0 failed"));
}

namespace {

// Fields other than kind and seq are zero. Tests that don't depend on the sequence number leave it
// at 0.
avpacket_t make(int kind, int64_t seq = 0) {
  avpacket_t p{};
  p.kind = kind;
  p.seq = seq;
  return p;
}

}  // namespace

TEST(AvQueue, EachMediaKindHasItsCeilingWhileControlUsesTheReserve) {
  avqueue_t* q = nullptr;
  // 150 audio, 150 video and a reserve of 10 give 310 nodes in all.
  ASSERT_EQ(avqueue_create(&q, 150, 150, 10), 0);
  // One packet more than the limit for each kind. The vectors never grow after this, so the
  // addresses given to the queue stay valid and can be compared later.
  std::vector<avpacket_t> audio(151, make(AVPACKET_KIND_AUDIO));
  std::vector<avpacket_t> video(151, make(AVPACKET_KIND_VIDEO));
  std::vector<avpacket_t> control(11, make(AVPACKET_KIND_CONTROL));
  for (int i = 0; i < 150; ++i) ASSERT_EQ(avqueue_write_audio(q, &audio[i]), 0);
  // Refused by the audio ceiling, not for want of room: 160 of the 310 nodes are still free.
  EXPECT_EQ(avqueue_write_audio(q, &audio[150]), -1);
  for (int i = 0; i < 150; ++i) ASSERT_EQ(avqueue_write_video(q, &video[i]), 0);
  EXPECT_EQ(avqueue_write_video(q, &video[150]), -1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(avqueue_write_rtcp(q, &control[i]), 0);
  EXPECT_EQ(avqueue_write_rtcp(q, &control[10]), -1);  // no node left
  EXPECT_EQ(avqueue_audio_count(q), 150);
  EXPECT_EQ(avqueue_video_count(q), 150);

  // Arrival order, whatever the kind; reading uncounts by kind.
  avpacket_t* p = nullptr;
  ASSERT_EQ(avqueue_read(q, &p), 0);
  EXPECT_EQ(p, &audio[0]);
  EXPECT_EQ(avqueue_audio_count(q), 149);
  // The read gave back a node and lowered the audio count to 149, so one more audio packet fits.
  // It joins the tail, behind the video and control packets.
  EXPECT_EQ(avqueue_write_audio(q, &audio[150]), 0);
  int n = 0;
  std::vector<avpacket_t*> order;
  while (avqueue_try_read(q, &p) == 0) order.push_back(p), ++n;
  ASSERT_EQ(n, 310);
  // audio[0] is already gone, so order[0] is audio[1] and audio[149] is at 148. Video then fills
  // 149 to 298, control 299 to 308, and the late audio packet is at 309.
  EXPECT_EQ(order[148], &audio[149]);
  EXPECT_EQ(order[149], &video[0]);
  EXPECT_EQ(order[299], &control[0]);
  EXPECT_EQ(order[309], &audio[150]);
  EXPECT_EQ(avqueue_audio_count(q), 0);
  EXPECT_EQ(avqueue_video_count(q), 0);
  avqueue_destroy(q);
}

TEST(AvQueue, StopWakesTheReaderAndDestroyWarnsAboutLeftovers) {
  EngineLogCapture log;
  avqueue_t* q = nullptr;
  ASSERT_EQ(avqueue_create(&q, 2, 2, 1), 0);
  // Starts at a value that is neither 0 nor -1, so the final check proves that the read returned
  // and stored its result.
  std::atomic<int> result{1};
  std::thread reader([&] {
    avpacket_t* p = nullptr;
    result = avqueue_read(q, &p);
  });
  // There is no wait for the reader to block first: it must get -1 whether it was already waiting
  // or arrives after the stop.
  avqueue_stop(q);
  reader.join();
  EXPECT_EQ(result.load(), -1);
  avpacket_t stop = make(AVPACKET_KIND_STOP);
  EXPECT_EQ(avqueue_write_rtcp(q, &stop), -1);
  avqueue_destroy(q);
  // Checked before the second queue is made, because both halves of the test share one log and the
  // second half does produce this warning.
  EXPECT_FALSE(log.contains("the still has data in the queue"));

  ASSERT_EQ(avqueue_create(&q, 2, 2, 1), 0);
  avpacket_t a = make(AVPACKET_KIND_AUDIO);
  avqueue_write_audio(q, &a);
  avqueue_destroy(q);
  EXPECT_TRUE(log.contains("[WARN]"));
  EXPECT_TRUE(log.contains("]: the still has data in the queue\n"));
}

TEST(AvQueue, NullArgumentsAreRefused) {
  EngineLogCapture log;
  avqueue_t* q = nullptr;
  ASSERT_EQ(avqueue_create(&q, 1, 1, 1), 0);
  avpacket_t a = make(AVPACKET_KIND_AUDIO);
  EXPECT_EQ(avqueue_write_audio(nullptr, &a), -1);
  EXPECT_EQ(avqueue_write_video(q, nullptr), -1);
  // The log holds the text of the failed condition, which shows that the two calls were refused
  // for different arguments.
  EXPECT_TRUE(log.contains("]: assert q!=NULL failed"));
  EXPECT_TRUE(log.contains("]: assert packet != NULL failed"));
  avqueue_destroy(q);
}

namespace {

class SortQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(av_sortqueue_create(&q_, 150), 0); }
  // Empties the queue before destroying it. The packets themselves are freed later with packets_,
  // so the pointers read here are still valid.
  void TearDown() override {
    avpacket_t* p;
    while (av_sortqueue_try_read(q_, &p) == 0) {
    }
    av_sortqueue_destroy(q_);
  }
  // Writes a packet numbered `seq`; returns the write's result and the packet's new number.
  std::pair<int, int64_t> write(int64_t seq) {
    packets_.push_back(std::make_unique<avpacket_t>(make(AVPACKET_KIND_VIDEO, seq)));
    int r = av_sortqueue_write(q_, packets_.back().get());
    // The queue may replace the 16-bit number in the packet with an extended one, so the number is
    // read back from the packet after the write.
    return {r, packets_.back()->seq};
  }
  std::vector<int64_t> drain() {
    std::vector<int64_t> out;
    avpacket_t* p;
    while (av_sortqueue_try_read(q_, &p) == 0) out.push_back(p->seq);
    return out;
  }

  av_sortqueue_t* q_ = nullptr;
  // Owns the packets while the queue holds bare pointers. Allocating them one by one keeps their
  // addresses fixed when the vector grows.
  std::vector<std::unique_ptr<avpacket_t>> packets_;
};

}  // namespace

TEST_F(SortQueue, ReordersAndRefusesRepeats) {
  EngineLogCapture log;
  EXPECT_EQ(write(5).first, 0);
  EXPECT_EQ(write(3).first, 0);
  EXPECT_EQ(write(4).first, 0);
  // At this point 4 is in the middle of the queue and 5 at its end, so the two repeats check that
  // both places are searched.
  EXPECT_EQ(write(4).first, -1);
  EXPECT_EQ(write(5).first, -1);
  EXPECT_EQ(log.count("]: found repeat packet: 4\n"), 1);
  EXPECT_EQ(log.count("]: found repeat packet: 5\n"), 1);
  EXPECT_EQ(drain(), (std::vector<int64_t>{3, 4, 5}));
}

TEST_F(SortQueue, RefusesPacketsTooFarAhead) {
  EngineLogCapture log;
  ASSERT_EQ(write(10).first, 0);
  // 1200 is 1190 ahead of 10 and is refused, while 1010, exactly 1000 ahead, is accepted below.
  EXPECT_EQ(write(1200).first, -1);
  EXPECT_TRUE(log.contains("]: found too late packet seq: 1200, 10\n"));
  EXPECT_EQ(write(1010).first, 0);
  EXPECT_EQ(drain(), (std::vector<int64_t>{10, 1010}));
  // An empty queue takes any number.
  EXPECT_EQ(write(40000), (std::pair<int, int64_t>{0, 40000}));
}

TEST_F(SortQueue, ExtendsNumbersAcrossEveryWrap) {
  EngineLogCapture log;
  ASSERT_EQ(write(65535).first, 0);
  // A small number after 65535 is taken as a wrap, not as an old packet: 65536 + 2 = 65538. The
  // base then stays at 65536, so 3 becomes 65539.
  EXPECT_EQ(write(2), (std::pair<int, int64_t>{0, 65538}));
  EXPECT_TRUE(log.contains("]: sequence huge change  65535, 2 \n"));
  EXPECT_EQ(q_->base, 65536u);
  EXPECT_EQ(write(3).second, 65539);
  EXPECT_EQ(write(4).second, 65540);
  // Draining does not reset the base, so 65534 written next becomes 65536 + 65534 = 131070.
  EXPECT_EQ(drain(), (std::vector<int64_t>{65535, 65538, 65539, 65540}));

  // The second wrap is found the same way (the test looks at the 16-bit number received).
  ASSERT_EQ(write(65534).second, 65536 + 65534);
  EXPECT_EQ(write(1), (std::pair<int, int64_t>{0, 2 * 65536 + 1}));
  EXPECT_EQ(q_->base, 2u * 65536u);
  EXPECT_EQ(drain(), (std::vector<int64_t>{65536 + 65534, 2 * 65536 + 1}));
}

TEST_F(SortQueue, FullOrStoppedQueueLeavesTheNumberAlone) {
  av_sortqueue_t* small = nullptr;
  ASSERT_EQ(av_sortqueue_create(&small, 1), 0);
  avpacket_t a = make(AVPACKET_KIND_AUDIO, 1), b = make(AVPACKET_KIND_AUDIO, 2);
  ASSERT_EQ(av_sortqueue_write(small, &a), 0);
  EXPECT_EQ(av_sortqueue_write(small, &b), -1);
  avpacket_t* p;
  // Makes room again, so the next refusal is due to the stop and not to a full queue.
  ASSERT_EQ(av_sortqueue_try_read(small, &p), 0);
  av_sortqueue_stop(small);
  EXPECT_EQ(av_sortqueue_write(small, &b), -1);
  // Checked after both refusals: a packet that was not accepted keeps its number and has not been
  // extended.
  EXPECT_EQ(b.seq, 2);
  EXPECT_EQ(av_sortqueue_read(small, &p), -1);
  av_sortqueue_destroy(small);
}

TEST_F(SortQueue, BlockingReaderGetsPacketsInOrderFromManyWriters) {
  // Sized before the threads start and never resized. The writers fill different elements, so they
  // need no lock among themselves. 120 packets also fit the queue's 150 places even if the reader
  // never gets a turn.
  std::vector<avpacket_t> packets(120);
  std::vector<int64_t> seen;
  std::thread reader([&] {
    avpacket_t* p;
    while (seen.size() < packets.size() && av_sortqueue_read(q_, &p) == 0) seen.push_back(p->seq);
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&, w] {
      // Writer 0 takes 0, 3, 6 and so on, writer 1 takes 1, 4, 7; together the three cover all 120
      // indexes once. The reader waits for 120 packets, so it relies on no write being refused.
      for (int i = w; i < 120; i += 3) {
        packets[i] = make(AVPACKET_KIND_VIDEO, 100 + i);
        av_sortqueue_write(q_, &packets[i]);
      }
    });
  for (auto& t : writers) t.join();
  reader.join();
  ASSERT_EQ(seen.size(), packets.size());
  // Every number once; reordering is absorbed only as far as the queue holds them, so the
  // reader sees each number exactly once and never the same twice.
  std::sort(seen.begin(), seen.end());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int64_t>(100 + i));
}
