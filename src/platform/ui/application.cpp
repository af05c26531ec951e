/*
 * Holds process-wide interface state: the key window, the status bar style and the badge count.
 * Screen size and orientation are not stored but read from the key window at each call, with fixed
 * values while there is none.
 */
#include "platform/ui/application.h"

#include "platform/ui/window.h"

namespace lintel::platform {

Application& Application::sharedApplication() {
  static Application* app = new Application;  // lives for the process
  return *app;
}

Window* Application::keyWindow() const { return keyWindow_.data(); }
// Held by QPointer, which turns null when the window is destroyed, so the readers here test it
// before use.
void Application::setKeyWindow(Window* w) { keyWindow_ = w; }

void Application::setStatusBarStyle(StatusBarStyle style, bool animated) {
  (void)animated;
  statusBarStyle_ = style;
  emit statusBarStyleChanged();
}

void Application::setNeedsStatusBarAppearanceUpdate() {
  ++appearanceUpdates_;
  if (keyWindow_) keyWindow_->statusBar()->update();
}

InterfaceOrientation Application::statusBarOrientation() const {
  return keyWindow_ ? keyWindow_->interfaceOrientation() : OrientationPortrait;
}

QSize Application::mainScreenSize() const { return keyWindow_ ? keyWindow_->size() : QSize(375, 667); }
int Application::mainScreenShorterSide() const {
  QSize s = mainScreenSize();
  return std::min(s.width(), s.height());
}
int Application::mainScreenLongerSide() const {
  QSize s = mainScreenSize();
  return std::max(s.width(), s.height());
}

void Application::setApplicationIconBadgeNumber(int n) {
  // A negative count is stored as 0, which brings back the plain title; without a key window the
  // count is only stored.
  badge_ = n < 0 ? 0 : n;
  if (QWidget* w = keyWindow()) {
    w->setWindowTitle(badge_ > 0 ? QStringLiteral("Lintel (%1)").arg(badge_) : QStringLiteral("Lintel"));
  }
}

void Application::resetForTests() {
  keyWindow_ = nullptr;
  statusBarStyle_ = StatusBarStyleLightContent;
  appearanceUpdates_ = 0;
  badge_ = 0;
}

}  // namespace lintel::platform
