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
