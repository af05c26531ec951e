// Device type names and capabilities: what kind of device a ZigBee profile id and device id
// stand for, in the user's language, and how the screens can control it.
#pragma once

#include <cstdint>
#include <string>

namespace lintel::gateway {

// The capability bytes of a device, in the order of DeviceInfo; 1 where the kind has it.
struct DeviceCapabilities {
  std::uint8_t colourable = 0;
  std::uint8_t dimmable = 0;
  std::uint8_t switchable = 0;
  std::uint8_t thermometer = 0;
  std::uint8_t powerUsage = 0;
  std::uint8_t outSwitch = 0;
  std::uint8_t outLevel = 0;
  std::uint8_t outColour = 0;
  std::uint8_t outScene = 0;
  std::uint8_t outGroup = 0;
  std::uint8_t sensor = 0;
  std::uint8_t smartPlug = 0;

  bool operator==(const DeviceCapabilities&) const = default;
};

constexpr std::uint16_t kProfileLightLink = 0xC05E;
constexpr std::uint16_t kProfileHomeAutomation = 0x0104;

// The type name of a device kind: English when `language` is non-zero, Chinese when it is 0.
// Sets the kind's capability bytes in `caps` and leaves the others as they are. The endpoint
// matters for home-automation switches (0x0000, 0x0004), the zone type for IAS zones (0x0402).
// Kinds that have no name (some home-automation ids, profiles other than light link and home
// automation) give the empty text and no capability.
std::string deviceTypeName(std::uint16_t profileId, std::uint16_t deviceId, std::uint8_t endpoint,
                           std::uint16_t zoneType, std::uint8_t language, DeviceCapabilities& caps);

}  // namespace lintel::gateway
