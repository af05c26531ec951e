// Pictures for the display tests: planar YUV 4:2:0 frames with line sizes of our choosing.
#pragma once

#include <stdint.h>

#include <vector>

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

}  // namespace lintel::testing
