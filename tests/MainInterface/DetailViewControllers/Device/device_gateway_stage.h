// The device screens' tests with the gateway behind them (support/gateway_stage.h): devices as
// the hub lists them, and a stage with a fresh hub for each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "support/long_names.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "device_fixture.h"
#include "support/gateway_stage.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/manual_loop.h"
#include "platform/queues.h"

namespace device_test {

using Bytes = std::vector<std::uint8_t>;

// The stage itself is shared by every screen test program.
using lintel::testing::GatewayStage;

// A device of the gateway, as the hub lists it.
inline std::shared_ptr<DeviceInfo> makeDevice(std::uint16_t deviceId, std::uint16_t shortAdr, std::uint8_t endPoint,
                                              const char* name, std::uint8_t state = 0, std::uint16_t zoneType = 0) {
  auto d = std::make_shared<DeviceInfo>();
  d->setDeviceId(deviceId);
  d->setShortAdr(shortAdr);
  d->setEndPoint(endPoint);
  d->setUId(deviceUid(shortAdr, endPoint));
  d->setDeviceName(lintel::testing::longName(std::string(name)));
  d->setDeviceState(state);
  d->setDeviceStatus(1);
  d->setZoneType(zoneType);
  return d;
}

// The device stage with the gateway behind it: a fresh hub for each test, and the global
// queues drained before the stage goes.
class GatewayUiTest : public DeviceUiTest {
 protected:
  void SetUp() override {
    DeviceUiTest::SetUp();
    ASSERT_TRUE(stage.connected());
    hub = GatewayStage::freshHub();
  }
  void TearDown() override {
    lintel::platform::drainGlobalQueues();
    DeviceUiTest::TearDown();
  }
  // Lets a control's commands go out and returns the gateway payloads since the mark.
  std::vector<Bytes> sent(std::size_t count) {
    EXPECT_TRUE(stage.waitForCommands(count)) << "only " << stage.commandsSinceMark().size();
    return stage.commandsSinceMark();
  }

  GatewayStage& stage = GatewayStage::shared();
  DetailTabBarViewController* hub = nullptr;
};

}  // namespace device_test
