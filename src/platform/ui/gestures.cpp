#include "platform/ui/gestures.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include "platform/queues.h"
#include "platform/ui/controls.h"

namespace lintel::platform {
namespace {
constexpr int kSlop = 10;
bool far(QPoint a, QPoint b) { return (a - b).manhattanLength() > kSlop; }
}  // namespace

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget* view, Action action)
    : QObject(view), view_(view), action_(std::move(action)) {
  view->installEventFilter(this);
}

void LongPressGestureRecognizer::fire(std::uint64_t generation) {
  if (generation != generation_ || !pressing_ || began_ || !view_) return;
  // A continued press's release may have reached the view it began on (still there until its
  // deletion): the button state tells whether the finger is still down.
  if (continued_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    pressing_ = false;
    watchWindow(nullptr);
    return;
  }
  began_ = true;
  cancelViewTouch();
  if (action_) action_(this, GestureState::Began);
}

void LongPressGestureRecognizer::cancelViewTouch() {
  // The view's own touch ends here, as a cancel: a button stops tracking it (no tap, no
  // release caught later when the button is covered or hidden) and shows itself unpressed.
  if (auto* b = qobject_cast<Button*>(view_.data())) {
    b->cancelTrackingWithEvent();
    b->setDown(false);
  } else if (auto* b = qobject_cast<QAbstractButton*>(view_.data())) {
    b->setDown(false);
  }
  if (QWidget* grabber = QWidget::mouseGrabber(); grabber && (grabber == view_ || view_->isAncestorOf(grabber)))
    grabber->releaseMouse();
}

std::optional<LongPressGestureRecognizer::HeldPress> LongPressGestureRecognizer::takeHeldPress() {
  if (!pressing_ || began_ || !view_) return std::nullopt;
  const HeldPress held{due_, view_->mapToGlobal(location_)};
  pressing_ = false;
  ++generation_;
  watchWindow(nullptr);
  cancelViewTouch();
  return held;
}

void LongPressGestureRecognizer::continuePress(const HeldPress& press) {
  if (!view_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
  const QPoint at = view_->mapFromGlobal(press.global);
  if (!view_->isVisible() || !view_->rect().contains(at)) return;
  pressing_ = continued_ = true;
  began_ = false;
  start_ = location_ = at;
  due_ = press.due;
  // No widget holds this touch (the one pressed has gone): its moves and its release reach
  // the window alone, which is watched until it ends.
  watchWindow(view_->window()->windowHandle());
  std::uint64_t gen = ++generation_;
  QPointer<LongPressGestureRecognizer> self(this);
  const auto left = std::chrono::duration_cast<Millis>(press.due - mainQueue().now());
  mainQueue().postAfter(std::max(left, Millis(0)), [self, gen] {
    if (self) self->fire(gen);
  });
}

void LongPressGestureRecognizer::watchWindow(QWindow* window) {
  if (window_ == window) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

bool LongPressGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) return viewEvent(event, [](QMouseEvent* e) { return e->position().toPoint(); });
  if (watched != window_ || !window_) return false;
  // A continued touch, seen at the window: it ends with its release or a new press.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress) return false;
  if (type == QEvent::MouseButtonPress || !view_) {
    pressing_ = began_ = false;
    ++generation_;
    watchWindow(nullptr);
    return false;
  }
  const bool eaten = viewEvent(event, [this](QMouseEvent* e) { return view_->mapFromGlobal(e->globalPosition().toPoint()); });
  if (!pressing_) watchWindow(nullptr);
  return eaten;
}

bool LongPressGestureRecognizer::viewEvent(QEvent* event, const std::function<QPoint(QMouseEvent*)>& inView) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      watchWindow(nullptr);
      pressing_ = true;
      began_ = continued_ = false;
      start_ = location_ = inView(e);
      const Millis wait(std::int64_t(minimum_ * 1000));
      due_ = mainQueue().now() + wait;
      std::uint64_t gen = ++generation_;
      QPointer<LongPressGestureRecognizer> self(this);
      mainQueue().postAfter(wait, [self, gen] {
        if (self) self->fire(gen);
      });
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      location_ = inView(e);
      if (pressing_ && !began_ && far(location_, start_)) {
        pressing_ = false;
        ++generation_;
      }
      // Once recognised, the touch belongs to the gesture: the view does not follow it.
      if (pressing_ && began_) return true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      bool began = began_;
      pressing_ = began_ = false;
      ++generation_;
      if (began) {
        location_ = inView(e);
        if (action_) action_(this, GestureState::Ended);
        return true;  // the view does not see the end of a cancelled touch
      }
      break;
    }
    default:
      break;
  }
  return false;
}

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, std::function<void(QPoint)> action)
    : QObject(view), view_(view), action_(std::move(action)) {
  view->installEventFilter(this);
}

void TapGestureRecognizer::setReceivesTouchesInSubviews(std::function<bool(QWidget*)> shouldReceive) {
  shouldReceive_ = std::move(shouldReceive);
  if (subviews_) return;
  subviews_ = true;
  pressing_ = false;
  // The window's own mouse events are watched, before they reach any widget.
  if (view_) view_->removeEventFilter(this);
  QCoreApplication::instance()->installEventFilter(this);
}

bool TapGestureRecognizer::windowEvent(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  if (!watched->isWindowType() || !view_ || !view_->isVisible()) return false;
  QWidget* top = view_->window();
  if (top->windowHandle() != watched) return false;
  auto* e = static_cast<QMouseEvent*>(event);
  if (e->button() != Qt::LeftButton) return false;
  const QPoint global = e->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress) {
    QWidget* touched = top->childAt(e->position().toPoint());  // the window's own coordinates
    if (!touched) touched = top;
    pressing_ = (touched == view_ || view_->isAncestorOf(touched)) && (!shouldReceive_ || shouldReceive_(touched));
    start_ = global;
    return false;
  }
  if (!pressing_) return false;
  pressing_ = false;
  const QPoint p = view_->mapFromGlobal(global);
  if (!far(global, start_) && view_->rect().contains(p) && action_) action_(p);
  return false;
}

bool TapGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
  if (subviews_) return windowEvent(watched, event);
  if (watched != view_) return false;
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    pressing_ = e->button() == Qt::LeftButton;
    start_ = e->position().toPoint();
  } else if (event->type() == QEvent::MouseButtonRelease && pressing_) {
    auto* e = static_cast<QMouseEvent*>(event);
    pressing_ = false;
    QPoint p = e->position().toPoint();
    if (!far(p, start_) && view_->rect().contains(p) && action_) action_(p);
  }
  return false;
}

}  // namespace lintel::platform
