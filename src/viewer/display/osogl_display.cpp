#include "viewer/display/osogl_display.h"

#include <atomic>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "viewer/utils/log.h"

namespace {

// Orientation changes counted by the displays (process-wide, as the view's layer needed it).
std::atomic<int> g_orientation_changes{0};

bool is_planar_420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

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
  std::lock_guard<std::mutex> guard(r->lock);
  size_t stride = static_cast<size_t>(width) * 4;
  r->target.resize(stride * static_cast<size_t>(height));
  r->target_width = width;
  r->target_height = height;
  if (display_draw_quad(&planes, r->positions, r->texcoords, r->target.data(), width, height,
                        static_cast<int>(stride)) != 0)
    return -1;
  display_image_t image{width, height, static_cast<int>(stride), r->target.data()};
  if (window->present != nullptr) window->present(window->view, &image);
  return 0;
}
