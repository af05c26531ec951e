// The video display: the geometry and colour conversion as pure functions, and the display
// object drawing decoded pictures onto the capture surface (cropping, orientation bookkeeping,
// stop, pictures it cannot read) and behind the video play device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>

#include "display_test_util.h"
#include "support/engine_log.h"
#include "viewer/display/display_capture.h"
#include "viewer/display/display_geometry.h"
#include "viewer/display/display_ios.h"
#include "viewer/video/vplay_device.h"

using lintel::testing::EngineLogCapture;
using lintel::testing::TestPicture;

namespace {

std::array<uint8_t, 3> rgbOf(uint8_t y, uint8_t u = 128, uint8_t v = 128) {
  std::array<uint8_t, 3> out{};
  display_yuv_to_rgb(y, u, v, out.data());
  return out;
}

// The display converts in 16-bit fixed point (a 32nd of a level), the formula in 12-bit: their
// colours may differ by a level in rounding, never more. libswscale (the drawing where our
// vector code has nothing to run on) centres the chroma at 128 where the formula centres it at
// 127.5 and rounds in 16 bits: two levels.
constexpr int kColourTolerance = 1;
constexpr int kLibswscaleColourTolerance = 2;
::testing::AssertionResult closeColour(const std::array<uint8_t, 3>& got, const std::array<uint8_t, 3>& want,
                                       int tolerance = kColourTolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << "got " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                                           << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
  return ::testing::AssertionSuccess();
}

std::array<uint8_t, 3> pixelAt(const display_capture_t& view, int x, int y) {
  std::array<uint8_t, 3> out{};
  EXPECT_TRUE(view.pixel(x, y, out.data())) << x << "," << y;
  return out;
}

// A display on a capture view, created and destroyed with the test.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    vplay_frame_counter_reset();
    ASSERT_EQ(display_create(&display_, view_.window()), 0);
  }
  void TearDown() override { display_destroy(&display_); }

  display_capture_t view_{640, 480};
  display_t display_{};
};

// The drawing tests, run on both ways of drawing the upright picture, our own vector code (or
// its plain code, which gives the same bytes, on a processor without the vector instructions)
// and libswscale's, each for a view that takes RGBA and one that takes BGRA (a window's order).
class DisplayDrawing : public Display, public ::testing::WithParamInterface<std::tuple<bool, display_pixel_format_e>> {
 protected:
  void SetUp() override {
    view_.window()->pixel_format = format();
    Display::SetUp();
    osogl_display_t* r = ios_display_renderer(&display_);
    ASSERT_NE(r, nullptr);
    r->vector_drawing = ourCode();
  }
  bool ourCode() const { return std::get<0>(GetParam()); }
  display_pixel_format_e format() const { return std::get<1>(GetParam()); }
  ::testing::AssertionResult close(const std::array<uint8_t, 3>& got, const std::array<uint8_t, 3>& want) {
    return closeColour(got, want, ourCode() ? kColourTolerance : kLibswscaleColourTolerance);
  }
};
INSTANTIATE_TEST_SUITE_P(Ways, DisplayDrawing,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(DISPLAY_PIXELS_RGBA, DISPLAY_PIXELS_BGRA)),
                         [](const ::testing::TestParamInfo<DisplayDrawing::ParamType>& info) {
                           return std::string(std::get<0>(info.param) ? "OurVectorCode" : "Libswscale") +
                                  (std::get<1>(info.param) == DISPLAY_PIXELS_BGRA ? "Bgra" : "Rgba");
                         });

// The largest size of a picture's shape within a view: whole width or whole height, rounded,
// never below a pixel; a shape or a view without size gives the view's size untouched.
TEST(DisplayGeometry, APicturesShapeFittedInAView) {
  struct Case {
    int sw, sh, w, h, fw, fh;
  } cases[] = {
      {640, 480, 375, 667, 375, 281},   {1280, 720, 375, 667, 375, 211}, {640, 480, 1280, 720, 960, 720},
      {640, 480, 640, 480, 640, 480},   {16, 16, 22, 16, 16, 16},       {1, 16384, 16384, 1, 1, 1},
      {16384, 1, 3, 16384, 3, 1},       {0, 480, 375, 667, 375, 667},   {640, -1, 375, 667, 375, 667},
      {640, 480, 0, 667, 0, 667},       {262144, 16384, 16384, 16384, 16384, 1024},
  };
  for (const auto& c : cases) {
    int fw = -7, fh = -7;
    display_fit_shape(c.sw, c.sh, c.w, c.h, &fw, &fh);
    EXPECT_EQ(fw, c.fw) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
    EXPECT_EQ(fh, c.fh) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
  }
}

TEST(DisplayGeometry, VertexSetRuleOfThePhone) {
  struct Case {
    int orientation, changes;
    display_vertex_set_e expected;
  } cases[] = {
      {1, 0, DISPLAY_VERTICES_UPRIGHT}, {1, 1, DISPLAY_VERTICES_UPRIGHT}, {0, 0, DISPLAY_VERTICES_TURNED},
      {0, 1, DISPLAY_VERTICES_TURNED},  {1, 2, DISPLAY_VERTICES_TURNED},  {0, 7, DISPLAY_VERTICES_TURNED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(display_vertex_set_for(c.orientation, c.changes), c.expected) << c.orientation << " " << c.changes;
}

TEST(DisplayGeometry, PositionsTextureCoordinatesAndTheirMap) {
  float up[8], turned[8], tex[8];
  display_vertex_positions(DISPLAY_VERTICES_UPRIGHT, up);
  display_vertex_positions(DISPLAY_VERTICES_TURNED, turned);
  EXPECT_EQ(std::vector<float>(up, up + 8), (std::vector<float>{-1, -1, 1, -1, -1, 1, 1, 1}));
  EXPECT_EQ(std::vector<float>(turned, turned + 8), (std::vector<float>{1, 1, -1, 1, 1, -1, -1, -1}));

  struct Case {
    int width, linesize;
    float r;
  } cases[] = {{640, 672, 640.0f / 672.0f}, {640, 640, 1.0f}, {640, 0, 1.0f}, {700, 672, 1.0f}, {0, 672, 1.0f}};
  for (const auto& c : cases) {
    display_texture_coords(c.width, c.linesize, tex);
    EXPECT_EQ(std::vector<float>(tex, tex + 8), (std::vector<float>{0, 1, c.r, 1, 0, 0, c.r, 0})) << c.width;
  }

  display_texture_coords(640, 672, tex);
  display_quad_map_t m;
  ASSERT_EQ(display_quad_map(up, tex, &m), 0);
  // Upright: the view's top left is the picture's first sample, its right edge s = r.
  EXPECT_FLOAT_EQ(m.sx * -1 + m.s0, 0.0f);
  EXPECT_FLOAT_EQ(m.sx * 1 + m.s0, 640.0f / 672.0f);
  EXPECT_FLOAT_EQ(m.ty * 1 + m.t0, 0.0f);
  EXPECT_FLOAT_EQ(m.ty * -1 + m.t0, 1.0f);
  ASSERT_EQ(display_quad_map(turned, tex, &m), 0);
  EXPECT_FLOAT_EQ(m.sx * 1 + m.s0, 0.0f);  // turned: the first column at the right
  EXPECT_FLOAT_EQ(m.ty * -1 + m.t0, 0.0f);  // and the first row at the bottom

  float skew[8] = {-1, -1, 1, -1, -0.5f, 1, 1, 1};
  EXPECT_EQ(display_quad_map(skew, tex, &m), -1);
  float flat[8] = {-1, 0, 1, 0, -1, 0, 1, 0};
  EXPECT_EQ(display_quad_map(flat, tex, &m), -1);
}

TEST(DisplayGeometry, ConversionUsesTheDisplaysCoefficients) {
  struct Case {
    uint8_t y, u, v;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {0, 128, 128, {1, 0, 1}},          // U, V 128 sit half a step above the centre
      {255, 128, 128, {255, 255, 255}},
      {128, 0, 128, {129, 178, 0}},      // blue difference at its lowest
      {128, 128, 255, {255, 54, 129}},   // red difference at its highest
      {76, 85, 255, {221, 19, 0}},       // blue clamped at 0
  };
  for (const auto& c : cases) {
    uint8_t ref[3];
    display_yuv_to_rgb_ref(c.y, c.u, c.v, ref);
    EXPECT_EQ((std::array<uint8_t, 3>{ref[0], ref[1], ref[2]}), c.rgb) << int(c.y) << " " << int(c.u) << " " << int(c.v);
  }
  // The fixed-point path stays within one step of the formula everywhere.
  int worst = 0;
  for (int y = 0; y < 256; y += 5)
    for (int u = 0; u < 256; u += 3)
      for (int v = 0; v < 256; v += 3) {
        uint8_t a[3], b[3];
        display_yuv_to_rgb_ref(uint8_t(y), uint8_t(u), uint8_t(v), a);
        display_yuv_to_rgb(uint8_t(y), uint8_t(u), uint8_t(v), b);
        for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
      }
  EXPECT_LE(worst, 1);
}

TEST(DisplayGeometry, PlanesThatCannotBeReadWholeAreRefused) {
  std::vector<uint8_t> buf(64 * 64, 0);
  display_planes_t ok{{buf.data(), buf.data(), buf.data()}, {32, 16, 16}, 32, 32};
  EXPECT_EQ(display_planes_check(&ok), 0);
  auto with = [&](auto change) {
    display_planes_t p = ok;
    change(p);
    return display_planes_check(&p);
  };
  EXPECT_EQ(with([](display_planes_t& p) { p.linesize[0] = 31; }), -1);
  EXPECT_EQ(with([](display_planes_t& p) { p.linesize[2] = 15; }), -1);
  EXPECT_EQ(with([](display_planes_t& p) { p.data[1] = nullptr; }), -1);
  EXPECT_EQ(with([](display_planes_t& p) { p.width = 0; }), -1);
  EXPECT_EQ(with([](display_planes_t& p) { p.height = 20000; }), -1);
  EXPECT_EQ(with([](display_planes_t& p) { p.width = 31; p.linesize[1] = 16; }), 0);  // odd: 16 chroma columns
  float pos[8], tex[8];
  display_vertex_positions(DISPLAY_VERTICES_UPRIGHT, pos);
  display_texture_coords(32, 32, tex);
  std::vector<uint8_t> dst(16 * 16 * 4);
  EXPECT_EQ(display_draw_quad(&ok, pos, tex, dst.data(), 16, 16, 16 * 4, DISPLAY_PIXELS_RGBA), 0);
  EXPECT_EQ(display_draw_quad(&ok, pos, tex, dst.data(), 16, 16, 15 * 4, DISPLAY_PIXELS_RGBA), -1);
  EXPECT_EQ(display_draw_quad(&ok, pos, tex, dst.data(), 0, 16, 16 * 4, DISPLAY_PIXELS_RGBA), -1);
  EXPECT_EQ(display_draw_quad(&ok, pos, tex, dst.data(), 16, 16, 16 * 4, static_cast<display_pixel_format_e>(2)), -1);
}

// A 640-wide picture with 672-byte lines: the view shows the picture's columns and rows as
// they are, upright, and its right edge is column 639 whatever the view's size; the bright
// padding beyond the width never shows.
TEST_P(DisplayDrawing, PaddedLinesAreCroppedAtThePicturesWidth) {
  TestPicture pic(640, 480, 672, 255);
  auto luma = [](int x, int row) { return uint8_t(x >= 600 ? 77 : (x + 3 * row) % 200 + 20); };
  pic.fill(luma);
  struct Case {
    int w, h;
  } sizes[] = {{640, 480}, {1280, 960}, {320, 240}, {375, 667}};
  int presented = 0;
  for (const auto& s : sizes) {
    view_.setSize(s.w, s.h);
    ASSERT_EQ(display_.render(&display_, pic.frame()), 0);
    ASSERT_EQ(view_.frames(), ++presented);
    int w = 0, h = 0;
    view_.lastImage(&w, &h);
    ASSERT_EQ(w, s.w);
    ASSERT_EQ(h, s.h);
    for (int row : {0, s.h / 2, s.h - 1}) EXPECT_TRUE(close(pixelAt(view_, s.w - 1, row), rgbOf(77))) << s.w << " row " << row;
  }
  // At the picture's own size every pixel is its sample: first row at the top, first column
  // at the left.
  view_.setSize(640, 480);
  ASSERT_EQ(display_.render(&display_, pic.frame()), 0);
  int wrong = 0;
  for (int row = 0; row < 480; ++row)
    for (int x = 0; x < 640; ++x) wrong += !close(pixelAt(view_, x, row), rgbOf(luma(x, row)));
  EXPECT_EQ(wrong, 0);
  osogl_display_t* r = ios_display_renderer(&display_);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->luma_linesize, 672);
  EXPECT_EQ(r->picture_width, 640);
  EXPECT_FLOAT_EQ(r->texcoords[2], 640.0f / 672.0f);
  EXPECT_EQ(r->initial_width, 640);
  EXPECT_EQ(r->initial_height, 480);
}

// The scaled drawing against the per-pixel renderer (display_draw_quad over the upright quad,
// in the view's byte order) on a smooth picture with padded lines: at every picture and view
// size, in portrait and in landscape, the two agree within a level or two, every pixel is
// opaque, and the picture fills the view (its four corner patches, in colours of their own,
// sit in the view's corners).
TEST_P(DisplayDrawing, ScaledDrawingMatchesThePerPixelRenderer) {
  struct Case {
    int pw, ph, line;
    int vw, vh;
    int orientation;
  } cases[] = {
      {640, 480, 672, 375, 667, 1}, {1280, 720, 1312, 375, 667, 1}, {640, 480, 640, 667, 375, 0},
      {320, 240, 352, 640, 480, 0}, {1280, 720, 1280, 1280, 720, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " into " << c.vw << "x" << c.vh);
    TestPicture pic(c.pw, c.ph, c.line, 255);
    pic.fill([&](int x, int y) { return uint8_t(128 + 60 * sin(x / 41.0) * cos(y / 53.0)); });
    const int cw = (c.pw + 1) / 2, ch = (c.ph + 1) / 2;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        // A corner patch an eighth of the picture wide and high: blue at the top left, red at
        // the bottom right; a smooth tint elsewhere.
        const bool top_left = x < cw / 8 && y < ch / 8, bottom_right = x >= cw - cw / 8 && y >= ch - ch / 8;
        pic.u(x, y) = top_left ? 220 : bottom_right ? 90 : uint8_t(100 + 56 * x / cw);
        pic.v(x, y) = top_left ? 90 : bottom_right ? 220 : uint8_t(100 + 56 * y / ch);
      }
    display_planes_t planes{};
    for (int i = 0; i < 3; ++i) {
      planes.data[i] = pic.frame()->data[i];
      planes.linesize[i] = pic.frame()->linesize[i];
    }
    planes.width = c.pw;
    planes.height = c.ph;
    float pos[8], tex[8];
    display_vertex_positions(DISPLAY_VERTICES_UPRIGHT, pos);
    display_texture_coords(c.pw, c.line, tex);
    std::vector<uint8_t> old(static_cast<size_t>(c.vw) * c.vh * 4);
    ASSERT_EQ(display_draw_quad(&planes, pos, tex, old.data(), c.vw, c.vh, c.vw * 4, format()), 0);

    view_.setSize(c.vw, c.vh);
    view_.setOrientation(c.orientation);
    ASSERT_EQ(display_.render(&display_, pic.frame()), 0);
    int w = 0, h = 0;
    display_pixel_format_e presented = DISPLAY_PIXELS_RGBA;
    std::vector<uint8_t> drawn = view_.lastImage(&w, &h, &presented);
    ASSERT_EQ(w, c.vw);
    ASSERT_EQ(h, c.vh);
    EXPECT_EQ(presented, format());

    double sum = 0;
    int worst = 0, transparent = 0;
    for (size_t i = 0; i < old.size(); ++i) {
      if (i % 4 == 3) {
        transparent += drawn[i] != 255;
        continue;
      }
      const int d = std::abs(int(drawn[i]) - int(old[i]));
      sum += d;
      // Away from the patches' edges, where the two filters may differ by a pixel's width.
      const int x = int(i / 4 % size_t(c.vw)), y = int(i / 4 / size_t(c.vw));
      const bool near_edge = std::abs(x - c.vw / 8) < 4 || std::abs(y - c.vh / 8) < 4 ||
                             std::abs(x - (c.vw - c.vw / 8)) < 4 || std::abs(y - (c.vh - c.vh / 8)) < 4;
      if (!near_edge) worst = std::max(worst, d);
    }
    EXPECT_LT(sum / (old.size() * 3 / 4), 1.5);
    EXPECT_LE(worst, 6);
    EXPECT_EQ(transparent, 0);
    const uint8_t* tl = drawn.data();
    const uint8_t* br = drawn.data() + (static_cast<size_t>(c.vh) * c.vw - 1) * 4;
    const int red = display_red_at(format()), blue = display_blue_at(format());
    EXPECT_GT(tl[blue], tl[red] + 60) << "blue at the top left";
    EXPECT_GT(br[red], br[blue] + 60) << "red at the bottom right";
  }
}

// A surface of 37 x 21 that may give its own storage (rows `stride_given` bytes apart, or
// none) and keeps what is presented.
struct StorageSurface {
  ios_window window{};
  int stride_given = 0;  // 0: no storage callback
  std::vector<uint8_t> storage;
  const uint8_t* presented = nullptr;
  int presented_stride = 0;
  std::vector<uint8_t> shown;  // rows of 37 * 4 bytes

  explicit StorageSurface(int stride) : stride_given(stride) {
    window.view = this;
    window.prepare = [](void*, int* w, int* h) { *w = 37, *h = 21; };
    if (stride > 0)
      window.storage = [](void* v, int w, int h, int* out_stride) -> uint8_t* {
        auto* self = static_cast<StorageSurface*>(v);
        (void)w;
        self->storage.assign(static_cast<size_t>(self->stride_given) * static_cast<size_t>(h), 0);
        *out_stride = self->stride_given;
        return self->storage.data();
      };
    window.present = [](void* v, const display_image_t* image) {
      auto* self = static_cast<StorageSurface*>(v);
      self->presented = image->pixels;
      self->presented_stride = image->stride;
      self->shown.clear();
      for (int y = 0; y < image->height; ++y)
        self->shown.insert(self->shown.end(), image->pixels + static_cast<size_t>(y) * image->stride,
                           image->pixels + static_cast<size_t>(y) * image->stride + image->width * 4);
    };
  }
};

// A view that gives its storage has the picture drawn straight into it and presented from
// there; a view that gives none, or storage with rows too short, gets the display's own
// target. All three show the same picture.
TEST(DisplayStorage, PicturesAreDrawnIntoTheViewsOwnStorage) {
  TestPicture pic(64, 48, 80);
  pic.fill([](int x, int y) { return uint8_t(x * 3 + y); }, 90, 170);
  struct Case {
    const char* name;
    int stride;
    bool drawn_in_storage;
  } cases[] = {{"storage with padded rows", 37 * 4 + 20, true}, {"no storage", 0, false}, {"rows too short", 37 * 4 - 4, false}};
  std::vector<uint8_t> first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StorageSurface surface(c.stride);
    display_t display{};
    ASSERT_EQ(display_create(&display, &surface.window), 0);
    ios_display_renderer(&display)->vector_drawing = true;  // libswscale's drawing keeps a target of its own
    ASSERT_EQ(display.render(&display, pic.frame()), 0);
    display_destroy(&display);
    ASSERT_NE(surface.presented, nullptr);
    EXPECT_EQ(surface.presented == surface.storage.data(), c.drawn_in_storage);
    EXPECT_EQ(surface.presented_stride, c.drawn_in_storage ? c.stride : 37 * 4);
    ASSERT_EQ(surface.shown.size(), size_t(37 * 21 * 4));
    if (first.empty()) first = surface.shown;
    EXPECT_EQ(surface.shown, first);
  }
}

TEST_P(DisplayDrawing, ColourPlanesAreSampledAtHalfSize) {
  TestPicture pic(64, 48, 64);
  pic.fill([](int, int) { return uint8_t(100); }, 200, 60);
  // The left half of the chroma a different colour.
  for (int row = 0; row < 24; ++row)
    for (int x = 0; x < 16; ++x) {
      pic.u(x, row) = 60;
      pic.v(x, row) = 200;
    }
  view_.setSize(64, 48);
  ASSERT_EQ(display_.render(&display_, pic.frame()), 0);
  EXPECT_TRUE(close(pixelAt(view_, 0, 0), rgbOf(100, 60, 200)));
  EXPECT_TRUE(close(pixelAt(view_, 30, 47), rgbOf(100, 60, 200)));
  EXPECT_TRUE(close(pixelAt(view_, 33, 20), rgbOf(100, 200, 60)));
  EXPECT_TRUE(close(pixelAt(view_, 63, 47), rgbOf(100, 200, 60)));
}

TEST_F(Display, StoppedDisplayLogsAndDrawsNothingUntilStarted) {
  EngineLogCapture log;
  TestPicture pic(64, 48, 64);
  pic.fill([](int, int) { return uint8_t(50); });
  ASSERT_EQ(display_.stop(&display_), 0);
  EXPECT_EQ(display_.render(&display_, pic.frame()), -1);
  EXPECT_EQ(view_.frames(), 0);
  EXPECT_EQ(log.count("[ios render] has beein stoped , do nothing\n"), 1);
  ASSERT_EQ(display_.start(&display_), 0);
  EXPECT_EQ(display_.render(&display_, pic.frame()), 0);
  EXPECT_EQ(view_.frames(), 1);
}

TEST_F(Display, PicturesItCannotReadAreRefusedWithALogLine) {
  EngineLogCapture log;
  TestPicture pic(64, 48, 64);
  pic.fill([](int, int) { return uint8_t(50); });
  AVFrame* f = pic.frame();
  struct Case {
    const char* what;
    void (*change)(AVFrame*);
  } cases[] = {
      {"packed format", [](AVFrame* f) { f->format = AV_PIX_FMT_RGB24; }},
      {"short lines", [](AVFrame* f) { f->linesize[0] = 60; }},
      {"missing plane", [](AVFrame* f) { f->data[2] = nullptr; }},
      {"no size", [](AVFrame* f) { f->height = 0; }},
  };
  for (const auto& c : cases) {
    AVFrame saved = *f;
    c.change(f);
    EXPECT_EQ(display_.render(&display_, f), -1) << c.what;
    *f = saved;
  }
  EXPECT_EQ(view_.frames(), 0);
  EXPECT_EQ(log.count("cannot be drawn"), 4);
  view_.window()->pixel_format = static_cast<display_pixel_format_e>(2);  // a byte order the display does not know
  EXPECT_EQ(display_.render(&display_, f), -1);
  EXPECT_EQ(log.count("the view's pixel format 2 cannot be drawn"), 1);
  view_.window()->pixel_format = DISPLAY_PIXELS_RGBA;
  view_.setSize(0, 0);  // a view not laid out yet shows nothing
  EXPECT_EQ(display_.render(&display_, f), -1);
  EXPECT_EQ(view_.frames(), 0);
}

TEST_P(DisplayDrawing, OrientationChangesAreCountedButThePictureStaysUpright) {
  TestPicture pic(64, 48, 64);
  auto luma = [](int x, int row) { return uint8_t(20 + x + 2 * row); };
  pic.fill(luma);
  view_.setSize(64, 48);
  // First picture after the start in landscape: taken as the previous orientation, no change.
  view_.setOrientation(0);
  ASSERT_EQ(display_.render(&display_, pic.frame()), 0);
  EXPECT_EQ(osogl_orientation_changes(), 0);
  EXPECT_EQ(view_.window()->previous_orientation, 0);
  for (int o : {1, 0}) {
    view_.setOrientation(o);
    ASSERT_EQ(display_.render(&display_, pic.frame()), 0);
  }
  EXPECT_EQ(osogl_orientation_changes(), 2);
  EXPECT_EQ(display_vertex_set_for(view_.window()->orientation, osogl_orientation_changes()), DISPLAY_VERTICES_TURNED);
  // The phone would turn the picture now; our views show it as it is.
  EXPECT_TRUE(close(pixelAt(view_, 0, 0), rgbOf(luma(0, 0))));
  EXPECT_TRUE(close(pixelAt(view_, 63, 47), rgbOf(luma(63, 47))));
  EXPECT_EQ(vplay_frame_counter(), 3);
  display_destroy(&display_);
  EXPECT_EQ(osogl_orientation_changes(), 0) << "released with the display";
  ASSERT_EQ(display_create(&display_, view_.window()), 0);
}

TEST(DisplayInit, MissingDisplayOrSurface) {
  EngineLogCapture log;
  EXPECT_EQ(ios_display_init(nullptr, nullptr), -1);
  EXPECT_TRUE(log.contains("assert surface != NULL || display != NULL failed"));
  display_t d{};
  ASSERT_EQ(ios_display_init(&d, nullptr), 0);  // no surface: pictures are taken and go nowhere
  TestPicture pic(16, 16, 16);
  EXPECT_EQ(d.render(&d, pic.frame()), -1);
  EXPECT_TRUE(log.contains("ios display init success"));
  display_destroy(&d);
  EXPECT_TRUE(log.contains("ios display destroy"));
}

// The video play device draws through the display once the display is its factory.
TEST(DisplayDevice, TheVideoPlayDeviceDrawsOnTheSurface) {
  vplay_frame_counter_reset();
  display_capture_t view(32, 32);
  vplay_set_display_factory(display_create);
  pin_t* device = nullptr;
  ASSERT_EQ(vplay_device_create(&device, view.window()), 0);
  vplay_set_display_factory(nullptr);
  TestPicture pic(32, 32, 32);
  pic.fill([](int, int) { return uint8_t(90); });
  static int first = 0;
  first = 0;
  device->first_frame_hook = [](pin_t*) { ++first; };
  ASSERT_EQ(device->start(device), 0);
  for (int i = 0; i < 3; ++i) device->write(device, reinterpret_cast<avpacket_t*>(pic.frame()));
  EXPECT_EQ(view.frames(), 3);
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(closeColour(pixelAt(view, 5, 5), rgbOf(90)));
  device->stop(device);
  device->write(device, reinterpret_cast<avpacket_t*>(pic.frame()));
  EXPECT_EQ(view.frames(), 3) << "a stopped device's display draws nothing";
  device->destroy(device);
}

}  // namespace
