// The shape check of a screenshot: every picture the kit drew on the screen keeps its own
// width-to-height ratio, within a few percent (kShapeTolerance), unless it was given another
// shape on purpose (a fill the screen asked for, a picture made to stretch). The views record
// what they drew (platform::drawnPictures): each picture's own size and the rectangle it was
// drawn in, so nothing is guessed from pixels.
//
// A failure says "is not legible", as the legibility check's do, so that the legibility passes
// report and count it with the others.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/strings.h"
#include "platform/ui/controls.h"

namespace lintel::testing {

inline constexpr double kShapeTolerance = 0.03;

// How far the drawn ratio lies from the picture's own: 0 when equal, 0.1 for 10 % wider or
// narrower (in either direction, as a fraction of the smaller ratio).
inline double shapeChange(QSizeF source, QRectF drawn) {
  if (source.isEmpty() || drawn.isEmpty()) return 0;
  const double own = source.width() / source.height(), now = drawn.width() / drawn.height();
  return std::max(own, now) / std::min(own, now) - 1;
}

// The pictures of `screen` (itself and every view under it that shows) whose shape changed.
inline std::vector<std::string> squashedPictures(QWidget* screen) {
  std::vector<std::string> faults;
  std::vector<QWidget*> views{screen};
  for (QWidget* w : screen->findChildren<QWidget*>())
    if (!w->isWindow() && w->isVisibleTo(screen) && w->isVisible()) views.push_back(w);
  for (QWidget* w : views) {
    for (const platform::DrawnPicture& p : platform::drawnPictures(w)) {
      if (p.stretched) continue;
      // A picture a pixel or two across cannot keep a ratio to the percent: half a pixel of
      // rounding on each side is allowed.
      const double change = shapeChange(p.source, p.rect);
      const QSizeF slack(p.rect.width() + 1, p.rect.height() + 1);
      const double least = std::min(shapeChange(p.source, QRectF(p.rect.topLeft(), QSizeF(slack.width(), p.rect.height()))),
                                    shapeChange(p.source, QRectF(p.rect.topLeft(), QSizeF(p.rect.width(), slack.height()))));
      if (change <= kShapeTolerance || least <= kShapeTolerance) continue;
      std::ostringstream s;
      s.precision(4);
      s << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString())
        << ": a picture of " << p.source.width() << " x " << p.source.height() << " is drawn " << p.rect.width() << " x "
        << p.rect.height() << " at " << p.rect.x() << "," << p.rect.y() << ": its shape changed by "
        << int(std::lround(change * 100)) << "%";
      faults.push_back(s.str());
    }
  }
  return faults;
}

// Runs the shape check over `screen` as drawn now; `name` names it in failures.
inline ::testing::AssertionResult picturesKeepTheirShape(QWidget* screen, const QString& name) {
  if (!screen) return ::testing::AssertionSuccess();
  (void)screen->grab();  // every view paints now, and records what it drew
  const std::vector<std::string> faults = squashedPictures(screen);
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" (" << platform::currentLanguage()
    << ") is not legible: a picture lost its shape:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

}  // namespace lintel::testing
