// A turn of the mouse wheel through the window, for screen tests of views that scroll.
#pragma once

#include "support/ui_test.h"
#include "support/wheel_event.h"

namespace lintel::testing {

// Turns the wheel by `notches` (positive: up, away from the user) with the pointer over `w` (at
// `pos` in its coordinates, its middle when null), through the window: as from the platform,
// the widget under the pointer gets it first and passes it up to the first parent that takes it
// (a scroll view). An event sent with sendEvent would stay with that widget.
inline void windowWheel(QWidget* w, int notches, QPoint pos = QPoint()) {
  if (!windowOf(w)) return;
  detail::sendWheel(w->window(), windowPoint(w, pos), notches);
}

}  // namespace lintel::testing
