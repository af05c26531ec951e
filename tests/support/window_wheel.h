// A turn of the mouse wheel through the window, for screen tests of views that scroll.
#pragma once

#include <QCoreApplication>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "support/ui_test.h"

namespace lintel::testing {

// Turns the wheel by `notches` (positive: up, away from the user) with the pointer over `w` (at
// `pos` in its coordinates, its middle when null), through the window: as from the platform,
// the widget under the pointer gets it first and passes it up to the first parent that takes it
// (a scroll view). An event sent with sendEvent would stay with that widget.
inline void windowWheel(QWidget* w, int notches, QPoint pos = QPoint()) {
  QWindow* win = windowOf(w);
  if (!win) return;
  const QPoint at = windowPoint(w, pos);
  QWheelEvent e(at, w->window()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&e);
  QCoreApplication::instance()->notify(win, &e);
}

}  // namespace lintel::testing
