// Drawing of a planar YUV 4:2:0 picture over a view of another size, the way the display
// samples its textures (display_draw_quad over the upright quad) and with its colour rule
// (display_yuv_to_rgb), in two passes that the processor's vector instructions take: each
// picture row needed is mixed along to the view's width, then pairs of those rows are mixed
// across and turned into pixels of the view's byte order (RGBA or BGRA), one view row at a time.
//
// Each view sample i of an axis reads the plane at (i + 0.5) * step - 0.5, clamped to the
// plane's first and last samples, and mixes the two neighbours there: along a row by a
// weight in 1/128, across rows by one in 1/256. The colour planes are sampled once for every
// two view columns and rows (at the centre of the two). The vector code (512-bit where the
// processor has the byte permutes, else 256-bit) and the plain code give the same bytes. Where
// a view row's picture rows lie apart (a picture over twice the view's height), the rows two
// view rows ahead are asked into the cache while a row is drawn.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "viewer/display/display_geometry.h"

class picture_scaler_t {
 public:
  // best: the widest vector code the processor runs; vector256: the 256-bit one even where a
  // wider one runs; plain: no vector instructions.
  enum class code_t { best, vector256, plain };

  // Taps for drawing a `picture_width` x `picture_height` picture over a `view_width` x
  // `view_height` view. -1 for a side below 1 or above 16384.
  int configure(int picture_width, int picture_height, int view_width, int view_height);
  // Draws `planes` (of the configured size; colour planes half as wide and high, rounded up)
  // into `out`: view_height rows of view_width pixels in `format`, `out_stride` bytes apart.
  // Reads nothing outside the planes' visible samples and writes nothing outside those pixels.
  // -1 (nothing drawn) when the planes are not of the configured size, the stride is short or
  // the format is not known.
  int draw(const display_planes_t& planes, uint8_t* out, int out_stride, display_pixel_format_e format,
           code_t code = code_t::best);
  // Draws only the view's pixels from column `left` and row `top`, `width` x `height` of them
  // (the same pixels draw() gives there), into `out`, which holds the first of them. -1 (nothing
  // drawn) as draw(), and for a part that does not lie within the view or has no pixels.
  int draw_part(const display_planes_t& planes, int left, int top, int width, int height, uint8_t* out,
                int out_stride, display_pixel_format_e format, code_t code = code_t::best);

  int picture_width() const { return luma_.in_width; }
  int picture_height() const { return luma_rows_.in_count; }
  int view_width() const { return luma_.out_width; }
  int view_height() const { return luma_rows_.out_count; }
  // Whether draw with code_t::best runs vector code on this processor, and whether `code`
  // runs as named on it (else draw takes the next narrower code that does).
  static bool vectorised();
  static bool runs(code_t code);

  // Sixteen outputs along a row taken from four 16-byte loads, four outputs from each: the
  // loads at `at[0]` and `at[2]` fill the two halves of one register, those at `at[1]` and
  // `at[3]` the other's; `pick` takes each output's pair of samples from its register (the
  // other register's bytes zero there) and `weights` mixes them (pairs of 128 - w, w; for
  // w = 0 the first sample twice, 64 each, as the weights are signed bytes).
  struct alignas(32) block_t {
    uint8_t pick[2][32];
    uint8_t weights[32];
    int32_t at[4];
    int32_t vector;  // whether the block's pairs lie within its loads
  };
  // Thirty-two outputs along a row from one byte permute over 128 bytes of the row from `at`
  // (the bytes past the row's end masked off): `pick` gives each output's pair of samples,
  // `weights` mixes them as above.
  struct alignas(64) wide_block_t {
    uint8_t pick[64];
    uint8_t weights[64];
    uint64_t loaded[2];  // the bytes of the two 64-byte loads that lie within the row
    int32_t at;
    int32_t vector;  // whether the block's pairs lie within its 128 bytes
  };
  enum class vector_e { none, v256, v512 };
  // Taps along a row.
  struct columns_t {
    int in_width = 0, out_width = 0;
    int padded = 0;                 // out_width rounded up to whole blocks (the vector code's)
    std::vector<int> a, b, weight;  // per output: samples and weight of b in 1/128
    std::vector<block_t> blocks;
    std::vector<wide_block_t> wide_blocks;
    size_t whole_wide_blocks = 0;  // the leading wide blocks whose pairs lie within 128 whole bytes
    size_t narrow_wide_blocks = 0;  // the leading ones of those whose pairs lie within the first 64
    void configure(int in, int out, double step);
    // One row mixed along: 128 times the value of each output (the vector code fills all the
    // padded outputs, which repeat the last sample).
    void scale(const uint8_t* in, uint16_t* out, vector_e vector) const;
  };
  // Taps across rows.
  struct rows_t {
    int in_count = 0, out_count = 0;
    std::vector<int> a, b, weight;  // per output row: rows and weight of b in 1/256
    void configure(int in, int out, double step);
  };
  // Picture rows mixed along, by row parity, so that each is mixed once per picture.
  struct row_cache_t {
    std::vector<uint16_t> slot[2];  // of the columns' padded width
    int row[2] = {-1, -1};
    const uint16_t* get(const columns_t& columns, const uint8_t* plane, int linesize, int index, vector_e vector);
  };

 private:
  // The colour terms of the view rows 2k and 2k + 1.
  void colour_row(const display_planes_t& planes, int k, vector_e vector);
  void draw_row(const uint16_t* ya, const uint16_t* yb, int weight, int left, int width, uint8_t* out,
                display_pixel_format_e format, vector_e vector) const;

  columns_t luma_, chroma_;
  rows_t luma_rows_, chroma_rows_;
  row_cache_t luma_cache_, u_cache_, v_cache_;
  // The colour planes' row for the current pair of view rows, mixed across: 32 times the
  // value less 4080 (centred on 127.5).
  std::vector<int16_t> u_row_, v_row_;
  // What that row adds to each channel of each view column (32 times over).
  std::vector<int16_t> red_, green_, blue_;
};
