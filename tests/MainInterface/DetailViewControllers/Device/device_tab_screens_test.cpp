// Screenshots of the device tab in the hub with the fake gateway's devices. This file comes
// last in the test program: its scripted device list answers every later device request.
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/device_tab_fixture.h"
#include "app/NaviTitleButton.h"
#include "platform/user_defaults.h"

using namespace lintel::platform;
using namespace device_tab_test;

namespace {
constexpr std::uint8_t kDevices = 0x81;
}  // namespace

// The hub with its five tabs, the device tab selected, showing the fake gateway's devices.
TEST_F(DeviceTabTest, ScreenshotsOfTheTabWithTheGatewaysDevices) {
  UserDefaults::standardUserDefaults().setObject(Value("YES"), DeviceViewController::kPushRemindedKey);
  auto& relay = GatewayStage::shared().relay();
  relay.replyTo(kDevices, deviceRecord(0x1001, 1, 0x0101, "客厅灯", 1) + deviceRecord(0x1002, 1, 0x0102, "彩灯", 0) +
                              deviceRecord(0x1003, 1, 0x0009, "插座", 1) + deviceRecord(0x1004, 1, 0x0202, "窗帘", 1) +
                              deviceRecord(0x1005, 1, 0x0402, "门磁", 0, 21) +
                              deviceRecord(0x1006, 1, 0x0302, "温湿度", 0) + deviceRecord(0x1007, 1, 0x000A, "大门锁", 0) +
                              deviceRecord(0x1008, 1, 0x0000, "开关", 1) + deviceRecord(0x1009, 1, 0x0161, "红外", 0));
  hub->initTabBarWithViewControllers();
  show(hub);
  hub->setSelectedIndex(2);
  settle();
  auto* tab = qobject_cast<DeviceViewController*>(hub->selectedViewController());
  ASSERT_NE(tab, nullptr);
  // The tab asks for the devices 2 s after it opens; they come back one report at a time and
  // the tab reloads 1.5 s after the last.
  advance(2000);
  ASSERT_TRUE(loop.runUntil([&] { return hub->allTheDevicesArray().size() >= 9; }));
  advance(1600);
  settle();
  EXPECT_EQ(hub->allTheDevicesArray().size(), 9u);
  // The rows on screen (4 of the 5) have registered their tiles.
  EXPECT_EQ(hub->deviceModelViewArray().size(), 8u);
  hub->deviceBadgeNumDictinary()[std::to_string(deviceUid(0x1005, 1))] = "3";
  tab->refreshBadgeViewWithDeviceInfo(hub->model().deviceByUid(deviceUid(0x1005, 1)));
  auto* titleView = hub->naviItem()->titleView();
  ASSERT_NE(titleView, nullptr);
  EXPECT_EQ(titleView->findChild<NaviTitleButton*>()->currentTitle(), "全部设备");
  lintel::testing::screenshot(window.get(), "device_tab_portrait");

  window->resize(568, 320);
  settle();
  advance(500);
  EXPECT_FALSE(tab->isGoingToPortrait());
  EXPECT_EQ(tab->theTableView()->numberOfRowsInSection(0), 3);  // 4 tiles a row
  lintel::testing::screenshot(window.get(), "device_tab_landscape");

  hub->setTheCurrentLoginMode(1);
  tab->editButtonClidk();
  tab->managerSheet()->clickButton(1);  // sorted by type
  settle();
  window->resize(320, 568);
  settle();
  advance(500);
  lintel::testing::screenshot(window.get(), "device_tab_sorted_manager");
  hub->setSelectedIndex(0);
  settle();
}
