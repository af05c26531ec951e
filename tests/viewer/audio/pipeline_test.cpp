// A call's audio end to end: a tone captured through the file backend goes through the
// recorder and the RTP muxer to a transport, comes back through the RTP demuxer into the
// audio play stream, and is played through the file backend as the same tone.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "audio_test_support.h"
#include "support/engine_log.h"
#include "support/temp_dir.h"
#include "viewer/audio/audio_manager.h"
#include "viewer/audio/audio_play.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/muxer/rtp_muxer.h"
#include "viewer/rtp/rtp.h"
#include "viewer/utils/ref_pool.h"

using namespace lintel::testing;

namespace {

TEST(AudioPipeline, TalkBackThroughMuxerAndDemuxerPlaysAsTheToneThatWentIn) {
  TempDir dir;
  const double hz = 700;
  const int buffers = 3;
  writeSamples(dir.file("tone.raw"), tone(hz, 6000, 1600 * buffers));

  // Capture -> recorder -> muxer -> transport (kept by the sink).
  std::vector<std::vector<uint8_t>> frames;
  {
    PacketSink transport;
    AudioBackend backend(AUDIO_BACKEND_FILE, dir.file("tone.raw"));
    AudioTestClock clock(true);
    audio_manager_init();
    pin_t* muxer = nullptr;
    ASSERT_EQ(rtp_muxer_create(&muxer, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264, 0), 0);
    muxer->set_output(muxer, transport.pin());
    pin_t* rec = nullptr;
    ASSERT_EQ(audiomanager_create_recorder(&rec, 8000, 0, 1, 1600, ENGINE_CODEC_GSM, 0), 0);
    rec->set_output(rec, muxer);
    rec->start(rec);
    ASSERT_TRUE(waitUntil([&] { return transport.size() == buffers; }));
    rec->stop(rec);
    muxer->stop(muxer);
    frames = transport.frames();
    transport.clear();  // every packet back in its pool before the pins go
    muxer->destroy(muxer);
    rec->destroy(rec);
  }
  ASSERT_EQ(frames.size(), static_cast<size_t>(buffers));

  // Received datagrams (the RTP packet behind the frame header) -> demuxer -> play stream.
  AudioBackend backend(AUDIO_BACKEND_FILE, "", dir.file("played.raw"));
  AudioTestClock clock;
  ref_pool_t pool{};
  ASSERT_EQ(ref_pool_create(&pool, AVPACKET_SIZE(1500), 8), 0);
  pin_t* demuxer = nullptr;
  ASSERT_EQ(rtp_demuxer_create(&demuxer, PAYLOAD_TYPE_GSM, PAYLOAD_TYPE_H264), 0);
  const audio_codec_param_t params = {8000, 0, 1, 1600, 3, ENGINE_CODEC_GSM};
  pin_t* stream = nullptr;
  ASSERT_EQ(audioplay_stream_create2(&stream, &params, 0), 0);
  demuxer->set_output(demuxer, stream);
  for (const auto& f : frames) {
    auto* p = static_cast<avpacket_t*>(ref_pool_alloc(&pool, 1));
    p->offset = 0;
    p->len = static_cast<int>(f.size() - 4);
    memcpy(p->buf, f.data() + 4, f.size() - 4);
    ASSERT_EQ(demuxer->write(demuxer, p), 0);
  }
  EXPECT_EQ(audioplay_stream_queued(stream), buffers);
  ASSERT_EQ(stream->start(stream), 0);
  for (int n = 2; n <= buffers; ++n) {
    ASSERT_TRUE(waitUntil([&] {
      return readFile(dir.file("played.raw")).size() >= static_cast<size_t>(n - 1) * 3200 && clock.sleepers() == 2;
    }));
    clock.advanceMs(200);
  }
  ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("played.raw")).size() >= buffers * 3200u; }));
  stream->stop(stream);
  stream->destroy(stream);
  demuxer->destroy(demuxer);
  EXPECT_EQ(ref_pool_free_count(&pool), 8);
  ref_pool_destroy(&pool);

  std::vector<int16_t> played = readSamples(dir.file("played.raw"));
  ASSERT_GE(played.size(), 1600u * buffers);
  const int16_t* mid = played.data() + 800;
  size_t n = 1600 * buffers - 1600;
  EXPECT_NEAR(strongestHz(mid, n), hz, 20);
  EXPECT_NEAR(20 * std::log10(rms(mid, n) / (6000 / std::sqrt(2.0))), 0, 3);
}

}  // namespace
