// Picture conversion over libswscale: pixel format and size in one step, reading only what
// the source picture holds (its own width, height and line sizes).
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

typedef struct video_converter_t {
  struct SwsContext* sws;  // cached between calls with the same geometry
} video_converter_t;

// Converts `src` into `dst`, whose format, width and height the caller has set; dst's
// buffers are allocated on first use (keep the geometry of an allocated dst). 0, or -1 when the source
// is empty or the conversion cannot be set up.
int video_convert(video_converter_t* conv, const AVFrame* src, AVFrame* dst);
void video_converter_release(video_converter_t* conv);
