// Animations of the screen kit, run on the main queue's clock (platform/queues.h), so a test
// with a ManualLoop moves them by advancing virtual time, and the application by Qt's event
// loop through QtMainQueue.
//
//   animate(0.3, {animateAlpha(label, 0.9), animateCenter(label, end)}, [=] { ... });
//
// - Start values are read when animate() is called; each track then interpolates to its end
//   value with the animation's easing curve (Qt's QEasingCurve).
// - A completion runs on the main thread once the animation ends. An animation started
//   inside a completion starts at the exact end time of the one before, so chains of
//   animations keep their total duration to the millisecond.
// - setAnimationSpeed() scales every duration; 0 makes animations instant (the end values
//   are set at once and the completion is posted to the main queue). Tests set it to check
//   end states without advancing time.
// - Tracks hold their widgets by QPointer: a widget deleted mid-animation is skipped.
#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace lintel::platform {

using AnimationId = std::uint64_t;

// One animated value: `apply` receives the eased progress from 0 to 1.
struct AnimationTrack {
  std::function<void(double)> apply;
};

void setAnimationSpeed(double factor);  // 1 normal, 0 instant
double animationSpeed();

// Runs `tracks` over `seconds`; `completion` runs when it ends (also when cancelled with
// runCompletion). `guard`, when given, must still live for the completion to run.
AnimationId animate(double seconds, std::vector<AnimationTrack> tracks, std::function<void()> completion = {},
                    QObject* guard = nullptr, QEasingCurve curve = QEasingCurve(QEasingCurve::InOutSine));
// Stops a running animation where it stands.
void cancelAnimation(AnimationId id, bool runCompletion = false);
bool isAnimationRunning(AnimationId id);
int runningAnimationCount();
// Drops every running animation without completions (tests, between two main queues).
void resetAnimations();

AnimationTrack animateAlpha(QWidget* w, double to);
AnimationTrack animateGeometry(QWidget* w, QRect to);
AnimationTrack animateCenter(QWidget* w, QPointF to);
AnimationTrack animateBoundsSize(QWidget* w, QSize to);  // around the widget's centre
AnimationTrack animateValue(double from, double to, std::function<void(double)> set, QObject* guard = nullptr);
AnimationTrack animateColor(QColor from, QColor to, std::function<void(QColor)> set, QObject* guard = nullptr);

}  // namespace lintel::platform
