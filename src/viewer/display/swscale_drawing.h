// The live view's drawing through libswscale, for processors where our own vector code
// (picture_scaler.h) has nothing to run on: libswscale brings vector code of its own for each
// architecture. The planes are scaled to the view's size linearly, then converted with the
// display's colour rule (its two vector passes cost a quarter of its one generic pass that
// scales and converts), into a target of its own whose lines and rows suit its vector code.
#pragma once

#include <stdint.h>

#include <vector>

#include "viewer/display/display_geometry.h"

struct SwsContext;

class swscale_drawing_t {
 public:
  swscale_drawing_t() = default;
  ~swscale_drawing_t();
  swscale_drawing_t(const swscale_drawing_t&) = delete;
  swscale_drawing_t& operator=(const swscale_drawing_t&) = delete;

  // Draws `planes` whole and upright over a `width` x `height` view in `format`. 0, or -1 when
  // libswscale cannot take the sizes or the format is not known.
  int draw(const display_planes_t& planes, int width, int height, display_pixel_format_e format);
  // The picture drawn: rows of pixels in the format asked for, `stride()` bytes apart.
  const uint8_t* pixels() const { return target_.data(); }
  int stride() const { return target_stride_; }
  // Frees the contexts and buffers.
  void release();

 private:
  struct SwsContext* scaler_ = nullptr;
  struct SwsContext* converter_ = nullptr;
  int scaled_from_[2] = {0, 0};  // picture size the scaler was made for
  int scaled_to_[2] = {0, 0};    // view size of the scaler and the converter
  int converted_to_ = -1;        // pixel format of the converter
  std::vector<uint8_t> scaled_;  // the scaled planes
  int scaled_linesize_[3] = {0, 0, 0};
  std::vector<uint8_t> target_;
  int target_stride_ = 0;
};
