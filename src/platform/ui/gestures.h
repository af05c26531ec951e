// Touch gestures the phone platform recognises on any view:
// - LongPressGestureRecognizer: a press held still (within 10 points) for the minimum
//   duration (0.5 s unless set) begins the gesture, its release ends it; the duration runs
//   on the main queue's clock. Once it has begun, the view's own touch is cancelled (a
//   button stops tracking it and reports touchCancel; a mouse grab on the view goes), and
//   the moves and the release of that touch belong to the gesture alone: the view never
//   takes them for a tap, also not when it is covered or hidden before the release.
//   A press still held when its view goes (the screen made its view again under the finger)
//   can be taken from it and continued by the recogniser of the view that took its place.
// - TapGestureRecognizer: a press and release within 10 points on the view. By default it
//   hears only touches that reach the view itself; with setReceivesTouchesInSubviews() it
//   also hears those that land on the view's subviews, as a phone's recogniser does, while
//   the touched widget still gets its touch as usual.
// The recogniser belongs to its view (its QObject parent) and goes with it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/queues.h"

class QMouseEvent;

namespace lintel::platform {

enum class GestureState { Began, Ended, Cancelled };

class LongPressGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  using Action = std::function<void(LongPressGestureRecognizer*, GestureState)>;
  LongPressGestureRecognizer(QWidget* view, Action action);
  void setMinimumPressDuration(double seconds) { minimum_ = seconds; }
  double minimumPressDuration() const { return minimum_; }
  QWidget* view() const { return view_; }
  // Where the press is, in the view's coordinates.
  QPoint locationInView() const { return location_; }

  // A press held and not yet recognised: when it would begin (main queue's clock) and where
  // the finger is (global coordinates).
  struct HeldPress {
    TimePoint due;
    QPoint global;
  };
  // Takes that press away: it ends here without beginning, and the view stops tracking the
  // touch (no tap when the finger lifts). None when no press is held or it has begun.
  std::optional<HeldPress> takeHeldPress();
  // Goes on with a press taken from another recogniser, as if it had been made on this view:
  // it begins at its time unless the finger lifts or moves away first, or is not on the view.
  void continuePress(const HeldPress& press);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fire(std::uint64_t generation);
  void cancelViewTouch();
  void watchWindow(QWindow* window);
  // The touch's event, with its position in the view's coordinates; true when it is eaten.
  bool viewEvent(QEvent* event, const std::function<QPoint(QMouseEvent*)>& inView);
  QPointer<QWidget> view_;
  QPointer<QWindow> window_;  // watched while a continued press lasts
  Action action_;
  double minimum_ = 0.5;
  std::uint64_t generation_ = 0;
  bool pressing_ = false, began_ = false;
  bool continued_ = false;  // the press began on another view
  TimePoint due_{};
  QPoint start_, location_;
};

class TapGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  TapGestureRecognizer(QWidget* view, std::function<void(QPoint)> action);
  // Taps on the view's subviews count too (hit testing at the window finds the touched
  // widget); `shouldReceive` may refuse a touched widget (a button, a row), and that tap is
  // left to it alone.
  void setReceivesTouchesInSubviews(std::function<bool(QWidget* touched)> shouldReceive = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool windowEvent(QObject* watched, QEvent* event);
  QPointer<QWidget> view_;
  std::function<void(QPoint)> action_;
  std::function<bool(QWidget*)> shouldReceive_;
  bool subviews_ = false;
  bool pressing_ = false;
  QPoint start_;
};

}  // namespace lintel::platform
