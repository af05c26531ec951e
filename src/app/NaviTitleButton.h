// The tappable title of a navigation bar: its picture and title sit exactly where the
// screen puts them, the edge insets read as rectangles (image insets top, left, bottom,
// right are the picture's x, y, width and height; the title's likewise).
#pragma once

#include "platform/ui/controls.h"

class NaviTitleButton : public lintel::platform::Button {
  Q_OBJECT
 public:
  using Button::Button;
  QRectF imageRectForContentRect(const QRectF& content) const override;
  QRectF titleRectForContentRect(const QRectF& content) const override;
};
