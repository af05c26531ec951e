// The application's life cycle: launch, foreground and background, active and inactive,
// termination, and the hand-off of remote and local notifications to the application
// delegate.
//
// On a desktop the foreground follows the main window: minimised or hidden is the
// background, shown again (or restored) is the foreground. Going to the background the
// delegate hears applicationWillResignActive then applicationDidEnterBackground; coming back
// applicationWillEnterForeground then applicationDidBecomeActive. Quitting Qt's event loop
// (or terminate()) sends applicationWillTerminate once.
//
// applicationMain() is the entry point's one call: it makes the QApplication, binds the main
// queue to its event loop, creates the delegate, launches it and runs the loop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/local_notifications.h"
#include "platform/value.h"

namespace lintel::platform {

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// The application delegate protocol; every operation is optional.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunchingWithOptions(const Dictionary& launchOptions) {
    (void)launchOptions;
    return true;
  }
  virtual void applicationWillEnterForeground() {}
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillResignActive() {}
  virtual void applicationDidBecomeActive() {}
  virtual void applicationWillTerminate() {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(const Data& deviceToken) { (void)deviceToken; }
  virtual void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) { (void)error; }
  // A remote notification without a completion handler.
  virtual void didReceiveRemoteNotification(const Dictionary& userInfo) { (void)userInfo; }
  // A remote notification with a fetch completion handler; call it when done.
  virtual void didReceiveRemoteNotificationFetchCompletionHandler(
      const Dictionary& userInfo, std::function<void(BackgroundFetchResult)> completionHandler) {
    (void)userInfo;
    if (completionHandler) completionHandler(BackgroundFetchResult::NoData);
  }
  virtual void didReceiveLocalNotification(const LocalNotification& notification) { (void)notification; }
};

class ApplicationLifecycle : public QObject {
  Q_OBJECT
 public:
  static ApplicationLifecycle& shared();

  // Not owned; the delegate outlives its registration (clear it with null).
  ApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationState applicationState() const { return state_; }

  // Launch: tells the delegate didFinishLaunchingWithOptions; the state is then Active.
  bool launch(const Dictionary& launchOptions = {});
  // Follows `window`'s visibility (one window at a time; null stops following).
  void watchWindow(QWidget* window);
  QWidget* watchedWindow() const { return window_; }

  // The transitions; each does nothing when the application is already there.
  void enterBackground();
  void enterForeground();
  // Active -> Inactive (the delegate hears applicationWillResignActive) and back.
  void resignActive();
  void becomeActive();
  // applicationWillTerminate, once.
  void terminate();
  bool terminated() const { return terminated_; }

  // Hand-offs from the push service and the notification centre (main thread).
  void deliverRemoteNotification(const Dictionary& userInfo);
  void deliverRemoteNotificationWithFetch(const Dictionary& userInfo,
                                          std::function<void(BackgroundFetchResult)> completionHandler);
  void deliverLocalNotification(const LocalNotification& notification);
  // Sets the state without telling the delegate (tests).
  void setApplicationStateForTests(ApplicationState state) { state_ = state; }
  // Forgets delegate, window and state (tests).
  void resetForTests();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ApplicationDelegate* delegate_ = nullptr;
  QPointer<QWidget> window_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool terminated_ = false;
  bool launched_ = false;
};

// Runs the application: QApplication, the main queue on its loop, `makeDelegate()` as the
// delegate (kept alive until the loop ends), launch, the event loop, termination. Returns the
// loop's result. $LINTEL_QUIT_AFTER_MS ends the loop after that many milliseconds.
//
// $LINTEL_STARTUP_TRACE (any value) writes the steps of the start-up to standard error, one
// line each, "lintel startup: <ms> ms <step>", the time counted from the program's load; the
// last is "first paint", once the first window has been painted and handed to the screen.
// With the value "quit" the loop then ends (the start-up benchmark's run).
int applicationMain(int argc, char** argv, const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate);

// Runs `task` on the main queue once a window of the application has had its first paint
// handed to the screen (at once when one has): for work that need not come before the first
// window. Main thread.
void afterFirstPaint(std::function<void()> task);

// Writes one step of the start-up trace (nothing when $LINTEL_STARTUP_TRACE is not set).
void startupTrace(const char* step);

}  // namespace lintel::platform
