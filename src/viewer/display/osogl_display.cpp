#include "viewer/display/osogl_display.h"

#include <atomic>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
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

// Draws the picture whole and upright over a `width` x `height` view into `pixels`.
int draw_upright(osogl_display_t* r, const display_planes_t& planes, int width, int height, uint8_t* pixels,
                 int stride, display_pixel_format_e format) {
  picture_scaler_t& scaler = r->scaler;
  if (scaler.picture_width() != planes.width || scaler.picture_height() != planes.height ||
      scaler.view_width() != width || scaler.view_height() != height) {
    if (scaler.configure(planes.width, planes.height, width, height) != 0) return -1;
  }
  return scaler.draw(planes, pixels, stride, format);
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
  r->scaler = picture_scaler_t();
  r->swscale.release();
  g_orientation_changes = 0;
}

void osogl_display_free(osogl_display_t* r) { delete r; }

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
  // The picture's shape as shown: its width stretched by its samples' aspect where it has one.
  int shape_width = picture->width;
  const AVRational sar = picture->sample_aspect_ratio;
  if (sar.num > 0 && sar.den > 0) {
    const long long stretched = (2LL * picture->width * sar.num + sar.den) / (2LL * sar.den);
    if (stretched >= 1 && stretched <= 16 * 16384) shape_width = static_cast<int>(stretched);
  }
  // A view that keeps the shape gets the picture at the largest size of it that fits (as a
  // viewport centred in the view would draw it); the view places it.
  if (window->keeps_shape) display_fit_shape(shape_width, picture->height, width, height, &width, &height);
  const display_pixel_format_e format = window->pixel_format;
  if (!display_pixel_format_known(format)) {
    ELOG_E("the view's pixel format %d cannot be drawn\n", static_cast<int>(format));
    return -1;
  }
  std::lock_guard<std::mutex> guard(r->lock);
  const bool upright = is_plain_upright(r->positions, r->texcoords, picture->width, picture->linesize[0]);
  r->target_width = width;
  r->target_height = height;
  int stride = 0;
  const uint8_t* shown = nullptr;
  if (upright && r->vector_drawing && window->take_picture != nullptr) {
    // A view that draws the picture itself where it shows it: handed over, not drawn here (the
    // reference costs no copy of the planes).
    const auto held = display_picture_t::hold(picture, shape_width, picture->height);
    if (held != nullptr && window->take_picture(window->view, held) != 0) {
      r->target_stride = 0;
      return 0;
    }
  }
  if (upright && !r->vector_drawing) {
    if (r->swscale.draw(planes, width, height, format) != 0) {
      ELOG_E("picture %d x %d cannot be drawn at %d x %d\n", picture->width, picture->height, width, height);
      return -1;
    }
    shown = r->swscale.pixels();
    stride = r->swscale.stride();
  } else {
    // The view's own storage where it gives one, else the render target.
    uint8_t* pixels = window->storage != nullptr ? window->storage(window->view, width, height, &stride) : nullptr;
    if (pixels == nullptr || stride < width * 4) {
      stride = width * 4;
      r->target.resize(static_cast<size_t>(stride) * static_cast<size_t>(height));
      pixels = r->target.data();
    }
    if (upright) {
      if (draw_upright(r, planes, width, height, pixels, stride, format) != 0) {
        ELOG_E("picture %d x %d cannot be drawn at %d x %d\n", picture->width, picture->height, width, height);
        return -1;
      }
    } else if (display_draw_quad(&planes, r->positions, r->texcoords, pixels, width, height, stride, format) != 0) {
      return -1;
    }
    shown = pixels;
  }
  r->target_stride = stride;
  display_image_t image{width, height, stride, shown, format, shape_width, picture->height};
  if (window->present != nullptr) window->present(window->view, &image);
  return 0;
}
