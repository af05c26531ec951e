// Pictures for the display tests: planar YUV 4:2:0 frames with line sizes of our choosing.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "viewer/display/display_geometry.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace lintel::testing {

// An AVFrame over planes of its own: luma lines of `linesize` bytes, chroma lines of
// `linesize / 2`. Every byte (padding included) starts at `pad`; set() fills picture samples.
class TestPicture {
 public:
  TestPicture(int width, int height, int linesize, uint8_t pad = 0)
      : width_(width), height_(height), linesize_(linesize) {
    int ch = (height + 1) / 2;
    planes_[0].assign(static_cast<size_t>(linesize) * static_cast<size_t>(height), pad);
    planes_[1].assign(static_cast<size_t>(linesize / 2) * static_cast<size_t>(ch), pad);
    planes_[2].assign(static_cast<size_t>(linesize / 2) * static_cast<size_t>(ch), pad);
    frame_ = av_frame_alloc();
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    for (int i = 0; i < 3; ++i) {
      frame_->data[i] = planes_[i].data();
      frame_->linesize[i] = i == 0 ? linesize : linesize / 2;
    }
  }
  ~TestPicture() { av_frame_free(&frame_); }
  TestPicture(const TestPicture&) = delete;
  TestPicture& operator=(const TestPicture&) = delete;

  AVFrame* frame() { return frame_; }
  uint8_t& y(int x, int row) { return planes_[0][static_cast<size_t>(row) * static_cast<size_t>(linesize_) + static_cast<size_t>(x)]; }
  uint8_t& u(int x, int row) { return planes_[1][static_cast<size_t>(row) * static_cast<size_t>(linesize_ / 2) + static_cast<size_t>(x)]; }
  uint8_t& v(int x, int row) { return planes_[2][static_cast<size_t>(row) * static_cast<size_t>(linesize_ / 2) + static_cast<size_t>(x)]; }
  // Fills the visible samples: luma from `luma(x, y)`, chroma flat at `u`, `v`.
  template <typename F>
  void fill(F luma, uint8_t uu = 128, uint8_t vv = 128) {
    for (int row = 0; row < height_; ++row)
      for (int x = 0; x < width_; ++x) y(x, row) = luma(x, row);
    for (int row = 0; row < (height_ + 1) / 2; ++row)
      for (int x = 0; x < (width_ + 1) / 2; ++x) {
        u(x, row) = uu;
        v(x, row) = vv;
      }
  }

 private:
  int width_, height_, linesize_;
  std::vector<uint8_t> planes_[3];
  AVFrame* frame_ = nullptr;
};


// The live view's drawing of a picture at a view's size as it is meant, in floating point:
// each view pixel's luma is the plane mixed linearly at ((x + 0.5) * step - 0.5) along and
// across (clamped to the first and last samples); its colour samples are taken once for the two
// columns and two rows it shares them with (at their centre), then the display's colour rule.
class ReferenceDrawing {
 public:
  ReferenceDrawing(const display_planes_t& planes, int view_width, int view_height)
      : planes_(planes), vw_(view_width), vh_(view_height) {}
  std::array<uint8_t, 3> rgb(int x, int y) const {
    const int pw = planes_.width, ph = planes_.height, cw = (pw + 1) / 2, ch = (ph + 1) / 2;
    const double step_x = static_cast<double>(pw) / vw_;
    const double luma = sample(0, pw, ph, (x + 0.5) * step_x - 0.5, (y + 0.5) * ph / vh_ - 0.5);
    const double chroma_x = (x / 2 + 0.5) * step_x - 0.5, chroma_y = (y / 2 + 0.5) * (2.0 * ch / vh_) - 0.5;
    const double u = sample(1, cw, ch, chroma_x, chroma_y) / 255.0 - 0.5;
    const double v = sample(2, cw, ch, chroma_x, chroma_y) / 255.0 - 0.5;
    const double l = luma / 255.0;
    const double c[3] = {l + 1.13983 * v, l - 0.39465 * u - 0.58060 * v, l + 2.03211 * u};
    std::array<uint8_t, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0, 1.0) * 255.0));
    return out;
  }

 private:
  double sample(int plane, int width, int height, double x, double y) const {
    auto pair = [](double pos, int count, int* a, int* b) {
      pos = std::clamp(pos, 0.0, static_cast<double>(count - 1));
      *a = static_cast<int>(pos);
      *b = std::min(*a + 1, count - 1);
      return pos - *a;
    };
    int x0, x1, y0, y1;
    const double fx = pair(x, width, &x0, &x1), fy = pair(y, height, &y0, &y1);
    auto at = [&](int col, int row) {
      return static_cast<double>(planes_.data[plane][static_cast<size_t>(row) * planes_.linesize[plane] + col]);
    };
    const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return top + (bottom - top) * fy;
  }
  display_planes_t planes_;
  int vw_, vh_;
};

}  // namespace lintel::testing
