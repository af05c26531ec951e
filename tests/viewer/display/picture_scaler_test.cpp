// The live view's drawing of a picture at another size: the vector code gives the bytes of the
// plain code at every size and in both byte orders (reading planes cut exactly to their
// samples, writing nothing past each row's pixels), the two orders hold the same colours, and
// sizes and formats it cannot take are refused without drawing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "viewer/display/picture_scaler.h"

namespace {

// Planes of random samples, each exactly as large as its samples (lines without padding), so
// that a read past a plane's end is a read past its allocation.
struct ExactPlanes {
  std::vector<uint8_t> plane[3];
  display_planes_t planes{};
  ExactPlanes(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int i = 0; i < 3; ++i) {
      const int w = i == 0 ? width : cw, h = i == 0 ? height : ch;
      plane[i].resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (auto& sample : plane[i]) sample = static_cast<uint8_t>(random());
      planes.data[i] = plane[i].data();
      planes.linesize[i] = w;
    }
    planes.width = width;
    planes.height = height;
  }
};

constexpr uint8_t kUntouched = 0xA5;
constexpr int kRowPadding = 12;  // bytes after each row's pixels that nothing may write

struct Target {
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Target(int w, int h) : width(w), height(h), stride(w * 4 + kRowPadding) {
    bytes.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), kUntouched);
  }
  int paddingWritten() const {
    int written = 0;
    for (int y = 0; y < height; ++y)
      for (int i = width * 4; i < stride; ++i) written += bytes[static_cast<size_t>(y) * stride + i] != kUntouched;
    return written;
  }
  int differences(const Target& other) const {
    int diff = 0;
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < width * 4; ++i)
        diff += bytes[static_cast<size_t>(y) * stride + i] != other.bytes[static_cast<size_t>(y) * stride + i];
    return diff;
  }
};

TEST(PictureScaler, VectorCodeDrawsTheBytesOfThePlainCode) {
  struct Case {
    int pw, ph, vw, vh;
  } cases[] = {
      {640, 480, 375, 667},   // the phone's portrait view
      {1280, 720, 375, 667},  // four samples a view column
      {1920, 1080, 375, 667}, // too far apart for the 16-byte loads: the plain code's blocks
      {640, 480, 640, 480},   // the picture's own size
      {375, 667, 640, 480},   // larger than the picture
      {17, 9, 33, 5},         // odd sides everywhere
      {15, 15, 64, 64},       // rows shorter than one load
      {2, 2, 1, 1},
      {1, 1, 7, 3},
  };
  for (const auto& c : cases) {
    ExactPlanes picture(c.pw, c.ph, static_cast<unsigned>(c.pw * 31 + c.vh));
    picture_scaler_t scaler;
    ASSERT_EQ(scaler.configure(c.pw, c.ph, c.vw, c.vh), 0);
    Target rgba(c.vw, c.vh);
    for (display_pixel_format_e format : {DISPLAY_PIXELS_RGBA, DISPLAY_PIXELS_BGRA}) {
      SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " into " << c.vw << "x" << c.vh
                                      << (format == DISPLAY_PIXELS_BGRA ? " BGRA" : " RGBA"));
      Target vector(c.vw, c.vh), plain(c.vw, c.vh);
      ASSERT_EQ(scaler.draw(picture.planes, vector.bytes.data(), vector.stride, format), 0);
      ASSERT_EQ(scaler.draw(picture.planes, plain.bytes.data(), plain.stride, format, picture_scaler_t::code_t::plain), 0);
      EXPECT_EQ(vector.differences(plain), 0);
      EXPECT_EQ(vector.paddingWritten(), 0);
      EXPECT_EQ(plain.paddingWritten(), 0);
      // Every pixel drawn, opaque, and in BGRA the colours of RGBA with red and blue in each
      // other's place.
      if (format == DISPLAY_PIXELS_RGBA) rgba = vector;
      int transparent = 0, other_colour = 0;
      for (int y = 0; y < c.vh; ++y)
        for (int x = 0; x < c.vw; ++x) {
          const uint8_t* p = &vector.bytes[static_cast<size_t>(y) * vector.stride + x * 4];
          const uint8_t* q = &rgba.bytes[static_cast<size_t>(y) * rgba.stride + x * 4];
          transparent += p[3] != 255;
          other_colour += p[display_red_at(format)] != q[0] || p[1] != q[1] || p[display_blue_at(format)] != q[2];
        }
      EXPECT_EQ(transparent, 0);
      EXPECT_EQ(other_colour, 0);
    }
  }
  if (!picture_scaler_t::vectorised()) GTEST_SKIP() << "no vector code on this processor: the plain code was compared with itself";
}

// A picture drawn again after another: rows kept from the first are not reused for the second.
TEST(PictureScaler, EachPictureIsDrawnFromItsOwnRows) {
  ExactPlanes first(64, 48, 1), second(64, 48, 2);
  picture_scaler_t scaler, fresh;
  ASSERT_EQ(scaler.configure(64, 48, 100, 70), 0);
  ASSERT_EQ(fresh.configure(64, 48, 100, 70), 0);
  Target once(100, 70), again(100, 70);
  ASSERT_EQ(scaler.draw(first.planes, once.bytes.data(), once.stride, DISPLAY_PIXELS_RGBA), 0);
  ASSERT_EQ(scaler.draw(second.planes, once.bytes.data(), once.stride, DISPLAY_PIXELS_RGBA), 0);
  ASSERT_EQ(fresh.draw(second.planes, again.bytes.data(), again.stride, DISPLAY_PIXELS_RGBA), 0);
  EXPECT_EQ(once.differences(again), 0);
}

TEST(PictureScaler, SizesItCannotDrawAreRefused) {
  picture_scaler_t scaler;
  struct Case {
    int pw, ph, vw, vh;
  } refused[] = {{0, 480, 375, 667}, {640, -1, 375, 667}, {640, 480, 0, 667}, {16385, 16, 16, 16}, {16, 16, 16, 16385}};
  for (const auto& c : refused) EXPECT_EQ(scaler.configure(c.pw, c.ph, c.vw, c.vh), -1) << c.pw << "x" << c.ph << " " << c.vw << "x" << c.vh;

  ASSERT_EQ(scaler.configure(64, 48, 32, 24), 0);
  ExactPlanes other(66, 48, 3), same(64, 48, 4);
  Target target(32, 24);
  EXPECT_EQ(scaler.draw(other.planes, target.bytes.data(), target.stride, DISPLAY_PIXELS_BGRA), -1) << "planes of another size";
  EXPECT_EQ(scaler.draw(same.planes, target.bytes.data(), 32 * 4 - 1, DISPLAY_PIXELS_BGRA), -1) << "rows shorter than the view";
  EXPECT_EQ(scaler.draw(same.planes, target.bytes.data(), target.stride, static_cast<display_pixel_format_e>(2)), -1)
      << "a byte order it does not know";
  same.planes.linesize[1] = 31;
  EXPECT_EQ(scaler.draw(same.planes, target.bytes.data(), target.stride, DISPLAY_PIXELS_RGBA), -1) << "colour lines shorter than their samples";
  int written = 0;
  for (uint8_t b : target.bytes) written += b != kUntouched;
  EXPECT_EQ(written, 0);
}

}  // namespace
