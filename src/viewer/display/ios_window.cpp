#include "viewer/display/ios_window.h"

#include <stdlib.h>
#include <sys/utsname.h>

#include "viewer/video/vplay_device.h"

void ios_window_account_frame(ios_window* window, int orientation) {
  if (window == nullptr) return;
  window->orientation = orientation;
  // The first picture after the device started: nothing to compare with yet.
  if (vplay_frame_counter() == 0) window->previous_orientation = orientation;
  vplay_frame_counter_increment();
}

float ios_window_system_version(void) {
  struct utsname u;
  if (uname(&u) != 0) return 0.0f;
  return strtof(u.release, nullptr);
}

void display_fit_shape(int shape_width, int shape_height, int width, int height, int* fitted_width, int* fitted_height) {
  int w = width, h = height;
  if (shape_width > 0 && shape_height > 0 && width > 0 && height > 0) {
    // Whole width unless that makes it too high; in 64 bits, as the sides may be large.
    const long long by_width = (2LL * width * shape_height + shape_width) / (2LL * shape_width);
    if (by_width <= height) {
      h = static_cast<int>(by_width);
    } else {
      w = static_cast<int>((2LL * height * shape_width + shape_height) / (2LL * shape_height));
      if (w > width) w = width;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
  }
  *fitted_width = w;
  *fitted_height = h;
}
