#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/qt/pictures.h"

using lintel::platform::ImageView;

LYImageColorPicker::LYImageColorPicker(const QRect& frame, unsigned type, QWidget* parent)
    : QWidget(parent), currentType_(type) {
  setGeometry(frame);
  colorSelectView_ = new ImageView(this);
  colorSelectView_->setObjectName("colorSelectView");
  colorSelectView_->setGeometry(20 - 8, 10 - 8, 16, 16);
  colorSelectView_->setImageNamed("lib_imageColorPk_icon_seekbar_thumb");
  colorSelectView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  imageView_ = new ImageView(this);
  imageView_->setObjectName("imageView");
  imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The warm-to-cold bar spans the control on purpose: the fraction across the control is the
  // value. A colour picture keeps its shape (placeImageView).
  if (type == 1) imageView_->setContentMode(ImageView::ScaleToFill);
  imageView_->setGeometry(rect());
  if (type == 1) {
    setBackImageWithImage("lib_imageColorPk_img_warmcolor");
  } else if (type == 0) {
    setBackImageWithImage("lib_imageColorPk_pigment");
  }
  colorSelectView_->raise();

  touchAvaliableRect_ = imageView_->geometry();
  selectedPoint_ = touchAvaliableRect_.topLeft();
  // The first colour is the pixel at (20, 10) of the picture itself, unscaled.
  lastColor_ = getPixelColorAtLocation(QPointF(20, 10), theCurrentImage_);
}

void LYImageColorPicker::resetSelfFrame(const QRect& frame) {
  setGeometry(frame);
  colorSelectView_->setGeometry(0, 0, 16, 16);
  placeImageView();
  placeMarker();
}

void LYImageColorPicker::resetBackImageWithImage(const QString& name) { setBackImageWithImage(name); }

void LYImageColorPicker::setBackImageWithImage(const QString& name) {
  if (lintel::platform::hasImageNamed(name)) {
    theCurrentImage_ = lintel::platform::imageNamed(name).toImage();
  } else {
    theCurrentImage_ = QImage();
  }
  imageView_->setImage(QPixmap::fromImage(theCurrentImage_));
  placeImageView();
  // The marker shows the colour it showed, on this picture too.
  if (shownHueSat_) placeShownHueSat();
  placeMarker();
}

void LYImageColorPicker::placeImageView() {
  // A colour picture is drawn at its own shape, as large as fits in the control and centred;
  // the bar (type 1) and a control without a picture take the whole control.
  QRect area = rect();
  if (currentType_ != 1 && !theCurrentImage_.isNull() && !area.isEmpty()) {
    const QSize s = theCurrentImage_.size().scaled(area.size(), Qt::KeepAspectRatio);
    area = QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
  }
  imageView_->setGeometry(area);
  touchAvaliableRect_ = area;
  deriveScales();
  // The selected point keeps its place on the picture: the marker stays on the colour it shows.
  selectedPoint_ = QPointF(area.left() + selectedFraction_.x() * area.width(),
                           area.top() + selectedFraction_.y() * area.height());
}

void LYImageColorPicker::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!imageView_ || !colorSelectView_) return;
  placeImageView();
  placeMarker();
}

void LYImageColorPicker::resetPickerImageWithImage(const QString& name) { setPickerImageWithImage(name); }

void LYImageColorPicker::setPickerImageWithImage(const QString& name) { colorSelectView_->setImageNamed(name); }

void LYImageColorPicker::setBackgroundColor(const QColor& color) {
  theCurrentImage_ = QImage();
  imageView_->setImage(QPixmap());
  background_ = color;
  update();
}

void LYImageColorPicker::deriveScales() {
  const QSize view = imageView_->size();
  if (theCurrentImage_.isNull() || view.isEmpty()) {
    scale_x_ = scale_y_ = 1;
    return;
  }
  scale_x_ = double(theCurrentImage_.width()) / view.width();
  scale_y_ = double(theCurrentImage_.height()) / view.height();
}

std::optional<QColor> LYImageColorPicker::getPixelColorAtLocation(QPointF point, const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
  // Rendered afresh as alpha, red, green, blue (premultiplied) bytes, as the read expects.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (argb.isNull()) {
    std::fputs("Context not created!", stderr);
    return std::nullopt;
  }
  auto pick = [](double v, int size) {
    const double r = std::round(v);  // halves away from zero
    if (!(r > 0)) return 0;
    return static_cast<int>(std::min(r, double(size - 1)));
  };
  const int x = pick(point.x(), argb.width());
  const int y = pick(point.y(), argb.height());
  const QRgb px = reinterpret_cast<const QRgb*>(argb.constScanLine(y))[x];
  QColor c;
  c.setRgbF(qRed(px) / 255.0f, qGreen(px) / 255.0f, qBlue(px) / 255.0f, qAlpha(px) / 255.0f);
  return c;
}

bool LYImageColorPicker::readPoint(QPointF p) {
  if (!QRectF(touchAvaliableRect_).contains(p) || theCurrentImage_.isNull()) return false;
  // The pixel under the finger: the point in the picture's view, scaled to the picture.
  const QPointF at = p - QPointF(touchAvaliableRect_.topLeft());
  lastColor_ = getPixelColorAtLocation(QPointF(at.x() * scale_x_, at.y() * scale_y_), theCurrentImage_);
  touchPointPersentInView_ = width() > 0 ? std::clamp(p.x() / width(), 0.0, 1.0) : 0.0;
  selectedPoint_ = p;
  const QRectF area(touchAvaliableRect_);
  selectedFraction_ = QPointF(at.x() / area.width(), at.y() / area.height());
  if (lastColor_) shownHueSat_ = std::pair<double, double>(std::max(0.0f, lastColor_->hsvHueF()), lastColor_->hsvSaturationF());
  colorSelectView_->show();
  placeMarker();
  return true;
}

void LYImageColorPicker::moveTo(QPointF p) {
  if (readPoint(p)) emit valueChanged();
}

void LYImageColorPicker::showSelectedPoint(QPointF p) {
  const QRectF area(touchAvaliableRect_);
  if (area.isEmpty()) return;
  readPoint(QPointF(std::clamp(p.x(), area.left(), area.right() - 0.5),
                    std::clamp(p.y(), area.top(), area.bottom() - 0.5)));
}

std::optional<std::pair<QPoint, double>> LYImageColorPicker::nearestHueSat(double hue, double saturation) const {
  if (theCurrentImage_.isNull()) return std::nullopt;
  const QImage img = theCurrentImage_.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  const std::size_t n = std::size_t(w) * std::size_t(h);
  constexpr double kNone = 1e9;
  // A pixel holds the colour where a touch on it sends a hue at most this far from the one
  // looked for (by its saturation, as below) and a saturation at most this far: 6 and 12 of the
  // 255 steps a command carries, a chart's neighbouring pixels and its own rounding.
  constexpr double kHueHeld = 6.0 / 255, kSaturationHeld = 12.0 / 255;
  // How far each pixel's colour lies from the one looked for (none for a transparent pixel),
  // how far past holding it it lies (above 1: it does not hold it), and how bright it is.
  std::vector<double> apart(n, kNone), pastHeld(n, kNone), value(n, 0);
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      if (qAlpha(row[x]) == 0) continue;
      const QColor c = QColor::fromRgb(row[x]);
      const double ch = std::max(0.0f, c.hsvHueF());  // no hue (grey) counts as red
      double dh = std::abs(ch - hue);
      dh = std::min(dh, 1.0 - dh);
      // Hue weighs by saturation: near white every hue is the same colour.
      const double s = c.hsvSaturationF();
      const double hueApart = dh * std::min(s, saturation), saturationApart = std::abs(s - saturation);
      const std::size_t i = std::size_t(y) * w + x;
      apart[i] = std::sqrt(hueApart * hueApart + saturationApart * saturationApart);
      pastHeld[i] = std::max(hueApart / kHueHeld, saturationApart / kSaturationHeld);
      value[i] = c.valueF();
    }
  }
  // A pixel counts as far as the farthest of it and the pixels around it: drawn at
  // another size, a pixel blends with them (the rim of a wheel with the white around it).
  constexpr int kAround = 1;
  auto farthestAround = [&](const std::vector<double>& of, int x, int y) {
    double d = 0;
    for (int ny = std::max(0, y - kAround); ny <= std::min(h - 1, y + kAround); ++ny)
      for (int nx = std::max(0, x - kAround); nx <= std::min(w - 1, x + kAround); ++nx)
        d = std::max(d, of[std::size_t(ny) * w + nx]);
    return d;
  };
  std::vector<double> around(n), heldAround(n);
  double best = kNone, brightest = -1;
  QPoint at;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      around[i] = farthestAround(apart, x, y);
      heldAround[i] = farthestAround(pastHeld, x, y);
      if (around[i] < best) {
        best = around[i];
        at = QPoint(x, y);
      }
      if (heldAround[i] <= 1) brightest = std::max(brightest, value[i]);
    }
  if (best >= kNone) return std::nullopt;
  // Of the pixels that hold the colour, one about as bright as the brightest, the nearest of
  // those: a lamp's colour is its hue and saturation in full light (its brightness is set
  // apart), and a chart that fades to black holds every hue in its dark end too, as pixels
  // that read as black.
  constexpr double kAsBright = 0.05;
  if (brightest >= 0) {
    double nearest = kNone;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = std::size_t(y) * w + x;
        if (heldAround[i] <= 1 && value[i] >= brightest - kAsBright && around[i] < nearest) {
          nearest = around[i];
          at = QPoint(x, y);
        }
      }
  }
  return std::pair{at, best};
}

std::optional<QPointF> LYImageColorPicker::pointOfHueSat(double hue, double saturation) const {
  if (scale_x_ <= 0 || scale_y_ <= 0) return std::nullopt;
  const auto nearest = nearestHueSat(hue, saturation);
  if (!nearest) return std::nullopt;
  return QPointF(touchAvaliableRect_.left() + (nearest->first.x() + 0.5) / scale_x_,
                 touchAvaliableRect_.top() + (nearest->first.y() + 0.5) / scale_y_);
}

void LYImageColorPicker::showHueSat(double hue, double saturation) {
  shownHueSat_ = std::pair<double, double>(hue, saturation);
  placeShownHueSat();
  placeMarker();
}

void LYImageColorPicker::placeShownHueSat() {
  // Nearer than this (a hue apart by its saturation, and a saturation apart, as fractions) the
  // picture holds the colour: a touch there sends a hue a few steps apart at the most, and a
  // saturation about a tenth of a step of the chart's shading apart (a chart that darkens its
  // colours holds them a little short of full saturation).
  constexpr double kHeld = 0.045;
  const auto [hue, saturation] = *shownHueSat_;
  const auto nearest = nearestHueSat(hue, saturation);
  const QRectF area(touchAvaliableRect_);
  if (!nearest || nearest->second > kHeld || area.isEmpty() || scale_x_ <= 0 || scale_y_ <= 0) {
    // This picture has no such colour: no marker points at one that was not picked.
    colorSelectView_->hide();
    return;
  }
  const QPointF p(area.left() + (nearest->first.x() + 0.5) / scale_x_, area.top() + (nearest->first.y() + 0.5) / scale_y_);
  const QPointF at = p - area.topLeft();
  lastColor_ = getPixelColorAtLocation(QPointF(at.x() * scale_x_, at.y() * scale_y_), theCurrentImage_);
  selectedPoint_ = p;
  selectedFraction_ = QPointF(at.x() / area.width(), at.y() / area.height());
  colorSelectView_->show();
}

void LYImageColorPicker::placeMarker() {
  // The marker is centred on the selected point and kept whole on the picture it points into
  // (a colour picture drawn smaller than the control left it hanging over the picture's edge),
  // else inside the control.
  const QSize s = colorSelectView_->size();
  const int x = int(std::lround(selectedPoint_.x() - s.width() / 2.0));
  const int y = int(std::lround(selectedPoint_.y() - s.height() / 2.0));
  QRect room = rect();
  if (touchAvaliableRect_.width() >= s.width() && touchAvaliableRect_.height() >= s.height())
    room = touchAvaliableRect_ & rect();
  colorSelectView_->move(std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - s.width())),
                         std::clamp(y, room.top(), std::max(room.top(), room.bottom() + 1 - s.height())));
  update();
}

void LYImageColorPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPointF p = e->position();
  if (!QRectF(touchAvaliableRect_).contains(p)) return;
  tracking_ = true;
  isMoving_ = true;
  justEndMoving_ = false;
  // The point is read before touch-down goes out, so that its handlers see the new colour.
  const bool read = readPoint(p);
  emit touchDown();
  if (read) emit valueChanged();
}

void LYImageColorPicker::mouseMoveEvent(QMouseEvent* e) {
  if (tracking_) moveTo(e->position());
}

void LYImageColorPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (!tracking_ || e->button() != Qt::LeftButton) return;
  tracking_ = false;
  const QPointF p = e->position();
  if (!QRectF(touchAvaliableRect_).contains(p)) return;
  moveTo(p);
  isMoving_ = false;
  justEndMoving_ = true;
  emit touchUpInside();
}

void LYImageColorPicker::paintEvent(QPaintEvent*) {
  if (background_.alpha() == 0 || !theCurrentImage_.isNull()) return;
  QPainter p(this);
  p.fillRect(imageView_->geometry(), background_);
}

void LYImageColorPicker::childEvent(QChildEvent* e) {
  QWidget::childEvent(e);
  // A view added later stays below the marker.
  if (e->added() && colorSelectView_ && e->child() != colorSelectView_) colorSelectView_->raise();
}

std::optional<ColorComponents> colorComponents(const std::optional<QColor>& color) {
  if (!color) return std::nullopt;
  const QColor c = color->toRgb();
  return ColorComponents{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}
