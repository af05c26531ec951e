/*
 * Slides a 20-point strip with a text and an optional picture into the top of the key window, and
 * out again. The public calls that show a tip all go through show(), which fits the strip to the
 * orientation, puts its parts above their place and animates them down; the timed ones then post a
 * hide. Two counters keep late work from touching a newer tip: hideGeneration_ voids posted hides,
 * and showGeneration_ voids the last step of a slide out.
 */
#include "Common/MyStatusBarTipsWindow.h"

#include <QEvent>

#include "Common/NoticeText.h"
#include "platform/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {
// The strip becomes a child of the window it is shown in and is destroyed with it. The QPointer
// then turns null, and shareTipsWindow() makes a new strip.
QPointer<MyStatusBarTipsWindow>& instance() {
  static QPointer<MyStatusBarTipsWindow> w;
  return w;
}
}  // namespace

MyStatusBarTipsWindow* MyStatusBarTipsWindow::shareTipsWindow() {
  if (!instance()) instance() = new MyStatusBarTipsWindow;
  return instance();
}

void MyStatusBarTipsWindow::resetForTests() {
  if (instance()) delete instance().data();
}

MyStatusBarTipsWindow::MyStatusBarTipsWindow() {
  setObjectName("statusBarTipsWindow");
  auto& app = Application::sharedApplication();
  resize(app.mainScreenSize().width(), 20);
  imageView_ = new ImageView(this);
  imageView_->setObjectName("tipsImageView");
  imageView_->resize(20, 20);
  imageView_->setContentMode(ImageView::ScaleAspectFit);
  label_ = new Label(this);
  label_->setObjectName("tipsLabel");
  label_->setFontSize(12);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (app.statusBarStyle() == StatusBarStyleLightContent) {
    label_->setTextColor(Qt::white);
    label_->setBackgroundColor(Qt::black);
    setBackgroundColor(Qt::black);
  } else {
    label_->setTextColor(Qt::black);
    label_->setBackgroundColor(Qt::white);
    setBackgroundColor(Qt::white);
  }
  label_->setGeometry(0, 0, width(), 20);
  orientationObserver_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    if (it != n.userInfo.end()) orientationChanged(std::any_cast<int>(it->second));
  });
  connect(this, &View::tapped, this, [this] { tap(); });
  orientationChanged(app.statusBarOrientation());
  hide();
}

void MyStatusBarTipsWindow::orientationChanged(int orientation) {
  // A value outside 1 to 4 leaves the last layout as it is.
  if (orientation < 1 || orientation > 4) return;
  // The strip lies across the top of the window in every orientation: the window turns
  // with the screen.
  auto& app = Application::sharedApplication();
  bool portrait = isPortrait(orientation);
  int w = portrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  setGeometry(0, 0, w, 20);
  resetInfoViews(portrait);
}

// Puts both centres at y 10, the middle of the strip, and keeps their x. show() reaches this
// through orientationChanged(), so it must set its starting positions afterwards or they would be
// lost.
void MyStatusBarTipsWindow::resetInfoViews(bool portrait) {
  auto& app = Application::sharedApplication();
  int w = portrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  setCenter(imageView_, QPointF(center(imageView_).x(), 10));
  label_->setGeometry(label_->x(), label_->y(), w - imageView_->width(), label_->height());
  setCenter(label_, QPointF(center(label_).x(), 10));
}

// Returns false so that the window still handles its own resize. A window the strip has since left
// no longer matches parentWidget() and is ignored.
bool MyStatusBarTipsWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && watched == parentWidget()) orientationChanged(Application::sharedApplication().statusBarOrientation());
  return false;
}

void MyStatusBarTipsWindow::cancelHide() { ++hideGeneration_; }

// Call it after show(), which raises the counter and would void a hide posted before it. From a
// fresh strip, a first timed tip leaves the counter at 2 and a second one at 4; when the first
// timer fires, its 2 no longer matches and the second tip keeps its full time.
void MyStatusBarTipsWindow::scheduleHide(int seconds) {
  std::uint64_t gen = ++hideGeneration_;
  QPointer<MyStatusBarTipsWindow> self(this);
  mainQueue().postAfter(Millis(std::int64_t(seconds) * 1000), [self, gen] {
    if (self && self->hideGeneration_ == gen) self->hideTips();
  });
}

void MyStatusBarTipsWindow::show(const QPixmap* image, const QString& message) {
  cancelHide();
  ++showGeneration_;
  tipsMessage_ = message;
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("tips", "no window for the status-bar tip");
    return;
  }
  if (parentWidget() != window) {
    window->addSubviewAboveStatusBar(this);
    window->installEventFilter(this);
  } else {
    window->addSubviewAboveStatusBar(this);
  }
  orientationChanged(Application::sharedApplication().statusBarOrientation());
  std::vector<AnimationTrack> tracks;
  if (image) {
    imageView_->setImage(*image);
    imageView_->show();
    setCenter(imageView_, QPointF(10, -10));
    label_->setGeometry(20, 0, width() - 20, height());
    tracks.push_back(animateCenter(imageView_, QPointF(10, 10)));
  } else {
    imageView_->setImage(QPixmap());
    imageView_->hide();
    label_->setGeometry(0, 0, width(), height());
  }
  // A device's notice keeps its words whole and both ends of its name, as the list of notices
  // draws it.
  label_->setText(noticeText(message, QStringLiteral("  ")));
  // Both centres start at -10, a full strip height above their resting place at 10, so the parts
  // slide in from above.
  setCenter(label_, QPointF(center(label_).x(), -10));
  tracks.push_back(animateCenter(label_, QPointF(center(label_).x(), 10)));
  animate(0.2, std::move(tracks));
  shown_ = true;
  QWidget::show();
  raise();
}

void MyStatusBarTipsWindow::showTips(const QString& message) { show(nullptr, message); }
void MyStatusBarTipsWindow::showTips(const QString& message, int hideAfterDelay) {
  show(nullptr, message);
  scheduleHide(hideAfterDelay);
}
void MyStatusBarTipsWindow::showTips(const QString& message, StatusBarTapDelegate* d) {
  tapDelegate_.set(d);
  show(nullptr, message);
}
void MyStatusBarTipsWindow::showTipsWithImage(const QPixmap& image, const QString& message) { show(&image, message); }
void MyStatusBarTipsWindow::showTipsWithImage(const QPixmap& image, const QString& message, int hideAfterDelay) {
  show(&image, message);
  scheduleHide(hideAfterDelay);
}
void MyStatusBarTipsWindow::showTipsWithImage(const QPixmap& image, const QString& message, StatusBarTapDelegate* d) {
  tapDelegate_.set(d);
  show(&image, message);
}

void MyStatusBarTipsWindow::showTipsWithImage(const QPixmap& image, const QString& message, int hideAfterDelay,
                                              StatusBarTapDelegate* d) {
  tapDelegate_.set(d);
  show(&image, message);
  scheduleHide(hideAfterDelay);
}

// Clears the delegate before the slide starts, so a tap during the slide out reaches nobody. The
// strip itself is hidden only when the animation ends, and shown_ stays true until then.
void MyStatusBarTipsWindow::hideTips() {
  tapDelegate_.set(nullptr);
  std::uint64_t gen = showGeneration_;
  QPointer<MyStatusBarTipsWindow> self(this);
  std::vector<AnimationTrack> tracks{animateCenter(label_, QPointF(center(label_).x(), -10))};
  if (imageView_->isVisible()) tracks.push_back(animateCenter(imageView_, QPointF(10, -10)));
  animate(0.2, std::move(tracks), [self, gen] {
    // A show that came during the slide keeps the window.
    if (!self || self->showGeneration_ != gen) return;
    self->shown_ = false;
    self->QWidget::hide();
  });
}

// Leaves the strip up: a tap is only passed on, and without a delegate it does nothing.
void MyStatusBarTipsWindow::tap() {
  if (auto* d = tapDelegate_.get()) d->tapWithWindow(this);
}
