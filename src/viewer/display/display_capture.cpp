/*
 * Stands in for a display surface by keeping the latest picture in memory, where other threads can
 * wait for it and read it. The constructor registers this object and three static callbacks in
 * window_. Of these, prepare reports the view's size, storage lends next_ as a drawing buffer, and
 * present turns the finished picture into last_ and counts it. One mutex guards the sizes, the
 * buffers and the count, and changed_ wakes waiters after each picture.
 */
#include "viewer/display/display_capture.h"

#include <string.h>

display_capture_t::display_capture_t(int width, int height, int orientation)
    : width_(width), height_(height), orientation_(orientation) {
  // The callbacks get this pointer back as their view argument, so the object must stay at its
  // address while the window is in use.
  window_.view = this;
  window_.system_version = ios_window_system_version();
  window_.prepare = &display_capture_t::prepare;
  window_.present = &display_capture_t::present;
  window_.storage = &display_capture_t::storage;
}

display_capture_t::~display_capture_t() = default;

void display_capture_t::setSize(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  width_ = width;
  height_ = height;
}

void display_capture_t::setOrientation(int orientation) {
  std::lock_guard<std::mutex> lock(mutex_);
  orientation_ = orientation;
}

int display_capture_t::frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

bool display_capture_t::waitForFrames(int count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count is tested before sleeping and after each wake-up, so pictures already presented
  // satisfy the wait at once; a timeout gives false.
  return changed_.wait_for(lock, timeout, [&] { return frames_ >= count; });
}

std::vector<uint8_t> display_capture_t::lastImage(int* width, int* height, display_pixel_format_e* format) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (width != nullptr) *width = last_width_;
  if (height != nullptr) *height = last_height_;
  if (format != nullptr) *format = last_format_;
  return last_;
}

bool display_capture_t::pixel(int x, int y, uint8_t rgb[3]) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Before the first picture both sizes are 0, so every coordinate is refused and the empty buffer
  // is never read.
  if (x < 0 || y < 0 || x >= last_width_ || y >= last_height_) return false;
  const uint8_t* p = last_.data() + (static_cast<size_t>(y) * static_cast<size_t>(last_width_) + static_cast<size_t>(x)) * 4;
  rgb[0] = p[display_red_at(last_format_)];
  rgb[1] = p[1];
  rgb[2] = p[display_blue_at(last_format_)];
  return true;
}

void display_capture_t::prepare(void* view, int* width, int* height) {
  auto* self = static_cast<display_capture_t*>(view);
  int orientation;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    *width = self->width_;
    *height = self->height_;
    orientation = self->orientation_;
  }
  ios_window_account_frame(&self->window_, orientation);
}

uint8_t* display_capture_t::storage(void* view, int width, int height, int* stride) {
  auto* self = static_cast<display_capture_t*>(view);
  std::lock_guard<std::mutex> lock(self->mutex_);
  // The pointer handed out stays valid after the lock is released, until the next storage or
  // present call resizes or swaps next_.
  self->next_.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
  *stride = width * 4;
  return self->next_.data();
}

void display_capture_t::present(void* view, const display_image_t* image) {
  auto* self = static_cast<display_capture_t*>(view);
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    size_t row = static_cast<size_t>(image->width) * 4;
    const size_t size = row * static_cast<size_t>(image->height);
    // Swapping is right only if the picture fills next_ exactly, with no gap between rows, since
    // readers assume width * 4 bytes per row.
    if (image->pixels == self->next_.data() && static_cast<size_t>(image->stride) == row && self->next_.size() == size) {
      self->last_.swap(self->next_);  // drawn in our storage: it becomes the picture shown
    } else {
      self->last_.resize(size);
      // Copying row by row drops the padding: at width 100 and stride 512, 400 bytes of each row
      // are kept.
      for (int y = 0; y < image->height; ++y)
        memcpy(self->last_.data() + row * static_cast<size_t>(y), image->pixels + static_cast<size_t>(y) * static_cast<size_t>(image->stride), row);
    }
    self->last_width_ = image->width;
    self->last_height_ = image->height;
    self->last_format_ = image->format;
    ++self->frames_;
  }
  // Notified after the lock is released, so a woken waiter need not block on the mutex held here.
  self->changed_.notify_all();
}
