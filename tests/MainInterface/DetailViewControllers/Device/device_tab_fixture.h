// The stage of the device tab tests: a 320 x 568 phone window, key, with a screen inside a
// navigation controller, the main queue on a manual loop, the process's hub (emptied) on the
// process's gateway link logged in to a fake cloud relay, and the hub's toasts recorded.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "support/long_names.h"
#include "Common/LYHudView.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceViewController.h"
#include "MainInterface/DetailViewControllers/Device/device_gateway_stage.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/ui_test.h"
#include "support/patience.h"

namespace device_tab_test {

using device_test::GatewayStage;
using device_test::makeDevice;
using Bytes = std::vector<std::uint8_t>;

// A device reply record: short address, endpoint, home-automation profile, device id, state,
// name, status 1, IEEE address, no serial, zone type.
inline Bytes deviceRecord(std::uint16_t shortAddr, std::uint8_t ep, std::uint16_t deviceId, const std::string& shortName,
                          std::uint8_t state = 0, std::uint16_t zoneType = 0) {
  const std::string name = lintel::testing::longName(shortName);
  auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
  Bytes d{lo(shortAddr), hi(shortAddr), ep, 0x04, 0x01, lo(deviceId), hi(deviceId), state,
          static_cast<std::uint8_t>(name.size())};
  for (char c : name) d.push_back(static_cast<std::uint8_t>(c));
  d.push_back(1);
  for (int i = 0; i < 8; ++i) d.push_back(0x11);
  for (std::uint8_t b : {std::uint8_t(0), lo(zoneType), hi(zoneType)}) d.push_back(b);
  for (int i = 0; i < 6; ++i) d.push_back(0);
  Bytes r{1, static_cast<std::uint8_t>(d.size())};
  for (std::uint8_t b : d) r.push_back(b);
  return r;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  for (std::uint8_t x : b) a.push_back(x);
  return a;
}

class DeviceTabTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LYHudView::defaultHudView()->resetForTests();
    // The stage first: it makes the process's link, on the fake relay, before the hub does.
    ASSERT_TRUE(GatewayStage::shared().connected());
    hub = GatewayStage::freshHub();
    toasts = std::make_shared<std::vector<QString>>();
    auto log = toasts;
    hub->neighbours().alertWithDefaultColorMSG = [log](const QString& m) { log->push_back(m); };
    window = std::make_unique<lintel::platform::Window>();
    window->resize(320, 568);
  }
  void TearDown() override {
    hub->setIsPermittingJoinGateway(false);
    hub->setDeviceBadgeNumberDelegate(nullptr);
    hub->neighbours().alertWithDefaultColorMSG = nullptr;
    hub->setTheCurrentLoginMode(0);
    // The hub lives for the process: the next case finds it on its first tab, as a login
    // leaves it, and a case that selects another tab has that tab appear.
    if (!hub->viewControllers().empty()) hub->setSelectedIndex(0);
    LYHudView::defaultHudView()->resetForTests();
    window.reset();
    UiTest::TearDown();
  }
  // Shows `screen` as the root of a navigation controller in the window.
  void show(lintel::platform::ViewController* screen) {
    nav = new lintel::platform::NavigationController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  // Adds a device as the gateway's report would.
  std::shared_ptr<DeviceInfo> report(std::uint16_t deviceId, std::uint16_t shortAdr, const char* name,
                                     std::uint8_t state = 0, std::uint16_t zoneType = 0, std::uint8_t ep = 1) {
    auto d = makeDevice(deviceId, shortAdr, ep, name, state, zoneType);
    hub->iOSSDK_GetANewDevice(d);
    return hub->model().deviceByUid(d->uId());
  }
  // The hub shown on its device tab with `count` lamps reported (short addresses from
  // `firstShortAdr` on), the tiles in one list without type titles; null when the tab is not
  // there.
  DeviceViewController* deviceTabWithLamps(int count, std::uint16_t firstShortAdr) {
    lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("YES"),
                                                                     DeviceViewController::kPushRemindedKey);
    hub->initTabBarWithViewControllers();
    show(hub);
    hub->setSelectedIndex(2);
    settle();
    auto* tab = qobject_cast<DeviceViewController*>(hub->selectedViewController());
    if (!tab) return nullptr;
    for (int i = 0; i < count; ++i) report(0x0101, std::uint16_t(firstShortAdr + i), "灯", 1);
    advance(1600);  // the hub's reload after the last report
    inOneList(tab);
    return tab;
  }
  // The hub's device tab lives for the process and keeps the order an earlier case chose: back
  // to one list without type titles, through the manager menu as a user would.
  void inOneList(DeviceViewController* tab) {
    if (tab->layout().currentSortType != 1) return;
    const long long mode = hub->theCurrentLoginMode();
    hub->setTheCurrentLoginMode(1);
    tab->editButtonClidk();
    tab->managerSheet()->clickButton(1);
    advance(400);  // the sheet fades out
    hub->setTheCurrentLoginMode(mode);
  }
  // Opens the permit-join overlay through the manager-mode menu.
  void openPermitJoin(DeviceViewController* tab) {
    hub->setTheCurrentLoginMode(1);
    tab->setTheNavigationView();
    tab->editButtonClidk();
    ASSERT_NE(tab->managerSheet(), nullptr);
    tab->managerSheet()->clickButton(2);  // "permitJoin"
    settle();
    ASSERT_TRUE(tab->isPermitJoinShown());
  }
  // The commands since the mark whose first byte is `command`.
  std::vector<Bytes> sent(std::uint8_t command) const {
    std::vector<Bytes> out;
    for (auto& c : GatewayStage::shared().commandsSinceMark())
      if (c[0] == command) out.push_back(c);
    return out;
  }
  // Waits until everything queued for the gateway so far has reached the fake.
  void flush() { GatewayStage::shared().flush(); }
  bool waitForSent(std::uint8_t command, std::size_t count) {
    return GatewayStage::shared().relay().waitFor([&] { return sent(command).size() >= count; },
                                                  lintel::testing::kPatience);
  }

  DetailTabBarViewController* hub = nullptr;
  std::shared_ptr<std::vector<QString>> toasts;
  std::unique_ptr<lintel::platform::Window> window;
  lintel::platform::NavigationController* nav = nullptr;
};

}  // namespace device_tab_test
