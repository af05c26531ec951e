// A badge: a short text drawn in a filled rounded square, pinned to a corner, an edge or the
// centre of another view.
//
// - initWithParentView: the badge lies inside the parent, placed by the parent's bounds, and
//   lets touches through (it cannot be dragged).
// - initWithAttachView: the badge lies in the attached view's superview just above it, placed
//   by its frame, and can be dragged off. While dragged, a circle stays at the badge's place,
//   shrinking with the distance, joined to the badge by a filled neck; from the tear-off
//   distance (maxDistance, 100) on, the neck is gone and the circle hidden. Released beyond
//   that distance the badge fades out over 0.3 s and is removed; released nearer it springs
//   back over 0.3 s and the circle shows again.
//
// The badge is a square of side max(w, h): w = max(badgeMinWidth, text width + 4 + 2m),
// h = max(text height + 2m, 24), m twice the stroke width. Positions are kept in fractions
// of a point and drawn on whole pixels. Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"

class QRBadgeView;

class QRBadgeViewDelegate {
 public:
  virtual ~QRBadgeViewDelegate() = default;
  virtual void badgeViewIsRemoved(bool removed) { (void)removed; }
};

enum QRBadgeViewAlignment : quint64 {
  QRBadgeViewAlignmentTopLeft = 0,
  QRBadgeViewAlignmentTopRight,
  QRBadgeViewAlignmentTopCenter,
  QRBadgeViewAlignmentCenter,
  QRBadgeViewAlignmentCenterLeft,
  QRBadgeViewAlignmentCenterRight,
  QRBadgeViewAlignmentBottomLeft,
  QRBadgeViewAlignmentBottomRight,
  QRBadgeViewAlignmentBottomCenter,
  QRBadgeViewAlignmentCenterOffset,
};

class QRBadgeView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDefaultMaxDistance = 100;
  static constexpr double kHeightFloor = 24;

  // The drag's phases, as a pan gesture reports them.
  enum class PanState { Began, Changed, Ended, Cancelled };

  explicit QRBadgeView(QWidget* parent = nullptr);
  static QRBadgeView* initWithParentView(QWidget* parentView, quint64 alignment);
  static QRBadgeView* initWithAttachView(QWidget* attachView, quint64 alignment);

  // --- properties ---------------------------------------------------------------------------
  QString badgeText() const { return badgeText_; }
  void setBadgeText(const QString& text);
  quint64 badgeViewAlignment() const { return alignment_; }
  void setBadgeViewAlignment(quint64 alignment);
  QPointF badgePositionAdjustment() const { return adjustment_; }
  void setBadgePositionAdjustment(QPointF adjustment);
  double badgeMinWidth() const { return minWidth_; }
  void setBadgeMinWidth(double w) { minWidth_ = w; }
  // <= 0: half the badge's width.
  double badgeViewCornerRadius() const { return cornerRadius_; }
  void setBadgeViewCornerRadius(double r) { cornerRadius_ = r; }
  QColor badgeTextColor() const { return textColor_; }
  void setBadgeTextColor(const QColor& c);
  QFont badgeTextFont() const { return font_; }
  void setBadgeTextFont(const QFont& f);
  QColor badgeTextShadowColor() const { return textShadowColor_; }
  void setBadgeTextShadowColor(const QColor& c);
  QSizeF badgeTextShadowSize() const { return textShadowSize_; }
  void setBadgeTextShadowSize(QSizeF s);
  QColor badgeBackgroundColor() const { return backgroundColor_; }
  void setBadgeBackgroundColor(const QColor& c);
  QColor badgeShadowColor() const { return shadowColor_; }
  void setBadgeShadowColor(const QColor& c);
  QSizeF badgeShadowSize() const { return shadowSize_; }
  void setBadgeShadowSize(QSizeF s);
  double badgeStrokeWidth() const { return strokeWidth_; }
  void setBadgeStrokeWidth(double w);
  QColor badgeStrokeColor() const { return strokeColor_; }
  void setBadgeStrokeColor(const QColor& c);
  bool panable() const { return panable_; }
  // Also lets touches through (off) or takes them (on).
  void setPanable(bool on);
  double maxDistance() const { return maxDistance_; }
  void setMaxDistance(double d) { maxDistance_ = d; }
  QWidget* attachView() const { return attachView_; }
  void setDelegate(QRBadgeViewDelegate* d) { delegate_.set(d); }

  // The circle left at the badge's place (made with the first text), and the neck.
  lintel::platform::View* smallBadgeView() const { return smallBadgeView_; }
  QWidget* shapeLayer() const { return shapeLayer_; }
  // The neck's outline as last set (empty without a neck).
  QPainterPath shapePath() const;

  // The centre of the badge and of the small circle, in the superview, in points.
  QPointF badgeCenter() const { return center_; }
  QPointF smallCenter() const { return smallCenter_; }
  double smallSide() const { return smallSide_; }

  // --- operations ---------------------------------------------------------------------------
  void reset();
  static float pointToPoitnDistanceWithPoint(QPointF a, QPointF potintB);
  QPainterPath pathWithBigCirCleView(const QRBadgeView* big, const lintel::platform::View* smallCirCleView) const;
  // The neck between a circle at c1 of radius r1 and one at c2 of radius r2.
  static QPainterPath neckPath(QPointF c1, double r1, QPointF c2, double r2);
  QSizeF sizeOfTextForCurrentSettings() const;
  // One movement of the drag: the badge moves by `translation`.
  void handlePan(PanState state, QPointF translation);
  // Lays the badge out by its alignment and redraws it.
  void layoutBadge();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void setUp();
  double radius() const;
  void placeAt(QPointF centre);
  void placeSmall(QPointF centre, double side);
  void dropNeck();

  QString badgeText_;
  quint64 alignment_ = QRBadgeViewAlignmentTopRight;
  QPointF adjustment_;
  double minWidth_ = 0;
  double cornerRadius_ = 0;
  QColor textColor_ = Qt::white;
  QFont font_;
  QColor textShadowColor_ = Qt::transparent;
  QSizeF textShadowSize_;
  QColor backgroundColor_ = Qt::red;
  QColor shadowColor_ = Qt::transparent;
  QSizeF shadowSize_;
  double strokeWidth_ = 0;
  QColor strokeColor_ = Qt::red;
  bool panable_ = false;
  double maxDistance_ = kDefaultMaxDistance;
  QPointer<QWidget> attachView_;
  QPointer<QWidget> parentView_;
  lintel::platform::WeakDelegate<QRBadgeViewDelegate> delegate_;
  QPointer<lintel::platform::View> smallBadgeView_;
  QPointer<QWidget> shapeLayer_;
  QPointF center_, smallCenter_;
  QSizeF size_;
  double smallSide_ = 0;
  // The drag: the last pointer position (global), and whether the neck was torn this drag.
  bool dragging_ = false;
  QPointF lastPointer_;
  bool torn_ = false;
};
