#include "platform/ui/application_lifecycle.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QEvent>
#include <QThreadPool>
#include <QWindowStateChangeEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/push_service.h"
#include "platform/queues.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/ui/system_sound.h"

namespace lintel::platform {

namespace {

const std::chrono::steady_clock::time_point g_loaded = std::chrono::steady_clock::now();

const char* startupTraceSetting() { return std::getenv("LINTEL_STARTUP_TRACE"); }

// Sees the first paint of a window of the application: once that paint has been flushed (the
// events it queued have run), marks "first paint" in the start-up trace, ends the loop when the
// trace asks to, and hands the tasks waiting for it to the main queue. Lives for the process.
class FirstPaintWatch : public QObject {
 public:
  static FirstPaintWatch& shared() {
    static FirstPaintWatch* watch = new FirstPaintWatch;
    return *watch;
  }
  void add(Task task) {
    if (painted_) {
      mainQueue().post(std::move(task));
      return;
    }
    tasks_.push_back(std::move(task));
    watch();
  }
  void quitWhenPainted() {
    quit_ = true;
    watch();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      qApp->removeEventFilter(this);
      watching_ = false;
      QMetaObject::invokeMethod(this, [this] { painted(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void watch() {
    if (watching_ || !qApp) return;
    qApp->installEventFilter(this);
    watching_ = true;
  }
  void painted() {
    if (painted_) return;
    painted_ = true;
    startupTrace("first paint");
    if (quit_) QApplication::quit();
    std::vector<Task> tasks = std::move(tasks_);
    for (Task& task : tasks) mainQueue().post(std::move(task));
  }

  bool watching_ = false;
  bool painted_ = false;
  bool quit_ = false;
  std::vector<Task> tasks_;
};

}  // namespace

void afterFirstPaint(Task task) { FirstPaintWatch::shared().add(std::move(task)); }

void startupTrace(const char* step) {
  static const bool on = startupTraceSetting() != nullptr;
  if (!on) return;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_loaded).count();
  std::fprintf(stderr, "lintel startup: %.1f ms %s\n", ms, step);
  std::fflush(stderr);
}

ApplicationLifecycle& ApplicationLifecycle::shared() {
  static ApplicationLifecycle* lifecycle = new ApplicationLifecycle;  // lives for the process
  return *lifecycle;
}

bool ApplicationLifecycle::launch(const Dictionary& launchOptions) {
  launched_ = true;
  terminated_ = false;
  state_ = ApplicationState::Active;
  return delegate_ ? delegate_->didFinishLaunchingWithOptions(launchOptions) : true;
}

void ApplicationLifecycle::watchWindow(QWidget* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window) window->installEventFilter(this);
}

bool ApplicationLifecycle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Hide:
        enterBackground();
        break;
      case QEvent::Show:
        if (!window_->isMinimized()) enterForeground();
        break;
      case QEvent::WindowStateChange:
        if (window_->isMinimized()) {
          enterBackground();
        } else if (window_->isVisible()) {
          enterForeground();
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ApplicationLifecycle::resignActive() {
  if (state_ != ApplicationState::Active) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillResignActive();
}

void ApplicationLifecycle::becomeActive() {
  if (state_ != ApplicationState::Inactive) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive();
}

void ApplicationLifecycle::enterBackground() {
  if (!launched_ || terminated_ || state_ == ApplicationState::Background) return;
  resignActive();
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->applicationDidEnterBackground();
}

void ApplicationLifecycle::enterForeground() {
  if (!launched_ || terminated_ || state_ != ApplicationState::Background) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillEnterForeground();
  becomeActive();
}

void ApplicationLifecycle::terminate() {
  if (terminated_) return;
  terminated_ = true;
  if (delegate_) delegate_->applicationWillTerminate();
}

void ApplicationLifecycle::deliverRemoteNotification(const Dictionary& userInfo) {
  if (delegate_) delegate_->didReceiveRemoteNotification(userInfo);
}

void ApplicationLifecycle::deliverRemoteNotificationWithFetch(
    const Dictionary& userInfo, std::function<void(BackgroundFetchResult)> completionHandler) {
  if (delegate_) {
    delegate_->didReceiveRemoteNotificationFetchCompletionHandler(userInfo, std::move(completionHandler));
  } else if (completionHandler) {
    completionHandler(BackgroundFetchResult::NoData);
  }
}

void ApplicationLifecycle::deliverLocalNotification(const LocalNotification& notification) {
  if (delegate_) delegate_->didReceiveLocalNotification(notification);
}

void ApplicationLifecycle::resetForTests() {
  watchWindow(nullptr);
  delegate_ = nullptr;
  state_ = ApplicationState::Inactive;
  terminated_ = false;
  launched_ = false;
}

int applicationMain(int argc, char** argv, const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate) {
  // The main queue outlives the application object: what lives as long as the application
  // (the hub, the login screen) still cancels or posts its tasks as the application goes.
  std::unique_ptr<QtMainQueue> queue;
  startupTrace("main");
  // fontconfig reads its configuration (some sixty XML files) the first time a screen sets a
  // text, which the login screen does at once: it is read on a worker while the application
  // object and the delegate are made, and the launch waits for it (two first readings at once
  // would each do the whole work).
  std::thread fontConfiguration([] { FcInit(); });
  QApplication app(argc, argv);
  QApplication::setApplicationName("lintel");
  // Qt spreads large fills and blends over its global thread pool, whose threads are made at
  // their first use, and the first window's pictures are large: until that window has
  // painted, one helper thread does (each thread made then slows the start down, more than
  // it helps); the pool gets its usual size back after the first paint.
  const int drawingThreads = QThreadPool::globalInstance()->maxThreadCount();
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  afterFirstPaint([drawingThreads] { QThreadPool::globalInstance()->setMaxThreadCount(drawingThreads); });
  startupTrace("application object");
  if (const char* trace = startupTraceSetting()) {
    // Marked for the trace even when no task waits for the first paint.
    FirstPaintWatch::shared().add([] {});
    if (!std::strcmp(trace, "quit")) FirstPaintWatch::shared().quitWhenPainted();
  }
  queue = std::make_unique<QtMainQueue>();
  QtMainQueue& mainQueue = *queue;
  auto& lifecycle = ApplicationLifecycle::shared();
  std::shared_ptr<ApplicationDelegate> delegate = makeDelegate ? makeDelegate() : nullptr;
  lifecycle.setDelegate(delegate.get());
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&lifecycle] { lifecycle.terminate(); });
  fontConfiguration.join();
  startupTrace("delegate made");

  if (!lifecycle.launch({})) LINTEL_LOGW("app", "the delegate did not finish launching");
  startupTrace("launched");
  // $LINTEL_QUIT_AFTER_MS ends the run once the event loop has turned (start-up checks).
  if (const char* q = std::getenv("LINTEL_QUIT_AFTER_MS")) {
    mainQueue.postAfter(Millis(std::atoi(q)), [] { QApplication::quit(); });
  }
  LINTEL_LOGI("app", "started");
  int rc = QApplication::exec();
  lifecycle.terminate();
  drainGlobalQueues();  // background work of the termination finishes before the objects go
  finishSystemSoundLoads();
  lifecycle.setDelegate(nullptr);
  delegate.reset();
  setLocalNotificationCenter(nullptr);
  setPushService(nullptr);
  LINTEL_LOGI("app", "quit with %d", rc);
  return rc;
}

}  // namespace lintel::platform
