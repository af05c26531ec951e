#include "viewer/display/display_geometry.h"

#include <math.h>

#include <utility>
#include <vector>

namespace {

constexpr int kMaxSide = 16384;

// Fixed-point coefficients of the conversion, applied to c = 2 * (value - 127.5): each is the
// Part's factor times 2048 (scale 4096, halved for the doubled chroma).
constexpr int kRV = 2334;  // 1.13983
constexpr int kGU = 808;   // 0.39465
constexpr int kGV = 1189;  // 0.58060
constexpr int kBU = 4162;  // 2.03211

inline uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void convert(int y, int u, int v, uint8_t* out) {
  int cu = 2 * u - 255;
  int cv = 2 * v - 255;
  int y12 = y << 12;
  out[0] = clamp_byte((y12 + kRV * cv + 2048) >> 12);
  out[1] = clamp_byte((y12 - kGU * cu - kGV * cv + 2048) >> 12);
  out[2] = clamp_byte((y12 + kBU * cu + 2048) >> 12);
  out[3] = 255;
}

// Where one target column (or row) samples a plane: two neighbouring texels and the weight of
// the second, in 1/256.
struct Tap {
  int a;
  int b;
  int w;
};

// Texel position of texture coordinate `c` in a texture `texels` wide, clamped to the plane's
// own `visible` texels (linear filtering between texel centres).
Tap tap_for(float c, float texels, int visible) {
  Tap tap{};
  display_sample_pair(static_cast<double>(c * texels - 0.5f), visible, 256, &tap.a, &tap.b, &tap.w);
  return tap;
}

// Named apart from std::lerp, which <math.h> brings into the global namespace and which would
// be the better match for 8-bit samples (a floating-point extrapolation, not this mix).
inline int mix_samples(int p, int q, int w) { return p + (((q - p) * w + 128) >> 8); }

// One row of a plane as the target row sees it: the two source rows mixed by the row's weight
// (or the source row itself when the weight is 0).
const uint8_t* mix_row(const uint8_t* plane, int linesize, const Tap& row, int width, std::vector<uint8_t>& scratch) {
  const uint8_t* r0 = plane + static_cast<long>(row.a) * linesize;
  if (row.w == 0) return r0;
  const uint8_t* r1 = plane + static_cast<long>(row.b) * linesize;
  uint8_t* out = scratch.data();
  for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(mix_samples(r0[x], r1[x], row.w));
  return out;
}

bool same(float a, float b) { return fabsf(a - b) < 1e-5f; }

}  // namespace

void display_sample_pair(double pos, int visible, int scale, int* a, int* b, int* weight) {
  if (!(pos > 0.0)) pos = 0.0;  // also catches NaN
  if (pos > visible - 1) pos = visible - 1;
  int first = static_cast<int>(pos);
  int w = static_cast<int>(lround((pos - first) * scale));
  if (w >= scale) {
    w = 0;
    ++first;
  }
  if (first > visible - 1) first = visible - 1;
  *a = first;
  *b = first + 1 < visible ? first + 1 : first;
  *weight = w;
}

display_vertex_set_e display_vertex_set_for(int orientation, int orientation_changes) {
  return (orientation_changes > 1 || orientation == 0) ? DISPLAY_VERTICES_TURNED : DISPLAY_VERTICES_UPRIGHT;
}

void display_vertex_positions(display_vertex_set_e set, float positions[8]) {
  static const float upright[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  static const float turned[8] = {1, 1, -1, 1, 1, -1, -1, -1};
  const float* from = set == DISPLAY_VERTICES_TURNED ? turned : upright;
  for (int i = 0; i < 8; ++i) positions[i] = from[i];
}

void display_texture_coords(int width, int luma_linesize, float texcoords[8]) {
  float r = 1.0f;
  if (luma_linesize > 0 && width > 0 && width <= luma_linesize)
    r = static_cast<float>(width) / static_cast<float>(luma_linesize);
  const float coords[8] = {0, 1, r, 1, 0, 0, r, 0};
  for (int i = 0; i < 8; ++i) texcoords[i] = coords[i];
}

int display_quad_map(const float p[8], const float t[8], display_quad_map_t* map) {
  // Vertices 0 and 3 of a strip quad are opposite corners.
  float dx = p[6] - p[0], dy = p[7] - p[1];
  if (same(dx, 0) || same(dy, 0)) return -1;
  display_quad_map_t m;
  m.sx = (t[6] - t[0]) / dx;
  m.s0 = t[0] - m.sx * p[0];
  m.ty = (t[7] - t[1]) / dy;
  m.t0 = t[1] - m.ty * p[1];
  // Every vertex must agree with the map (a rectangle, s along x only, t along y only).
  for (int i = 0; i < 4; ++i) {
    float x = p[2 * i], y = p[2 * i + 1];
    if (!(same(x, p[0]) || same(x, p[6])) || !(same(y, p[1]) || same(y, p[7]))) return -1;
    if (!same(m.sx * x + m.s0, t[2 * i]) || !same(m.ty * y + m.t0, t[2 * i + 1])) return -1;
  }
  *map = m;
  return 0;
}

void display_yuv_to_rgb_ref(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3]) {
  double Y = y / 255.0, U = u / 255.0 - 0.5, V = v / 255.0 - 0.5;
  double c[3] = {Y + 1.13983 * V, Y - 0.39465 * U - 0.58060 * V, Y + 2.03211 * U};
  for (int i = 0; i < 3; ++i) {
    double x = c[i] < 0 ? 0 : (c[i] > 1 ? 1 : c[i]);
    rgb[i] = static_cast<uint8_t>(lround(x * 255.0));
  }
}

void display_yuv_to_rgb(uint8_t y, uint8_t u, uint8_t v, uint8_t rgb[3]) {
  uint8_t out[4];
  convert(y, u, v, out);
  rgb[0] = out[0];
  rgb[1] = out[1];
  rgb[2] = out[2];
}

int display_planes_check(const display_planes_t* p) {
  if (p == nullptr || p->width <= 0 || p->height <= 0 || p->width > kMaxSide || p->height > kMaxSide) return -1;
  int cw = (p->width + 1) / 2;
  for (int i = 0; i < 3; ++i)
    if (p->data[i] == nullptr || p->linesize[i] < (i == 0 ? p->width : cw)) return -1;
  return 0;
}

int display_draw_quad(const display_planes_t* planes, const float positions[8], const float texcoords[8],
                      uint8_t* dst, int dst_width, int dst_height, int dst_stride, display_pixel_format_e format) {
  if (display_planes_check(planes) != 0) return -1;
  if (dst == nullptr || dst_width <= 0 || dst_height <= 0 || dst_width > kMaxSide || dst_height > kMaxSide ||
      dst_stride < dst_width * 4 || !display_pixel_format_known(format))
    return -1;
  display_quad_map_t map;
  if (display_quad_map(positions, texcoords, &map) != 0) return -1;

  const int w = planes->width, h = planes->height;
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  // The luma texture is a whole line wide; the chroma textures half of that.
  const float tex_w = static_cast<float>(planes->linesize[0]);
  const float tex_cw = tex_w / 2.0f;
  std::vector<Tap> cols(static_cast<size_t>(dst_width)), ccols(static_cast<size_t>(dst_width));
  for (int i = 0; i < dst_width; ++i) {
    float x = -1.0f + (2.0f * static_cast<float>(i) + 1.0f) / static_cast<float>(dst_width);
    float s = map.sx * x + map.s0;
    cols[static_cast<size_t>(i)] = tap_for(s, tex_w, w);
    ccols[static_cast<size_t>(i)] = tap_for(s, tex_cw, cw);
  }
  const uint8_t* Y = planes->data[0];
  const uint8_t* U = planes->data[1];
  const uint8_t* V = planes->data[2];
  std::vector<uint8_t> ys(static_cast<size_t>(w)), us(static_cast<size_t>(cw)), vs(static_cast<size_t>(cw));
  for (int j = 0; j < dst_height; ++j) {
    float y = 1.0f - (2.0f * static_cast<float>(j) + 1.0f) / static_cast<float>(dst_height);
    float t = map.ty * y + map.t0;
    Tap row = tap_for(t, static_cast<float>(h), h);
    Tap crow = tap_for(t, static_cast<float>(ch), ch);
    const uint8_t* yl = mix_row(Y, planes->linesize[0], row, w, ys);
    const uint8_t* ul = mix_row(U, planes->linesize[1], crow, cw, us);
    const uint8_t* vl = mix_row(V, planes->linesize[2], crow, cw, vs);
    uint8_t* out = dst + static_cast<long>(j) * dst_stride;
    for (int i = 0; i < dst_width; ++i, out += 4) {
      const Tap& c = cols[static_cast<size_t>(i)];
      const Tap& cc = ccols[static_cast<size_t>(i)];
      convert(mix_samples(yl[c.a], yl[c.b], c.w), mix_samples(ul[cc.a], ul[cc.b], cc.w), mix_samples(vl[cc.a], vl[cc.b], cc.w), out);
      if (format == DISPLAY_PIXELS_BGRA) std::swap(out[0], out[2]);
    }
  }
  return 0;
}
