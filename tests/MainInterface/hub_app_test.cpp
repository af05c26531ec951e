// The hub with the application delegate: notices, the saved accounts, the liveness mark and
// the firmware offer flag go through the delegate; the delegate reads the hub back.
#include <gtest/gtest.h>

#include "MainInterface/HubAppBridge.h"
#include "app/AppDelegate.h"
#include "fakes/fake_push_service.h"
#include "hub_fixture.h"
#include "platform/user_defaults.h"
#include "support/temp_dir.h"

using namespace hubtest;

namespace {

// An application delegate's services for these tests: recording push and notices, the test's
// link and the given settings.
class HubAppTest : public HubTest {
 protected:
  AppDelegate::Services servicesWith(lintel::platform::UserDefaults& store) {
    AppDelegate::Services services;
    services.pushService = std::make_shared<lintel::fakes::RecordingPushService>();
    services.notificationCenter = std::make_shared<lintel::fakes::RecordingNotificationCenter>();
    services.gatewayLink = link.get();
    services.userDefaults = &store;
    return services;
  }
};

}  // namespace

TEST_F(HubAppTest, TheHubWorksThroughTheApplicationDelegate) {
  lintel::testing::TempDir home;
  lintel::platform::UserDefaults store(home.path() + "/prefs.plist");
  const AppDelegate::Services services = servicesWith(store);
  auto app = std::make_unique<AppDelegate>(services);
  ASSERT_EQ(AppDelegate::defaultDelegate(), app.get());
  connectHubToApplication(hub);
  ASSERT_NE(app->hub(), nullptr);

  auto d = device(0x10, 1, 0x0009, "插座");
  hub->iOSSDK_GetANewDevice(d);
  EXPECT_EQ(app->hub()->allTheDevicesArray().size(), 1u);
  hub->iOSSDK_GetDeviceState(0x81, d->uId());
  settle();
  ASSERT_EQ(app->localNotificationArray().size(), 1u);

  auto info = std::make_shared<GatewayInfo>();
  info->setGatewayVersion("2.1.0");
  info->setUserName("alice");
  info->setPassWord("pw");
  info->setGatewaySnid("");
  app->setCurrentSNID("0a0b0c0d");
  hub->iOSSDK_GatewayInfo(info);
  ASSERT_EQ(app->userNameAndPassArray().size(), 1u);
  EXPECT_EQ(app->userNameAndPassArray()[0]["gatewaysnid"].toString(), "0a0b0c0d");
  EXPECT_TRUE(app->isStillConnect());
  EXPECT_FALSE(app->shouldUpdateGateway());
  EXPECT_EQ(app->hub()->userName(), "alice");
  app->setHub(nullptr);
}

// The hub lives for the process while application delegates may come and go (a process that
// runs several application tests makes one per test): a delegate made after the hub was
// connected reads that hub too, and whatever it reads comes from the hub as it is now.
TEST_F(HubAppTest, ADelegateMadeAfterTheHubReadsIt) {
  lintel::testing::TempDir home;
  lintel::platform::UserDefaults store(home.path() + "/prefs.plist");
  const AppDelegate::Services services = servicesWith(store);
  auto first = std::make_unique<AppDelegate>(services);
  connectHubToApplication(hub);
  ASSERT_NE(first->hub(), nullptr);
  first.reset();

  auto second = std::make_unique<AppDelegate>(services);
  ASSERT_EQ(AppDelegate::defaultDelegate(), second.get());
  connectApplicationDelegateToHub(*second);
  ASSERT_NE(second->hub(), nullptr) << "the next delegate has no hub";
  hub->setUserName("bob");
  EXPECT_EQ(second->hub()->userName(), "bob");
  hub->iOSSDK_GetANewDevice(device(0x10, 1, 0x0009, "插座"));
  EXPECT_EQ(second->hub()->allTheDevicesArray().size(), 1u);
  second->setHub(nullptr);
}
