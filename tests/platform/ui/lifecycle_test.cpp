// The application life cycle follows the main window: hidden or minimised is the background,
// shown again the foreground, a change of focus neither; termination is told once; the badge
// is the title's count.
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/application_lifecycle.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

using namespace lintel::platform;

namespace {

// Drives the shared lifecycle object with real windows and checks what it tells its delegate. The
// recorder appends one string per callback, so a test can compare both the set of calls and their
// order in a single vector. The fixture resets the shared object around every test and installs a
// fresh recorder, and each test then launches, watches a window or delivers a notification as it
// needs.
class Recorder : public ApplicationDelegate {
 public:
  bool didFinishLaunchingWithOptions(const Dictionary&) override {
    calls.push_back("launch");
    return true;
  }
  void applicationWillEnterForeground() override { calls.push_back("willEnterForeground"); }
  void applicationDidEnterBackground() override { calls.push_back("didEnterBackground"); }
  void applicationWillResignActive() override { calls.push_back("willResignActive"); }
  void applicationDidBecomeActive() override { calls.push_back("didBecomeActive"); }
  void applicationWillTerminate() override { calls.push_back("willTerminate"); }
  void didReceiveLocalNotification(const LocalNotification& n) override { calls.push_back("local " + n.alertBody); }
  std::vector<std::string> calls;
};

class LifecycleTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lifecycle.resetForTests();
    lifecycle.setDelegate(&recorder);
  }
  // The recorder dies with the fixture while the shared lifecycle lives on, so the reset comes
  // here, before the base class tears down.
  void TearDown() override {
    lifecycle.resetForTests();
    UiTest::TearDown();
  }
  ApplicationLifecycle& lifecycle = ApplicationLifecycle::shared();
  Recorder recorder;
};

TEST_F(LifecycleTest, BackgroundAndForegroundFollowTheWindow) {
  Window window;
  window.makeKeyAndVisible();
  EXPECT_TRUE(lifecycle.launch());
  // The window is already visible when watching starts, so that first show adds no foreground
  // calls after "launch".
  lifecycle.watchWindow(&window);
  EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Active);

  window.hide();
  EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Background);
  window.hide();  // already there: nothing more
  window.show();
  EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Active);
  window.showMinimized();
  EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Background);
  window.showNormal();
  EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Active);
  lifecycle.terminate();
  lifecycle.terminate();
  window.hide();  // after termination nothing is told

  // Hide and show give the first four calls after "launch", minimise and restore the next four.
  // The repeated hide, the second terminate and the last hide add none.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                "launch",
                                "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive",
                                "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive",
                                "willTerminate",
                            }));
}

// Another window taking the focus, and the focus coming back (a click into the window, a drag
// of its frame), is neither background nor foreground: the window stays on screen.
TEST_F(LifecycleTest, AFocusChangeIsNoBackgroundNorForeground) {
  Window window;
  window.makeKeyAndVisible();
  QWidget other;
  other.resize(100, 100);
  other.show();
  EXPECT_TRUE(lifecycle.launch());
  lifecycle.watchWindow(&window);
  // Activation is asynchronous, so the helper waits for it and returns false on timeout. The
  // ASSERTs then stop the test, which could otherwise pass without any focus change.
  const auto focus = [](QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  };
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(focus(&other));
    EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Active);
    ASSERT_TRUE(focus(&window));
    EXPECT_EQ(lifecycle.applicationState(), ApplicationState::Active);
  }
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"launch"});
}

// launch() is never called here, so showing and hiding the watched window records nothing, yet a
// local notification still gets through.
TEST_F(LifecycleTest, NothingIsToldBeforeLaunchAndNotificationsReachTheDelegate) {
  Window window;
  lifecycle.watchWindow(&window);
  window.show();
  window.hide();
  EXPECT_TRUE(recorder.calls.empty());
  LocalNotification n;
  n.alertBody = "hello";
  lifecycle.deliverLocalNotification(n);
  bool fetched = false;
  lifecycle.setDelegate(nullptr);
  // The result is read straight after the call with no event loop run, so the handler must be
  // called before this returns, and with NoData.
  lifecycle.deliverRemoteNotificationWithFetch({}, [&fetched](BackgroundFetchResult r) {
    fetched = r == BackgroundFetchResult::NoData;
  });
  EXPECT_TRUE(fetched);  // with no delegate the handler is still called
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"local hello"});
}

TEST_F(LifecycleTest, BadgeIsTheWindowTitlesCount) {
  Window window;
  window.makeKeyAndVisible();
  Application& app = Application::sharedApplication();
  app.setApplicationIconBadgeNumber(4);
  EXPECT_EQ(window.windowTitle(), "Lintel (4)");
  app.setApplicationIconBadgeNumber(0);
  EXPECT_EQ(window.windowTitle(), "Lintel");
  // A negative count is not kept: -2 reads back as 0.
  app.setApplicationIconBadgeNumber(-2);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

}  // namespace
