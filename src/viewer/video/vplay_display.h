// What the video play device needs of a display: an object created on a drawing surface that
// renders decoded pictures and can be started, stopped and destroyed. The display library
// installs its factory with vplay_set_display_factory; without one the device draws nowhere
// (pictures still reach the first-frame hook and snapshots).
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

typedef struct display_t display_t;

struct display_t {
  void* priv;  // the display's own record
  int (*render)(display_t* display, const AVFrame* picture);
  int (*start)(display_t* display);
  int (*stop)(display_t* display);
  void (*destroy)(display_t* display);
};

// Fills `display` for `surface`; 0 or -1.
typedef int (*display_factory_t)(display_t* display, void* surface);

// Sets the factory used by devices created from now on (NULL: the display that draws nowhere).
void vplay_set_display_factory(display_factory_t factory);
// Creates `display` on `surface` with the installed factory.
int vplay_display_create(display_t* display, void* surface);
void vplay_display_destroy(display_t* display);
