/*
 * Keeps a window's child widgets in layers: the root screen lowest, then presented screens,
 * overlays, the status bar and the views put above it. restack() raises the layers from the bottom
 * up, and an event filter on the child widgets puts the bar back on top when one of them is raised
 * later. present() and dismiss() change presented_ and slide the view, with one closing step for
 * the animated and the immediate path. A resize ends running slides, lets full-window overlays
 * follow, lays the screens out (between the rotation calls if the orientation changed) and emits
 * laidOut() last.
 */
#include "platform/ui/window.h"

#include <QApplication>
#include <cmath>
#include <QChildEvent>
#include <QDateTime>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "platform/log.h"
#include "platform/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/text_style.h"
#include "platform/ui/view_controller.h"

namespace lintel::platform {
namespace {

// The phone's status bar: time in the middle, a battery on the right, in the colour of the
// application's status-bar style. It takes no touches.
class StatusBarView : public QWidget {
 public:
  explicit StatusBarView(QWidget* parent) : QWidget(parent) {
    setObjectName("statusBar");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Application::sharedApplication(), &Application::statusBarStyleChanged, this,
            [this] { update(); });
    // The clock turns with the minute: repaint just after each minute begins.
    minute_.setSingleShot(true);
    minute_.setTimerType(Qt::PreciseTimer);  // (a coarse timer may fire before the minute)
    // Armed again at each timeout from the current clock, so that small timer errors do not add
    // up.
    connect(&minute_, &QTimer::timeout, this, [this] {
      update();
      scheduleMinute();
    });
    scheduleMinute();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Application::sharedApplication().statusBarStyle() == StatusBarStyleLightContent ? QColor(Qt::white)
                                                                                             : QColor(Qt::black);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, QDateTime::currentDateTime().toString("HH:mm"));
    QFont l = f;
    l.setBold(false);
    p.setFont(l);
    p.drawText(QRect(6, 0, 80, height()), Qt::AlignVCenter | Qt::AlignLeft, "Lintel");
    // In a 375-wide window the body spans x 343 to 365 and the nub 366 to 367.5. The fill is a
    // fixed 15.5 by 6; no battery level is read.
    QRectF body(width() - 32, 6, 22, 9);
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(body.right() + 1, 8.5, 1.5, 4));
    p.drawRoundedRect(body.adjusted(1.5, 1.5, -5, -1.5), 1, 1);
  }

 private:
  void scheduleMinute() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // 45 s into a minute this gives 15000 + 50 ms. The extra 50 ms put the timeout inside the new
    // minute, when HH:mm has already changed.
    minute_.start(int(60000 - now % 60000) + 50);
  }

  // Both a member and a child of the view: as a member it is destroyed first and leaves the list
  // of children, so QWidget's destructor does not delete it again.
  QTimer minute_{this};
};

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent) {
  setObjectName("window");
  setWindowTitle("Lintel");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // Fields' placeholders in the kit's secondary grey (Qt's own grey reads at 4:1 on white),
  // for every widget made from now on.
  if (QApplication::palette().color(QPalette::PlaceholderText) != kSecondaryTextColor) {
    QPalette app = QApplication::palette();
    app.setColor(QPalette::PlaceholderText, kSecondaryTextColor);
    QApplication::setPalette(app);
  }
  // The window is still hidden, so Qt holds the resize event back until it is shown; by then
  // statusBar_, which layoutScreens() uses unchecked, is set.
  resize(375, 667);
  // While this constructor runs, childEvent() still sees a null statusBar_ and so puts no event
  // filter on the bar.
  statusBar_ = new StatusBarView(this);
  statusBar_->setGeometry(0, 0, width(), kStatusBarHeight);
  screensOrientation_ = orientationOf(size());
  if (!Application::sharedApplication().keyWindow()) Application::sharedApplication().setKeyWindow(this);
}

Window::~Window() {
  // From here on this is no Window any more (what is left of it is a QWidget being closed):
  // nothing may reach it as the key window, not even what its closing notifies.
  if (Application::sharedApplication().keyWindow() == this) Application::sharedApplication().setKeyWindow(nullptr);
  // Deleted here, while the Window's members still exist; QObject would delete its children only
  // after they are gone. A root with another parent is left to that parent.
  if (root_ && root_->parent() == this) delete root_.data();
}

void Window::setRootViewController(ViewController* vc) {
  if (vc == root_) return;
  QPointer<ViewController> old = root_;
  bool visible = isVisible();
  if (old) {
    // Appearance calls go out only while the window is visible. For a hidden window, showEvent()
    // makes them for whatever root is set by then.
    if (visible) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->hide();
    if (visible) old->endAppearanceTransition();
  }
  root_ = vc;
  if (vc) {
    adoptController(vc, this);
    QWidget* v = vc->view();
    v->setParent(this);
    v->setGeometry(rect());
    v->show();
    // setParent() put the new view on top of its siblings; this brings the presented screens,
    // overlays and bar back over it.
    restack();
    if (visible) {
      vc->beginAppearanceTransition(true, false);
      vc->endAppearanceTransition();
    }
  }
  if (old) releaseController(old, this);
}

ViewController* Window::topViewController() const {
  // Searched from the top down, past controllers that have been destroyed. The result is null when
  // there is no root either.
  for (auto it = presented_.rbegin(); it != presented_.rend(); ++it)
    if (*it) return *it;
  return root_;
}

std::vector<ViewController*> Window::presentedViewControllers() const {
  std::vector<ViewController*> out;
  for (auto& p : presented_)
    if (p) out.push_back(p);
  return out;
}

void Window::makeKeyAndVisible() {
  Application::sharedApplication().setKeyWindow(this);
  show();
}

void Window::addSubview(QWidget* view) {
  view->setParent(this);
  // Taking out an earlier entry keeps the list free of duplicates and makes a view added again the
  // top one: A, B, then A again gives B, A. Entries of deleted views go too.
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [view](auto& p) { return !p || p == view; }),
                  overlays_.end());
  overlays_.push_back(view);
  view->show();
  restack();
}

void Window::addSubviewAboveStatusBar(QWidget* view) {
  view->setParent(this);
  topOverlays_.erase(std::remove_if(topOverlays_.begin(), topOverlays_.end(), [view](auto& p) { return !p || p == view; }),
                     topOverlays_.end());
  topOverlays_.push_back(view);
  // Until the push above, the view counted as one below the bar, and childEvent() may already have
  // raised the bar over it. restack() settles the final order.
  view->show();
  restack();
}

bool Window::liesAboveStatusBar(const QWidget* view) const {
  // The parent is checked because a view can stay listed in topOverlays_ after it has moved to
  // another parent.
  return view && view->parentWidget() == this &&
         std::any_of(topOverlays_.begin(), topOverlays_.end(), [view](auto& p) { return p == view; });
}

void Window::restack() {
  // The view raised last ends on top, so the order of these loops is the order of the layers. The
  // root view is not raised and stays beneath them.
  for (auto& p : presented_)
    if (p && p->isViewLoaded()) p->view()->raise();
  for (auto& o : overlays_)
    if (o && o->parentWidget() == this) o->raise();
  statusBar_->raise();
  for (auto& o : topOverlays_)
    if (o && o->parentWidget() == this) o->raise();
}

void Window::childEvent(QChildEvent* e) {
  QWidget::childEvent(e);
  // A view of the window that raises itself (to come over the other pop-ups) stays below the
  // status bar: only the tips put above it draw in its strip.
  if (e->type() == QEvent::ChildAdded && e->child()->isWidgetType() && statusBar_ && e->child() != statusBar_) {
    // ChildAdded can arrive while the child is still being constructed, so it is only asked
    // whether it is a widget. Qt keeps a single installation of a filter, so a view that returns
    // to the window is not filtered twice.
    e->child()->installEventFilter(this);
    keepStatusBarOnTop();
  }
  if (e->type() == QEvent::ChildRemoved) {
    overlays_.erase(
        std::remove_if(overlays_.begin(), overlays_.end(), [this](auto& p) { return !p || p->parentWidget() != this; }),
        overlays_.end());
  }
}

bool Window::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ZOrderChange && statusBar_ && watched != statusBar_) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter stays on a view that has moved to another parent, hence the parent check. Leaving
    // out the views above the bar also stops a loop, as keepStatusBarOnTop() raises those itself.
    if (w && w->parentWidget() == this && !liesAboveStatusBar(w)) keepStatusBarOnTop();
  }
  return QWidget::eventFilter(watched, e);
}

void Window::keepStatusBarOnTop() {
  const QObjectList& kids = children();
  const qsizetype bar = kids.indexOf(statusBar_);
  // children() runs from the lowest to the top-most, so only widgets after the bar can cover it.
  // If the bar is not found, bar is -1 and the loop does not run.
  for (qsizetype i = bar + 1; bar >= 0 && i < kids.size(); ++i) {
    auto* w = qobject_cast<QWidget*>(kids[i]);
    if (w && !liesAboveStatusBar(w)) {
      statusBar_->raise();
      for (auto& o : topOverlays_)
        if (o && o->parentWidget() == this) o->raise();
      // The raises have reordered the list that kids refers to, so the walk cannot go on; one pass
      // of raising is enough in any case.
      return;
    }
  }
}

void Window::layoutScreens() {
  statusBar_->setGeometry(0, 0, width(), kStatusBarHeight);
  if (root_ && root_->isViewLoaded()) root_->view()->setGeometry(rect());
  for (auto& p : presented_)
    if (p && p->isViewLoaded()) p->view()->setGeometry(rect());
}

// A view over the screens that covered the whole window (a dimmed backdrop, a full-window
// list) keeps covering it at every change of size, so that no strip of the screen beneath
// takes touches meant for it; what it showed across its whole size or in its middle (the
// pop-up on a backdrop) goes with it.
static void followWindow(QWidget* overlay, QSize from, QSize to) {
  // Only an overlay that had exactly the old size at the origin follows; a toast or a smaller
  // pop-up keeps its geometry.
  if (!overlay || overlay->geometry() != QRect(QPoint(0, 0), from)) return;
  overlay->setGeometry(0, 0, to.width(), to.height());
  const QPointF oldMiddle(from.width() / 2.0, from.height() / 2.0);
  for (QObject* o : overlay->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // A child that is a window of its own, such as a dialog, is not placed in the overlay's
    // coordinates.
    if (!c || c->isWindow()) continue;
    if (c->geometry() == QRect(QPoint(0, 0), from)) {
      c->setGeometry(overlay->rect());
    } else {
      // The tolerance of 1 absorbs the rounding to whole pixels. From 375 x 667 to 667 x 375, a
      // 270 x 150 pop-up at (52, 258) has its middle at (187, 333) against (187.5, 333.5), so it
      // counts as centred and moves to (199, 113).
      const QPointF middle = QRectF(c->geometry()).center();
      if (std::abs(middle.x() - oldMiddle.x()) <= 1 && std::abs(middle.y() - oldMiddle.y()) <= 1)
        c->move(int(std::lround((to.width() - c->width()) / 2.0)), int(std::lround((to.height() - c->height()) / 2.0)));
    }
  }
}

static void keepSlide(std::vector<AnimationId>& slides, AnimationId id) {
  // Ids of finished slides are swept out here, so the list does not grow with each screen shown.
  slides.erase(std::remove_if(slides.begin(), slides.end(), [](AnimationId s) { return !isAnimationRunning(s); }),
               slides.end());
  slides.push_back(id);
}

void Window::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A screen sliding in or out is where its slide ends, as after the user's resize has settled:
  // one coming in is laid out for the new size below, one leaving is gone.
  std::vector<AnimationId> slides;
  // Swapped into a local list, so that a slide started while these are cancelled goes into slides_
  // and not into the vector being walked.
  slides.swap(slides_);
  for (AnimationId id : slides)
    if (isAnimationRunning(id)) cancelAnimation(id, true);
  if (e->oldSize().isValid()) {
    // A copy, because setting a geometry runs the view's own handlers, which may add or remove
    // overlays.
    std::vector<QPointer<QWidget>> over = overlays_;
    over.insert(over.end(), topOverlays_.begin(), topOverlays_.end());
    for (auto& o : over) followWindow(o, e->oldSize(), size());
  }
  const InterfaceOrientation now = orientationOf(size());
  // 375 x 667 to 500 x 667 stays portrait and is only laid out; on to 700 x 667 it becomes
  // landscape and takes the rotation path below. A square counts as portrait.
  if (now == screensOrientation_) {
    layoutScreens();
    emit laidOut();
    return;
  }
  const InterfaceOrientation old = screensOrientation_;
  double duration = Application::sharedApplication().statusBarOrientationAnimationDuration();
  LINTEL_LOGD("ui", "window rotates from %d to %d", int(old), int(now));
  NotificationCenter::defaultCenter().post(kWillChangeStatusBarOrientationNotification,
                                           {{kStatusBarOrientationUserInfoKey, int(now)}});
  // The hooks may present, dismiss or delete screens. The copy lets the loops run on regardless,
  // and handleRotationEnd() reaches the same controllers that got handleRotation(), except those
  // deleted in between.
  std::vector<QPointer<ViewController>> screens;
  if (root_) screens.push_back(root_);
  for (auto& p : presented_) screens.push_back(p);
  for (auto& s : screens)
    if (s) s->handleRotation(now, duration);
  screensOrientation_ = now;
  layoutScreens();
  for (auto& s : screens)
    if (s) s->handleRotationEnd(old);
  emit laidOut();
}

void Window::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Laid out first, so that the appearance hooks find the views at their final size.
  layoutScreens();
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
  for (auto& p : presented_)
    if (p) {
      p->beginAppearanceTransition(true, false);
      p->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // A spontaneous hide comes from the window system, as when the window is minimised; the screens
  // then do not count as disappearing.
  if (e->spontaneous()) return;
  std::vector<QPointer<ViewController>> screens;
  if (root_) screens.push_back(root_);
  for (auto& p : presented_) screens.push_back(p);
  for (auto& s : screens)
    if (s) {
      s->beginAppearanceTransition(false, false);
      s->endAppearanceTransition();
    }
}

void Window::present(ViewController* presenting, ViewController* vc, bool animated,
                     std::function<void()> completion) {
  if (!vc || !presenting) return;
  // A controller presents one screen at a time. A refused screen is not adopted, and its
  // completion does not run.
  if (presenting->presented_) {
    LINTEL_LOGW("ui", "a screen is already presented over this one; the new one is not shown");
    return;
  }
  adoptController(vc, presenting);
  // Read before vc joins presented_; afterwards the top controller would be vc itself.
  QPointer<ViewController> below = topViewController();
  vc->presenting_ = presenting;
  presenting->presented_ = vc;
  presented_.push_back(vc);
  QWidget* v = vc->view();
  v->setParent(this);
  v->setGeometry(animated ? rect().translated(0, height()) : rect());
  v->show();
  restack();
  // Read once and kept for done, so that each begin gets its end even if the window is hidden
  // during the 0.3 s slide.
  bool visible = isVisible();
  if (visible) {
    vc->beginAppearanceTransition(true, animated);
    if (below) below->beginAppearanceTransition(false, animated);
  }
  // done may run after the slide, when either controller may have been deleted, so it holds them
  // by QPointer. Without animation it runs before present() returns.
  QPointer<ViewController> shown(vc);
  auto done = [shown, below, visible, completion] {
    if (visible) {
      if (shown) shown->endAppearanceTransition();
      if (below) below->endAppearanceTransition();
    }
    if (completion) completion();
  };
  if (animated)
    keepSlide(slides_, animate(0.3, {animateGeometry(v, rect())}, done, nullptr, QEasingCurve(QEasingCurve::OutCubic)));
  else
    done();
}

void Window::dismiss(ViewController* presented, bool animated, std::function<void()> completion) {
  auto it = std::find(presented_.begin(), presented_.end(), presented);
  if (it == presented_.end()) {
    if (completion) completion();
    return;
  }
  // Screens presented above this one leave with it, at once.
  while (presented_.back() != presented) {
    QPointer<ViewController> top = presented_.back();
    presented_.pop_back();
    if (!top) continue;
    if (top->isViewLoaded()) top->view()->hide();
    if (top->presenting_) {
      top->presenting_->presented_ = nullptr;
      releaseController(top, top->presenting_);
    }
  }
  presented_.pop_back();
  QPointer<ViewController> gone(presented);
  QPointer<ViewController> presenting = presented->presenting_;
  QPointer<ViewController> below = topViewController();
  bool visible = isVisible();
  if (visible) {
    presented->beginAppearanceTransition(false, animated);
    if (below) below->beginAppearanceTransition(true, animated);
  }
  // The link from the presenting controller is cut only here, so a present() from it during the
  // slide is refused. The completion runs after the cut and can present the next screen.
  auto done = [this, gone, presenting, below, visible, completion] {
    if (gone && gone->isViewLoaded()) gone->view()->hide();
    if (visible) {
      if (gone) gone->endAppearanceTransition();
      if (below) below->endAppearanceTransition();
    }
    if (gone) {
      gone->presenting_ = nullptr;
      if (presenting) {
        presenting->presented_ = nullptr;
        releaseController(gone, presenting);
      }
    }
    if (completion) completion();
  };
  QWidget* v = presented->view();
  if (animated)
    keepSlide(slides_, animate(0.3, {animateGeometry(v, rect().translated(0, height()))}, done, nullptr,
                              QEasingCurve(QEasingCurve::InCubic)));
  else
    done();
}

}  // namespace lintel::platform
