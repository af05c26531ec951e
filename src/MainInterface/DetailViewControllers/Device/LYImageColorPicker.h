// A control that shows a colour picture and reports the colour of the pixel under the finger
// and how far across the control the finger is. Type 0 shows the pigment picture (hue and
// saturation), type 1 the warm-to-cold bar (colour temperature; only the fraction is used).
//
// Signals: touchDown() when a touch begins inside the picture, valueChanged() on every
// accepted move (only while a picture is shown), touchUpInside() when the touch ends inside.
// The picture's size in pixels is its size in points. A colour picture is shown at its own
// shape, as large as fits in the control and centred (the bar of type 1 spans the control); the
// touch area is the picture's view, and a touch at (x, y) of that view reads the pixel at
// (x * scale_x, y * scale_y) of the picture. The marker keeps its place on the picture (a
// fraction of its width and height) when the control is resized. Another picture shows the
// colour the marker showed (the one picked, or the one given to showHueSat) where that picture
// holds it; a picture that does not hold it shows no marker until a touch.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "Common/Helpers/RGBTransHSV.h"
#include "platform/ui/controls.h"

class LYImageColorPicker : public QWidget {
  Q_OBJECT
 public:
  LYImageColorPicker(const QRect& frame, unsigned type, QWidget* parent = nullptr);

  void resetSelfFrame(const QRect& frame);
  // The colour read at the last accepted touch (none when a pixel read failed).
  std::optional<QColor> selectedColor() const { return lastColor_; }
  // The last touch's horizontal position as a fraction of the control's width, 0 to 1.
  double persentOfTouchPointInView() const { return touchPointPersentInView_; }

  // Shows the named picture as the colour source; a name that names no picture leaves the
  // control without one.
  void resetBackImageWithImage(const QString& name);
  void setBackImageWithImage(const QString& name);
  void resetPickerImageWithImage(const QString& name);
  void setPickerImageWithImage(const QString& name);
  // Removes the picture and paints the picture's area in the colour.
  void setBackgroundColor(const QColor& color);

  // The colour of one pixel (halves rounded away from zero, held inside the picture), read
  // from the picture's premultiplied ARGB bytes; none for an empty picture.
  static std::optional<QColor> getPixelColorAtLocation(QPointF point, const QImage& image);

  unsigned currentType() const { return currentType_; }
  const QImage& theCurrentImage() const { return theCurrentImage_; }
  lintel::platform::ImageView* imageView() const { return imageView_; }
  lintel::platform::ImageView* colorSelectView() const { return colorSelectView_; }
  QRect touchAvaliableRect() const { return touchAvaliableRect_; }
  double scaleX() const { return scale_x_; }
  double scaleY() const { return scale_y_; }
  bool isMoving() const { return isMoving_; }
  bool justEndMoving() const { return justEndMoving_; }
  QPointF selectedPoint() const { return selectedPoint_; }

  // Shows `p` (control coordinates, held inside the touch area) as the selected point, with
  // its colour and fraction, without sending any event: the state a screen opens at.
  void showSelectedPoint(QPointF p);
  // Where the picture shows the colour nearest to `hue` and `saturation` (0 to 1; hue on a
  // circle, the upper rows first on a tie), in its light where it holds the colour bright and
  // dark, in control coordinates; none without a picture.
  std::optional<QPointF> pointOfHueSat(double hue, double saturation) const;
  // Shows the colour `hue` and `saturation` (0 to 1) as the selected one, without sending any
  // event: the marker goes where the picture shows it (a picture without it shows no marker),
  // and stays on it when the picture changes.
  void showHueSat(double hue, double saturation);
  // Whether the marker shows (the picture holds the colour it shows, or was touched).
  bool markerShown() const { return !colorSelectView_->isHidden(); }

 signals:
  void touchDown();
  void valueChanged();
  void touchUpInside();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // A new size lays the picture out again; the marker follows the picture.
  void resizeEvent(QResizeEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  void moveTo(QPointF p);
  // Reads the colour and fraction at `p` and moves the marker there; false outside the area.
  bool readPoint(QPointF p);
  void deriveScales();
  // Lays the picture's view out in the control (its touch area and scales with it).
  void placeImageView();
  void placeMarker();
  // Where the picture shows `hue` and `saturation` (among the pixels that hold them, one of the
  // brightest) and how far the picture's nearest colour lies from them.
  std::optional<std::pair<QPoint, double>> nearestHueSat(double hue, double saturation) const;
  // Puts the marker on the colour it shows, in the picture shown now.
  void placeShownHueSat();

  unsigned currentType_ = 0;
  QImage theCurrentImage_;
  QColor background_ = Qt::transparent;
  lintel::platform::ImageView* imageView_ = nullptr;
  lintel::platform::ImageView* colorSelectView_ = nullptr;
  QRect touchAvaliableRect_;
  double scale_x_ = 1, scale_y_ = 1;
  double touchPointPersentInView_ = 0;
  bool isMoving_ = false, justEndMoving_ = false, tracking_ = false;
  QPointF selectedPoint_;
  // The selected point as a fraction of the picture's width and height: where the marker
  // stands on the picture whatever its frame (a resize, another picture).
  QPointF selectedFraction_;
  std::optional<QColor> lastColor_;
  // The colour the marker shows, hue and saturation (0 to 1): the one picked, or shown by
  // showHueSat; none before either.
  std::optional<std::pair<double, double>> shownHueSat_;
};

// The colour's components as the colour conversions take them (none stays none).
std::optional<ColorComponents> colorComponents(const std::optional<QColor>& color);
