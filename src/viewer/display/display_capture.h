// A view without a screen: it keeps the pictures the display presents on it, for tests and
// tools that check what a call shows. Its size and orientation are set by its owner; the
// callbacks run on the video thread and the accessors from any thread.
#pragma once

#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "viewer/display/ios_window.h"

typedef struct display_capture_t {
  // A view of `width` x `height` points in portrait (orientation 1) or landscape (0).
  display_capture_t(int width, int height, int orientation = 1);
  ~display_capture_t();
  display_capture_t(const display_capture_t&) = delete;
  display_capture_t& operator=(const display_capture_t&) = delete;

  // The surface to hand to the player (the display draws on it).
  ios_window* window() { return &window_; }
  void setSize(int width, int height);
  void setOrientation(int orientation);

  // Pictures presented so far.
  int frames() const;
  // Waits (at most `timeout`) until `count` pictures have been presented.
  bool waitForFrames(int count, std::chrono::milliseconds timeout);
  // The last picture presented (rows top to bottom, width * 4 bytes each, in the byte order of
  // the window's pixel_format: RGBA unless the owner set another); empty before.
  std::vector<uint8_t> lastImage(int* width = nullptr, int* height = nullptr,
                                 display_pixel_format_e* format = nullptr) const;
  // The RGB of one pixel of the last picture; false when there is none or it lies outside.
  bool pixel(int x, int y, uint8_t rgb[3]) const;

 private:
  static void prepare(void* view, int* width, int* height);
  static void present(void* view, const display_image_t* image);
  static uint8_t* storage(void* view, int width, int height, int* stride);

  ios_window window_{};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int width_;
  int height_;
  int orientation_;
  int frames_ = 0;
  std::vector<uint8_t> last_;
  std::vector<uint8_t> next_;  // the storage the display draws the next picture into
  int last_width_ = 0;
  int last_height_ = 0;
  display_pixel_format_e last_format_ = DISPLAY_PIXELS_RGBA;
} display_capture_t;
