/*
 * Steps timed changes of widgets and values on the main queue's clock. The track builders capture
 * start and end values, animate() hands the tracks to one shared Animator, and that keeps each
 * timed animation in a map under its id. A self-renewing tick steps the unfinished ones, ends the
 * finished ones, runs their completions and schedules the next tick while something still runs.
 * The state has no lock, so calls belong on the main thread.
 */
#include "platform/ui/animation.h"
#include "platform/ui/alpha_owner.h"
#include "platform/ui/fading.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>

#include "platform/queues.h"
#include "platform/ui/ui_types.h"

namespace lintel::platform {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

struct Running {
  TimePoint start;
  Micros duration;
  std::vector<AnimationTrack> tracks;
  std::function<void()> completion;
  QPointer<QObject> guard;
  // Tells an animation that had no guard from one whose guard has died: the pointer is null in
  // both, but only the second loses its completion.
  bool guarded = false;
  QEasingCurve curve;
};

class Animator {
 public:
  static Animator& shared() {
    static Animator a;
    return a;
  }

  double speed = 1.0;

  AnimationId start(double seconds, std::vector<AnimationTrack> tracks, std::function<void()> completion,
                    QObject* guard, QEasingCurve curve) {
    AnimationId id = next_++;
    for (auto& t : tracks)
      if (t.apply) t.apply(0.0);
    double scaled = std::max(0.0, seconds * speed);
    if (scaled <= 0.0) {
      for (auto& t : tracks)
        if (t.apply) t.apply(1.0);
      if (completion) {
        QPointer<QObject> g(guard);
        bool guarded = guard != nullptr;
        mainQueue().post([completion = std::move(completion), g, guarded] {
          if (!guarded || g) completion();
        });
      }
      return id;
    }
    Running r;
    // Inside a completion run by tick(), the start is the moment the previous animation was due to
    // end: if that was 300 ms and the tick came at 310, the follow-up is already 10 ms in.
    r.start = chainTime_ ? *chainTime_ : mainQueue().now();
    r.duration = Micros(std::llround(scaled * 1e6));
    r.tracks = std::move(tracks);
    r.completion = std::move(completion);
    r.guard = guard;
    r.guarded = guard != nullptr;
    r.curve = curve;
    running_.emplace(id, std::move(r));
    schedule();
    return id;
  }

  void cancel(AnimationId id, bool runCompletion) {
    auto it = running_.find(id);
    if (it == running_.end()) return;
    // Taken out of the map before the completion runs, as that may start or cancel animations
    // itself. No track is stepped to 1, so values stay where the last step left them.
    Running r = std::move(it->second);
    running_.erase(it);
    if (runCompletion && r.completion && (!r.guarded || r.guard)) r.completion();
  }

  bool isRunning(AnimationId id) const { return running_.count(id) != 0; }
  bool fades(const QWidget* w) const;
  int count() const { return int(running_.size()); }

 private:
  void schedule() {
    if (running_.empty()) return;
    MainQueue* q = &mainQueue();
    TimePoint now = q->now();
    TimePoint due = now + std::chrono::milliseconds(16);
    // An end nearer than 16 ms pulls the tick forward; one already past, as a short chained
    // animation can have, is raised to now below.
    for (auto& [id, r] : running_) due = std::min(due, r.start + r.duration);
    if (due < now) due = now;
    // A pending tick that is due no later serves; one whose time has passed without running
    // was lost with the queue it was posted to.
    if (tickPending_ && tickQueue_ == q && tickDue_ <= due && tickDue_ >= now) return;
    // A replaced tick stays in the queue, finds a newer generation when it fires and returns.
    std::uint64_t gen = ++generation_;
    tickQueue_ = q;
    tickPending_ = true;
    tickDue_ = due;
    // Adding 999 µs before the cast rounds up: 4200 µs becomes 5199 and gives 5 ms, where
    // truncation alone would give 4 and wake before the end time.
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(due - now + std::chrono::microseconds(999));
    q->postAfter(delay, [this, gen] {
      if (gen != generation_) return;
      tickPending_ = false;
      tick();
    });
  }

 public:
  void reset() {
    running_.clear();
    tickPending_ = false;
    ++generation_;
    chainTime_.reset();
  }

 private:
  void tick() {
    TimePoint now = mainQueue().now();
    std::vector<std::pair<TimePoint, AnimationId>> finished;
    for (auto& [id, r] : running_) {
      TimePoint end = r.start + r.duration;
      if (end <= now) {
        // Only noted here, since ending it would erase from the map being iterated. Leaving the
        // loop body also keeps a duration that rounded to 0 µs out of the division below.
        finished.emplace_back(end, id);
        continue;
      }
      double p = std::chrono::duration<double>(now - r.start).count() / std::chrono::duration<double>(r.duration).count();
      double eased = r.curve.valueForProgress(std::clamp(p, 0.0, 1.0));
      for (auto& t : r.tracks)
        if (t.apply) t.apply(eased);
    }
    // Pairs sort by end time, then id, so completions run in the order the animations were due to
    // end, ties in the order they were started.
    std::sort(finished.begin(), finished.end());
    for (auto& [end, id] : finished) {
      // Looked up again because a completion earlier in this loop may have cancelled it.
      auto it = running_.find(id);
      if (it == running_.end()) continue;
      Running r = std::move(it->second);
      running_.erase(it);
      for (auto& t : r.tracks)
        if (t.apply) t.apply(1.0);
      if (r.completion && (!r.guarded || r.guard)) {
        std::optional<TimePoint> saved = chainTime_;
        chainTime_ = end;
        r.completion();
        chainTime_ = saved;
      }
    }
    schedule();
  }

  std::map<AnimationId, Running> running_;
  AnimationId next_ = 1;
  std::optional<TimePoint> chainTime_;
  MainQueue* tickQueue_ = nullptr;
  bool tickPending_ = false;
  std::uint64_t generation_ = 0;
  TimePoint tickDue_{};
};

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// A track of animateAlpha(): its view is found again by isFading().
// The newest fade of a widget (or a later setAlpha) wins: an older one still running leaves
// the widget alone.
struct AlphaStep {
  QPointer<QWidget> view;
  double from, to;
  quint64 owner;
  void operator()(double t) const {
    if (view && ownsAlpha(view, owner)) applyAlpha(view, lerp(from, to, t));
  }
};

}  // namespace

// target() finds a fade only while the track stores an AlphaStep itself; wrapped in a lambda it
// would go unnoticed. Walking up from w makes a fading ancestor count too.
bool Animator::fades(const QWidget* w) const {
  for (const auto& [id, r] : running_)
    for (const auto& t : r.tracks)
      if (const auto* step = t.apply.target<AlphaStep>(); step && step->view)
        for (const QWidget* p = w; p; p = p->parentWidget())
          if (step->view == p) return true;
  return false;
}

// The factor multiplies durations, so 2 makes 0.3 s last 0.6 s; a negative one counts as 0.
void setAnimationSpeed(double factor) { Animator::shared().speed = std::max(0.0, factor); }
double animationSpeed() { return Animator::shared().speed; }

AnimationId animate(double seconds, std::vector<AnimationTrack> tracks, std::function<void()> completion,
                    QObject* guard, QEasingCurve curve) {
  return Animator::shared().start(seconds, std::move(tracks), std::move(completion), guard, curve);
}

void cancelAnimation(AnimationId id, bool runCompletion) { Animator::shared().cancel(id, runCompletion); }
bool isAnimationRunning(AnimationId id) { return Animator::shared().isRunning(id); }
int runningAnimationCount() { return Animator::shared().count(); }
bool isFading(const QWidget* w) { return w && Animator::shared().fades(w); }
void resetAnimations() { Animator::shared().reset(); }

// Claims the alpha as the track is built, so an older fade of w stops applying steps from here on,
// even before animate() is called. The start value is whatever alpha that fade had reached.
AnimationTrack animateAlpha(QWidget* w, double to) {
  QPointer<QWidget> p(w);
  double from = alpha(w);
  return {AlphaStep{p, from, to, claimAlpha(w)}};
}

// The start rectangle is read at once, so w must not be null. Each value is rounded on its own: x
// going from 10 to 15 is 12.5 half way and becomes 13.
AnimationTrack animateGeometry(QWidget* w, QRect to) {
  QPointer<QWidget> p(w);
  QRect from = w->geometry();
  return {[p, from, to](double t) {
    if (!p) return;
    p->setGeometry(int(std::lround(lerp(from.x(), to.x(), t))), int(std::lround(lerp(from.y(), to.y(), t))),
                   int(std::lround(lerp(from.width(), to.width(), t))),
                   int(std::lround(lerp(from.height(), to.height(), t))));
  }};
}

AnimationTrack animateCenter(QWidget* w, QPointF to) {
  QPointer<QWidget> p(w);
  QPointF from = center(w);
  return {[p, from, to](double t) {
    if (p) setCenter(p, QPointF(lerp(from.x(), to.x(), t), lerp(from.y(), to.y(), t)));
  }};
}

AnimationTrack animateBoundsSize(QWidget* w, QSize to) {
  QPointer<QWidget> p(w);
  QSize from = w->size();
  return {[p, from, to](double t) {
    if (p)
      setBoundsSize(p, QSize(int(std::lround(lerp(from.width(), to.width(), t))),
                             int(std::lround(lerp(from.height(), to.height(), t)))));
  }};
}

// With a guard, the setter is skipped once the guard is gone; without one, whatever it captures
// must outlive the animation.
AnimationTrack animateValue(double from, double to, std::function<void(double)> set, QObject* guard) {
  QPointer<QObject> g(guard);
  bool guarded = guard != nullptr;
  return {[=](double t) {
    if (!guarded || g) set(lerp(from, to, t));
  }};
}

AnimationTrack animateColor(QColor from, QColor to, std::function<void(QColor)> set, QObject* guard) {
  QPointer<QObject> g(guard);
  bool guarded = guard != nullptr;
  return {[=](double t) {
    if (guarded && !g) return;
    set(QColor::fromRgbF(float(lerp(from.redF(), to.redF(), t)), float(lerp(from.greenF(), to.greenF(), t)),
                         float(lerp(from.blueF(), to.blueF(), t)), float(lerp(from.alphaF(), to.alphaF(), t))));
  }};
}

}  // namespace lintel::platform
