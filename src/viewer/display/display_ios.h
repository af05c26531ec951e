// The display object of the video play device (display_t of viewer/video/vplay_display.h) on
// a view's ios_window: render, start, stop and destroy over the renderer of osogl_display.h.
//
// The player installs display_create as the video play device's display factory, so that
// every device it creates draws on the display surface it was given.
#pragma once

#include "viewer/display/ios_window.h"
#include "viewer/display/osogl_display.h"
#include "viewer/video/vplay_display.h"

// ios_display_init on `surface` (an ios_window*); the factory of the video play device.
int display_create(display_t* display, void* surface);
void display_destroy(display_t* display);

// Fills `display` with a new renderer on `surface`, initialised at 640 x 480, and the four
// operations; logs "ios display init success\n" and returns 0. Without a display: the
// assertion line and -1. Without a surface the display takes pictures and draws nothing.
int ios_display_init(display_t* display, void* surface);
// Draws one picture; a stopped display logs "[ios render] has beein stoped , do nothing\n"
// and draws nothing (-1).
int on_render(display_t* display, const AVFrame* picture);
int ios_display_start(display_t* display);
int ios_display_stop(display_t* display);
// Logs "ios display destroy", releases and frees the renderer.
void ios_display_destroy(display_t* display);

// The renderer of a display made here (NULL otherwise).
osogl_display_t* ios_display_renderer(display_t* display);
