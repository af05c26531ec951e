/*
 * Lays a message box over the key window on a dimming backdrop and takes both away again. Once
 * shown, the prompt is a child of the backdrop, so the two share one lifetime. modelView_ marks
 * the shown state: showSomeTime sets it, hide clears it, and a rotation is ignored without it.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRAlertMsgView.h"

#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "app/AppDelegate.h"
#include "platform/log.h"
#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/window.h"

using namespace lintel::platform;

namespace {
constexpr int kWidth = 300;
constexpr int kHeight = 87;
QSize screenSize(bool portrait) {
  auto& app = Application::sharedApplication();
  // The window the pop-up and its backdrop cover, whatever its size; the screen's sides without one.
  if (const Window* window = app.keyWindow()) return window->size();
  // Sides of 360 and 640 give 360 x 640 in portrait and 640 x 360 in landscape.
  return portrait ? QSize(app.mainScreenShorterSide(), app.mainScreenLongerSide())
                  : QSize(app.mainScreenLongerSide(), app.mainScreenShorterSide());
}
}  // namespace

IRAlertMsgView* IRAlertMsgView::instanceIRAlertMSGView() { return new IRAlertMsgView; }

IRAlertMsgView::IRAlertMsgView() {
  setObjectName("IRAlertMsgView");
  resize(kWidth, kHeight);
  setBackgroundColor(QColor(0xFA, 0xFA, 0xFA));
  setBorder(0.5, Qt::transparent);
  setCornerRadius(5);
  theMsgLabel_ = new Label(this);
  theMsgLabel_->setObjectName("theMsgLabel");
  theMsgLabel_->setGeometry(12, 8, kWidth - 24, kHeight - 16);
  theMsgLabel_->setAlignment(Qt::AlignCenter);
  theMsgLabel_->setNumberOfLines(0);
  theMsgLabel_->setFontSize(16);
  theMsgLabel_->setAdjustsFontSizeToFitWidth(true);
}

void IRAlertMsgView::showSomeTime(std::int64_t seconds) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!window) {
    LINTEL_LOGW("ir", "no window to show the learning prompt in");
    return;
  }
  rotation_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    if (it != n.userInfo.end()) orientationWillChange(std::any_cast<int>(it->second));
  });
  theMsgLabel_->setText(ir_screens::text("studyAlertMsg"));
  // The backdrop covers the window and follows it to every size; the prompt keeps to its middle.
  auto* layer = new Backdrop(window, QColor(0, 0, 0, 102));
  layer->setObjectName("IRAlertMsgLayer");
  modelView_ = layer;
  setParent(layer);
  connect(layer, &Backdrop::followed, this, [this, layer] {
    setCenter(this, QPointF(layer->width() / 2.0, layer->height() / 2.0));
  });
  layer->show();
  QWidget::show();
  setCenter(this, QPointF(layer->width() / 2.0, layer->height() / 2.0));
  QPointer<IRAlertMsgView> self(this);
  // An early hide deletes the prompt while this job still waits; the QPointer is then null and the
  // job does nothing. With 15 seconds the wait is 15 * 1000 = 15000 ms.
  mainQueue().postAfter(Millis(seconds * 1000), [self] {
    if (self) self->hide();
  });
}

void IRAlertMsgView::hide() {
  QPointer<View> layer = modelView_;
  if (!layer) return;
  // Cleared before the teardown, so a second call, from the timer or from the owner, stops at the
  // check above.
  modelView_ = nullptr;
  if (auto* app = AppDelegate::defaultDelegate()) app->setIRStudyDelegate({});
  rotation_.reset();
  layer->hide();
  // Out of the window at once, but deleted only from the event loop: the prompt is a child of the
  // layer and must outlive this method.
  layer->setParent(nullptr);
  layer->deleteLater();  // the prompt goes with it
}

void IRAlertMsgView::orientationWillChange(int orientation) {
  if (!modelView_) return;
  QWidget* window = modelView_->parentWidget();
  if (!window) return;
  const QSize s = screenSize(isPortrait(orientation));
  QRect to(QPoint(0, 0), s);
  to.moveCenter(window->rect().center());
  resize(kWidth, kHeight);
  // The backdrop's target is in window coordinates, the prompt's centre in the backdrop's own,
  // hence half of its new size.
  animate(Application::sharedApplication().statusBarOrientationAnimationDuration(),
          {animateGeometry(modelView_, to), animateCenter(this, QPointF(s.width() / 2.0, s.height() / 2.0))});
}
