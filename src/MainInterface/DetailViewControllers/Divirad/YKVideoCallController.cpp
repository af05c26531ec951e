/*
 * Gives a live call a screen of its own: loading builds the video view, and each appearance opens
 * the call in it after a short delay. The name must be set before the view loads; the call's
 * details may follow until the delay ends.
 */
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"

#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoView.h"
#include "app/ViewExtensions.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"

using namespace lintel::platform;

YKVideoCallController::YKVideoCallController(QObject* parent) : ViewController(parent) {
  auto* back = viewerBackButton(QStringLiteral("backButton"));
  back->setContentHorizontalAlignment(Button::AlignRight);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
}

void YKVideoCallController::viewDidLoad() {
  view()->setStyleSheet(QString());
  view()->setAutoFillBackground(true);
  QPalette p = view()->palette();
  p.setColor(QPalette::Window, Qt::gray);
  view()->setPalette(p);
  // The live view fills the screen as the window is, upright or wide, and follows it.
  const QSize size = Application::sharedApplication().mainScreenSize();
  videoView_ = new YKVideoView(QRect(QPoint(0, 0), size), this, view());
  videoView_->followParent();
  setTitle(deviceName_);
}

void YKVideoCallController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  QPointer<YKVideoCallController> self(this);
  // The details are read when the task runs, not when it is queued, and a screen closed within the
  // 100 ms opens no call.
  mainQueue().postAfter(Millis(100), [self] {
    if (self && self->videoView_) self->videoView_->loadDataWithInfo(self->info_, self->bid_, self->isNotShowVideo_);
  });
}

// Only pops the screen; a call still up is hung up by the video view's destructor.
void YKVideoCallController::comeBack() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
