// Clicks as a hurried person makes them: a double or triple click through the window.
//
// QTest puts half a second between a release and the next press so that separate clicks are
// never read as a double click; a burst takes that pause back, so that each press comes
// `gapMs` after the one before by the events' own time stamps (the platform then reads the
// second press as a double click, as it does for a person's).
#pragma once

#include <QPointer>
#include <QTest>
#include <QWindow>
#include <functional>

#include "support/ui_test.h"

namespace lintel::testing {

// `n` clicks at one point of the window (`pos` in `w`'s coordinates, its middle when null),
// fixed in the window when the first press lands: what the first click does may take `w`
// away, the next clicks still land where the pointer is. `between` runs after each click (a
// virtual clock advanced by the gap, events settled).
inline void windowClicks(QWidget* w, int n, int gapMs = 100, const std::function<void()>& between = {},
                         QPoint pos = QPoint()) {
  QPointer<QWindow> win = windowOf(w);
  if (!win) return;
  const QPoint at = windowPoint(w, pos);
  for (int i = 0; i < n && win; ++i) {
    if (i > 0) QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    QTest::mousePress(win, Qt::LeftButton, {}, at, gapMs);
    if (win) QTest::mouseRelease(win, Qt::LeftButton, {}, at, 1);
    if (between) between();
  }
}

}  // namespace lintel::testing
