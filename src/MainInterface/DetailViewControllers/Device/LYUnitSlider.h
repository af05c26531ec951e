// A slider with a value from 0 to 1: a thumb over a checkerboard track on which a gradient
// runs from transparent (value 0: left, or top) to the key colour (value 1: right, or
// bottom). Wider than high it is horizontal, otherwise vertical.
//
// Signals: touchDown() when dragging begins, valueChanged() for every position (the first
// and the last included), touchUpInside() when dragging ends. setValue() sends nothing.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include "platform/ui/controls.h"

class LYUnitSlider : public QWidget {
  Q_OBJECT
 public:
  explicit LYUnitSlider(const QRect& frame, QWidget* parent = nullptr);

  void resetSelfFrame(const QRect& frame);
  double value() const { return value_; }
  // Held to 0..1; moves the thumb; sends no event.
  void setValue(double value);
  void setKeyColor(const QColor& color);
  QColor keyColor() const { return keyColor_; }
  // An empty picture clears the thumb's picture.
  void setThumbImage(const QPixmap& image);
  // An invalid colour means the clear colour.
  void setCheckBoardBackColor(const QColor& color);
  void setMinimumTintColor(const QColor& minimum, const QColor& maximum);
  QColor minimumTintColor() const { return minimumTint_; }
  QColor maximumTintColor() const { return maximumTint_; }
  // Sets the value from a point of the control and sends valueChanged().
  void mapPointToValue(QPointF point);

  bool horizontal() const { return horizontal_; }
  bool isDragging() const { return isDragging_; }
  bool justEndDragging() const { return justEndDragging_; }
  lintel::platform::ImageView* thumbView() const { return thumbView_; }
  QWidget* checkBoardView() const;

 signals:
  void touchDown();
  void valueChanged();
  void touchUpInside();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  class Track;
  void placeThumb();

  bool horizontal_ = true;
  float value_ = 0;
  bool isDragging_ = false, justEndDragging_ = false;
  QColor keyColor_;
  QColor minimumTint_, maximumTint_;
  lintel::platform::ImageView* thumbView_ = nullptr;
  Track* checkBoardView_ = nullptr;
};
