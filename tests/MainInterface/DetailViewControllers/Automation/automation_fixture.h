// The stage of the group, scene, timer and task screen tests: a 320 x 568 phone window, key,
// with a navigation controller, the main queue on a manual loop (virtual time), the process's
// hub (emptied) on the process's gateway link logged in to a fake cloud relay, and helpers to
// read back the commands that reached the fake and to answer them with reports.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "support/long_names.h"
#include "Common/LYHudView.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"
#include "MainInterface/DetailViewControllers/Device/device_gateway_stage.h"
#include "MainInterface/hub_fixture.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

namespace automation_test {

using device_test::GatewayStage;
using device_test::makeDevice;
using hubtest::Bytes;
using lintel::testing::screenshot;
using lintel::testing::tap;

class AutomationTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LYHudView::defaultHudView()->resetForTests();
    ASSERT_TRUE(stage.connected());
    hub = GatewayStage::freshHub();
    window = std::make_unique<lintel::platform::Window>();
    window->resize(320, 568);
  }
  void TearDown() override {
    lintel::platform::drainGlobalQueues();
    setAutomationLink(nullptr);
    hub->setTheCurrentLoginMode(0);
    hub->setStateChangedDelegate(nullptr);
    hub->setGotTimerInfoDelegate(nullptr);
    hub->setSensorDelegate(nullptr);
    // The hub lives for the process: a case that showed its tabs leaves it on its first tab.
    if (!hub->viewControllers().empty()) hub->setSelectedIndex(0);
    LYHudView::defaultHudView()->resetForTests();
    window.reset();
    settle();
    UiTest::TearDown();
  }
  // Shows `root` in a navigation controller in the window.
  void show(lintel::platform::ViewController* root) {
    nav = new lintel::platform::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
  }
  lintel::platform::ViewController* top() const { return nav ? nav->topViewController() : nullptr; }
  // The texts of the toasts on the window now.
  QStringList toasts() const {
    QStringList out;
    for (auto* l : window->findChildren<QLabel*>("toastLabel"))
      if (l->isVisible()) out << l->text();
    return out;
  }
  // Types `s` into `w` key by key, as a keyboard would (other than ASCII through the key's text).
  static void typeText(QWidget* w, const QString& s) {
    for (QChar c : s) {
      if (c.unicode() < 0x80)
        QTest::keyClick(w, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  static QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

  // The commands since the mark whose first byte is `command`.
  std::vector<Bytes> sent(std::uint8_t command) const {
    std::vector<Bytes> out;
    for (auto& c : stage.commandsSinceMark())
      if (!c.empty() && c[0] == command) out.push_back(c);
    return out;
  }
  bool waitForSent(std::uint8_t command, std::size_t count) {
    return stage.relay().waitFor([&] { return sent(command).size() >= count; }, GatewayStage::kPatience);
  }
  // Everything queued for the gateway so far has reached the fake (a marker command, the
  // manager-password query, follows it through the link's pipe).
  void flush() { stage.flush(); }
  // A reply record from the gateway, and the wait until the hub has filed it.
  void answer(const Bytes& record, const std::function<bool()>& filed) {
    stage.relay().sendReply(record);
    ASSERT_TRUE(loop.runUntil(filed, GatewayStage::kPatience));
  }
  std::shared_ptr<DeviceInfo> addDevice(std::uint16_t deviceId, std::uint16_t shortAdr, std::uint8_t ep,
                                        const char* name, std::uint8_t state = 0) {
    auto d = makeDevice(deviceId, shortAdr, ep, name, state);
    hub->iOSSDK_GetANewDevice(d);
    return hub->model().deviceByUid(d->uId());
  }
  std::shared_ptr<GroupInfo> addGroup(std::uint16_t id, const char* name) {
    auto g = std::make_shared<GroupInfo>();
    g->setGroupID(id);
    g->setGroupName(lintel::testing::longName(std::string(name)));
    hub->allTheGroupsArray().push_back(g);
    return g;
  }

  GatewayStage& stage = GatewayStage::shared();
  DetailTabBarViewController* hub = nullptr;
  std::unique_ptr<lintel::platform::Window> window;
  lintel::platform::NavigationController* nav = nullptr;

};

}  // namespace automation_test
