// The drawing surface of a call's video: a small plain record through which the engine's
// display reaches the view that shows the pictures. The view (the Qt widget of display/qt, or
// the capture surface of display_capture.h) owns the record and fills its two callbacks; the
// record's address is the `surface` handed to the player and from there to the video play
// device's display.
//
// The callbacks run on the video play stream's run thread, one picture at a time.
#pragma once

#include <stdint.h>

#include <memory>

#include "viewer/display/display_geometry.h"
#include "viewer/display/display_picture.h"

// One finished picture as the display hands it to its view: 8 bits per channel in the view's
// byte order, rows top to bottom. The pixels belong to the display and stay valid only during
// the call.
typedef struct display_image_t {
  int width;
  int height;
  int stride;  // bytes per row
  const uint8_t* pixels;
  display_pixel_format_e format;  // the window's pixel_format
  // The picture's own shape: its width and height as shown (its samples' aspect applied). A
  // view that keeps the shape (keeps_shape below) gets an image of this shape, else one of its
  // whole drawable size.
  int shape_width;
  int shape_height;
} display_image_t;

typedef struct ios_window ios_window;

// Shows the picture just drawn (the view copies what it keeps).
typedef void (*ios_present_callback_t)(void* view, const display_image_t* image);
// Gives the drawable size of the view (its bounds, in points) and records the view's
// orientation in the window through ios_window_account_frame.
typedef void (*ios_prepare_callback_t)(void* view, int* width, int* height);
// Optional: the view's own storage for the next picture (as a layer backs its renderbuffer),
// `width` x `height` pixels in the window's pixel_format with rows `*stride` bytes apart (at
// least width * 4), so that the display draws straight into it and presents it without a
// copy. NULL when the view has none to give: the display then draws into a target of its own
// and the view copies it.
typedef uint8_t* (*ios_storage_callback_t)(void* view, int width, int height, int* stride);
// Optional: takes the decoded picture itself instead of pixels drawn from it, for a view that
// draws it where it shows it (display_picture.h). Nonzero when the view took it (shown, or
// skipped as a present would be); zero, and the display draws the pixels and presents them.
typedef int (*ios_picture_callback_t)(void* view, const std::shared_ptr<const display_picture_t>& picture);

struct ios_window {
  void* view;              // handed back to the callbacks
  float system_version;    // the platform's version as a number; not read by drawing
  int orientation;         // 1 portrait, 0 landscape; set by the prepare step of every picture
  int previous_orientation;
  ios_present_callback_t present;
  ios_prepare_callback_t prepare;
  void (*spare)(void* view);  // left empty
  ios_storage_callback_t storage;
  // The byte order the view takes its pixels in, which the display draws straight into: a view
  // that paints onto a window asks for the window's own, so that its paint is a copy. RGBA
  // (0) unless the view sets it; the display refuses to draw for a value it does not know.
  display_pixel_format_e pixel_format;
  // Whether the picture keeps its own shape on this view: nonzero, the display draws it at the
  // largest size of its shape within the drawable size (as a viewport centred in the view),
  // and the view places that image, centred, on black. Zero (the default), the picture is
  // drawn over the whole drawable size, whatever its shape.
  int keeps_shape;
  // Where set, the display hands the picture of the plain upright drawing to the view with
  // this instead of drawing it (above); NULL, it draws every picture.
  ios_picture_callback_t take_picture;
};

// The largest size of a picture's shape (`shape_width` x `shape_height`) within `width` x
// `height`, rounded to whole pixels and at least 1 x 1; the whole size when either is not
// positive.
void display_fit_shape(int shape_width, int shape_height, int width, int height, int* fitted_width, int* fitted_height);

// The part of the prepare step that every view shares: stores `orientation` (1 portrait,
// 0 landscape); on the first picture after the video play device started (frame counter 0)
// the previous orientation takes it too, so that no change is counted; then the frame
// counter goes up.
void ios_window_account_frame(ios_window* window, int orientation);

// The platform version that views put in `system_version`.
float ios_window_system_version(void);
