// The video play device (pin type 6): the end of the play graph. It draws every decoded
// picture through its display, announces the first picture after each start through
// first_frame_hook, and writes a snapshot of the next picture on request.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include "viewer/rtp/pin.h"
#include "viewer/video/vplay_display.h"

#define VPLAY_SNAPSHOT_PATH_MAX 1024

// 0 with a new device on `surface` (the display's drawing surface), or -1.
int vplay_device_create(pin_t** out, void* surface);
// Takes a decoded picture (an AVFrame* in the packet's place); always 0.
int vplay_device_write(pin_t* device, avpacket_t* picture);
int vplay_device_start(pin_t* device);
void vplay_device_stop(pin_t* device);
void vplay_device_destroy(pin_t* device);
// Asks for the next picture to be saved at `path` as a `width` x `height` picture (JPEG for a
// ".jpg" path). A later request replaces one still waiting. -1 for a path over 1024
// characters or a size that is not positive.
int vplay_device_snapshot(pin_t* device, const char* path, int width, int height);

// Writes `picture` to `path`, scaled to `width` x `height`, through the encoder and muxer the
// path's extension chooses ("mjpeg" when it names none). The file appears whole or not at all.
// 0 or -1.
int get_pict(const AVFrame* picture, const char* path, int width, int height);

// Pictures handed to the device since its last stop (shared with the display's prepare step).
int vplay_frame_counter(void);
int vplay_frame_counter_increment(void);  // returns the value before the increment
void vplay_frame_counter_reset(void);
