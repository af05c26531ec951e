// Talk-back capture: packets built from captured buffers, padding, the preprocessor's
// silence, the record stream's refusals, and the audio manager's shared sources.
#include <gtest/gtest.h>
#include <gsm.h>

#include <mutex>
#include <vector>

#include "audio_test_support.h"
#include "support/engine_log.h"
#include "support/temp_dir.h"
#include "viewer/audio/audio_manager.h"
#include "viewer/audio/audio_record.h"

using namespace lintel::testing;

namespace {

int be16(const std::vector<uint8_t>& f, size_t at) { return (f[at] << 8) | f[at + 1]; }

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override { audio_manager_init(); }
  void TearDown() override {
    for (pin_t* r : recorders_) recorder_destroy(r);
    EXPECT_EQ(audio_manager_source_count(), 0);
  }
  pin_t* make(int rate = 8000, int samples = 1600, int codec = ENGINE_CODEC_GSM) {
    pin_t* r = nullptr;
    if (audiomanager_create_recorder(&r, rate, 0, 1, samples, codec, 0) != 0) return nullptr;
    recorders_.push_back(r);
    return r;
  }
  // Captures `pcm` through the file backend (faster than real time) into `sinks`.
  void capture(const std::vector<int16_t>& pcm, std::vector<PacketSink*> sinks, size_t expect) {
    writeSamples(dir_.file("in.raw"), pcm);
    AudioBackend backend(AUDIO_BACKEND_FILE, dir_.file("in.raw"));
    AudioTestClock clock(true);
    std::vector<pin_t*> pins;
    for (PacketSink* s : sinks) {
      pin_t* r = make();
      ASSERT_NE(r, nullptr);
      r->set_output(r, s->pin());
      pins.push_back(r);
    }
    for (pin_t* r : pins) ASSERT_EQ(r->start(r), 0);
    for (PacketSink* s : sinks) ASSERT_TRUE(waitUntil([&] { return s->size() == expect; }));
    for (pin_t* r : pins) r->stop(r);
  }
  TempDir dir_;
  std::vector<pin_t*> recorders_;
};

TEST_F(Recorder, EachBufferOf200msBecomesOneRtpPacketOf342Bytes) {
  PacketSink sink;
  capture(tone(1000, 6000, 1600 * 3), {&sink}, 3);
  auto frames = sink.frames();
  uint32_t ssrc = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& f = frames[i];
    ASSERT_EQ(f.size(), 346u);  // the TCP frame
    EXPECT_EQ(f[0], 0x24);
    EXPECT_EQ(f[1], 0);
    EXPECT_EQ(be16(f, 2), 342);
    EXPECT_EQ(f[4], 0x80);
    EXPECT_EQ(f[5], 3);  // GSM, marker 0
    EXPECT_EQ(be16(f, 6), static_cast<int>(i + 1));
    EXPECT_EQ(f[8] | f[9] | f[10] | f[11], 0);  // timestamp 0
    uint32_t s = (uint32_t(f[12]) << 24) | (f[13] << 16) | (f[14] << 8) | f[15];
    if (i == 0) ssrc = s;
    EXPECT_EQ(s, ssrc);
    for (size_t at = 16; at < f.size(); at += 33) EXPECT_EQ(f[at] >> 4, 0xD) << "GSM frame signature";
    avpacket_t* p = sink.packets()[i];
    EXPECT_EQ(p->kind, AVPACKET_KIND_AUDIO);
    EXPECT_EQ(p->offset, 4);
    EXPECT_EQ(p->len, 342);
  }
}

// A pin that keeps the raw buffers handed to its write_buf.
struct BufferSink {
  pin_t pin{};
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> buffers;
  BufferSink() {
    pin.write_buf = [](pin_t* p, const uint8_t* data, int len) {
      auto* self = reinterpret_cast<BufferSink*>(p);
      std::lock_guard<std::mutex> lock(self->mutex);
      self->buffers.emplace_back(data, data + len);
      return len;
    };
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return buffers.size();
  }
};

TEST_F(Recorder, AShortBufferIsPaddedWithZerosToWholeFrames) {
  // A file that ends 3000 bytes into a buffer: the record device pads it with 200 zero bytes.
  std::vector<int16_t> pcm = tone(1000, 6000, 1600 + 1500);
  writeSamples(dir_.file("in.raw"), pcm);
  AudioBackend backend(AUDIO_BACKEND_FILE, dir_.file("in.raw"));
  AudioTestClock clock(true);
  BufferSink sink;
  pin_t* dev = nullptr;
  ASSERT_EQ(audiorecord_device_create(&dev, 8000, 0, 1, 1600), 0);
  EXPECT_EQ(dev->type, PIN_TYPE_AUDIO_RECORD_DEVICE);
  dev->set_output(dev, &sink.pin);
  ASSERT_EQ(dev->start(dev), 0);
  ASSERT_TRUE(waitUntil([&] { return sink.count() == 2; }));
  dev->stop(dev);
  dev->destroy(dev);
  ASSERT_EQ(sink.buffers[1].size(), 3200u);
  EXPECT_EQ(0, memcmp(sink.buffers[1].data(), pcm.data() + 1600, 3000));
  EXPECT_EQ(std::vector<uint8_t>(sink.buffers[1].begin() + 3000, sink.buffers[1].end()), std::vector<uint8_t>(200, 0));

  // Through the whole recorder such a buffer gives the ten frames of a whole one.
  PacketSink packets;
  capture(tone(1000, 6000, 1500), {&packets}, 1);
  EXPECT_EQ(packets.frames().at(0).size(), 346u);
}

TEST_F(Recorder, ARoomWithoutSpeechIsSentAsSilence) {
  // Low steady noise: once the preprocessor has judged it without speech, the frames are
  // zeroed before encoding and the viewer hears silence, not noise. The one preprocessor of
  // the process keeps what earlier streams taught it (a loud tone makes it slower to judge),
  // so the noise lasts long enough for it to settle whatever came before.
  constexpr size_t kBuffers = 40;
  std::vector<int16_t> noise(1600 * kBuffers);
  uint32_t x = 12345;
  for (auto& s : noise) {
    x = x * 1103515245 + 12345;
    s = static_cast<int16_t>(static_cast<int>((x >> 16) % 600) - 300);
  }
  PacketSink sink;
  capture(noise, {&sink}, kBuffers);
  EXPECT_GT(rms(noise.data() + 1600 * (kBuffers - 3), 4800), 150);
  // What GSM makes of zeros, once its state has settled.
  gsm g = gsm_create();
  gsm_signal zeros[160] = {};
  gsm_byte silent[33];
  for (int i = 0; i < 20; ++i) gsm_encode(g, zeros, silent);
  gsm_destroy(g);
  auto frames = sink.frames();
  for (size_t b = kBuffers - 3; b < kBuffers; ++b)
    for (size_t at = 16; at < frames[b].size(); at += 33)
      EXPECT_EQ(0, memcmp(frames[b].data() + at, silent, 33)) << "buffer " << b << " frame " << (at - 16) / 33;
}

TEST_F(Recorder, RecordersOfEqualParametersShareOneSourceAndEachGetsEveryPacket) {
  EngineLogCapture log;
  PacketSink a, b;
  capture(tone(1200, 6000, 1600 * 2), {&a, &b}, 2);
  EXPECT_EQ(log.count("there already has a same record source"), 1);
  EXPECT_EQ(recorder_source_of(recorders_[0]), recorder_source_of(recorders_[1]));
  EXPECT_EQ(a.frames(), b.frames());
  EXPECT_EQ(a.packets()[0], b.packets()[0]);  // one packet, shared by reference
  EXPECT_TRUE(log.contains("audio recorder is running, not need to start"));
}

TEST_F(Recorder, TheTableAndTheOutputsHaveRoomForEight) {
  EngineLogCapture log;
  AudioBackend backend(AUDIO_BACKEND_NULL);
  EXPECT_EQ(make(8000, 1600, 9), nullptr);  // no payload type for this codec
  EXPECT_TRUE(log.contains("unsupport audio codec: 9"));
  EXPECT_EQ(audio_manager_source_count(), 0);
  for (int i = 0; i < 8; ++i) ASSERT_NE(make(8000, 160 * (i + 1)), nullptr) << i;
  EXPECT_EQ(audio_manager_source_count(), 8);
  EXPECT_EQ(make(8000, 160 * 9), nullptr);
  EXPECT_TRUE(log.contains("to much audio recorders"));
  for (int i = 0; i < 7; ++i) ASSERT_NE(make(8000, 160), nullptr) << i;
  EXPECT_EQ(recorder_source_outputs(recorder_source_of(recorders_[0])), 8);
  EXPECT_EQ(make(8000, 160), nullptr);
  EXPECT_TRUE(log.contains("the recorder source's output is full"));
  // The refused request gave its reference back: destroying the pins frees every source
  // (checked when the test ends).
  EXPECT_EQ(audio_manager_source_count(), 8);
}

TEST_F(Recorder, RunningCountsOfASharedSource) {
  EngineLogCapture log;
  AudioBackend backend(AUDIO_BACKEND_NULL);
  pin_t* a = make();
  pin_t* b = make();
  pin_t* source = recorder_source_of(a);
  a->stop(a);
  EXPECT_TRUE(log.contains("recorder not running, not need stop"));
  a->start(a);
  b->start(b);
  EXPECT_EQ(recorder_source_running(source), 2);
  b->stop(b);  // started twice, stopped once: still capturing
  EXPECT_EQ(recorder_source_running(source), 1);
  EXPECT_EQ(audio_manager_source_count(), 1);
  a->stop(a);
  EXPECT_EQ(recorder_source_running(source), 0);
  EXPECT_EQ(audio_manager_source_count(), 0);  // left the table: the next request makes a new one
  pin_t* c = make();
  EXPECT_NE(recorder_source_of(c), source);
}

TEST(RecordStream, RefusesWhenStoppedAndDropsWhenItsPoolIsEmpty) {
  EngineLogCapture log;
  pin_t* s = nullptr;
  ASSERT_EQ(audiorecord_stream_create(&s, ENGINE_CODEC_GSM, 0), 0);
  PacketSink sink;
  s->set_output(s, sink.pin());
  std::vector<int16_t> pcm = tone(1000, 3000, 1600);
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
  for (int i = 0; i < AUDIO_RECORD_POOL_PACKETS; ++i) ASSERT_EQ(s->write_buf(s, bytes, 3200), 3200);
  EXPECT_EQ(s->write_buf(s, bytes, 3200), 0);
  EXPECT_TRUE(log.contains("not enought buffer"));
  sink.clear();
  EXPECT_EQ(s->write_buf(s, bytes, 3100), -1);  // not whole frames
  EXPECT_EQ(s->write_buf(s, bytes, 3200), 3200);
  sink.refuse(true);
  EXPECT_EQ(s->write_buf(s, bytes, 3200), 3200);
  EXPECT_TRUE(log.contains("audio record stream write packet failed"));
  s->stop(s);
  EXPECT_EQ(s->write_buf(s, bytes, 3200), -1);
  EXPECT_TRUE(log.contains("stream is stop"));
  sink.clear();
  s->destroy(s);
}

}  // namespace
