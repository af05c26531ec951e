/*
 * Checks the lookup that turns a profile, device id, endpoint, zone and language into a display
 * name and a set of capability flags. A table compares name and flags row by row, with fresh flags
 * for each row; a second test hands in a flag that is already set and expects it to survive the
 * call.
 */
#include <gtest/gtest.h>

#include "gateway/device_types.h"

using lintel::gateway::DeviceCapabilities;
using lintel::gateway::deviceTypeName;

namespace {

// Each pointer to member names a flag to set to 1, so a row lists just the flags it expects and
// the others keep their defaults.
DeviceCapabilities caps(std::initializer_list<std::uint8_t DeviceCapabilities::*> set) {
  DeviceCapabilities c;
  for (auto member : set) c.*member = 1;
  return c;
}

using C = DeviceCapabilities;

}  // namespace

TEST(DeviceTypes, NamesAndCapabilities) {
  // Zone matters for device id 0x0402: 0x0015 is a contact switch with the sensor flag, 0x0016 an
  // unknown device without flags.
  struct Row {
    std::uint16_t profile, deviceId;
    std::uint8_t endpoint;
    std::uint16_t zone;
    std::uint8_t language;
    const char* name;
    DeviceCapabilities caps;
  } table[] = {
      {0x0104, 0x0000, 3, 0, 1, "Switch EP:3(UP)", caps({&C::outSwitch})},
      {0x0104, 0x0000, 1, 0, 0, "开关 EP:1(DOWN)", caps({&C::outSwitch})},
      {0x0104, 0x0000, 5, 0, 1, "Switch EP:5(CENTER)", caps({&C::outSwitch})},
      {0x0104, 0x0000, 7, 0, 1, "Switch EP:", caps({&C::outSwitch})},
      {0x0104, 0x0004, 12, 0, 0, "场景开关12", caps({&C::outSwitch, &C::sensor})},
      {0x0104, 0x0004, 3, 0, 1, "SceneSwitch3", caps({&C::outSwitch, &C::sensor})},
      {0xC05E, 0x0210, 1, 0, 1, "Color Light", caps({&C::colourable, &C::dimmable, &C::switchable})},
      {0xC05E, 0x0210, 1, 0, 0, "彩灯", caps({&C::colourable, &C::dimmable, &C::switchable})},
      {0xC05E, 0x0000, 1, 0, 1, "On/Off Light", caps({&C::switchable})},
      {0x0104, 0x0100, 1, 0, 1, "On/Off Light", caps({})},
      {0xC05E, 0x0820, 1, 0, 0, "Dimmable Scene Controller", caps({&C::outSwitch, &C::outLevel, &C::outScene, &C::outGroup})},
      {0xC05E, 0x0999, 1, 0, 0, "未知设备", caps({})},
      {0x0104, 0x0402, 1, 0x0015, 1, "ContactSwitch", caps({&C::sensor})},
      {0x0104, 0x0402, 1, 0x0015, 0, "门磁", caps({&C::sensor})},
      {0x0104, 0x0402, 1, 0x0016, 1, "UnknownDevice2", caps({})},
      {0x0104, 0x0007, 1, 0, 1, "", caps({&C::switchable, &C::outSwitch})},
      {0x0104, 0x0009, 1, 0, 0, "开关/插座", caps({&C::switchable, &C::smartPlug})},
      {0x0104, 0x0301, 1, 0, 1, "Hum&TepSensor", caps({&C::sensor})},
      {0x0104, 0x0309, 1, 0, 0, "PM2.5传感器", caps({&C::sensor})},
      {0x0104, 0x0500, 1, 0, 1, "", caps({})},
      {0x0104, 0x1234, 1, 0, 1, "UnknownDevice", caps({})},
      {0x0109, 0x0000, 1, 0, 1, "", caps({})},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    DeviceCapabilities got;
    EXPECT_EQ(deviceTypeName(row.profile, row.deviceId, row.endpoint, row.zone, row.language, got), row.name);
    EXPECT_EQ(got, row.caps);
  }
}

TEST(DeviceTypes, CapabilitiesAreOnlySetNeverCleared) {
  DeviceCapabilities got;
  // The lookup adds flags to what it is given, so a caller reusing one struct for another device
  // must reset it first.
  got.thermometer = 1;
  deviceTypeName(0xC05E, 0x0100, 1, 0, 1, got);
  EXPECT_EQ(got, caps({&C::thermometer, &C::dimmable, &C::switchable}));
}
