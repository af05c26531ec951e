/*
 * Carries a screen through its life: its view is built on first use, it is linked into a tree of
 * parents and children, and appearance and rotation calls travel down that tree from container to
 * visible child. Presenting and dismissing are handed to the window, after endClickBurst() has
 * told an application-wide event filter to drop the rest of a double click. The bar items hold
 * what the bars show and emit changed() when most of it is set. Ownership runs through QObject
 * parents plus a mark left by adoptController(), and QPointer members read as null once their
 * object is gone.
 */
#include "platform/ui/view_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QStyleHints>

#include "platform/log.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/covered_layout.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace lintel::platform {

bool adoptController(ViewController* vc, QObject* owner) {
  if (!vc || vc->parent()) return false;
  vc->setParent(owner);
  // The mark sets an adopted controller apart from one that was given the same parent by its
  // creator; releaseController() deletes only the former.
  vc->setProperty("lintelAdoptedBy", QVariant::fromValue(static_cast<void*>(owner)));
  return true;
}

void releaseController(ViewController* vc, QObject* owner) {
  if (!vc) return;
  // Both the parent and the mark must match, so a controller that has since been given another
  // parent is left alone.
  if (vc->parent() == owner && vc->property("lintelAdoptedBy").value<void*>() == owner) {
    vc->setProperty("lintelAdoptedBy", QVariant());
    // Deletion waits for the event loop, so the view is hidden now to leave the screen at once.
    if (vc->isViewLoaded()) vc->view()->hide();
    vc->setParent(nullptr);
    vc->deleteLater();
  }
}

namespace {

// Watches every mouse press as the window receives it (before any widget), for the presses'
// time stamps; swallows the rest of a burst that endClickBurst() ended.
class ClickBurstGuard : public QObject {
 public:
  // Creates the filter on the first call made while an application object exists, and returns null
  // before that. The application owns the filter; the QPointer notices when it is destroyed, so a
  // later application gets a new one.
  static ClickBurstGuard* instance() {
    static QPointer<ClickBurstGuard> guard;
    QCoreApplication* app = QCoreApplication::instance();
    if (!guard && app) {
      guard = new ClickBurstGuard(app);
      app->installEventFilter(guard);
    }
    return guard;
  }
  void end() { ended_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application filter sees a press once for the native window and again for the widget that
    // receives it. Only the window's delivery counts; otherwise one click would look like two
    // presses at the same time and spot.
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const quint64 at = e->timestamp();
        const QPoint where = e->globalPosition().toPoint();
        const QStyleHints* hints = QGuiApplication::styleHints();
        // A burst is what the platform reads as a double click: presses at one spot, each soon
        // after the one before. A click elsewhere (Back right after a keypad's OK) is the user's
        // next one, however soon it comes.
        const bool inBurst = havePress_ && at >= lastPress_ && at - lastPress_ <= quint64(hints->mouseDoubleClickInterval()) &&
                             (where - lastWhere_).manhattanLength() <= hints->mouseDoubleClickDistance();
        havePress_ = true;
        lastPress_ = at;
        lastWhere_ = where;
        // Swallowed presses also move lastPress_, so the burst lasts as long as the clicking does.
        // With an interval of 400 ms and end() called after a press at 1000, presses at 1200 and
        // 1500 on the same spot are swallowed; one at 2000 goes through and clears ended_.
        swallowing_ = ended_ && inBurst;
        if (!swallowing_) ended_ = false;
        return swallowing_;
      }
      // Qt sends this after the press it belongs to, so the decision made for that press still
      // applies.
      case QEvent::MouseButtonDblClick:
        return swallowing_;
      case QEvent::MouseMove:
        // Moves with no button held pass through, so hovering keeps working.
        return swallowing_ && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
      case QEvent::MouseButtonRelease: {
        if (!swallowing_) return false;
        // Swallowing stops when the last button is up, but this release is still dropped because
        // the widgets never saw its press.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) swallowing_ = false;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  using QObject::QObject;
  quint64 lastPress_ = 0;
  QPoint lastWhere_;
  bool havePress_ = false;
  bool ended_ = false;
  bool swallowing_ = false;
};

}  // namespace

// Takes effect from the next press on: the click being handled still gets its own release, since
// only a press can start the swallowing.
void endClickBurst() {
  if (auto* guard = ClickBurstGuard::instance()) guard->end();
}

namespace detail {

// Qt holds back the resize event of a hidden widget until it is shown. This sends it at once, so
// code that lays out on resize has placed the subviews before the view appears. A visible view has
// already had its event from setGeometry(), hence the early return.
void layOutEvenIfHidden(QWidget* view, const QRect& frame) {
  if (!view) return;
  view->setGeometry(frame);
  if (view->isVisible() || !view->testAttribute(Qt::WA_PendingResizeEvent)) return;
  // As Qt hands it over when the widget shows; a resize the layout makes meanwhile stays pending.
  view->setAttribute(Qt::WA_PendingResizeEvent, false);
  QResizeEvent e(view->size(), QSize());
  QCoreApplication::sendEvent(view, &e);
}

}  // namespace detail

// ---- BarButtonItem

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent), title_(title), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(const QPixmap& image, std::function<void()> action, QObject* parent)
    : QObject(parent), image_(image), action_(std::move(action)) {}
BarButtonItem::BarButtonItem(QWidget* customView, QObject* parent) : QObject(parent), customView_(customView) {}
BarButtonItem::~BarButtonItem() {
  if (customView_) customView_->deleteLater();
}
void BarButtonItem::setTitle(const QString& t) {
  title_ = t;
  emit changed();
}
void BarButtonItem::setEnabled(bool on) {
  enabled_ = on;
  // A custom view is a widget of its own, so the item's state has to be passed on to it.
  if (customView_) customView_->setEnabled(on);
  emit changed();
}

// ---- NavigationItem

NavigationItem::~NavigationItem() {
  if (titleView_) titleView_->deleteLater();
}
void NavigationItem::setTitle(const QString& t) {
  title_ = t;
  emit changed();
}
void NavigationItem::setTitleView(QWidget* v) {
  // Setting the same view again must not delete it. A replaced one is hidden first because
  // deleteLater() leaves it alive until the event loop runs.
  if (titleView_ && titleView_ != v) {
    titleView_->hide();
    titleView_->deleteLater();
  }
  titleView_ = v;
  emit changed();
}

// Replaces the contents of one slot. Old items missing from the new list are deleted only if
// `self` is their parent; items that came with another parent stay with that parent. Null entries
// are skipped.
void NavigationItem::adopt(std::vector<QPointer<BarButtonItem>>& slot, std::vector<BarButtonItem*> items,
                           NavigationItem* self) {
  for (auto& old : slot)
    if (old && std::find(items.begin(), items.end(), old.data()) == items.end() && old->parent() == self)
      old->deleteLater();
  slot.clear();
  for (auto* i : items) {
    if (!i) continue;
    if (!i->parent()) i->setParent(self);
    // The unique connection keeps an item that is set repeatedly from emitting the navigation
    // item's changed() several times for one change.
    connect(i, &BarButtonItem::changed, self, &NavigationItem::changed, Qt::UniqueConnection);
    slot.emplace_back(i);
  }
}

std::vector<BarButtonItem*> NavigationItem::leftBarButtonItems() const {
  std::vector<BarButtonItem*> out;
  for (auto& i : left_)
    if (i) out.push_back(i);
  return out;
}
std::vector<BarButtonItem*> NavigationItem::rightBarButtonItems() const {
  std::vector<BarButtonItem*> out;
  for (auto& i : right_)
    if (i) out.push_back(i);
  return out;
}
BarButtonItem* NavigationItem::leftBarButtonItem() const {
  auto l = leftBarButtonItems();
  return l.empty() ? nullptr : l.front();
}
BarButtonItem* NavigationItem::rightBarButtonItem() const {
  auto r = rightBarButtonItems();
  return r.empty() ? nullptr : r.front();
}
void NavigationItem::setLeftBarButtonItem(BarButtonItem* item) {
  setLeftBarButtonItems(item ? std::vector<BarButtonItem*>{item} : std::vector<BarButtonItem*>{});
}
void NavigationItem::setRightBarButtonItem(BarButtonItem* item) {
  setRightBarButtonItems(item ? std::vector<BarButtonItem*>{item} : std::vector<BarButtonItem*>{});
}
void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItem*> items) {
  adopt(left_, std::move(items), this);
  emit changed();
}
void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItem*> items) {
  adopt(right_, std::move(items), this);
  emit changed();
}
void NavigationItem::setHidesBackButton(bool on) {
  hidesBackButton_ = on;
  emit changed();
}

// ---- TabBarItem

void TabBarItem::setTitle(const QString& t) {
  title_ = t;
  emit changed();
}
void TabBarItem::setImageName(const QString& n) {
  image_ = n;
  emit changed();
}
void TabBarItem::setSelectedImageName(const QString& n) {
  selectedImage_ = n;
  emit changed();
}
void TabBarItem::setBadgeValue(const QString& v) {
  badge_ = v;
  emit changed();
}

// ---- ViewController

ViewController::ViewController(QObject* parent) : QObject(parent) {
  // The guard sees presses from the first screen on: a burst is measured from its first press.
  ClickBurstGuard::instance();
}

// The view is deleted with its controller, even while it sits inside another widget. If that
// widget was destroyed first, the QPointer is already null.
ViewController::~ViewController() {
  if (view_) delete view_.data();
}

// Loads on demand and returns the existing view afterwards. Should the view be destroyed from
// outside, the next call builds a new one and runs viewDidLoad() again. Use isViewLoaded() to ask
// without loading.
QWidget* ViewController::view() {
  if (view_) return view_;
  // Reached when loadView() calls view() before it has set one; without this check the two would
  // call each other endlessly.
  if (loading_) {
    LINTEL_LOGE("ui", "view() asked for while the view loads");
    return nullptr;
  }
  loading_ = true;
  loadView();
  // An override that sets no view falls back to the plain one, so viewDidLoad() can count on
  // having a view.
  if (!view_) ViewController::loadView();
  loading_ = false;
  viewDidLoad();
  return view_;
}

void ViewController::loadView() {
  auto* v = new View;
  v->setBackgroundColor(Qt::white);
  setView(v);
}

void ViewController::setView(QWidget* v) {
  if (view_ == v) return;
  if (view_) view_->removeEventFilter(this);
  view_ = v;
  if (v) {
    if (v->objectName().isEmpty()) v->setObjectName(metaObject()->className() + QString("View"));
    v->installEventFilter(this);
  }
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  // The filter runs before the view's own resizeEvent(), but the view already has its new size.
  // Events sent by layOutEvenIfHidden() arrive here too.
  if (watched == view_ && event->type() == QEvent::Resize) viewDidLayoutSubviews();
  return QObject::eventFilter(watched, event);
}

Window* ViewController::window() const {
  if (view_) {
    QWidget* w = view_->window();
    if (auto* win = qobject_cast<Window*>(w)) return win;
  }
  return nullptr;
}

InterfaceOrientation ViewController::interfaceOrientation() const {
  if (Window* w = window()) return w->interfaceOrientation();
  return Application::sharedApplication().statusBarOrientation();
}

void ViewController::setTitle(const QString& t) {
  title_ = t;
  navigationItem()->setTitle(t);
  // The tab follows the screen's title unless it was given a title of its own before the first
  // setTitle(). Once marked, it is overwritten by each later setTitle().
  if (tabBarItem()->title().isEmpty() || tabBarItem()->property("fromTitle").toBool()) {
    tabBarItem()->setTitle(t);
    tabBarItem()->setProperty("fromTitle", true);
  }
}

NavigationItem* ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = new NavigationItem(this);
  return navigationItem_;
}

TabBarItem* ViewController::tabBarItem() {
  if (!tabBarItem_) tabBarItem_ = new TabBarItem(this);
  return tabBarItem_;
}

NavigationController* ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller never finds itself, only the nearest one
  // around it.
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* n = qobject_cast<NavigationController*>(p)) return n;
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* t = qobject_cast<TabBarController*>(p)) return t;
  return nullptr;
}

void ViewController::presentViewController(ViewController* vc, bool animated, std::function<void()> completion) {
  Window* w = window();
  if (!w) w = Application::sharedApplication().keyWindow();
  if (!w) {
    LINTEL_LOGW("ui", "no window to present a screen in");
    return;
  }
  // The new screen may come up under the pointer, and the second half of a double click would
  // otherwise land on it.
  endClickBurst();
  w->present(this, vc, animated, std::move(completion));
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  ViewController* target = nullptr;
  if (presented_) {
    target = presented_;
  } else {
    // Climbs to the nearest controller that was itself presented, so a screen inside a presented
    // navigation controller takes the whole navigation controller away.
    for (ViewController* p = this; p; p = p->parent_)
      if (p->presenting_) {
        target = p;
        break;
      }
  }
  Window* w = Application::sharedApplication().keyWindow();
  if (target && target->window()) w = target->window();
  if (!target || !w) {
    // With nothing to dismiss, the completion still runs, right away, so callers can rely on it to
    // continue.
    if (completion) completion();
    return;
  }
  endClickBurst();
  w->dismiss(target, animated, std::move(completion));
}

void ViewController::setParentViewController(ViewController* p) { parent_ = p; }

void ViewController::addChildViewController(ViewController* child) {
  if (!child || child->parent_ == this) return;
  // The old link is cut first so that the child is never listed under two parents. Adoption then
  // does nothing if the child already has a QObject parent.
  if (child->parent_) child->removeFromParentViewController();
  adoptController(child, this);
  child->parent_ = this;
  children_.emplace_back(child);
}

void ViewController::removeFromParentViewController() {
  if (!parent_) return;
  auto& c = parent_->children_;
  // Also clears out entries whose controller has been deleted. Only the tree link is cut here; the
  // QObject parent stays as it was.
  c.erase(std::remove_if(c.begin(), c.end(), [this](auto& p) { return !p || p == this; }), c.end());
  parent_ = nullptr;
}

std::vector<ViewController*> ViewController::childViewControllers() const {
  std::vector<ViewController*> out;
  for (auto& c : children_)
    if (c) out.push_back(c);
  return out;
}

std::vector<ViewController*> ViewController::visibleChildViewControllers() const { return childViewControllers(); }

// Repeating the current direction does nothing, for the children as well. Turning back halfway is
// allowed: a screen that is Appearing can go to Disappearing without ever getting viewDidAppear().
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  lastAnimated_ = animated;
  if (appearing) {
    if (appearance_ == Appeared || appearance_ == Appearing) return;
    appearance_ = Appearing;
    // Forces the load, so viewDidLoad() comes before viewWillAppear().
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == Disappeared || appearance_ == Disappearing) return;
    appearance_ = Disappearing;
    viewWillDisappear(animated);
  }
  for (auto* c : visibleChildViewControllers()) c->beginAppearanceTransition(appearing, animated);
}

// The state left by beginAppearanceTransition() tells which way to finish, and lastAnimated_
// supplies the flag. Without a transition under way it returns before reaching the children, so a
// second call is harmless.
void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearing) {
    appearance_ = Appeared;
    viewDidAppear(lastAnimated_);
  } else if (appearance_ == Disappearing) {
    appearance_ = Disappeared;
    viewDidDisappear(lastAnimated_);
  } else {
    return;
  }
  for (auto* c : visibleChildViewControllers()) c->endAppearanceTransition();
}

// The controller hears of the rotation before its visible children, and handleRotationEnd() keeps
// the same order.
void ViewController::handleRotation(InterfaceOrientation to, double duration) {
  willRotateToInterfaceOrientation(to, duration);
  for (auto* c : visibleChildViewControllers()) c->handleRotation(to, duration);
}

void ViewController::handleRotationEnd(InterfaceOrientation from) {
  didRotateFromInterfaceOrientation(from);
  for (auto* c : visibleChildViewControllers()) c->handleRotationEnd(from);
}

}  // namespace lintel::platform
