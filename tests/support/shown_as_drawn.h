// What a window shows against what it draws. A window on the screen shows its backing store,
// which Qt paints piece by piece: only the regions that changed (a fading view's box at each
// step of its fade, a view that went, the window after a change of its size). A region left
// out of those repaints keeps an old picture on the screen (a pale pop-up, a grey bar where a
// toast was, a veil until the window is resized) while a grab of the window, which draws all
// of it afresh, looks right. showsWhatItDraws() lets the pending repaints happen, as the
// event loop of the application would, and compares the backing store with a fresh drawing.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QScopeGuard>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "platform/ui/window.h"

namespace lintel::testing {

namespace detail {

// The pixels of `shown` and `drawn` that differ by more than a rounding step, and where.
struct DrawnApart {
  int count = 0;
  QRect where;
};

inline DrawnApart drawnApart(const QImage& shown, const QImage& drawn) {
  DrawnApart out;
  const int w = std::min(shown.width(), drawn.width()), h = std::min(shown.height(), drawn.height());
  for (int y = 0; y < h; ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (std::abs(qRed(a[x]) - qRed(b[x])) <= 6 && std::abs(qGreen(a[x]) - qGreen(b[x])) <= 6 &&
          std::abs(qBlue(a[x]) - qBlue(b[x])) <= 6)
        continue;
      ++out.count;
      out.where |= QRect(x, y, 1, 1);
    }
  }
  return out;
}

inline QImage shownImage(QWidget* window) {
  QBackingStore* store = window->backingStore();
  auto* image = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
  return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

}  // namespace detail

// Whether `window` (shown, on a raster backing store) shows what it draws once the repaints
// it has asked for are done. The status bar's clock reads the wall clock: it is drawn again
// first, so that a minute turning between the two pictures is no difference; a field's caret
// is held steady while they are taken. What still differs is compared again once before the
// check fails.
inline ::testing::AssertionResult showsWhatItDraws(QWidget* window, const QString& name) {
  if (!window || !window->isVisible()) return ::testing::AssertionFailure() << name.toStdString() << ": no shown window";
  detail::DrawnApart apart;
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);  // a steady caret while the two pictures are taken
  const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (auto* w = qobject_cast<platform::Window*>(window))
      if (w->statusBar()) w->statusBar()->update();
    QCoreApplication::processEvents();
    const QImage shown = detail::shownImage(window);
    if (shown.isNull()) return ::testing::AssertionFailure() << name.toStdString() << ": no raster backing store";
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size())
      return ::testing::AssertionFailure() << name.toStdString() << ": the window shows " << shown.width() << " x "
                                           << shown.height() << " and draws " << drawn.width() << " x "
                                           << drawn.height();
    if (shown == drawn) return ::testing::AssertionSuccess();
    apart = detail::drawnApart(shown, drawn);
    if (apart.count == 0) return ::testing::AssertionSuccess();
  }
  const QRect r = apart.where;
  return ::testing::AssertionFailure() << name.toStdString() << ": " << apart.count
                                       << " pixels shown otherwise than drawn, within (" << r.x() << ", " << r.y()
                                       << ") " << r.width() << " x " << r.height()
                                       << " (an old picture left on the window)";
}

}  // namespace lintel::testing
