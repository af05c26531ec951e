// A dimmed backdrop covers the whole window: the check that goes with every screenshot
// (support/ui_test.h). A backdrop is a view of a dark ground the user sees through (black at
// some 40 %), that holds no text on that ground and lies over most of the window (at least half
// its width and half its height); one that leaves a strip of the window bright (a talk bar, the
// window's foot) lets that strip be read and pressed as if nothing were over it, and fails.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "support/legibility.h"

namespace lintel::testing {

// Whether `w` is a dimmed backdrop (see above), before its size is considered.
inline bool dimsLikeABackdrop(const QWidget* w) {
  auto* v = qobject_cast<const platform::View*>(w);
  if (!v) return false;
  const QColor g = v->backgroundColor();
  // (A screen's own light tint under a tip, 20 %, is no backdrop: the screen stays in use.)
  return g.alpha() >= 80 && g.alpha() <= 200 && std::max({g.red(), g.green(), g.blue()}) <= 0x40 &&
         !legibility::holdsTextOnItsGround(v);
}

inline ::testing::AssertionResult backdropsCoverTheWindow(QWidget* window, const QString& name) {
  if (!window || !window->isWindow()) return ::testing::AssertionSuccess();  // a picture of a part
  std::vector<std::string> faults;
  const QRect whole = window->rect();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isVisible() || !dimsLikeABackdrop(w)) continue;
    const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
    const QRect shown = at & whole;
    if (shown.width() * 2 < whole.width() || shown.height() * 2 < whole.height()) continue;  // a shade on a part
    if (shown == whole) continue;
    faults.push_back(legibility::describe(w, {}) + " dims (" + std::to_string(shown.x()) + ", " + std::to_string(shown.y()) +
                     ", " + std::to_string(shown.width()) + " x " + std::to_string(shown.height()) + ") of the window's " +
                     std::to_string(whole.width()) + " x " + std::to_string(whole.height()) +
                     ": the rest is left bright");
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" is not legible: a backdrop covers only part of the window:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

}  // namespace lintel::testing
