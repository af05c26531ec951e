// Checks of a scroll view's scroll bar as the user sees and drags it: the thumb stands where the
// page is, and a drag of the thumb takes the page the same way.
#pragma once

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <cmath>

#include "support/ui_test.h"

namespace lintel::testing {

namespace detail {
inline QStyleOptionSlider scrollBarOption(const QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->orientation() == Qt::Horizontal
                          ? bar->invertedAppearance() != (bar->layoutDirection() == Qt::RightToLeft)
                          : bar->invertedAppearance();
  return option;
}
}  // namespace detail

// The thumb of `bar` as the bar draws it now, in the bar's coordinates.
inline QRect scrollThumb(const QScrollBar* bar) {
  const QStyleOptionSlider option = detail::scrollBarOption(bar);
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// The thumb of a vertical `bar` stands where the page is: as far down its track as the page is
// scrolled down its range (at the top of the track at the top of the page, at the foot at the foot).
inline ::testing::AssertionResult thumbShowsWhereThePageIs(const QScrollBar* bar) {
  const QStyleOptionSlider option = detail::scrollBarOption(bar);
  const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
  const QRect thumb = scrollThumb(bar);
  const int range = bar->maximum() - bar->minimum();
  const double share = range > 0 ? double(bar->value() - bar->minimum()) / range : 0;
  const double expected = groove.top() + share * (groove.height() - thumb.height());
  if (std::abs(thumb.top() - expected) > 2)
    return ::testing::AssertionFailure() << "the thumb stands at " << thumb.top() << " of a track from " << groove.top()
                                         << " to " << groove.bottom() << " while the page is at " << bar->value()
                                         << " of " << bar->minimum() << ".." << bar->maximum();
  return ::testing::AssertionSuccess();
}

// The thumb of `bar` stands out from its track as the window draws it: darker than the track
// around it (the page behind a clear track, or the track's own colour), by 48 grey levels or
// more. A light thumb on a darker track reads as a thumb at the track's other end.
inline ::testing::AssertionResult thumbStandsOut(const QScrollBar* bar) {
  QWidget* top = bar->window();
  const QImage shot = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const double dpr = shot.devicePixelRatio();
  const QStyleOptionSlider option = detail::scrollBarOption(bar);
  const QPoint at = bar->mapTo(top, QPoint());
  const QRect groove =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar).translated(at);
  const QRect thumb = scrollThumb(bar).translated(at);
  double thumbSum = 0, trackSum = 0;
  int thumbN = 0, trackN = 0;
  for (int y = groove.top(); y <= groove.bottom(); ++y)
    for (int x = groove.left(); x <= groove.right(); ++x) {
      const QPoint p(int(x * dpr), int(y * dpr));
      if (!shot.rect().contains(p)) continue;
      const double l = qGray(shot.pixel(p));
      if (thumb.contains(x, y)) {
        thumbSum += l;
        ++thumbN;
      } else {
        trackSum += l;
        ++trackN;
      }
    }
  if (thumbN == 0) return ::testing::AssertionFailure() << "the thumb is not on screen";
  if (trackN < groove.width() * 4) return ::testing::AssertionSuccess();  // the thumb fills its track
  const double thumbGrey = thumbSum / thumbN, trackGrey = trackSum / trackN;
  if (trackGrey - thumbGrey < 48)
    return ::testing::AssertionFailure() << "the thumb (grey " << int(thumbGrey) << ") does not stand out darker from its track (grey "
                                         << int(trackGrey) << ")";
  return ::testing::AssertionSuccess();
}

// Drags the thumb of a vertical `bar` by `dy` points, through the window.
inline void dragThumb(QScrollBar* bar, int dy) {
  const QPoint from = scrollThumb(bar).center();
  windowPress(bar, from);
  for (int i = 1; i <= 4; ++i) windowMove(bar, from + QPoint(0, dy * i / 4));
  windowRelease(bar, from + QPoint(0, dy));
}

// Drags the thumb of a vertical `bar` down to the foot of the bar.
inline void dragThumbToTheFoot(QScrollBar* bar) { dragThumb(bar, bar->height() - 1 - scrollThumb(bar).center().y()); }

}  // namespace lintel::testing
