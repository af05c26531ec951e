// The stage of the device-control screen tests: a 320 x 568 phone window, key, with a base
// screen inside a navigation controller, and the main queue on a manual loop.
#pragma once

#include <memory>

#include "Common/LYHudView.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

class DeviceStageScreen : public ZqDefaultViewController {
 public:
  void viewDidLoad() override {
    ZqDefaultViewController::viewDidLoad();
    setTitle("设备");
  }
};

class DeviceUiTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LYHudView::defaultHudView()->resetForTests();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(320, 568);
    screen = new DeviceStageScreen;
    nav = new lintel::platform::NavigationController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    LYHudView::defaultHudView()->resetForTests();
    window.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<lintel::platform::Window> window;
  DeviceStageScreen* screen = nullptr;
  lintel::platform::NavigationController* nav = nullptr;
};
