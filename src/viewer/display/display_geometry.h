// The geometry and the colour conversion of the video display, as pure functions.
//
// A picture is drawn as one quad: four vertices in triangle-strip order, each with a position
// in the view (x, y from -1 to 1, y up) and a texture coordinate in the picture's planes
// (s across the luma line, t down the rows, 0 to 1). The planes are taken whole lines at a
// time, padding included, so the texture coordinate s stops at width / line size: the bytes
// beyond the picture's width on each line are never shown.
#pragma once

#include <stdint.h>

// The two vertex sets.
typedef enum display_vertex_set_e {
  // The picture's first row at the top of the view and its first column at the left.
  DISPLAY_VERTICES_UPRIGHT = 0,
  // The same turned by 180 degrees.
  DISPLAY_VERTICES_TURNED = 1,
} display_vertex_set_e;

// The phone's rule for the vertex set: turned while in landscape (orientation 0) or once the
// orientation has changed more than once during the display's life, else upright. Our view has
// no layer that needs the turn: the display draws upright whatever this says, and keeps the
// rule only to report it.
display_vertex_set_e display_vertex_set_for(int orientation, int orientation_changes);

// The positions of a vertex set: (-1,-1) (1,-1) (-1,1) (1,1) upright, (1,1) (-1,1) (1,-1)
// (-1,-1) turned; x, y pairs.
void display_vertex_positions(display_vertex_set_e set, float positions[8]);

// Texture coordinates of the four vertices: (0,1) (r,1) (0,0) (r,0), r = width / line size.
// A line size smaller than the width (or not positive) gives r = 1.
void display_texture_coords(int width, int luma_linesize, float texcoords[8]);

// The quad as an affine map from view position to texture coordinate: s = sx * x + s0,
// t = ty * y + t0. 0, or -1 when the vertices do not make an axis-aligned rectangle whose
// texture coordinates vary along one axis each.
typedef struct display_quad_map_t {
  float sx, s0;
  float ty, t0;
} display_quad_map_t;
int display_quad_map(const float positions[8], const float texcoords[8], display_quad_map_t* map);

// The byte order of the pixels the display draws: four bytes each, 8 bits a channel, alpha
// 255. The channels' values are the colour rule's (below) in either order. Any int may be held
// (a view's record may hold anything); the drawing refuses the values not named here.
typedef enum display_pixel_format_e : int {
  // R, G, B, A: the display's pictures as snapshots, files and tests keep them.
  DISPLAY_PIXELS_RGBA = 0,
  // B, G, R, A: the 32-bit pixel 0xAARRGGBB stored little-endian, as windows keep their
  // pixels on such processors (Qt's RGB32 and premultiplied ARGB32 of an opaque picture).
  DISPLAY_PIXELS_BGRA = 1,
} display_pixel_format_e;

// Where the red and the blue channel sit in a pixel of `format` (green at 1, alpha at 3).
inline int display_red_at(display_pixel_format_e format) { return format == DISPLAY_PIXELS_BGRA ? 2 : 0; }
inline int display_blue_at(display_pixel_format_e format) { return format == DISPLAY_PIXELS_BGRA ? 0 : 2; }
// Whether `format` is one of the above.
inline bool display_pixel_format_known(int format) { return format == DISPLAY_PIXELS_RGBA || format == DISPLAY_PIXELS_BGRA; }

// The colour conversion of the display: Y, U and V as fractions of 255, U and V centred by
// subtracting 0.5, then R = Y + 1.13983 V, G = Y - 0.39465 U - 0.58060 V, B = Y + 2.03211 U
// (Y without offset or scale), each clamped to [0, 1]. The reference in floating point:
void display_yuv_to_rgb_ref(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3]);
// The same in fixed point, as the drawing loop uses it (within 1 of the reference).
void display_yuv_to_rgb(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3]);

// A planar YUV 4:2:0 picture as the display reads it. The chroma planes are (width + 1) / 2
// by (height + 1) / 2.
typedef struct display_planes_t {
  const uint8_t* data[3];
  int linesize[3];
  int width;
  int height;
} display_planes_t;

// The two neighbouring samples that linear filtering mixes at sample position `pos` of a line
// of `visible` samples (the position clamped to the first and last sample's centres), and
// the weight of the second in 1/`scale`.
void display_sample_pair(double pos, int visible, int scale, int* a, int* b, int* weight);

// 0 when the planes can be read whole: pointers set, sizes positive and at most 16384, each
// line size at least its plane's width. -1 otherwise.
int display_planes_check(const display_planes_t* planes);

// Draws the picture into a target of `dst_width` x `dst_height` pixels in `format` (rows top
// to bottom, `dst_stride` bytes apart) through the quad: every target pixel takes the texture
// coordinate at its centre, sampled linearly from each plane, with the sample positions
// clamped to the picture's own columns and rows. 0, or -1 for planes that fail
// display_planes_check, a quad that is not a rectangle, a target that is empty or too small,
// or a format not known.
int display_draw_quad(const display_planes_t* planes, const float positions[8], const float texcoords[8],
                      uint8_t* dst, int dst_width, int dst_height, int dst_stride, display_pixel_format_e format);
