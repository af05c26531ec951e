#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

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
  imageView_->setGeometry(rect());
  touchAvaliableRect_ = imageView_->geometry();
  deriveScales();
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
  deriveScales();
  update();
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

void LYImageColorPicker::moveTo(QPointF p) {
  if (!QRectF(touchAvaliableRect_).contains(p) || theCurrentImage_.isNull()) return;
  lastColor_ = getPixelColorAtLocation(QPointF(p.x() * scale_x_, p.y() * scale_y_), theCurrentImage_);
  touchPointPersentInView_ = width() > 0 ? std::clamp(p.x() / width(), 0.0, 1.0) : 0.0;
  emit valueChanged();
  selectedPoint_ = p;
  placeMarker();
}

void LYImageColorPicker::placeMarker() {
  const QSize s = colorSelectView_->size();
  colorSelectView_->move(int(std::lround(selectedPoint_.x() - s.width() / 2.0)),
                         int(std::lround(selectedPoint_.y() - s.height() / 2.0)));
  update();
}

void LYImageColorPicker::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPointF p = e->position();
  if (!QRectF(touchAvaliableRect_).contains(p)) return;
  tracking_ = true;
  isMoving_ = true;
  justEndMoving_ = false;
  emit touchDown();
  moveTo(p);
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
