#include "Common/InstructionsViewController.h"

#include <QEvent>
#include <QMouseEvent>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"

using namespace lintel::platform;

InstructionsViewController::InstructionsViewController(QObject* parent) : ViewController(parent) {}

void InstructionsViewController::viewDidLoad() {
  imageView_ = new ImageView(view());
  imageView_->setObjectName("instructionsImageView");
  imageView_->setGeometry(view()->rect());
  imageView_->setImageNamed("icon_instructions.jpg");
  imageView_->installEventFilter(this);
}

void InstructionsViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The picture is light: the status bar's text goes dark over it, and back on leaving.
  auto& app = Application::sharedApplication();
  if (!styleBefore_) styleBefore_ = app.statusBarStyle();
  app.setStatusBarStyle(StatusBarStyleDefault, animated);
  app.setNeedsStatusBarAppearanceUpdate();
}

void InstructionsViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (!styleBefore_) return;
  auto& app = Application::sharedApplication();
  app.setStatusBarStyle(*styleBefore_, animated);
  app.setNeedsStatusBarAppearanceUpdate();
  styleBefore_.reset();
}

void InstructionsViewController::viewDidLayoutSubviews() {
  if (imageView_) imageView_->setGeometry(view()->rect());
}

bool InstructionsViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imageView_) {
    if (event->type() == QEvent::MouseButtonPress) {
      pressed_ = true;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      bool inside = imageView_->rect().contains(mouse->position().toPoint());
      if (pressed_ && inside) dismissViewControllerAnimated(true);
      pressed_ = false;
      return true;
    }
  }
  return ViewController::eventFilter(watched, event);
}
