#include "viewer/display/osogl_display.h"

#include <string.h>

#include <atomic>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "viewer/utils/log.h"

namespace {

// Orientation changes counted by the displays (process-wide, as the view's layer needed it).
std::atomic<int> g_orientation_changes{0};

bool is_planar_420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

bool near(float a, float b) { return a - b < 1e-5f && b - a < 1e-5f; }

// Whether the quad shows the picture's visible part whole and upright over the whole view:
// x from -1 to 1 takes s from 0 to width / line size, y from 1 to -1 takes t from 0 to 1.
bool is_plain_upright(const float positions[8], const float texcoords[8], int width, int luma_linesize) {
  display_quad_map_t m;
  if (display_quad_map(positions, texcoords, &m) != 0) return false;
  const float r = static_cast<float>(width) / static_cast<float>(luma_linesize);
  return near(m.s0 - m.sx, 0.0f) && near(m.s0 + m.sx, r) && near(m.t0 + m.ty, 0.0f) && near(m.t0 - m.ty, 1.0f);
}

constexpr int kAlign = 64;  // line alignment that libswscale's vector code wants

int aligned(int bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// The display's colour rule (display_yuv_to_rgb: Y taken whole, chroma centred and weighted by
// 1.13983, 0.39465, 0.58060 and 2.03211) as libswscale's table. For full-range input it scales
// the table by 224 / 255; the table is given that much larger.
void use_display_colours(SwsContext* sws) {
  auto coeff = [](double c) { return static_cast<int>(c * 65536.0 * 255.0 / 224.0 + 0.5); };
  static const int table[4] = {coeff(1.13983), coeff(2.03211), coeff(0.39465), coeff(0.58060)};
  sws_setColorspaceDetails(sws, table, 1, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

// Rows the converter handles: libswscale's vector conversion takes an even number of rows
// only (an odd one sends it down its generic path, many times slower).
int converted_rows(int height) { return (height + 1) / 2 * 2; }

// Draws the picture whole and upright into the target (rows `r->target_stride` apart, room for
// converted_rows(height)).
int draw_upright(osogl_display_t* r, const display_planes_t& planes, int width, int height) {
  const uint8_t* src[4] = {planes.data[0], planes.data[1], planes.data[2], nullptr};
  int src_stride[4] = {planes.linesize[0], planes.linesize[1], planes.linesize[2], 0};
  const int rows = converted_rows(height);
  // An odd view height goes through the scaled planes too, whose last row is doubled.
  const bool scale = planes.width != width || planes.height != height || rows != height;
  if (r->scaled_to[0] != width || r->scaled_to[1] != height || r->converter == nullptr) {
    sws_freeContext(r->converter);
    r->converter = sws_getContext(width, rows, AV_PIX_FMT_YUV420P, width, rows, AV_PIX_FMT_BGR32, SWS_BILINEAR,
                                  nullptr, nullptr, nullptr);
    if (r->converter == nullptr) return -1;
    use_display_colours(r->converter);
    r->scaled_linesize[0] = aligned(width);
    r->scaled_linesize[1] = r->scaled_linesize[2] = aligned((width + 1) / 2);
    r->scaled.assign(static_cast<size_t>(r->scaled_linesize[0]) * static_cast<size_t>(rows) +
                         static_cast<size_t>(r->scaled_linesize[1]) * static_cast<size_t>(rows) + kAlign,
                     0);
    r->scaled_to[0] = width;
    r->scaled_to[1] = height;
    r->scaled_from[0] = r->scaled_from[1] = 0;
  }
  if (scale) {
    if (r->scaled_from[0] != planes.width || r->scaled_from[1] != planes.height || r->scaler == nullptr) {
      sws_freeContext(r->scaler);
      r->scaler = sws_getContext(planes.width, planes.height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (r->scaler == nullptr) return -1;
      r->scaled_from[0] = planes.width;
      r->scaled_from[1] = planes.height;
    }
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(r->scaled.data()) % kAlign;
    uint8_t* dst[4] = {r->scaled.data() + (misalign == 0 ? 0 : kAlign - misalign), nullptr, nullptr, nullptr};
    dst[1] = dst[0] + static_cast<size_t>(r->scaled_linesize[0]) * static_cast<size_t>(rows);
    dst[2] = dst[1] + static_cast<size_t>(r->scaled_linesize[1]) * static_cast<size_t>(rows / 2);
    int dst_stride[4] = {r->scaled_linesize[0], r->scaled_linesize[1], r->scaled_linesize[2], 0};
    if (sws_scale(r->scaler, src, src_stride, 0, planes.height, dst, dst_stride) != height) return -1;
    if (rows != height)
      memcpy(dst[0] + static_cast<size_t>(dst_stride[0]) * static_cast<size_t>(height),
             dst[0] + static_cast<size_t>(dst_stride[0]) * static_cast<size_t>(height - 1), static_cast<size_t>(width));
    for (int i = 0; i < 3; ++i) {
      src[i] = dst[i];
      src_stride[i] = dst_stride[i];
    }
  }
  uint8_t* out[4] = {r->target.data(), nullptr, nullptr, nullptr};
  const int out_stride[4] = {r->target_stride, 0, 0, 0};
  return sws_scale(r->converter, src, src_stride, 0, rows, out, out_stride) == rows ? 0 : -1;
}

}  // namespace

int osogl_orientation_changes(void) { return g_orientation_changes.load(); }

osogl_display_t* osogl_display_new(void) {
  osogl_display_t* r = new (std::nothrow) osogl_display_t();
  if (r == nullptr) {
    ELOG_E("Could not allocate OpenGL display structure\n");
    return nullptr;
  }
  return r;
}

int osogl_display_init(osogl_display_t* r, int width, int height) {
  if (r == nullptr) return -1;
  if (r->initialised) return 0;
  r->initial_width = width;
  r->initial_height = height;
  r->initialised = 1;
  ELOG_I("display renderer ready at %d x %d\n", width, height);
  return 0;
}

void osogl_display_uninit(osogl_display_t* r) {
  if (r == nullptr) return;
  std::lock_guard<std::mutex> guard(r->lock);
  r->initialised = 0;
  std::vector<uint8_t>().swap(r->target);
  r->target_width = r->target_height = 0;
  sws_freeContext(r->scaler);
  sws_freeContext(r->converter);
  r->scaler = r->converter = nullptr;
  r->scaled_to[0] = r->scaled_to[1] = r->scaled_from[0] = r->scaled_from[1] = 0;
  std::vector<uint8_t>().swap(r->scaled);
  g_orientation_changes = 0;
}

void osogl_display_free(osogl_display_t* r) {
  if (r != nullptr) {
    sws_freeContext(r->scaler);
    sws_freeContext(r->converter);
  }
  delete r;
}

int osogl_display_render(osogl_display_t* r, const AVFrame* picture) {
  if (r == nullptr || picture == nullptr) return -1;
  r->picture = picture;
  r->luma_linesize = picture->linesize[0];
  r->picture_width = picture->width;
  r->picture_height = picture->height;

  display_planes_t planes{};
  for (int i = 0; i < 3; ++i) {
    planes.data[i] = picture->data[i];
    planes.linesize[i] = picture->linesize[i];
  }
  planes.width = picture->width;
  planes.height = picture->height;
  if (!is_planar_420(picture->format) || display_planes_check(&planes) != 0) {
    ELOG_E("picture %d x %d (format %d, lines %d) cannot be drawn\n", picture->width, picture->height,
           picture->format, picture->linesize[0]);
    return -1;
  }

  ios_window* window = r->window;
  if (window == nullptr || window->prepare == nullptr) return -1;
  int width = 0, height = 0;
  window->prepare(window->view, &width, &height);

  display_texture_coords(picture->width, picture->linesize[0], r->texcoords);
  if (window->orientation != window->previous_orientation) {
    ++g_orientation_changes;
    window->previous_orientation = window->orientation;
  }
  int changes = g_orientation_changes.load();
  if (changes > 1)
    ELOG_D("orientation changed %d times, orientation %d, previous %d\n", changes, window->orientation,
           window->previous_orientation);
  // Our views show the picture as it is: the turned set was a work-around for the phone's layer.
  display_vertex_positions(DISPLAY_VERTICES_UPRIGHT, r->positions);

  if (width <= 0 || height <= 0) return -1;  // a view without size shows nothing
  std::lock_guard<std::mutex> guard(r->lock);
  // Lines aligned for libswscale's vector code, and room past the last one for its last
  // block of pixels.
  const size_t stride = static_cast<size_t>(aligned(width * 4));
  r->target.resize(stride * static_cast<size_t>(converted_rows(height)) + kAlign);
  r->target_width = width;
  r->target_height = height;
  r->target_stride = static_cast<int>(stride);
  if (is_plain_upright(r->positions, r->texcoords, picture->width, picture->linesize[0])) {
    if (draw_upright(r, planes, width, height) != 0) {
      ELOG_E("picture %d x %d cannot be drawn at %d x %d\n", picture->width, picture->height, width, height);
      return -1;
    }
  } else if (display_draw_quad(&planes, r->positions, r->texcoords, r->target.data(), width, height,
                               static_cast<int>(stride)) != 0) {
    return -1;
  }
  display_image_t image{width, height, static_cast<int>(stride), r->target.data()};
  if (window->present != nullptr) window->present(window->view, &image);
  return 0;
}
