// Where a text of several words may wrap to make room beside it: the narrowest width at which
// its lines still fit a height, each word whole.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <algorithm>

namespace lintel::platform {

// The least width, from `from` up to `to`, at which `text` wrapped at its spaces in `font` fits
// `height` with every word whole; `to` where no narrower one does (or `to` itself does not).
inline int narrowestWrapWidth(const QString& text, const QFont& font, int height, int from, int to) {
  const QFontMetrics fm(font);
  int longestWord = 0;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, fm.horizontalAdvance(word) + 1);
  auto fits = [&](int w) {
    const QRect r = fm.boundingRect(QRect(0, 0, w, 1 << 20), Qt::TextWordWrap, text);
    return r.width() <= w && r.height() <= height;
  };
  int lo = std::max(from, longestWord), hi = to;
  if (lo >= hi || !fits(hi)) return to;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (fits(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return hi;
}

}  // namespace lintel::platform
