// The live view's drawing of a picture at another size: it draws the picture as meant (a
// floating-point drawing of the same rule, within the rounding of its fixed point), each vector
// code gives the bytes of the plain code at every size and in both byte orders (reading planes
// cut exactly to their samples, writing nothing past each row's pixels), a part drawn alone
// holds the pixels of the whole drawing there, the two orders hold the same colours, and sizes,
// parts and formats it cannot take are refused without drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "display_test_util.h"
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

// The codes this processor runs, besides the plain one.
std::vector<picture_scaler_t::code_t> vectorCodes() {
  std::vector<picture_scaler_t::code_t> codes;
  for (auto code : {picture_scaler_t::code_t::best, picture_scaler_t::code_t::vector256})
    if (picture_scaler_t::vectorised() && picture_scaler_t::runs(code)) codes.push_back(code);
  return codes;
}

const char* codeName(picture_scaler_t::code_t code) {
  switch (code) {
    case picture_scaler_t::code_t::best:
      return "best";
    case picture_scaler_t::code_t::vector256:
      return "256-bit";
    case picture_scaler_t::code_t::plain:
      return "plain";
  }
  return "?";
}

struct Sizes {
  int pw, ph, vw, vh;
};
// The live view's sizes, sizes that reach past the vector code's blocks, and odd and
// one-pixel sides everywhere.
constexpr Sizes kSizes[] = {
    {640, 480, 375, 281},    // a 4:3 picture in the phone's upright view
    {1280, 720, 375, 211},   // a 16:9 one: four samples a view column
    {640, 480, 320, 240},    // the narrow phone
    {1280, 720, 1440, 810},  // maximised
    {640, 480, 375, 667},    // the whole view, whatever the shape
    {1920, 1080, 375, 667},  // too far apart for the 256-bit code's loads
    {3840, 2160, 375, 211},  // too far apart for the 512-bit code's too
    {640, 480, 640, 480},    // the picture's own size
    {375, 667, 640, 480},    // larger than the picture
    {17, 9, 33, 5},          // odd sides everywhere
    {15, 15, 64, 64},        // rows shorter than one load
    {129, 3, 47, 3},         // a row just past the 512-bit code's 128 bytes
    {2, 2, 1, 1},
    {1, 1, 7, 3},
    {1, 37, 1, 19},  // one column
    {37, 1, 19, 1},  // one row
    {33, 17, 1, 9},
    {9, 33, 13, 1},
};

std::string sizesName(const Sizes& c) {
  return std::to_string(c.pw) + "x" + std::to_string(c.ph) + " into " + std::to_string(c.vw) + "x" + std::to_string(c.vh);
}

// Random samples put the rounding at its worst: the drawing mixes in 1/128 along and 1/256
// across, and turns colours in 32nds of a level, which the colour rule's factors (2.03 for blue)
// bring to at most 3 levels off the drawing in floating point.
TEST(PictureScaler, DrawsThePictureAsMeant) {
  constexpr int kTolerance = 3;
  for (const auto& c : kSizes) {
    SCOPED_TRACE(sizesName(c));
    ExactPlanes picture(c.pw, c.ph, static_cast<unsigned>(c.pw * 7 + c.vh));
    picture_scaler_t scaler;
    ASSERT_EQ(scaler.configure(c.pw, c.ph, c.vw, c.vh), 0);
    Target drawn(c.vw, c.vh);
    ASSERT_EQ(scaler.draw(picture.planes, drawn.bytes.data(), drawn.stride, DISPLAY_PIXELS_RGBA), 0);
    const lintel::testing::ReferenceDrawing meant(picture.planes, c.vw, c.vh);
    int worst = 0, off = 0;
    for (int y = 0; y < c.vh; ++y)
      for (int x = 0; x < c.vw; ++x) {
        const auto want = meant.rgb(x, y);
        const uint8_t* got = &drawn.bytes[static_cast<size_t>(y) * drawn.stride + x * 4];
        for (int i = 0; i < 3; ++i) {
          const int d = std::abs(got[i] - want[i]);
          worst = std::max(worst, d);
          off += d > 1;
        }
      }
    EXPECT_LE(worst, kTolerance);
    const int channels = c.vw * c.vh * 3;
    EXPECT_LE(off, (channels * 3 + 99) / 100) << "more than 3 channels in a hundred over a level off";
  }
}

TEST(PictureScaler, VectorCodeDrawsTheBytesOfThePlainCode) {
  for (const auto& c : kSizes) {
    ExactPlanes picture(c.pw, c.ph, static_cast<unsigned>(c.pw * 31 + c.vh));
    picture_scaler_t scaler;
    ASSERT_EQ(scaler.configure(c.pw, c.ph, c.vw, c.vh), 0);
    Target rgba(c.vw, c.vh);
    for (display_pixel_format_e format : {DISPLAY_PIXELS_RGBA, DISPLAY_PIXELS_BGRA}) {
      Target plain(c.vw, c.vh);
      ASSERT_EQ(scaler.draw(picture.planes, plain.bytes.data(), plain.stride, format, picture_scaler_t::code_t::plain), 0);
      EXPECT_EQ(plain.paddingWritten(), 0);
      for (auto code : vectorCodes()) {
        SCOPED_TRACE(testing::Message() << sizesName(c) << (format == DISPLAY_PIXELS_BGRA ? " BGRA " : " RGBA ")
                                        << codeName(code));
        Target vector(c.vw, c.vh);
        ASSERT_EQ(scaler.draw(picture.planes, vector.bytes.data(), vector.stride, format, code), 0);
        EXPECT_EQ(vector.differences(plain), 0);
        EXPECT_EQ(vector.paddingWritten(), 0);
      }
      // Every pixel drawn, opaque, and in BGRA the colours of RGBA with red and blue in each
      // other's place.
      if (format == DISPLAY_PIXELS_RGBA) rgba = plain;
      int transparent = 0, other_colour = 0;
      for (int y = 0; y < c.vh; ++y)
        for (int x = 0; x < c.vw; ++x) {
          const uint8_t* p = &plain.bytes[static_cast<size_t>(y) * plain.stride + x * 4];
          const uint8_t* q = &rgba.bytes[static_cast<size_t>(y) * rgba.stride + x * 4];
          transparent += p[3] != 255;
          other_colour += p[display_red_at(format)] != q[0] || p[1] != q[1] || p[display_blue_at(format)] != q[2];
        }
      EXPECT_EQ(transparent, 0) << sizesName(c);
      EXPECT_EQ(other_colour, 0) << sizesName(c);
    }
  }
  if (vectorCodes().empty()) GTEST_SKIP() << "no vector code on this processor: the plain code was compared with itself";
}

// A part of the view drawn alone (a window's paint of part of the picture), by every code: the
// pixels of the whole drawing there, and nothing written around it.
TEST(PictureScaler, APartDrawnAloneHoldsTheWholeDrawingsPixels) {
  struct Part {
    Sizes sizes;
    int left, top, width, height;
  } parts[] = {
      {{640, 480, 375, 281}, 0, 0, 375, 281},   // the whole
      {{640, 480, 375, 281}, 30, 40, 50, 60},   // inside
      {{640, 480, 375, 281}, 370, 1, 5, 279},   // the last columns: a block reaching past the row
      {{1280, 720, 375, 211}, 1, 210, 374, 1},  // the last row
      {{1280, 720, 375, 211}, 374, 0, 1, 211},  // the last column
      {{17, 9, 33, 5}, 3, 1, 29, 3},
      {{1, 1, 7, 3}, 6, 2, 1, 1},
  };
  std::vector<picture_scaler_t::code_t> codes = vectorCodes();
  codes.push_back(picture_scaler_t::code_t::plain);
  for (const auto& part : parts) {
    const Sizes& c = part.sizes;
    ExactPlanes picture(c.pw, c.ph, static_cast<unsigned>(c.vw + part.left));
    picture_scaler_t scaler;
    ASSERT_EQ(scaler.configure(c.pw, c.ph, c.vw, c.vh), 0);
    Target whole(c.vw, c.vh);
    ASSERT_EQ(scaler.draw(picture.planes, whole.bytes.data(), whole.stride, DISPLAY_PIXELS_BGRA), 0);
    for (auto code : codes) {
      SCOPED_TRACE(testing::Message() << sizesName(c) << " at " << part.left << "," << part.top << " " << part.width
                                      << "x" << part.height << " " << codeName(code));
      Target alone(part.width, part.height);
      ASSERT_EQ(scaler.draw_part(picture.planes, part.left, part.top, part.width, part.height, alone.bytes.data(),
                                 alone.stride, DISPLAY_PIXELS_BGRA, code),
                0);
      EXPECT_EQ(alone.paddingWritten(), 0);
      int differ = 0;
      for (int y = 0; y < part.height; ++y)
        for (int i = 0; i < part.width * 4; ++i)
          differ += alone.bytes[static_cast<size_t>(y) * alone.stride + i] !=
                    whole.bytes[static_cast<size_t>(y + part.top) * whole.stride + part.left * 4 + i];
      EXPECT_EQ(differ, 0);
    }
  }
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
  struct Part {
    int left, top, width, height;
  } outside[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {29, 0, 4, 4}, {0, 21, 4, 4}, {0, 0, 0, 4}, {0, 0, 4, 0}};
  for (const auto& p : outside)
    EXPECT_EQ(scaler.draw_part(same.planes, p.left, p.top, p.width, p.height, target.bytes.data(), target.stride,
                               DISPLAY_PIXELS_BGRA),
              -1)
        << "a part not within the view: " << p.left << "," << p.top << " " << p.width << "x" << p.height;
  same.planes.linesize[1] = 31;
  EXPECT_EQ(scaler.draw(same.planes, target.bytes.data(), target.stride, DISPLAY_PIXELS_RGBA), -1) << "colour lines shorter than their samples";
  int written = 0;
  for (uint8_t b : target.bytes) written += b != kUntouched;
  EXPECT_EQ(written, 0);
}

}  // namespace
