/*
 * Measures texts with Qt's font metrics by bounding them in a box, and leaves the search for a
 * fitting size to the view helpers.
 */
#include "Common/StringMetrics.h"

#include <QFontMetricsF>
#include <algorithm>

#include "app/ViewExtensions.h"
#include "platform/ui/application.h"

namespace NSStringZqLY {

double widthWithFont(const QString& text, const QFont& font, double height) {
  if (text.isEmpty()) return 1.0;
  double box = lintel::platform::Application::sharedApplication().mainScreenShorterSide();
  QRectF used = QFontMetricsF(font).boundingRect(QRectF(0, 0, box, std::max(0.0, height)),
                                                 Qt::TextWordWrap, text);
  // Word wrap does not break a long word, which can run past the box, so the result is capped at
  // the box's width.
  return std::max(1.0, std::min(used.width(), box));
}

double heightWithFont(const QString& text, const QFont& font, double width, LineBreakMode mode) {
  int flags = 0;
  if (mode == LineBreakMode::ByWordWrapping) flags = Qt::TextWordWrap;
  if (mode == LineBreakMode::ByCharWrapping) flags = Qt::TextWrapAnywhere;
  // The 1e6 height leaves room for long texts, and a width below 1 is measured as 1.
  return QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), flags, text).height();
}

double fontSizeWithSize(const QString& text, QSizeF size, const QString& fontName) {
  QFont font(fontName);
  double start = startingFontSizeForHeight(size.height());
  return fittedFontSize(font, text, start, size.width());
}

}  // namespace NSStringZqLY
