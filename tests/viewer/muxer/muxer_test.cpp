// The RTP muxer: what reaches the transport (media frames, keep-alives in virtual time),
// talk-back mute, a refused send, and stop with a full queue.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_log.h"
#include "support/virtual_clock.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/ref_pool.h"
#include "viewer/utils/timer.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::VirtualClock;
using lintel::testing::waitUntil;

namespace {

using Bytes = std::vector<uint8_t>;

// A transport stand-in: keeps every frame it is given (len + 4 bytes from the start of buf,
// as the TCP peers send them). Writes can be held at a gate and the n-th write refused.
struct Transport {
  pin_t base{};
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Bytes> frames;
  std::vector<int> offsets;
  bool gate_closed = false;
  int refuse_at = -1;
  int writes = 0;
  std::atomic<bool> inside{false};

  Transport() {
    base.write = [](pin_t* self, avpacket_t* p) {
      auto* t = reinterpret_cast<Transport*>(self);
      std::unique_lock<std::mutex> lock(t->mutex);
      t->inside = true;
      t->cv.wait(lock, [&] { return !t->gate_closed; });
      t->inside = false;
      t->frames.emplace_back(p->buf, p->buf + p->len + RTP_INTERLEAVED_HEADER_SIZE);
      t->offsets.push_back(p->offset);  // the UDP transport sends len bytes from here
      bool refuse = t->writes++ == t->refuse_at;
      t->cv.notify_all();
      if (refuse) {
        errno = EPIPE;
        return -1;
      }
      ref_pool_free(p);
      return 0;
    };
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex);
    gate_closed = false;
    cv.notify_all();
  }
  std::vector<Bytes> all() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames;
  }
  std::vector<Bytes> keepalives() {
    std::vector<Bytes> out;
    for (auto& f : all())
      if (f.size() > 1 && f[1] == RTP_CHANNEL_KEEPALIVE) out.push_back(f);
    return out;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames.size();
  }
};

class Muxer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = clock_.clock();
    ASSERT_EQ(timer_heap_init_with_clock(&c), 0);
    ASSERT_EQ(ref_pool_create(&pool_, (int)AVPACKET_SIZE(1500), 400), 0);
    Osrtp_session_init(&audio_, PAYLOAD_TYPE_GSM, 0x0A0B0C0D);
    Osrtp_session_init(&video_, PAYLOAD_TYPE_H264, 0x01020304);
  }
  void TearDown() override {
    if (muxer_) rtp_muxer_destroy(muxer_);
    timer_heap_fini();
    EXPECT_EQ(ref_pool_free_count(&pool_), 400);
    ref_pool_destroy(&pool_);
  }
  void create(bool paused) {
    ASSERT_EQ(rtp_muxer_create(&muxer_, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264, paused), 0);
    ASSERT_EQ(muxer_->type, PIN_TYPE_RTP_MUXER);
    ASSERT_EQ(muxer_->set_output(muxer_, &transport_.base), 0);
  }
  avpacket_t* media(int kind, int payload_len, uint8_t fill = 0x5A) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    memset(p->buf + RTP_PAYLOAD_OFFSET, fill, (size_t)payload_len);
    if (kind == AVPACKET_KIND_AUDIO)
      rtp_packet_finish(&audio_, p, kind, PAYLOAD_TYPE_GSM, 0, payload_len);
    else
      rtp_packet_finish(&video_, p, kind, PAYLOAD_TYPE_H264, 1, payload_len);
    return p;
  }
  // Returns once the timer thread has run everything due now.
  void syncHeap() {
    std::atomic<bool> ran{false};
    timer_entry_t probe;
    timer_entry_init(&probe, 1, &ran, [](timer_heap_t*, timer_entry_t* e) {
      static_cast<std::atomic<bool>*>(e->user_data)->store(true);
    });
    time_val_t now = {0, 0};
    ASSERT_EQ(timer_heap_schedule(nullptr, &probe, &now), 0);
    timer_heap_clock_changed(nullptr);
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
  }
  // Returns once everything queued in the muxer so far has reached the transport.
  void flush() {
    size_t before = transport_.count();
    ASSERT_EQ(muxer_->write(muxer_, media(AVPACKET_KIND_VIDEO, 4, 0xEE)), 0);
    ASSERT_TRUE(waitUntil([&] {
      auto f = transport_.all();
      return f.size() > before && f.back().size() == 20 && f.back()[19] == 0xEE;
    }));
  }
  void advance(int64_t ms) {
    clock_.advance(ms);
    syncHeap();
  }

  VirtualClock clock_;
  ref_pool_t pool_{};
  rtp_session_t audio_, video_;
  Transport transport_;
  pin_t* muxer_ = nullptr;
};

}  // namespace

TEST_F(Muxer, KeepAlivesEveryOneAndAHalfSecondsWhileMuted) {
  create(true);
  ASSERT_EQ(muxer_->start(muxer_), 0);
  advance(1499);
  flush();
  EXPECT_TRUE(transport_.keepalives().empty());
  advance(1);
  ASSERT_TRUE(waitUntil([&] { return transport_.keepalives().size() == 1; }));
  advance(1500);
  ASSERT_TRUE(waitUntil([&] { return transport_.keepalives().size() == 2; }));
  advance(1500);
  ASSERT_TRUE(waitUntil([&] { return transport_.keepalives().size() == 3; }));

  std::set<uint32_t> ssrcs;
  for (const auto& k : transport_.keepalives()) {
    ASSERT_EQ(k.size(), 16u);
    EXPECT_EQ(Bytes(k.begin(), k.begin() + 12), (Bytes{0x24, 0x01, 0x00, 0x0C, 0x80, 0x7F, 0x00, 0x01, 0, 0, 0, 0}));
    ssrcs.insert((uint32_t)k[12] << 24 | (uint32_t)k[13] << 16 | (uint32_t)k[14] << 8 | k[15]);
  }
  EXPECT_EQ(ssrcs.size(), 3u);
  for (int offset : transport_.offsets) EXPECT_EQ(offset, RTP_INTERLEAVED_HEADER_SIZE);

  // Unmuted, the next tick sends nothing.
  rtp_muxer_audio_resume(muxer_);
  EXPECT_EQ(rtp_muxer_audio_paused(muxer_), 0);
  advance(1500);
  advance(1500);
  flush();
  EXPECT_EQ(transport_.keepalives().size(), 3u);
}

TEST_F(Muxer, AudioFrameGoesOutAsBuiltAndMutedAudioIsDropped) {
  create(false);
  ASSERT_EQ(muxer_->start(muxer_), 0);
  // 1600 samples of GSM are 10 frames of 33 bytes.
  ASSERT_EQ(muxer_->write(muxer_, media(AVPACKET_KIND_AUDIO, 330)), 0);
  ASSERT_TRUE(waitUntil([&] { return transport_.count() == 1; }));
  Bytes f = transport_.all()[0];
  ASSERT_EQ(f.size(), 346u);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 16),
            (Bytes{0x24, 0x00, 0x01, 0x56, 0x80, 0x03, 0x00, 0x01, 0, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(Bytes(f.begin() + 16, f.end()), Bytes(330, 0x5A));

  rtp_muxer_audio_pause(muxer_);
  EXPECT_EQ(muxer_->write(muxer_, media(AVPACKET_KIND_AUDIO, 330)), 0);  // accepted...
  flush();
  EXPECT_EQ(transport_.count(), 2u);  // ...and never sent
  // Packets of other kinds are taken and released.
  avpacket_t* other = media(AVPACKET_KIND_AUDIO, 10);
  other->kind = AVPACKET_KIND_CONTROL;
  EXPECT_EQ(muxer_->write(muxer_, other), 0);
}

TEST_F(Muxer, OneRefusedSendStopsTheMuxer) {
  create(true);
  muxer_->start(muxer_);
  transport_.refuse_at = 0;
  EngineLogCapture log;
  avpacket_t* p = media(AVPACKET_KIND_VIDEO, 100);
  ASSERT_EQ(muxer_->write(muxer_, p), 0);
  ASSERT_TRUE(log.waitFor("]: send failed: Broken pipe\n"));
  ASSERT_TRUE(waitUntil([&] { return pin_is_stopped(muxer_) != 0; }));

  avpacket_t* later = media(AVPACKET_KIND_VIDEO, 100);
  EXPECT_EQ(muxer_->write(muxer_, later), -1);
  EXPECT_TRUE(log.contains("[WARN]"));
  EXPECT_TRUE(log.contains("]: rtp muxer stopped, ignore the packet\n"));
  ref_pool_free(later);  // refused: still ours
  advance(1500);
  advance(1500);
  EXPECT_EQ(transport_.count(), 1u);  // no keep-alive follows
}

TEST_F(Muxer, StopWithAFullAudioQueueQueuesItsStopPacketAtOnce) {
  create(false);
  muxer_->start(muxer_);
  transport_.gate_closed = true;
  ASSERT_EQ(muxer_->write(muxer_, media(AVPACKET_KIND_VIDEO, 10)), 0);
  ASSERT_TRUE(waitUntil([&] { return transport_.inside.load(); }));  // the sender is held
  EngineLogCapture log;
  for (int i = 0; i < 151; ++i) ASSERT_EQ(muxer_->write(muxer_, media(AVPACKET_KIND_AUDIO, 33)), 0);
  EXPECT_TRUE(log.contains("]: audio count :131 vqueue will fill,sleep some time\n"));
  EXPECT_EQ(ref_pool_free_count(&pool_), 400 - 151);  // the 151st was refused and released

  rtp_muxer_stop(muxer_);
  EXPECT_FALSE(log.contains("queue is full"));
  EXPECT_TRUE(log.contains("]: rtp muxer stop entry\n"));
  EXPECT_TRUE(log.contains("]: rtp muxer stop exit\n"));
  EXPECT_EQ(ref_pool_free_count(&pool_), 400 - 1);  // only the one being sent is still out
  transport_.open();
  rtp_muxer_destroy(muxer_);
  muxer_ = nullptr;
  EXPECT_EQ(transport_.count(), 1u);
}

// The send thread waiting for the next packet reads the stop packet and ends: destroy finds
// it gone, and nothing was a failure.
TEST_F(Muxer, StopEndsTheWaitingSenderQuietly) {
  EngineLogCapture log;
  for (int round = 0; round < 14; ++round) {
    SCOPED_TRACE(round);
    create(true);
    muxer_->start(muxer_);
    flush();
    rtp_muxer_stop(muxer_);
    rtp_muxer_destroy(muxer_);
    muxer_ = nullptr;
  }
  EXPECT_EQ(log.count("queue read failed"), 0);
  EXPECT_EQ(log.count("][ERRO]["), 0);
  EXPECT_EQ(log.count("][WARN]["), 0);
}

// The send thread ends on a refused send while the FIFO is full to the last node: stop must
// neither wait for room forever nor leave anything queued.
TEST_F(Muxer, StopAfterTheSenderEndedWithAFullQueueReturns) {
  create(true);
  muxer_->start(muxer_);
  transport_.gate_closed = true;
  transport_.refuse_at = 0;
  ASSERT_EQ(muxer_->write(muxer_, media(AVPACKET_KIND_VIDEO, 10)), 0);
  ASSERT_TRUE(waitUntil([&] { return transport_.inside.load(); }));
  EngineLogCapture log;
  std::thread audio([&] {
    for (int i = 0; i < 150; ++i) muxer_->write(muxer_, media(AVPACKET_KIND_AUDIO, 33));
  });
  for (int i = 0; i < 150; ++i) muxer_->write(muxer_, media(AVPACKET_KIND_VIDEO, 33));
  audio.join();
  for (int i = 0; i < 10; ++i) advance(1500);  // ten keep-alives fill the control reserve
  advance(1500);
  EXPECT_TRUE(log.contains("]: write rtcp to queue failed\n") ||
              log.contains("]: allocate packet from rtcp pool failed\n"));
  transport_.open();
  ASSERT_TRUE(log.waitFor("]: send failed: "));
  rtp_muxer_stop(muxer_);
  EXPECT_TRUE(log.contains("]: rtp muxer stop exit\n"));
  EXPECT_EQ(ref_pool_free_count(&pool_), 400);
}
