#include "app/ItemButton.h"

#include <QImage>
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
  if (!pressedTitled) setTitleColor(QColor(0xD3, 0xD3, 0xD3), StateHighlighted);
}

void ItemButton::resetBackImage(const QPixmap& image) {
  setImage(image, StateNormal);
  setImage(getGrayImage(image), StateHighlighted);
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
  QImage grey(w, h, QImage::Format_Grayscale8);
  grey.fill(0);
  QPainter p(&grey);
  p.drawPixmap(QRect(0, 0, w, h), image);
  p.end();
  return QPixmap::fromImage(grey);
}

QRectF ItemButton::imageRectForContentRect(const QRectF& content) const {
  return QRectF(0, 0, content.width(), content.height() * 0.8);
}

QRectF ItemButton::titleRectForContentRect(const QRectF& content) const {
  return QRectF(0, content.height() * 0.8, content.width(), content.height() * 0.2);
}
