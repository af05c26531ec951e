// Small shared types of the screen kit: interface orientations and their masks, edge
// insets, index paths of tables and collections, view helpers that read and set a
// widget's centre and alpha the way screens think of them, and WeakDelegate, the
// non-owning delegate slot every kit class uses.
//
// Coordinates are device-independent pixels; one point of the phone platform is one pixel.
// A widget's alpha is kept as its "alpha" property and drawn through a
// QGraphicsOpacityEffect, so tests can read it back with alpha().
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <compare>

namespace lintel::platform {

// The values of the phone platform's interface orientation.
enum InterfaceOrientation : int {
  OrientationUnknown = 0,
  OrientationPortrait = 1,
  OrientationPortraitUpsideDown = 2,
  OrientationLandscapeRight = 3,
  OrientationLandscapeLeft = 4,
};

// Masks of supported orientations (1 << orientation).
enum InterfaceOrientationMask : int {
  OrientationMaskPortrait = 1 << 1,
  OrientationMaskPortraitUpsideDown = 1 << 2,
  OrientationMaskLandscapeRight = 1 << 3,
  OrientationMaskLandscapeLeft = 1 << 4,
  OrientationMaskAllButUpsideDown = 26,
  OrientationMaskAll = 30,
};

inline bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }
inline bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }

// Insets of the phone platform: top, left, bottom, right.
struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};
inline QRectF insetRect(const QRectF& r, const EdgeInsets& e) {
  return r.adjusted(e.left, e.top, -e.right, -e.bottom);
}

// A row of a table section, or an item of a collection section.
struct IndexPath {
  int section = 0;
  int row = 0;
  int item() const { return row; }
  static IndexPath forItem(int item, int section) { return {section, item}; }
  auto operator<=>(const IndexPath&) const = default;
};

// The centre of a widget in its parent's coordinates.
QPointF center(const QWidget* w);
// Moves a widget so its centre is `c` (size kept).
void setCenter(QWidget* w, QPointF c);
// Resizes a widget around its centre (the phone platform's "bounds" size).
void setBoundsSize(QWidget* w, QSize size);
// The widget's alpha (1 when never set) and its setter.
double alpha(const QWidget* w);
void setAlpha(QWidget* w, double a);

// A delegate slot that does not own its delegate. When the delegate is also a QObject the
// slot notices its deletion and reads as empty afterwards.
template <class D>
class WeakDelegate {
 public:
  WeakDelegate() = default;
  void set(D* d) {
    ptr_ = d;
    guard_ = d ? dynamic_cast<QObject*>(d) : nullptr;
    guarded_ = !guard_.isNull();
  }
  D* get() const {
    if (!ptr_) return nullptr;
    if (guarded_ && guard_.isNull()) return nullptr;
    return ptr_;
  }
  D* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  D* ptr_ = nullptr;
  QPointer<QObject> guard_;
  bool guarded_ = false;
};

}  // namespace lintel::platform
