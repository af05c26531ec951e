// The stage of the sensor screen tests: the automation stage (a phone window with a
// navigation controller, virtual time, the process's hub on the process's link logged in to
// the fake cloud relay) with the gateway's own reports of sensors.
#pragma once

#include "MainInterface/DetailViewControllers/Automation/automation_fixture.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorScreensLink.h"
#include "app/ZqDefaultViewController.h"

namespace sensor_screens_test {

using automation_test::AutomationTest;
using hubtest::Bytes;

class SensorScreensTest : public AutomationTest {
 protected:
  void SetUp() override {
    AutomationTest::SetUp();
    root = new ZqDefaultViewController;
    show(root);
  }
  void TearDown() override {
    setSensorScreensLink(nullptr);
    hub->neighbours().addLocalNotification = nullptr;
    AutomationTest::TearDown();
  }
  // An IAS zone status report of the sensor, as the gateway sends it; waits until the hub
  // has stored it.
  void zoneStatus(const std::shared_ptr<DeviceInfo>& d, std::uint16_t status) {
    stage.relay().sendReply(hubtest::attributeReport(d->shortAdr(), d->endPoint(), 0x0500, 0x0080, 0x21,
                                                     Bytes{hubtest::lo(status), hubtest::hi(status)}));
    ASSERT_TRUE(loop.runUntil([&] { return d->Sensordata() == status; }));
    settle();
  }
  void finish() {
    lintel::platform::drainGlobalQueues();
    settle();
  }

  ZqDefaultViewController* root = nullptr;
};

}  // namespace sensor_screens_test
