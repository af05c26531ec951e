// The application life cycle follows the main window: hidden or minimised is the background,
// shown again the foreground; termination is told once; the badge is the title's count.
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/application_lifecycle.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

using namespace lintel::platform;

namespace {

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

  EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                "launch",
                                "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive",
                                "willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive",
                                "willTerminate",
                            }));
}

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
  app.setApplicationIconBadgeNumber(-2);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
}

}  // namespace
