// The audio play stream: start reserve, one decoded buffer per period on absolute deadlines,
// silence when nothing has come or while paused, busy buffers, bad payloads, stop and start.
#include <gtest/gtest.h>
#include <gsm.h>

#include <mutex>
#include <vector>

#include "audio_test_support.h"
#include "support/engine_log.h"
#include "viewer/audio/audio_play.h"
#include "viewer/utils/ref_pool.h"

using namespace lintel::testing;

namespace {

// Plays GSM packets through the play stream into a fake device that keeps each posted buffer and
// the audio clock's time. The fixture writes packets from a pool of 40 and, at teardown, destroys
// the stream before checking that all 40 are free again. Paced tests wait until the stream has
// posted and sleeps on the clock, then advance it by one 200 ms period. Expected sound is made by
// decoding the same bytes with libgsm directly.
const audio_codec_param_t kParams = {8000, 0, 1, 1600, 3, ENGINE_CODEC_GSM};

// A play device that keeps what is posted, with the audio clock's time of each post.
struct FakeDevice {
  // The pin is embedded and its priv points back at this object, so a FakeDevice must not be
  // copied or moved after construction.
  play_pin_t pin{};
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> posted;
  std::vector<int64_t> posted_at_ms;
  // One buffer is enough because post copies it out before the next one is filled. 1600 samples of
  // 16 bits take 3200 bytes.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(3200);
  // Atomic because the test changes or reads these while the stream's loop is using the device.
  std::atomic<bool> busy{false};
  std::atomic<int> starts{0}, stops{0};
  // Optional flag owned by the test; null means that nobody is watching for the destroy call.
  std::atomic<bool>* destroyed = nullptr;

  static FakeDevice* of(play_pin_t* p) { return static_cast<FakeDevice*>(p->priv); }
  // The lambdas capture nothing, so they convert to the plain function pointers of the pin, and
  // each finds its device through priv.
  FakeDevice() {
    pin.type = PIN_TYPE_AUDIO_PLAY_DEVICE;
    pin.priv = this;
    pin.start = [](play_pin_t* p) { of(p)->starts++; return 0; };
    pin.stop = [](play_pin_t* p) { of(p)->stops++; };
    pin.destroy = [](play_pin_t* p) {
      if (of(p)->destroyed) *of(p)->destroyed = true;
    };
    // Busy is reported as a null buffer with length 0 and a return of 0, just as the real track
    // does when its ring is full.
    pin.getplaybuf = [](play_pin_t* p, uint8_t** buf, int* len) {
      FakeDevice* d = of(p);
      *buf = d->busy ? nullptr : d->buffer.data();
      *len = d->busy ? 0 : 3200;
      return 0;
    };
    pin.post = [](play_pin_t* p, int len) {
      FakeDevice* d = of(p);
      struct timespec now;
      audio_clock_now(&now);
      std::lock_guard<std::mutex> lock(d->mutex);
      // Copies only the posted length, so the recorded size shows what the stream asked to play;
      // len must not exceed 3200.
      d->posted.emplace_back(d->buffer.begin(), d->buffer.begin() + len);
      d->posted_at_ms.push_back(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
      return 0;
    };
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return posted.size();
  }
};

// An empty buffer also counts as all zero, so the tests check the size as well.
bool allZero(const std::vector<uint8_t>& v) {
  for (uint8_t b : v)
    if (b) return false;
  return true;
}

class PlayStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ref_pool_create(&pool_, AVPACKET_SIZE(1500), 40), 0);
    g_ = gsm_create();
  }
  void TearDown() override {
    // The stream may still hold queued packets, so it goes before the pool is counted and
    // destroyed. Tests that destroy it themselves set the pointer to null.
    if (stream_) audioplay_stream_destroy(stream_);
    EXPECT_EQ(ref_pool_free_count(&pool_), 40);  // every packet came back
    ref_pool_destroy(&pool_);
    gsm_destroy(g_);
  }
  void create(int paused) {
    ASSERT_EQ(audioplay_stream_create_on_device(&stream_, &kParams, paused, &device_.pin), 0);
  }
  // Ten GSM frames of a tone, the nth 200 ms of it.
  std::vector<uint8_t> payload(int n, int frames = 10) {
    // Makes the tone from its beginning and uses only the last 1600 samples, so successive
    // payloads join without a jump in phase: payload 2 starts at sample 3200.
    std::vector<int16_t> pcm = tone(800, 7000, (n + 1) * 1600);
    std::vector<uint8_t> out(static_cast<size_t>(frames) * 33);
    // Frames past the tenth wrap round to the start of the same 200 ms, since the samples end
    // there: frame 11 encodes from offset 160 again.
    for (int f = 0; f < frames; ++f)
      gsm_encode(g_, pcm.data() + n * 1600 + (f % 10) * 160, out.data() + f * 33);
    return out;
  }
  avpacket_t* packet(int seq, const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool_, 1));
    p->kind = AVPACKET_KIND_AUDIO;
    p->seq = seq;
    p->offset = 12;
    p->len = static_cast<int>(bytes.size());
    memcpy(p->buf + 12, bytes.data(), bytes.size());
    return p;
  }
  void write(int seq, const std::vector<uint8_t>& bytes) {
    avpacket_t* p = packet(seq, bytes);
    // A successful write hands the packet to the stream, while a refused one stays with the caller
    // and must be freed here or the pool count at teardown fails.
    if (audioplay_stream_write(stream_, p) != 0) ref_pool_free(p);
  }
  std::vector<uint8_t> decoded(const std::vector<uint8_t>& gsm_bytes) {
    // A GSM decoder carries state from frame to frame. Each call starts afresh, so payloads that
    // the stream plays in a row must be joined and decoded in one call to match.
    gsm d = gsm_create();
    std::vector<uint8_t> out(gsm_bytes.size() / 33 * 320);
    for (size_t f = 0; f < gsm_bytes.size() / 33; ++f)
      gsm_decode(d, const_cast<uint8_t*>(gsm_bytes.data() + f * 33), reinterpret_cast<gsm_signal*>(out.data() + f * 320));
    gsm_destroy(d);
    return out;
  }

  ref_pool_t pool_{};
  // One encoder serves the whole test and keeps its state between payloads, so the bytes depend on
  // the order of the payload calls.
  gsm g_ = nullptr;
  FakeDevice device_;
  pin_t* stream_ = nullptr;
};

TEST_F(PlayStream, FewerThanThreePacketsNeverStartTheDeviceAndStopStillEndsTheLoop) {
  EngineLogCapture log;
  create(0);
  write(1, payload(0));
  write(2, payload(1));
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  // The loop is still waiting for enough packets at this point, so stop has to end that wait as
  // well as a playing loop.
  audioplay_stream_stop(stream_);
  EXPECT_TRUE(log.contains("audio play stream stopped, exit loop"));
  EXPECT_EQ(device_.starts, 0);
  EXPECT_EQ(device_.stops, 0);
  EXPECT_EQ(device_.count(), 0u);
  EXPECT_EQ(audioplay_stream_queued(stream_), 0);  // stop released what was queued
}

TEST_F(PlayStream, PlaysEachPayloadAsOneBufferOnAbsoluteDeadlinesThenSilence) {
  EngineLogCapture log;
  AudioTestClock clock;
  int64_t t0 = clock.nowMs();
  create(0);
  std::vector<std::vector<uint8_t>> payloads;
  for (int i = 0; i < 4; ++i) payloads.push_back(payload(i));
  // The queue orders by sequence number, not by arrival, so these come out as 1, 2, 3, 4.
  for (int seq : {2, 1, 4, 3}) write(seq, payloads[static_cast<size_t>(seq - 1)]);  // reordered on the way
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  // The priming buffer and the first deadline (due at once) go back to back.
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 2 && clock.sleepers() == 1; }));
  // Posts 3 and 4 carry the last two payloads; post 5 finds the queue empty and is silence.
  for (size_t n = 3; n <= 5; ++n) {
    clock.advanceMs(200);
    ASSERT_TRUE(waitUntil([&] { return device_.count() == n && clock.sleepers() == 1; }));
  }
  // Stopping first ends the loop, so the posted buffers can then be read without the lock.
  audioplay_stream_stop(stream_);
  EXPECT_EQ(device_.starts, 1);
  EXPECT_EQ(device_.stops, 1);
  EXPECT_TRUE(log.contains("audio playing loop exit"));
  // Joined before decoding because the stream's decoder keeps its state across payloads; decoding
  // each one alone would differ after the first.
  std::vector<uint8_t> all;
  for (const auto& p : payloads) all.insert(all.end(), p.begin(), p.end());
  std::vector<uint8_t> expected = decoded(all);
  ASSERT_EQ(device_.posted.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(device_.posted[i].size(), 3200u);  // 330 bytes make exactly one buffer
    EXPECT_TRUE(std::equal(device_.posted[i].begin(), device_.posted[i].end(), expected.begin() + 3200 * i)) << i;
  }
  EXPECT_EQ(device_.posted[4].size(), 3200u);
  EXPECT_TRUE(allZero(device_.posted[4]));
  // The first two posts share t0, and the others follow 200 ms apart, with the silent one at t0 +
  // 600 on the same schedule.
  EXPECT_EQ(device_.posted_at_ms, (std::vector<int64_t>{t0, t0, t0 + 200, t0 + 400, t0 + 600}));
}

TEST_F(PlayStream, AllBuffersBusySkipsThePeriodWithoutTakingAPacket) {
  EngineLogCapture log;
  AudioTestClock clock;
  create(0);
  for (int seq = 1; seq <= 4; ++seq) write(seq, payload(seq - 1));
  // Set before start so that no buffer is available even for the first post.
  device_.busy = true;
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  ASSERT_TRUE(waitUntil([&] { return log.count("get play buf failed") == 1 && clock.sleepers() == 1; }));
  EXPECT_EQ(audioplay_stream_queued(stream_), 3);  // only the priming packet was taken
  clock.advanceMs(200);
  ASSERT_TRUE(waitUntil([&] { return log.count("get play buf failed") == 2 && clock.sleepers() == 1; }));
  EXPECT_EQ(audioplay_stream_queued(stream_), 3);
  EXPECT_EQ(device_.count(), 0u);
  device_.busy = false;
  // The two missed periods left the queue at 3. With a buffer free again, this period posts one
  // and takes one packet, leaving 2; missed periods are not made up in a burst.
  clock.advanceMs(200);
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 1 && clock.sleepers() == 1; }));
  EXPECT_EQ(audioplay_stream_queued(stream_), 2);
  audioplay_stream_stop(stream_);
}

TEST_F(PlayStream, PayloadsThatCannotBeDecodedPlaySilenceAndLongOnesStayInTheBuffer) {
  EngineLogCapture log;
  AudioTestClock clock;
  create(0);
  std::vector<uint8_t> broken = payload(2);
  // Byte 99 is 3 * 33, the first byte of the fourth frame. The three good frames before it are not
  // played either: the whole buffer becomes silence.
  broken[99] = 0x00;  // a frame without its signature
  std::vector<uint8_t> twelve = payload(1, 12);
  // One byte short of a single frame, so the length check refuses it.
  write(1, std::vector<uint8_t>(32, 0xD5));
  write(2, twelve);
  write(3, broken);
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 2 && clock.sleepers() == 1; }));
  clock.advanceMs(200);
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 3 && clock.sleepers() == 1; }));
  audioplay_stream_stop(stream_);
  EXPECT_TRUE(log.contains("input audio length error \n"));
  ASSERT_EQ(device_.posted.size(), 3u);
  EXPECT_EQ(device_.posted[0].size(), 3200u);
  EXPECT_TRUE(allZero(device_.posted[0]));
  EXPECT_EQ(device_.posted[1].size(), 3200u);
  // Twelve frames are cut to the ten that fit, 330 bytes. The match with a fresh decoder also
  // shows that the refused payload before it left the codec's state untouched.
  std::vector<uint8_t> first_ten = decoded(std::vector<uint8_t>(twelve.begin(), twelve.begin() + 330));
  EXPECT_EQ(device_.posted[1], first_ten);
  EXPECT_EQ(device_.posted[2].size(), 3200u);
  EXPECT_TRUE(allZero(device_.posted[2]));
}

TEST_F(PlayStream, PausedStreamDropsWhatArrivesAndPlaysSilence) {
  EngineLogCapture log;
  AudioTestClock clock;
  create(1);
  for (int seq = 1; seq <= 3; ++seq) write(seq, payload(seq - 1));
  // While paused, write takes the packet and frees it instead of refusing it, so the caller has
  // nothing to release.
  EXPECT_EQ(audioplay_stream_queued(stream_), 0);  // released at once
  EXPECT_EQ(ref_pool_free_count(&pool_), 40);
  audioplay_stream_resume(stream_);
  // The sequence numbers start at 1 again, and the packets dropped during the pause do not stand
  // in their way.
  for (int seq = 1; seq <= 4; ++seq) write(seq, payload(seq - 1));
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 2 && clock.sleepers() == 1; }));
  audioplay_stream_pause(stream_);
  clock.advanceMs(200);
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 3 && clock.sleepers() == 1; }));
  EXPECT_TRUE(log.contains("audio stream paused"));
  EXPECT_TRUE(allZero(device_.posted[2]));
  EXPECT_EQ(device_.posted[2].size(), 3200u);
  // Of the four packets two were played and one was used up in silence, so a pause does not build
  // up delay.
  EXPECT_EQ(audioplay_stream_queued(stream_), 1);  // the packet of that period was used up
  EXPECT_FALSE(allZero(device_.posted[1]));
  audioplay_stream_stop(stream_);
}

TEST_F(PlayStream, StopStartAndWriteAtTheWrongTime) {
  EngineLogCapture log;
  create(0);
  audioplay_stream_stop(stream_);
  EXPECT_TRUE(log.contains("audio play stream not running"));
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  EXPECT_EQ(audioplay_stream_start(stream_), 0);
  EXPECT_TRUE(log.contains("audio play is running"));
  audioplay_stream_stop(stream_);
  avpacket_t* p = packet(1, payload(0));
  // The first stop has already logged the message expected below, so without clearing the log the
  // check would pass on the old line.
  log.clear();
  EXPECT_EQ(audioplay_stream_write(stream_, p), -1);  // the caller keeps it
  EXPECT_TRUE(log.contains("audio play stream not running"));
  ref_pool_free(p);
  // A stream whose device could not be made refuses to start.
  pin_t* deviceless = nullptr;
  // Creation succeeds without a device, and the failure shows only when the stream is started.
  ASSERT_EQ(audioplay_stream_create_on_device(&deviceless, &kParams, 0, nullptr), 0);
  EXPECT_EQ(audioplay_stream_start(deviceless), -1);
  audioplay_stream_destroy(deviceless);
  audio_codec_param_t bad = kParams;
  bad.sample_rate = 0;
  pin_t* none = nullptr;
  EXPECT_EQ(audioplay_stream_create2(&none, &bad, 0), -1);
  EXPECT_TRUE(log.contains("Invalied parameter"));
}

TEST_F(PlayStream, DestroyingAPlayingStreamStopsItFirst) {
  AudioTestClock clock;
  std::atomic<bool> destroyed{false};
  device_.destroyed = &destroyed;
  create(0);
  for (int seq = 1; seq <= 3; ++seq) write(seq, payload(seq - 1));
  ASSERT_EQ(audioplay_stream_start(stream_), 0);
  ASSERT_TRUE(waitUntil([&] { return device_.count() == 2 && clock.sleepers() == 1; }));
  audioplay_stream_destroy(stream_);
  // Keeps TearDown from destroying the stream a second time.
  stream_ = nullptr;
  EXPECT_EQ(device_.stops, 1);
  EXPECT_TRUE(destroyed);
}

}  // namespace
