#include "app/ZqDefaultViewController.h"

#include <QEvent>

#include "app/ViewExtensions.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

namespace {

// Lays a screen out again at every change of its view's size that is no rotation (a resize
// within one orientation, a maximised window): through the screen's rotation hook, for the
// orientation of the window now, without animation. A rotation's own change of size is laid out
// by the rotation's hooks. A screen that has shown once is laid out so while it is covered too
// (the kit resizes the screens under the one on top with the window, and a covered screen hears
// no rotation): the user comes back to it laid out for the window of that moment. Its first
// layout, before it has shown, is its own (viewDidLoad, viewWillAppear).
class FollowsItsSize : public QObject {
 public:
  static constexpr const char* kName = "followsItsSize";
  explicit FollowsItsSize(ZqDefaultViewController* screen) : QObject(screen), screen_(screen) { setObjectName(kName); }
  static FollowsItsSize* of(ZqDefaultViewController* screen) {
    return static_cast<FollowsItsSize*>(screen->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
  }
  bool rotating = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!screen_->isViewLoaded() || watched != screen_->view()) return false;
    if (e->type() == QEvent::Show) shown_ = true;
    if (e->type() != QEvent::Resize) return false;
    if (rotating) {
      rotating = false;
      return false;
    }
    if (screen_->isVisible() || shown_)
      screen_->resetViewBoundsToAdaptToNewOrientationWithOrientation(screen_->interfaceOrientation(), 0);
    return false;
  }

 private:
  ZqDefaultViewController* screen_;
  bool shown_ = false;
};

// Keeps a screen's band as wide as the navigation bar it lies on (the window's width) at every
// change of the bar's size, also while another screen covers the band's own.
class BandFollowsTheBar : public QObject {
 public:
  BandFollowsTheBar(QWidget* band, QWidget* bar) : QObject(band), band_(band), bar_(bar) {
    bar->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Resize || watched != bar_.data() || !band_) return false;
    // Its place on the bar stays; its width is the bar's.
    if (band_->width() != bar_->width()) band_->setGeometry(0, band_->y(), bar_->width(), band_->height());
    return false;
  }

 private:
  QPointer<QWidget> band_;
  QPointer<QWidget> bar_;
};

}  // namespace

ZqDefaultViewController::ZqDefaultViewController(QObject* parent) : ViewController(parent) {}

ZqDefaultViewController::~ZqDefaultViewController() {
  // The band lives on the shared bar; it leaves with its screen.
  if (statusBarView_) statusBarView_->deleteLater();
}

void ZqDefaultViewController::setCurrentOrientation(qint64 o) {
  currentOrientation_ = o;
  emit currentOrientationChanged(o);
}

QRect ZqDefaultViewController::statusBandFrame(int orientation) {
  auto& app = Application::sharedApplication();
  int w = isPortrait(orientation) ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  return QRect(0, -20, w, 20);
}

void ZqDefaultViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  setNavigationView();
  if (!FollowsItsSize::of(this)) view()->installEventFilter(new FollowsItsSize(this));
}

void ZqDefaultViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  setNavigationFrame();
}

void ZqDefaultViewController::setNavigationView() {
  NavigationController* nav = navigationController();
  if (nav && !statusBarView_) {
    auto* band = new View;
    band->setObjectName("statusBarView");
    band->setUserInteractionEnabled(false);
    nav->navigationBar()->addSubview(band, statusBandFrame(interfaceOrientation()));
    new BandFollowsTheBar(band, nav->navigationBar());
    statusBarView_ = band;
  }
  Application::sharedApplication().setNeedsStatusBarAppearanceUpdate();
  if (nav) {
    QFont f = nav->navigationBar()->font();
    f.setPixelSize(20);
    f.setBold(false);
    nav->navigationBar()->setTitleTextAttributes(Qt::white, f);
  }
}

void ZqDefaultViewController::setNavigationFrame() {
  NavigationController* nav = navigationController();
  if (!nav || !statusBarView_) return;
  statusBarView_->setGeometry(nav->navigationBar()->fromBarRect(statusBandFrame(interfaceOrientation())));
  statusBarView_->raise();
}

void ZqDefaultViewController::setStatusBarColor(const QColor& color) {
  if (auto* band = qobject_cast<View*>(statusBarView_.data())) band->setBackgroundColor(color);
  auto& app = Application::sharedApplication();
  app.setStatusBarStyle(color == QColor(Qt::white) ? StatusBarStyleDefault : StatusBarStyleLightContent, true);
  app.setNeedsStatusBarAppearanceUpdate();
}

void ZqDefaultViewController::setNavigationBarBackgroundImage(const QPixmap& image) {
  NavigationController* nav = navigationController();
  if (!nav) return;
  nav->navigationBar()->setBackgroundImage(image, stretchCaps(image));
}

void ZqDefaultViewController::willRotateToInterfaceOrientation(InterfaceOrientation to, double duration) {
  if (auto* follow = FollowsItsSize::of(this)) follow->rotating = true;
  resetViewBoundsToAdaptToNewOrientationWithOrientation(to, duration);
}

void ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                    double duration) {
  NavigationController* nav = navigationController();
  if (!nav || !statusBarView_) return;
  QRect to = nav->navigationBar()->fromBarRect(statusBandFrame(o));
  animate(duration, {animateGeometry(statusBarView_, to)});
}
