// The H.264 decoder over the send/receive API and the picture conversion.
#include <gtest/gtest.h>

#include "support/engine_log.h"
#include "video_test_util.h"
#include "viewer/video/live_record.h"
#include "viewer/video/video_convert.h"
#include "viewer/video/video_decoder.h"

using namespace lintel::testing;

namespace {

// Feeds the clip one NAL unit at a time and matches the decoder's answer to the unit type. With 30
// pictures of one slice each, 30 units must report a picture; parameter sets and SEI must succeed
// with got at 0.
TEST(VideoDecoder, EveryPictureOfAClipComesOutAtOnce) {
  const auto& clip = sharedClip();
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  video_decoder_t dec;
  ASSERT_EQ(video_decoder_create(&dec), 0);
  // Frame threading in ffmpeg holds pictures back, about one per extra thread, so a single thread
  // is what lets a slice return its own picture in the same call.
  EXPECT_EQ(dec.ctx->thread_count, 1);
  int pictures = 0;
  for (const auto& unit : splitUnits(clip)) {
    auto bits = withStartCode(unit);
    int got = 0;
    ASSERT_EQ(video_decoder_decode(&dec, bits.data(), (int)bits.size(), &got), 0);
    int type = unitType(unit);
    // No delay: each picture's slice gives its picture, parameter sets and SEI give none.
    EXPECT_EQ(got, type == 1 || type == 5 ? 1 : 0) << "type " << type;
    if (got) {
      ++pictures;
      EXPECT_EQ(dec.picture->width, 640);
      EXPECT_EQ(dec.picture->height, 480);
    }
  }
  EXPECT_EQ(pictures, 30);
  video_decoder_destroy(&dec);
  EXPECT_EQ(dec.ctx, nullptr);
}

TEST(VideoDecoder, StoredParameterSetsDecodeWithoutAPicture) {
  video_decoder_t dec;
  ASSERT_EQ(video_decoder_create(&dec), 0);
  // Starts at 1 so that the 0 checked below proves the decoder wrote the value itself.
  int got = 1;
  EXPECT_EQ(video_decoder_decode(&dec, vplay_default_param_sets, sizeof vplay_default_param_sets, &got), 0);
  EXPECT_EQ(got, 0);
  video_decoder_destroy(&dec);
}

TEST(VideoDecoder, EmptyInputIsRefused) {
  video_decoder_t dec;
  ASSERT_EQ(video_decoder_create(&dec), 0);
  int got = 1;
  EXPECT_EQ(video_decoder_decode(&dec, nullptr, 0, &got), -1);
  EXPECT_EQ(got, 0);
  video_decoder_destroy(&dec);
}

// A picture whose lines are longer than its width, filled so that the bytes past the width
// would show if they were read.
AVFrame* paddedPicture(int width, int height, int linesize) {
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = width;
  f->height = height;
  f->linesize[0] = linesize;
  f->linesize[1] = f->linesize[2] = linesize / 2;
  // One buffer holds the three planes. For 64 x 48 with lines of 96 bytes, luma takes 96 * 48 =
  // 4608 and each chroma plane 48 * 24 = 1152, so 6912 of the 9216 bytes are used. The frame owns
  // the buffer, and av_frame_free drops it.
  f->buf[0] = av_buffer_alloc(linesize * height * 2);
  uint8_t* base = f->buf[0]->data;
  f->data[0] = base;
  f->data[1] = base + linesize * height;
  f->data[2] = f->data[1] + (linesize / 2) * (height / 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < linesize; ++x) f->data[0][y * linesize + x] = x < width ? 50 : 250;
  // 128 is neutral chroma, so the picture is plain grey and only luma can tell picture from
  // padding.
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < height / 2; ++y)
      for (int x = 0; x < linesize / 2; ++x) f->data[p][y * (linesize / 2) + x] = 128;
  return f;
}

TEST(VideoConvert, ScalesAndChangesFormatReadingOnlyThePicture) {
  // Each luma line has 64 bytes of 50 followed by 32 bytes of 250.
  AVFrame* src = paddedPicture(64, 48, 96);
  struct Case {
    AVPixelFormat format;
    int width, height;
  };
  for (const Case& c : {Case{AV_PIX_FMT_YUVJ420P, 64, 48}, Case{AV_PIX_FMT_YUVJ420P, 32, 24},
                        Case{AV_PIX_FMT_BGRA, 640, 480}}) {
    SCOPED_TRACE(c.width);
    video_converter_t conv{};
    AVFrame* dst = av_frame_alloc();
    // Only format and size are set here; the pixel buffers read below have to come from
    // video_convert.
    dst->format = c.format;
    dst->width = c.width;
    dst->height = c.height;
    ASSERT_EQ(video_convert(&conv, src, dst), 0);
    if (c.format == AV_PIX_FMT_YUVJ420P) {
      // Limited-range 50 becomes full-range (50 - 16) * 255 / 219 = 40 everywhere: no 250 from the padding.
      for (int x = 0; x < c.width; ++x) EXPECT_NEAR(dst->data[0][x], 40, 2) << x;
    } else {
      // The last pixel of the first line, at byte 639 * 4 = 2556, is where padding would bleed in
      // when 64 columns are stretched to 640. Index 1 is green in BGRA.
      const uint8_t* last = dst->data[0] + (c.width - 1) * 4;
      EXPECT_LT(last[1], 60);  // dark grey, not the padding's white
    }
    video_converter_release(&conv);
    av_frame_free(&dst);
  }
  av_frame_free(&src);
}

// The source has neither size nor format while the target is fully described, so the refusal can
// only come from the source. Releasing a converter that converted nothing must work too.
TEST(VideoConvert, EmptyPicturesAreRefused) {
  video_converter_t conv{};
  AVFrame* src = av_frame_alloc();
  AVFrame* dst = av_frame_alloc();
  dst->format = AV_PIX_FMT_YUVJ420P;
  dst->width = 16;
  dst->height = 16;
  EXPECT_EQ(video_convert(&conv, src, dst), -1);
  av_frame_free(&src);
  av_frame_free(&dst);
  video_converter_release(&conv);
}

}  // namespace
