// The GSM codec object: frame sizes, bounded decoding, refused input.
#include <gtest/gtest.h>
#include <gsm.h>

#include <vector>

#include "audio_test_support.h"
#include "support/engine_log.h"
#include "viewer/audio/audio_codec.h"

using lintel::testing::EngineLogCapture;

namespace {

// Round-trips tones through a GSM codec that the fixture creates before each test and destroys
// after it. The encode helper turns 160-sample frames into 33-byte ones, and the tests decode
// these back to 320 bytes each, or feed partial frames, short output buffers and a damaged frame
// to see what is refused. The factory test stands apart and builds its own codec objects of other
// types.
class GsmCodec : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(audio_factory_codec_create(&codec_, ENGINE_CODEC_GSM), 0); }
  void TearDown() override { audio_codec_destroy(&codec_); }
  std::vector<uint8_t> encode(const std::vector<int16_t>& pcm) {
    // Sized for whole frames: 1600 samples give 10 frames and 330 bytes, and a partial frame would
    // be dropped by the integer division.
    std::vector<uint8_t> out(pcm.size() / 160 * 33);
    EXPECT_EQ(audio_codec_encode(&codec_, pcm.data(), static_cast<int>(pcm.size()), out.data(),
                                 static_cast<int>(out.size())),
              static_cast<int>(out.size()));
    return out;
  }
  audio_codec_t codec_{};
};

TEST_F(GsmCodec, TenFramesMakeOne200msBufferAndBack) {
  auto pcm = lintel::testing::tone(1000, 8000, 1600);
  std::vector<uint8_t> gsm = encode(pcm);
  ASSERT_EQ(gsm.size(), 330u);
  std::vector<uint8_t> out(3200);
  ASSERT_EQ(audio_codec_decode(&codec_, gsm.data(), 330, out.data(), 3200), 3200);
  auto* s = reinterpret_cast<const int16_t*>(out.data());
  // The first 320 samples, two frames, are skipped because the codec's filters start from a zero
  // state and have yet to settle.
  EXPECT_NEAR(lintel::testing::strongestHz(s + 320, 1280), 1000, 20);
  EXPECT_GT(lintel::testing::rms(s + 320, 1280), 0.7 * lintel::testing::rms(pcm.data() + 320, 1280));
}

TEST_F(GsmCodec, RefusesWhatIsNotWholeFrames) {
  EngineLogCapture log;
  std::vector<uint8_t> in(330, 0xD0), out(3200);
  std::vector<int16_t> pcm(1600);
  // A -1 marks the direction a case leaves out. 32 and 34 bytes lie on either side of one 33-byte
  // frame, and neither 150 nor 1601 is a multiple of 160.
  struct Case {
    int bytes_in;
    int samples_in;
  } cases[] = {{32, -1}, {34, -1}, {-1, 150}, {-1, 1601}};
  for (const Case& c : cases) {
    if (c.bytes_in >= 0)
      EXPECT_EQ(audio_codec_decode(&codec_, in.data(), c.bytes_in, out.data(), 3200), -1) << c.bytes_in;
    else
      EXPECT_EQ(audio_codec_encode(&codec_, pcm.data(), c.samples_in, out.data(), 3200), -1) << c.samples_in;
  }
  EXPECT_EQ(log.count("input audio length error \n"), 4);
}

TEST_F(GsmCodec, DecodingStaysInsideTheOutputBuffer) {
  // Twelve frames into a buffer with room for ten: ten are decoded, nothing is written past.
  std::vector<uint8_t> gsm = encode(lintel::testing::tone(500, 6000, 12 * 160));
  std::vector<uint8_t> out(3200 + 64, 0xAB);
  EXPECT_EQ(audio_codec_decode(&codec_, gsm.data(), 12 * 33, out.data(), 3200), 3200);
  for (size_t i = 3200; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << i;
  // Encoding is bounded the same way.
  std::vector<int16_t> pcm(1600);
  // 1600 samples need 330 bytes, so one byte too few refuses the whole call, where decoding
  // returns the part that fits.
  EXPECT_EQ(audio_codec_encode(&codec_, pcm.data(), 1600, out.data(), 329), -1);
}

TEST_F(GsmCodec, AFrameLibgsmRefusesFailsThePayload) {
  std::vector<uint8_t> gsm = encode(lintel::testing::tone(500, 6000, 1600));
  // Byte 66 is 2 * 33, the first byte of the third frame, whose high nibble must be 0xD.
  gsm[66] = 0x00;  // the third frame loses its signature nibble
  std::vector<uint8_t> out(3200);
  EXPECT_EQ(audio_codec_decode(&codec_, gsm.data(), 330, out.data(), 3200), -1);
}

TEST(AudioCodecFactory, OnlyGsmHasOperations) {
  EngineLogCapture log;
  audio_codec_t c{};
  // A 0 from the factory does not mean the codec can encode or decode: both types here are
  // created, yet their operations return -1.
  EXPECT_EQ(audio_factory_codec_create(&c, ENGINE_CODEC_PCMA), 0);
  EXPECT_FALSE(log.contains("unsupport"));
  uint8_t in[33] = {}, out[320];
  EXPECT_EQ(audio_codec_decode(&c, in, 33, out, 320), -1);
  audio_codec_destroy(&c);
  EXPECT_EQ(audio_factory_codec_create(&c, 7), 0);
  EXPECT_TRUE(log.contains("unsupport"));
  EXPECT_EQ(audio_codec_encode(&c, nullptr, 160, out, 320), -1);
  audio_codec_destroy(&c);
}

}  // namespace
