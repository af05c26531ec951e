// The kind tables of the sensor-report handling, as plain functions of a device object and
// one report: what the reading becomes in the device (Sensordata, zoneType, the edge memory
// of zone alarms) and which alarm notices the report raises. No screens and no side effects
// beyond the device object; the hub (DetailTabBarViewController_sensors.cpp) raises the
// notices, refreshes the screens and handles door locks.
//
// Notice texts begin with the device name in square brackets; the words come from the string
// table, a key without text giving the empty word.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

class DeviceInfo;
class TaskDeviceAction;

namespace lintel::sensorreport {

// Notice types of the application delegate.
enum NoticeType : unsigned {
  kNoticeStateChange = 0,
  kNoticeTamper = 1,
  kNoticeLowEnergy = 2,
  kNoticeLinkage = 3,
  kNoticeStateReport = 4,
  kNoticeAlarm = 5,
};

struct Notice {
  std::string text;
  unsigned type = 0;
  bool operator==(const Notice& o) const { return text == o.text && type == o.type; }
};

struct Outcome {
  std::vector<Notice> notices;
  // The zone type changed: the device tab, when shown, lists the device anew.
  bool zoneTypeChanged = false;
};

// One report's "number" (signed 32-bit), if it is a numeric report.
std::optional<std::int32_t> reportNumber(const lintel::platform::Dictionary& report);
// The text of a key, empty when the table has none.
std::string word(const char* key);

// Decodes a report of any device but a door lock (which the hub takes itself).
Outcome decodeSensorReport(DeviceInfo& device, const lintel::platform::Dictionary& report, std::uint16_t clusterID,
                           std::uint16_t attribID);

// Whether a linkage condition fires: code 1 less than, 2 equal to, 3 more than.
bool conditionFires(std::uint8_t code, std::int32_t reading, std::int32_t operand);

// The zone rule of an IAS zone type: which status bit is the alarm, its words, which pair of
// permissions governs repeated states, and whether low battery is reported.
struct ZoneRule {
  int alarmBit;
  const char* setWord;
  const char* clearWord;
  bool secondAlarm;  // the permitAlert2 pair, else permitAlert1
  bool lowBatteryCheck;
};
std::optional<ZoneRule> zoneRule(std::uint16_t zoneType);

}  // namespace lintel::sensorreport
