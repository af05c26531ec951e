/*
 * Both overrides ignore the content rectangle: insets {10, 5, 30, 20} give x 10, y 5, width 30,
 * height 20.
 */
#include "app/NaviTitleButton.h"


using namespace lintel::platform;

QRectF NaviTitleButton::imageRectForContentRect(const QRectF&) const {
  EdgeInsets e = imageEdgeInsets();
  return QRectF(e.top, e.left, e.bottom, e.right);
}

QRectF NaviTitleButton::titleRectForContentRect(const QRectF&) const {
  EdgeInsets e = titleEdgeInsets();
  return QRectF(e.top, e.left, e.bottom, e.right);
}

