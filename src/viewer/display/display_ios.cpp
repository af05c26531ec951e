/*
 * Binds a generic display record to one renderer by filling its private pointer and four
 * callbacks. The callbacks first recover the renderer from the record and, when there is none,
 * return -1 or, in destroy, release nothing. Start and stop only flip a flag that on_render reads
 * before it draws, so a picture already being drawn runs to its end.
 */
#include "viewer/display/display_ios.h"

#include <atomic>

#include "viewer/utils/log.h"

namespace {

// The render callback serves as a type tag: priv is cast only when the record carries on_render.
osogl_display_t* renderer_of(display_t* display) {
  return display != nullptr && display->render == on_render ? static_cast<osogl_display_t*>(display->priv) : nullptr;
}

int is_stopped(osogl_display_t* r) { return __atomic_load_n(&r->stopped, __ATOMIC_ACQUIRE); }
void set_stopped(osogl_display_t* r, int stopped) { __atomic_store_n(&r->stopped, stopped, __ATOMIC_RELEASE); }

}  // namespace

int display_create(display_t* display, void* surface) { return ios_display_init(display, surface); }

void display_destroy(display_t* display) {
  if (display != nullptr && display->destroy != nullptr) display->destroy(display);
}

int ios_display_init(display_t* display, void* surface) {
  ENGINE_ASSERT_AS(surface != nullptr || display != nullptr, "surface != NULL || display != NULL");
  if (display == nullptr) return -1;
  osogl_display_t* r = osogl_display_new();
  if (r == nullptr) return -1;
  set_stopped(r, 0);
  r->window = static_cast<ios_window*>(surface);
  // Only recorded here: the size drawn comes from the window's prepare callback for each picture.
  osogl_display_init(r, 640, 480);
  display->priv = r;
  display->render = on_render;
  display->start = ios_display_start;
  display->stop = ios_display_stop;
  display->destroy = ios_display_destroy;
  ELOG_I("ios display init success\n");
  return 0;
}

int on_render(display_t* display, const AVFrame* picture) {
  osogl_display_t* r = renderer_of(display);
  if (r == nullptr) return -1;
  if (is_stopped(r)) {
    ELOG_E("[ios render] has beein stoped , do nothing\n");
    return -1;
  }
  return osogl_display_render(r, picture);
}

int ios_display_start(display_t* display) {
  osogl_display_t* r = renderer_of(display);
  if (r == nullptr) return -1;
  set_stopped(r, 0);
  return 0;
}

int ios_display_stop(display_t* display) {
  osogl_display_t* r = renderer_of(display);
  if (r == nullptr) return -1;
  set_stopped(r, 1);
  return 0;
}

void ios_display_destroy(display_t* display) {
  osogl_display_t* r = renderer_of(display);
  ELOG_I("ios display destroy");
  if (r == nullptr) return;
  osogl_display_uninit(r);
  osogl_display_free(r);
  // render stays set, so the null priv is what makes a later render or start return -1 and a
  // second destroy free nothing.
  display->priv = nullptr;
}

osogl_display_t* ios_display_renderer(display_t* display) { return renderer_of(display); }
