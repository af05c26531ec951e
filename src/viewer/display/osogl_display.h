// The renderer behind the video display: it draws one decoded picture (planar YUV 4:2:0)
// into a render target of the view's size and byte order (the window's pixel_format) through
// the geometry of display_geometry.h, and keeps the per-display state of the drawing (stopped
// flag, last geometry, picture sizes). The drawing runs on the video play stream's run
// thread; set-up and release on the thread that creates and destroys the video play device.
#pragma once

#include <stdint.h>

#include <mutex>
#include <vector>

#include "viewer/display/display_geometry.h"
#include "viewer/display/ios_window.h"
#include "viewer/display/picture_scaler.h"
#include "viewer/display/swscale_drawing.h"

struct AVFrame;

typedef struct osogl_display_t {
  std::mutex lock;  // guards the render target against a reader of the last image
  int initialised = 0;
  float positions[8] = {0};
  float texcoords[8] = {0};
  const AVFrame* picture = nullptr;  // the picture being drawn
  int stopped = 0;                   // read and written atomically
  int initial_width = 0;
  int initial_height = 0;
  int picture_width = 0;
  int picture_height = 0;
  int luma_linesize = 0;
  ios_window* window = nullptr;
  // The render target (the "renderbuffer"): the view's own storage where the view gives one,
  // else this buffer, re-specified at the view's size for every picture (libswscale's drawing
  // has a target of its own).
  std::vector<uint8_t> target;
  int target_width = 0;
  int target_height = 0;
  int target_stride = 0;
  // The drawing of the plain upright quad, kept between pictures of the same sizes: our own
  // vector code where the processor runs it, else libswscale's.
  bool vector_drawing = picture_scaler_t::vectorised();
  picture_scaler_t scaler;
  swscale_drawing_t swscale;
} osogl_display_t;

// A new renderer (stopped cleared), or NULL after the line "Could not allocate OpenGL display
// structure\n".
osogl_display_t* osogl_display_new(void);
// Records the initial size; a second call does nothing. Returns 0.
int osogl_display_init(osogl_display_t* renderer, int width, int height);
// Clears initialised, frees the render target and resets the process-wide count of
// orientation changes.
void osogl_display_uninit(osogl_display_t* renderer);
void osogl_display_free(osogl_display_t* renderer);

// Draws `picture` for the view: asks the window's prepare callback for the drawable size
// (for a window that keeps the picture's shape, the largest size of that shape within it),
// computes the geometry, draws into the view's storage (or the renderer's own target when the
// view gives none) and hands the result to the present callback; a view that takes pictures
// (ios_window's take_picture) is handed the picture of the plain upright drawing by our vector
// code instead, and draws it itself. The upright quad
// over the picture's visible part (the display's own geometry) is drawn by picture_scaler.h
// (the same sampling and colour rule in vector code), or by swscale_drawing.h into its own
// target where the processor lacks the vector instructions; any other quad goes through
// display_draw_quad. 0, or -1 when
// the picture cannot be read (not planar YUV 4:2:0, lines shorter than the width), there is
// nothing to draw on or the window asks for a pixel format the display does not know.
int osogl_display_render(osogl_display_t* renderer, const AVFrame* picture);

// Orientation changes seen by the displays since the last release (process-wide).
int osogl_orientation_changes(void);
