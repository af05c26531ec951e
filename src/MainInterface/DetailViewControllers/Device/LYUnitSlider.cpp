/*
 * Draws a bar with a thumb and turns mouse positions on it into a value from 0 to 1. The mouse
 * handlers pass each position to mapPointToValue(), which stores it through setValue() and emits
 * valueChanged(); setValue() ends in placeThumb(), which moves the thumb and repaints the track.
 * The track is a nested widget that reads the slider's colours, direction and thumb position while
 * painting, so a change to them has to be followed by an update of the track. Both children ignore
 * the mouse, so presses reach the slider itself.
 */
#include "MainInterface/DetailViewControllers/Device/LYUnitSlider.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/qt/pictures.h"

using lintel::platform::ImageView;

// The track: the checkerboard pattern, the gradient over it with its white border, and the
// two tint layers above the gradient.
class LYUnitSlider::Track : public QWidget {
 public:
  explicit Track(LYUnitSlider* slider) : QWidget(slider), slider_(slider) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pattern_ = lintel::platform::imageNamed("lib_Unitslider_checkerboard");
  }
  // Replaces the checkerboard for good: nothing turns the pattern on again.
  void setPatternColor(const QColor& c) {
    patternColor_ = c;
    usePattern_ = false;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, 3, 3);
    p.setClipPath(clip);
    if (usePattern_ && !pattern_.isNull()) {
      p.fillRect(r, QBrush(pattern_));
    } else {
      p.fillRect(r, patternColor_.isValid() ? patternColor_ : QColor(Qt::transparent));
    }
    // The far end is the key colour itself with alpha 0, so only the opacity changes along the
    // track.
    const QColor key = slider_->keyColor_;
    if (key.isValid()) {
      QColor clear = key;
      clear.setAlpha(0);
      // From value 1 (the key colour) to value 0 (transparent).
      QLinearGradient g = slider_->horizontal_ ? QLinearGradient(r.right(), r.center().y(), r.left(), r.center().y())
                                               : QLinearGradient(r.center().x(), r.bottom(), r.center().x(), r.top());
      g.setColorAt(0, key);
      g.setColorAt(1, clear);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(r, 4, 4);
    }
    // The minimum layer covers the track; the maximum layer runs to the thumb's centre.
    if (slider_->minimumTint_.isValid()) {
      // This paints the whole track in the maximum colour, and the next layer covers the part up
      // to the thumb with the minimum colour. With only one of the two valid, the layer drawn is
      // transparent, so a tint shows only when both are set.
      p.setBrush(slider_->maximumTint_.isValid() ? slider_->maximumTint_ : QColor(Qt::transparent));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(r, 4, 4);
    }
    if (slider_->maximumTint_.isValid()) {
      const QPointF c = lintel::platform::center(slider_->thumbView_);
      QRectF part = slider_->horizontal_ ? QRectF(0, 0, c.x(), r.height()) : QRectF(0, 0, r.width(), c.y());
      p.setBrush(slider_->minimumTint_.isValid() ? slider_->minimumTint_ : QColor(Qt::transparent));
      p.drawRoundedRect(part, 4, 4);
    }
    // The border would lose its corners to the clip. Inset by 1, its 2 wide line lies wholly
    // inside the widget.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
  }

 private:
  LYUnitSlider* slider_;
  QPixmap pattern_;
  QColor patternColor_;
  bool usePattern_ = true;
};

LYUnitSlider::LYUnitSlider(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  horizontal_ = frame.width() > frame.height();
  const int s = std::min(frame.width(), frame.height());
  thumbView_ = new ImageView(this);
  thumbView_->setObjectName("thumbView");
  thumbView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  thumbView_->setGeometry(0, 0, s, s);
  thumbView_->setImageNamed("lib_Unitslider_colorPickerKnob");
  checkBoardView_ = new Track(this);
  checkBoardView_->setObjectName("checkBoardView");
  checkBoardView_->setGeometry(0, 0, frame.width(), frame.height());
  thumbView_->raise();
}

QWidget* LYUnitSlider::checkBoardView() const { return checkBoardView_; }

// Keeps the value. The thumb goes back to the origin first because placeThumb() changes only the
// coordinate along the bar and takes the other from where the thumb stands.
void LYUnitSlider::resetSelfFrame(const QRect& frame) {
  setGeometry(frame);
  horizontal_ = frame.width() > frame.height();
  const int s = std::min(frame.width(), frame.height());
  thumbView_->setGeometry(0, 0, s, s);
  checkBoardView_->setGeometry(0, 0, frame.width(), frame.height());
  placeThumb();
}

void LYUnitSlider::setValue(double value) {
  // NaN is caught first because clamp would let it through.
  value_ = static_cast<float>(std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0));
  placeThumb();
}

void LYUnitSlider::placeThumb() {
  const QPointF c = lintel::platform::center(thumbView_);
  // The thumb follows the value and stays whole inside the bar at its ends.
  auto along = [](double length, double value, double thumb) {
    // A bar of 200 with a thumb of 20 puts the centre at 10 for value 0, at 100 for 0.5 and at 190
    // for 1. The inner max keeps the upper bound from falling below the lower one when the bar is
    // shorter than the thumb.
    return std::clamp(length * value, thumb / 2, std::max(thumb / 2, length - thumb / 2));
  };
  if (horizontal_) {
    lintel::platform::setCenter(thumbView_, QPointF(along(width(), value_, thumbView_->width()), c.y()));
  } else {
    lintel::platform::setCenter(thumbView_, QPointF(c.x(), along(height(), value_, thumbView_->height())));
  }
  checkBoardView_->update();
  update();
}

void LYUnitSlider::setKeyColor(const QColor& color) {
  keyColor_ = color;
  checkBoardView_->update();
}

void LYUnitSlider::setThumbImage(const QPixmap& image) { thumbView_->setImage(image); }

void LYUnitSlider::setCheckBoardBackColor(const QColor& color) { checkBoardView_->setPatternColor(color); }

void LYUnitSlider::setMinimumTintColor(const QColor& minimum, const QColor& maximum) {
  minimumTint_ = minimum;
  maximumTint_ = maximum;
  checkBoardView_->update();
}

// Measures over the whole length, not the thumb's travel: x = 50 on a width of 200 gives 0.25. A
// drag may leave the control, so the result is held to the ends; a control without length gives 0.
void LYUnitSlider::mapPointToValue(QPointF point) {
  double v = horizontal_ ? (width() > 0 ? point.x() / width() : 0) : (height() > 0 ? point.y() / height() : 0);
  setValue(std::clamp(v, 0.0, 1.0));
  emit valueChanged();
}

void LYUnitSlider::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  isDragging_ = true;
  justEndDragging_ = false;
  emit touchDown();
  mapPointToValue(e->position());
}

void LYUnitSlider::mouseMoveEvent(QMouseEvent* e) {
  if (isDragging_) mapPointToValue(e->position());
}

void LYUnitSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (!isDragging_ || e->button() != Qt::LeftButton) return;
  LINTEL_LOGD("slider", "end dragging..........");
  mapPointToValue(e->position());
  // Sent wherever the button is released, and before the flags change: a receiver still sees
  // isDragging() as true.
  emit touchUpInside();
  isDragging_ = false;
  justEndDragging_ = true;
}

void LYUnitSlider::childEvent(QChildEvent* e) {
  QWidget::childEvent(e);
  // While the thumb itself is being created thumbView_ is still null, hence the test. Children
  // added later would otherwise cover the thumb.
  if (e->added() && thumbView_ && e->child() != thumbView_) thumbView_->raise();
}
