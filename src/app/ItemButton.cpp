#include "app/ItemButton.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <QPainter>

#include "platform/qt/pictures.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;

ItemButton* ItemButton::setWithFrame(const QRect& frame) {
  setGeometry(frame);
  setImageScalesToFit(true);
  setCornerRadius(5);
  setBorder(0.3, Qt::transparent);
  setContentHorizontalAlignment(AlignCenter);
  return this;
}

void ItemButton::resetTitle(const QString& title) {
  // A new name keeps the colours the tile already gives its title (green on the remote tiles'
  // blue); a tile without a title of its own gets the tint and a light grey while pressed.
  const bool titled = !Button::title(StateNormal).isEmpty();
  const bool pressedTitled = !Button::title(StateHighlighted).isEmpty();
  Button::setTitle(title, StateNormal);
  Button::setTitle(title, StateHighlighted);
  if (!titled) setTitleColor(kTintTextColor, StateNormal);
  // Pressed, a darker blue: the light grey of the tiles' blue ground does not read on white.
  if (!pressedTitled) setTitleColor(kTintTextColor.darker(160), StateHighlighted);
}

void ItemButton::resetBackImage(const QPixmap& image) {
  setImage(image, StateNormal);
  // The grey copy is made at the size the tile shows the picture (a picture made small is drawn
  // afresh first), so that a held tile's picture is as sharp as its resting one.
  setImage(getGrayImage(sharpestFor(image, imageRectForContentRect(contentRectForBounds(QRectF(rect()))).size())),
           StateHighlighted);
}

void ItemButton::setTitle(const QString& title, const QColor& titleColor, const QString& backgroundImageName,
                          ControlState state) {
  Button::setTitle(title, state);
  setTitleColor(titleColor, state);
  setImage(imageNamed(backgroundImageName), state);
}

QPixmap ItemButton::getGrayImage(const QPixmap& image) {
  QSizeF s = image.deviceIndependentSize();
  int w = int(s.width()), h = int(s.height());
  if (w <= 0 || h <= 0) return {};
  QImage drawn(w, h, QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  p.drawPixmap(QRect(0, 0, w, h), image);
  p.end();
  // Grey where the picture is drawn, and as transparent as the picture where it is not (a
  // round key's corners stay the tile's ground, not a black square).
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int g = qGray(line[x]);
      line[x] = qRgba(g, g, g, qAlpha(line[x]));
    }
  }
  return QPixmap::fromImage(drawn);
}

QRectF ItemButton::imageRectForContentRect(const QRectF& content) const {
  return QRectF(0, 0, content.width(), content.height() * 0.8);
}

QRectF ItemButton::titleRectForContentRect(const QRectF& content) const {
  // The title keeps a margin from the tile's border on both sides: a long name shortened to
  // the title's width starts and ends inside the tile's rounded face. Its line ends the margin
  // above the tile's bottom, so that its words (their lowest letters too) stay that far in; where
  // the bottom fifth is lower than a line, the line reaches up past it.
  const double margin = std::min(kTitleMargin, content.width() / 4);
  const double bottom = content.height() - std::min(kTitleMargin, content.height() / 10);
  const double top = std::max(0.0, std::min(content.height() * 0.8, bottom - QFontMetricsF(font()).height()));
  return QRectF(margin, top, content.width() - 2 * margin, std::max(0.0, bottom - top));
}
