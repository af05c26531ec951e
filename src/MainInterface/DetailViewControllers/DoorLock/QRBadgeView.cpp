/*
 * Draws a badge and runs its drag. Text, font, stroke width and position changes go through
 * layoutBadge(), which sizes the square, finds its centre and puts the small circle at the same
 * point; colour and shadow changes just repaint. Mouse events become steps for handlePan(), which
 * moves the badge, measures its distance from the circle and then updates or tears the neck,
 * springs back or fades out. During a drag center_ moves while smallCenter_ stays as the home
 * position.
 */
#include "MainInterface/DetailViewControllers/DoorLock/QRBadgeView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/ui/animation.h"

using namespace lintel::platform;

namespace {

constexpr double kSeconds = 0.3;

// The neck between the badge and the small circle, drawn in the badge's superview under it.
class NeckView : public QWidget {
 public:
  // Covers the superview's whole rectangle, taken once here, so path points in superview
  // coordinates need no conversion; without the mouse attribute it would take clicks meant for the
  // views below.
  NeckView(QWidget* parent, QColor fill) : QWidget(parent), fill_(fill) {
    setObjectName(QStringLiteral("badgeNeck"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
  }
  void setPath(const QPainterPath& p) {
    path_ = p;
    update();
  }
  const QPainterPath& path() const { return path_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path_, fill_);
  }

 private:
  QPainterPath path_;
  QColor fill_;
};

}  // namespace

QRBadgeView::QRBadgeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("QRBadgeView"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The class defaults: white system font 12 on red, no shadows, no stroke.
  font_ = QApplication::font();
  font_.setPixelSize(12);
  setUp();
}

void QRBadgeView::setUp() {
  maxDistance_ = kDefaultMaxDistance;
  setPanable(false);
}

QRBadgeView* QRBadgeView::initWithParentView(QWidget* parentView, quint64 alignment) {
  auto* badge = new QRBadgeView(parentView);
  badge->parentView_ = parentView;
  badge->alignment_ = alignment;
  badge->setPanable(false);
  badge->layoutBadge();
  badge->show();
  return badge;
}

QRBadgeView* QRBadgeView::initWithAttachView(QWidget* attachView, quint64 alignment) {
  QWidget* superview = attachView ? attachView->parentWidget() : nullptr;
  auto* badge = new QRBadgeView(superview);
  badge->attachView_ = attachView;
  badge->alignment_ = alignment;
  badge->setPanable(true);
  if (attachView) {
    // Just above the attached view among its siblings.
    const auto siblings = superview ? superview->children() : QObjectList{};
    // Later children are stacked higher, so going under the next widget sibling puts the badge
    // directly over attachView. The badge is itself the newest child and must be skipped; with no
    // other widget above, it stays on top.
    const qsizetype at = siblings.indexOf(attachView);
    for (qsizetype i = at + 1; i < siblings.size(); ++i)
      if (auto* w = qobject_cast<QWidget*>(siblings[i]); w && w != badge) {
        badge->stackUnder(w);
        break;
      }
  }
  // Comes after the stacking, because layoutBadge() puts the new circle under wherever the badge
  // is at that moment.
  badge->layoutBadge();
  badge->show();
  return badge;
}

// --- setters ---------------------------------------------------------------------------------

void QRBadgeView::setBadgeText(const QString& text) {
  if (text == badgeText_ && smallBadgeView_) return;
  badgeText_ = text;
  layoutBadge();  // also makes the small circle on first use
}

void QRBadgeView::setBadgeViewAlignment(quint64 alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  layoutBadge();
}

void QRBadgeView::setBadgePositionAdjustment(QPointF adjustment) {
  adjustment_ = adjustment;
  layoutBadge();
}

void QRBadgeView::setBadgeTextColor(const QColor& c) {
  if (c == textColor_) return;
  textColor_ = c;
  update();
}

void QRBadgeView::setBadgeTextFont(const QFont& f) {
  if (f == font_) return;
  font_ = f;
  layoutBadge();
}

void QRBadgeView::setBadgeTextShadowColor(const QColor& c) {
  if (c == textShadowColor_) return;
  textShadowColor_ = c;
  update();
}

void QRBadgeView::setBadgeTextShadowSize(QSizeF s) {
  if (s == textShadowSize_) return;
  textShadowSize_ = s;
  update();
}

void QRBadgeView::setBadgeBackgroundColor(const QColor& c) {
  if (c == backgroundColor_) return;
  backgroundColor_ = c;
  if (smallBadgeView_) smallBadgeView_->setBackgroundColor(c);
  update();
}

void QRBadgeView::setBadgeShadowColor(const QColor& c) {
  if (c == shadowColor_) return;
  shadowColor_ = c;
  update();
}

void QRBadgeView::setBadgeShadowSize(QSizeF s) {
  if (s == shadowSize_) return;
  shadowSize_ = s;
  update();
}

void QRBadgeView::setBadgeStrokeWidth(double w) {
  if (w == strokeWidth_) return;
  strokeWidth_ = w;
  layoutBadge();
}

void QRBadgeView::setBadgeStrokeColor(const QColor& c) {
  if (c == strokeColor_) return;
  strokeColor_ = c;
  update();
}

void QRBadgeView::setPanable(bool on) {
  panable_ = on;
  setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

QPainterPath QRBadgeView::shapePath() const {
  // The cast holds because handlePan() stores nothing but a NeckView here; null gives the empty
  // path.
  auto* neck = static_cast<NeckView*>(shapeLayer_.data());
  return neck ? neck->path() : QPainterPath();
}

// --- layout ----------------------------------------------------------------------------------

QSizeF QRBadgeView::sizeOfTextForCurrentSettings() const {
  const QFontMetricsF fm(font_);
  return QSizeF(fm.horizontalAdvance(badgeText_), fm.height());
}

double QRBadgeView::radius() const { return cornerRadius_ > 0 ? cornerRadius_ : size_.width() / 2; }

void QRBadgeView::placeAt(QPointF centre) {
  // The exact centre is kept and only the geometry is rounded; small drag steps would otherwise
  // lose their fractions and drift from the pointer.
  center_ = centre;
  setGeometry(int(std::lround(centre.x() - size_.width() / 2)), int(std::lround(centre.y() - size_.height() / 2)),
              int(size_.width()), int(size_.height()));
}

void QRBadgeView::placeSmall(QPointF centre, double side) {
  smallCenter_ = centre;
  smallSide_ = side;
  if (!smallBadgeView_) return;
  const int s = int(std::lround(std::max(0.0, side)));
  smallBadgeView_->setGeometry(int(std::lround(centre.x() - s / 2.0)), int(std::lround(centre.y() - s / 2.0)), s, s);
  smallBadgeView_->setCornerRadius(s / 2.0);
}

void QRBadgeView::layoutBadge() {
  const double m = 2 * strokeWidth_;
  const QSizeF text = sizeOfTextForCurrentSettings();
  // With no stroke or minimum width, a text 7 wide and 15 high gives w = 11, h = 24 and a side of
  // 24; one 30 wide gives a side of 34.
  const double w = std::max(minWidth_, text.width() + 4 + 2 * m);
  const double h = std::max(text.height() + 2 * m, kHeightFloor);
  const double side = std::round(std::max(w, h));
  size_ = QSizeF(side, side);

  // Remains the centre when there is no attached or parent view. An alignment above 9 also starts
  // from it and gets no adjustment, though the parent branch still rounds it up.
  QPointF c = center_;
  if (attachView_) {
    const QRectF f = attachView_->geometry();
    const double x = f.x(), y = f.y(), W = f.width(), H = f.height();
    switch (alignment_) {
      case 0: c = {x, y}; break;
      case 1: c = {x + W, y}; break;
      case 2: c = {x + W / 2, y}; break;
      case 3: c = {x + W / 2, y + H / 2}; break;
      case 4: c = {x, y + H / 2}; break;
      case 5: c = {x + W, y + H / 2}; break;
      case 6: c = {x, y + H}; break;
      case 7: c = {x + W, y + H}; break;
      case 8: c = {x + W / 2, y + H}; break;
      case 9: c = {x + W / 2 + 15, y + H / 2 - 10}; break;
      default: break;
    }
    if (alignment_ <= 9) c += adjustment_;
  } else if (parentView_) {
    const double W = parentView_->width(), H = parentView_->height();
    // Here each case gives an origin for the unsquared w by h box, and half the side is added
    // afterwards. For a 100 by 50 parent with w = 11, h = 24 and side 24, alignment 3 gives o =
    // (44.5, 13) and, without adjustment, a centre of (57, 25).
    QPointF o = center_ - QPointF(side / 2, side / 2);
    switch (alignment_) {
      case 0: o = {-w / 2, -h / 2}; break;
      case 1: o = {W - w / 2, -h / 2}; break;
      case 2: o = {(W - w) / 2, -h / 2}; break;
      case 3: o = {(W - w) / 2, (H - h) / 2}; break;
      case 4: o = {-w / 2, (H - h) / 2}; break;
      case 5: o = {W - w / 2, (H - h) / 2}; break;
      case 6: o = {-w / 2, H - h / 2}; break;
      case 7: o = {W - w / 2, H - h / 2}; break;
      case 8: o = {(W - w) / 2, H - h / 2}; break;
      case 9: o = {(W - w) / 1.2, (H - h) / 7}; break;
      default: break;
    }
    if (alignment_ <= 9) o += adjustment_;
    c = QPointF(std::ceil(o.x() + side / 2), std::ceil(o.y() + side / 2));
  }
  placeAt(c);

  // The circle left behind when the badge is dragged, under the badge.
  if (!smallBadgeView_ && parentWidget()) {
    // A sibling of the badge, made again by the next layout after reset() has dropped it.
    auto* small = new View(parentWidget());
    small->setObjectName(QStringLiteral("smallBadgeView"));
    small->setBackgroundColor(backgroundColor_);
    small->setAttribute(Qt::WA_TransparentForMouseEvents);
    small->stackUnder(this);
    small->show();
    smallBadgeView_ = small;
  }
  // With the default corner radius this is three quarters of the side: a badge of 24 has a circle
  // of 18, covered by the badge until it is dragged.
  placeSmall(c, 1.5 * radius());
  // Nothing shows around an empty badge.
  if (smallBadgeView_) smallBadgeView_->setVisible(!badgeText_.isEmpty());
  update();
}

// --- drawing ---------------------------------------------------------------------------------

void QRBadgeView::paintEvent(QPaintEvent*) {
  if (badgeText_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double m = 2 * strokeWidth_;
  // The inset of twice the stroke width keeps the stroke, half of which lies outside the path,
  // within the widget.
  const QRectF box = QRectF(rect()).adjusted(m, m, -m, -m);
  const double r = radius();
  QPainterPath shape;
  shape.addRoundedRect(box, r, r);
  if (shadowColor_.alpha() && !shadowSize_.isNull()) p.fillPath(shape.translated(shadowSize_.width(), shadowSize_.height()), shadowColor_);
  p.fillPath(shape, backgroundColor_);
  if (strokeWidth_ > 0) p.strokePath(shape, QPen(strokeColor_, strokeWidth_));
  const QSizeF text = sizeOfTextForCurrentSettings();
  // Centred by hand with the offset rounded up: a box of 24 and a line of 15 give 5.
  const QRectF line(box.x(), box.y() + std::ceil((box.height() - text.height()) / 2), box.width(), text.height());
  p.setFont(font_);
  if (textShadowColor_.alpha() && !textShadowSize_.isNull()) {
    p.setPen(textShadowColor_);
    p.drawText(line.translated(textShadowSize_.width(), textShadowSize_.height()), Qt::AlignHCenter | Qt::AlignTop, badgeText_);
  }
  p.setPen(textColor_);
  p.drawText(line, Qt::AlignHCenter | Qt::AlignTop, badgeText_);
}

// --- the neck --------------------------------------------------------------------------------

void QRBadgeView::reset() {
  if (smallBadgeView_) {
    smallBadgeView_->hide();
    smallBadgeView_->deleteLater();
  }
  smallBadgeView_ = nullptr;
  dropNeck();
}

void QRBadgeView::dropNeck() {
  if (shapeLayer_) {
    shapeLayer_->hide();
    shapeLayer_->deleteLater();
  }
  shapeLayer_ = nullptr;
}

float QRBadgeView::pointToPoitnDistanceWithPoint(QPointF a, QPointF b) {
  const float dx = float(a.x() - b.x()), dy = float(a.y() - b.y());
  return std::sqrt(dx * dx + dy * dy);
}

QPainterPath QRBadgeView::neckPath(QPointF c1, double r1, QPointF c2, double r2) {
  const double d = pointToPoitnDistanceWithPoint(c1, c2);
  // (s, c) is the unit vector from c2 to c1, and (c, -s) is at right angles to it. Equal centres
  // would divide by zero, so they count as a vertical direction.
  const double c = d == 0 ? 1 : (c1.y() - c2.y()) / d;
  const double s = d == 0 ? 0 : (c1.x() - c2.x()) / d;
  const QPointF A(c2.x() - r2 * c, c2.y() + r2 * s), B(c2.x() + r2 * c, c2.y() - r2 * s);
  const QPointF C(c1.x() + r1 * c, c1.y() - r1 * s), D(c1.x() - r1 * c, c1.y() + r1 * s);
  // The control points lie half way along at the second circle's width, so each side leaves that
  // circle parallel to the centre line. With c1 = (0, 40), r1 = 12, c2 = (0, 0) and r2 = 7.5: B =
  // (7.5, 0), O = (7.5, 20), C = (12, 40), and A, P and D mirror them.
  const QPointF O = B + QPointF(s, c) * (d / 2), P = A + QPointF(s, c) * (d / 2);
  QPainterPath path(A);
  path.lineTo(B);
  path.quadTo(O, C);
  path.lineTo(D);
  path.quadTo(P, A);
  return path;
}

QPainterPath QRBadgeView::pathWithBigCirCleView(const QRBadgeView* big, const View* smallCirCleView) const {
  if (!big || !smallCirCleView) return {};
  // smallCirCleView serves only as a presence check; the geometry comes from the unrounded values
  // kept in big.
  return neckPath(big->center_, big->size_.width() / 2, big->smallCenter_, big->smallSide_ / 2);
}

// --- dragging --------------------------------------------------------------------------------

void QRBadgeView::handlePan(PanState state, QPointF translation) {
  if (state == PanState::Cancelled) return;  // the badge stays where it is
  // translation is the step since the last call, not the total, and it is applied before measuring
  // so that d includes it.
  placeAt(center_ + translation);
  const double d = pointToPoitnDistanceWithPoint(center_, smallCenter_);
  if (state == PanState::Ended) {
    if (d > maxDistance_) {
      // With the circle gone, a pan during the fade cannot grow a new neck.
      reset();
      QPointer<QRBadgeView> self(this);
      animate(kSeconds, {animateAlpha(this, 0)}, [self] {
        if (!self) return;
        self->hide();
        self->deleteLater();
      }, this);
    } else {
      if (QRBadgeViewDelegate* dl = delegate_.get()) dl->badgeViewIsRemoved(true);
      dropNeck();
      const QPointF home = smallCenter_;
      // Set at once, though the widget is still springing: a drag that starts meanwhile measures
      // from home.
      center_ = home;
      QPointer<View> small = smallBadgeView_;
      animate(kSeconds, {animateCenter(this, home)}, [small] {
        if (small) small->show();
      }, this, QEasingCurve(QEasingCurve::OutElastic));
    }
    torn_ = false;
    return;
  }
  if (d < maxDistance_) {
    // For radius 12 the side goes from 18 at distance 0 to 15 at 40, and towards 10.5 near 100.
    placeSmall(smallCenter_, (radius() - d / 20) * 1.5);
    // torn_ keeps the neck from growing back when the badge returns within range in the same drag;
    // an empty badge has a hidden circle and so gets no neck.
    if (d > 0 && smallBadgeView_ && !smallBadgeView_->isHidden() && !torn_ && parentWidget()) {
      if (!shapeLayer_) {
        auto* neck = new NeckView(parentWidget(), backgroundColor_);
        neck->stackUnder(this);
        neck->show();
        shapeLayer_ = neck;
      }
      static_cast<NeckView*>(shapeLayer_.data())->setPath(pathWithBigCirCleView(this, smallBadgeView_));
    }
  } else {
    if (QRBadgeViewDelegate* dl = delegate_.get()) dl->badgeViewIsRemoved(true);
    dropNeck();
    if (smallBadgeView_) smallBadgeView_->hide();
    torn_ = true;
  }
}

void QRBadgeView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  dragging_ = true;
  // Global, because the badge moves under the pointer and local coordinates would shift with it.
  lastPointer_ = e->globalPosition();
  e->accept();
  handlePan(PanState::Began, {});
}

void QRBadgeView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseMoveEvent(e);
  const QPointF now = e->globalPosition();
  const QPointF step = now - lastPointer_;
  lastPointer_ = now;
  handlePan(PanState::Changed, step);
}

void QRBadgeView::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return QWidget::mouseReleaseEvent(e);
  dragging_ = false;
  // The release may come at a new point, so its step is still applied before the distance decides
  // the outcome.
  const QPointF step = e->globalPosition() - lastPointer_;
  handlePan(PanState::Ended, step);
}
