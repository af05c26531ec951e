/*
 * Checks the gateway's value types: what a new object holds, which constructor argument lands in
 * which field, and how a device UID is packed. Each test builds its objects directly and reads
 * them back through their accessors, so no link or loop is needed.
 */
#include <gtest/gtest.h>

#include "gateway/GatewayModels.h"

TEST(GatewayModels, NewDeviceHasItsDefaults) {
  DeviceInfo d;
  EXPECT_EQ(d.type(), "Unknown Device");
  EXPECT_EQ(d.deviceName(), std::nullopt);
  EXPECT_FALSE(d.deviceSNID());
  for (bool permit : {d.permitSensorLinkAlert(), d.permitAlert1_H(), d.permitAlert1_L(), d.permitAlert2_H(),
                      d.permitAlert2_L(), d.permitTamperAlert(), d.permitLowEnergyAlert()}) {
    EXPECT_TRUE(permit);
  }
  // These flags are read as ints, so they are compared with 0 and not tested as booleans.
  for (int flag : {d.hasColourable(), d.hasDimmable(), d.hasSwitchable(), d.hasThermometer(), d.hasPowerUsage(),
                   d.hasOutSwitch(), d.hasOutLeveL(), d.hasOutColor(), d.hasOutScene(), d.hasOutGroup(),
                   d.hasSensor(), d.issmartplug()}) {
    EXPECT_EQ(flag, 0);
  }
  EXPECT_FALSE(d.isLastReport_1());
  EXPECT_TRUE(d.timerArray().empty());
  EXPECT_TRUE(d.sensorLinkedTaskArray().empty());
  EXPECT_EQ(d.uId(), 0u);
}

TEST(GatewayModels, IEEEAddressIsWrittenInPlaceAndKeepsItsOrder) {
  DeviceInfo d;
  const DeviceInfo::IEEEAddress address{8, 7, 6, 5, 4, 3, 2, 1};
  // IEEE() hands out the device's own buffer, so writing through it changes the device.
  std::copy(address.begin(), address.end(), d.IEEE().begin());
  EXPECT_EQ(d.IEEE(), address);
  DeviceInfo copy = d;  // a value: the copy has its own buffer
  copy.IEEE()[0] = 0xFF;
  EXPECT_EQ(d.IEEE()[0], 8);
}

TEST(GatewayModels, Initialisers) {
  // The arguments start at the task type; the timer ID is not among them and stays 0.
  TimerInfo t(1, 2, 0x21234, 0x7F, 6, 30, 15, 200, 3);
  EXPECT_EQ(t.timerID(), 0);
  EXPECT_EQ(t.taskType(), 1);
  EXPECT_EQ(t.addrMode(), 2);
  EXPECT_EQ(t.device(), 0x21234u);
  EXPECT_EQ(t.data2(), 3);

  SenceData member;
  member.setSenceDataByUID(0x21234, 0x0210, 1, 2, 3, 4, 0xABCD, 5);
  EXPECT_EQ(member.IRID(), 0xABCD);  // all 16 bits
  EXPECT_EQ(member.delayTime(), 5);

  TaskDeviceAction withInit(0x21234, 0x0302, 1, 100, 2, 200, 7, std::string("hot"), true);
  EXPECT_TRUE(withInit.taskenable());
  EXPECT_FALSE(TaskDeviceAction().taskenable());

  TaskSceneLinkInfo link(std::string("link"), 4, 6, true);
  EXPECT_EQ(link.conditionSceneID(), 4);
  EXPECT_EQ(link.execteSceneID(), 6);

  IRDataInfo code(0x21234, 7, std::string("TV"));
  EXPECT_EQ(code.deviceUID(), 0x21234u);
  EXPECT_EQ(code.IRDataName(), "TV");
}

TEST(GatewayModels, DeviceUid) {
  // The second argument goes above the 16-bit address: 2 << 16 | 0x1234 = 0x21234.
  EXPECT_EQ(deviceUid(0x1234, 2), 0x21234u);
  EXPECT_EQ(deviceUid(0xFFFF, 0xFF), 0xFFFFFFu);
}
