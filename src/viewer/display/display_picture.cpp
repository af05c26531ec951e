/*
 * Pins a decoded frame with a reference of its own and exposes three planes through pointers
 * borrowed from that reference.
 */
#include "viewer/display/display_picture.h"

#include <new>

extern "C" {
#include <libavutil/frame.h>
}

std::shared_ptr<const display_picture_t> display_picture_t::hold(const AVFrame* frame, int shape_width,
                                                                 int shape_height) {
  if (frame == nullptr) return nullptr;
  std::shared_ptr<display_picture_t> held(new (std::nothrow) display_picture_t());
  if (held == nullptr) return nullptr;
  held->frame_ = av_frame_alloc();
  // When the reference fails, leaving scope destroys held, which frees the frame allocated above.
  if (held->frame_ == nullptr || av_frame_ref(held->frame_, frame) != 0) return nullptr;
  for (int i = 0; i < 3; ++i) {
    held->planes_.data[i] = held->frame_->data[i];
    held->planes_.linesize[i] = held->frame_->linesize[i];
  }
  held->planes_.width = held->frame_->width;
  held->planes_.height = held->frame_->height;
  held->shape_width_ = shape_width;
  held->shape_height_ = shape_height;
  return held;
}

// Drops the reference and the frame; a null frame_, left by a failed allocation, is accepted.
display_picture_t::~display_picture_t() { av_frame_free(&frame_); }
