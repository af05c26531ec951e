// Checks that go with a screenshot: the controls the picture is for are there, shown and
// wholly inside the window, and the picture itself is not blank.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <sstream>

namespace lintel::testing {

namespace detail {
inline std::string describe(const QWidget* w) {
  std::ostringstream s;
  s << (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString());
  return s.str();
}
inline std::string describe(QRect r) {
  std::ostringstream s;
  s << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
  return s.str();
}
}  // namespace detail

// The part of `w` that shows in `window` (its ancestor): its rectangle in window coordinates,
// clipped by every ancestor on the way up.
inline QRect shownRect(const QWidget* w, const QWidget* window) {
  QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return r & window->rect();
}

// `w` exists, is visible, has a size, and shows whole inside `window` (not cut by a parent or
// by the window's edge).
inline ::testing::AssertionResult shownInside(const QWidget* w, const QWidget* window) {
  if (!w) return ::testing::AssertionFailure() << "the control is missing";
  if (!w->isVisible()) return ::testing::AssertionFailure() << detail::describe(w) << " is not visible";
  const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
  if (whole.isEmpty()) return ::testing::AssertionFailure() << detail::describe(w) << " has no size";
  const QRect shown = shownRect(w, window);
  if (shown != whole)
    return ::testing::AssertionFailure() << detail::describe(w) << " at " << detail::describe(whole)
                                         << " shows only " << detail::describe(shown) << " of it";
  return ::testing::AssertionSuccess();
}

// A picture with something on it: at least `minColours` distinct colours, and no single colour
// covering more than `maxShare` of it.
inline ::testing::AssertionResult notBlank(const QImage& picture, int minColours = 16, double maxShare = 0.95) {
  if (picture.isNull()) return ::testing::AssertionFailure() << "no picture";
  const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  QHash<QRgb, qint64> counts;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) ++counts[line[x]];
  }
  qint64 most = 0;
  for (qint64 n : counts) most = std::max(most, n);
  const double share = double(most) / double(qint64(img.width()) * img.height());
  if (counts.size() < minColours || share > maxShare)
    return ::testing::AssertionFailure() << "the picture is nearly blank: " << counts.size() << " colours, one covers "
                                         << int(share * 100) << "%";
  return ::testing::AssertionSuccess();
}

inline // The share of the pixels of `image` that are not black.
double notBlack(const QImage& image) {
  if (image.isNull()) return 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  qint64 lit = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      lit += qRed(p) + qGreen(p) + qBlue(p) > 48;
    }
  return double(lit) / (double(rgb.width()) * rgb.height());
}

// Names of one list (the user's or a peer's), as given and as drawn: each drawn name keeps its
// first and last characters (a name that does not fit loses only its middle), and no two read
// the same.
inline ::testing::AssertionResult namesKeepTheirEndsAndReadApart(const QStringList& names, const QStringList& drawn) {
  if (names.size() != drawn.size()) return ::testing::AssertionFailure() << "not one drawn text per name";
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (!drawn[i].startsWith(names[i].left(1)) || !drawn[i].endsWith(names[i].right(1)))
      return ::testing::AssertionFailure() << "\"" << names[i].toStdString() << "\" is drawn \"" << drawn[i].toStdString()
                                           << "\", without its ends";
    if (drawn.indexOf(drawn[i]) != i)
      return ::testing::AssertionFailure() << "\"" << names[drawn.indexOf(drawn[i])].toStdString() << "\" and \""
                                           << names[i].toStdString() << "\" both read \"" << drawn[i].toStdString() << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lintel::testing
