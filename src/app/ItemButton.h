// A key of the infrared grids and the icon chooser: picture in the top 80 %, title in the
// bottom 20 % (a margin in from either side and from the bottom, a line high at least), rounded
// corners; the highlighted picture is a grey copy.
#pragma once

#include <QColor>
#include <QPixmap>

#include "platform/ui/controls.h"

class ItemButton : public lintel::platform::Button {
  Q_OBJECT
 public:
  using Button::Button;
  // Room between the title and the tile's left, right and bottom borders.
  static constexpr double kTitleMargin = 4;
  ItemButton* setWithFrame(const QRect& frame);
  void resetTitle(const QString& title);
  void resetBackImage(const QPixmap& image);
  void setTitle(const QString& title, const QColor& titleColor, const QString& backgroundImageName,
                lintel::platform::ControlState state);
  using Button::setTitle;
  // A grey copy of the picture that keeps its transparency, or a null picture when it is
  // smaller than a point.
  static QPixmap getGrayImage(const QPixmap& image);

  QRectF imageRectForContentRect(const QRectF& content) const override;
  QRectF titleRectForContentRect(const QRectF& content) const override;
  QRectF backgroundRectForBounds(const QRectF& bounds) const override { return bounds; }
  QRectF contentRectForBounds(const QRectF& bounds) const override { return bounds; }
};
