// A turn of the mouse wheel handed to a window as the platform hands it: the widget under the
// pointer gets it first and passes it up to the first parent that takes it (a scroll view).
#pragma once

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace lintel::testing::detail {

// `notches` positive: up, away from the user; `at` in the coordinates of `top`, the window's
// widget.
inline void sendWheel(QWidget* top, QPoint at, int notches) {
  QWindow* win = top ? top->windowHandle() : nullptr;
  if (!win) return;
  QWheelEvent e(at, top->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&e);
  QCoreApplication::instance()->notify(win, &e);
}

}  // namespace lintel::testing::detail
