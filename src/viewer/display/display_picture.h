// A decoded picture held for a view that draws it itself, where it shows it: a reference to
// the decoder's planes (not a copy of them; a frame that counts no references is copied), the
// picture's own shape as shown, and nothing else. The view scales it with picture_scaler.h
// straight into the window's pixels as it paints, so that the picture's pixels are written
// once, where the window keeps them.
//
// Made on the video thread, handed to the view, read on the GUI thread: the planes never
// change while it is held, and the last holder lets the decoder's buffers go.
#pragma once

#include <memory>

#include "viewer/display/display_geometry.h"

struct AVFrame;

class display_picture_t {
 public:
  // `frame` (planar YUV 4:2:0) held with its shape as shown; null when no reference can be
  // taken (no memory).
  static std::shared_ptr<const display_picture_t> hold(const AVFrame* frame, int shape_width, int shape_height);
  ~display_picture_t();
  display_picture_t(const display_picture_t&) = delete;
  display_picture_t& operator=(const display_picture_t&) = delete;

  const display_planes_t& planes() const { return planes_; }
  int width() const { return planes_.width; }
  int height() const { return planes_.height; }
  int shape_width() const { return shape_width_; }
  int shape_height() const { return shape_height_; }

 private:
  display_picture_t() = default;
  AVFrame* frame_ = nullptr;
  display_planes_t planes_{};
  int shape_width_ = 0;
  int shape_height_ = 0;
};
