/*
 * Turns a ZigBee profile id and device id into a display name and capability flags by table
 * lookup. The profile selects the table, and IAS zone devices are looked up by zone type instead
 * of device id. findRow returns the matching row or a fallback row, setCaps copies the row's flags
 * to the caller, and deviceTypeName then picks the language and appends the endpoint where the row
 * asks for it. The tables are constant and nothing is kept between calls; the one thing changed is
 * the caller's DeviceCapabilities.
 */
#include "gateway/device_types.h"

#include <algorithm>
#include <iterator>

namespace lintel::gateway {
namespace {

// Bit positions follow the field order of DeviceCapabilities. Bits 3 and 4 are left out: they
// would be thermometer and powerUsage, which no row grants. A new flag needs its own line in
// setCaps to have an effect.
enum Cap : std::uint16_t {
  kNone = 0,
  kColourable = 1 << 0,
  kDimmable = 1 << 1,
  kSwitchable = 1 << 2,
  kOutSwitch = 1 << 5,
  kOutLevel = 1 << 6,
  kOutColour = 1 << 7,
  kOutScene = 1 << 8,
  kOutGroup = 1 << 9,
  kSensor = 1 << 10,
  kSmartPlug = 1 << 11,
};

// How a row's name continues: nothing, the switch endpoint suffix, or the endpoint number.
enum class Suffix : std::uint8_t { None, SwitchEndpoint, EndpointNumber };

// The English name alone decides whether a kind is named, so a row with an English name must have
// a Chinese one too: building a std::string from a null pointer is undefined. An empty name still
// lets the row grant capabilities.
struct Row {
  std::uint16_t first;  // ids first..last share the row
  std::uint16_t last;
  const char* english;  // nullptr: the kind is not named at all
  const char* chinese;
  std::uint16_t caps;
  Suffix suffix = Suffix::None;
};

// Common combinations. Mind the similar names: kSwitchOut means switchable and able to switch
// others, while kOutSwitch is the second of these alone.
constexpr std::uint16_t kLights = kColourable | kDimmable | kSwitchable;
constexpr std::uint16_t kSwitchOut = kSwitchable | kOutSwitch;
constexpr std::uint16_t kSwitchPlug = kSwitchable | kSmartPlug;

// The same id can mean different things in the two profiles: 0x0000 is a light here and a wall
// switch in the home-automation table. A row must go into the table of its own profile.
const Row kLightLinkRows[] = {
    {0x0000, 0x0000, "On/Off Light", "开关灯", kSwitchable},
    {0x0010, 0x0010, "On/Off Plug", "随意贴开关", kSwitchable},
    {0x0100, 0x0100, "Dimmable Light", "调光灯", kDimmable | kSwitchable},
    {0x0110, 0x0110, "C.T.Light", "色温灯", kDimmable | kSwitchable},
    {0x0200, 0x0200, "Color Light", "调色灯", kLights},
    {0x0210, 0x0210, "Color Light", "彩灯", kLights},
    {0x0220, 0x0220, "ColorTempLight", "色温灯", kLights},
    {0x0800, 0x0800, "Color Controller", "控制器", kOutSwitch | kOutLevel | kOutColour},
    {0x0810, 0x0810, "Scene Controller", "遥控器", kOutSwitch | kOutLevel | kOutColour | kOutScene | kOutGroup},
    {0x0820, 0x0820, "Dimmable Scene Controller", "Dimmable Scene Controller",
     kOutSwitch | kOutLevel | kOutScene | kOutGroup},
    {0x0830, 0x0830, "Dimmable Controller", "Dimmable Controller", kOutSwitch | kOutLevel},
    {0x0840, 0x0840, "Control Bridge", "Control Bridge", kOutSwitch | kOutLevel | kOutColour | kOutScene | kOutGroup},
    {0x0850, 0x0850, "On/Off Sensor", "On/Off Sensor", kOutSwitch},
};

// Ranges include both ends, so 0x0301 is found in 0x0300..0x0302, while 0x0307 lies in no row and
// becomes UnknownDevice. The ranges do not overlap, so row order does not matter now; with an
// overlap the earlier row would win. 0x0402 has no row because deviceTypeName sends it to the zone
// table.
const Row kHomeAutomationRows[] = {
    {0x0000, 0x0000, "Switch", "开关", kOutSwitch, Suffix::SwitchEndpoint},
    {0x0001, 0x0001, "", "", kSwitchOut},
    {0x0002, 0x0002, "Switch", "开关", kSwitchOut},
    {0x0003, 0x0003, "", "", kSwitchOut},
    {0x0004, 0x0004, "SceneSwitch", "场景开关", kOutSwitch | kSensor, Suffix::EndpointNumber},
    {0x0005, 0x0008, "", "", kSwitchOut},
    {0x0009, 0x0009, "MainsOutlet", "开关/插座", kSwitchPlug},
    {0x000A, 0x000A, "GateLock", "门锁", kSwitchOut},
    {0x000B, 0x000C, "", "", kSwitchOut},
    {0x0050, 0x0050, "", "", kSwitchPlug},
    {0x0051, 0x0051, "Smart Plug", "智能插座", kSwitchOut},
    {0x0052, 0x0053, "", "", kSwitchOut},
    {0x0060, 0x0060, "DoorSensor", "门磁", kSensor},
    {0x0100, 0x0100, "On/Off Light", "开关灯", kNone},
    {0x0101, 0x0101, "Dimmable Light", "调光灯", kDimmable | kSwitchable},
    {0x0102, 0x0102, "Color Light", "调色灯", kLights},
    {0x0103, 0x0103, "", "", kSwitchPlug},
    {0x0104, 0x0104, "", "", kSwitchOut},
    {0x0105, 0x0105, "ToningSwitch", "调色开关", kOutSwitch | kOutLevel | kOutColour},
    {0x0106, 0x0106, "LightSensor", "光照传感器", kSensor},
    {0x0107, 0x0107, "OccumpancySensor", "人体传感器", kSensor},
    {0x0110, 0x0110, "C.T.Light", "色温灯", kLights},
    {0x0161, 0x0161, "InfraredCtrl", "红外遥控器", kNone},
    {0x0162, 0x0162, "UserDefineDev", "自定义设备", kNone},
    {0x0200, 0x0200, "Shade", "窗帘", kSwitchPlug},
    {0x0201, 0x0201, "", "", kSwitchOut},
    {0x0202, 0x0202, "Windows Cover", "窗帘", kSwitchable},
    {0x0203, 0x0203, "", "", kSwitchOut},
    {0x0210, 0x0210, "ZLLLight", "zll灯", kSwitchable},
    {0x0220, 0x0220, "C.T.Light", "色温灯", kLights},
    {0x0300, 0x0302, "Hum&TepSensor", "温湿度传感器", kSensor},
    {0x0303, 0x0304, "PumpCtrl", "泵控制器", kSensor},
    {0x0305, 0x0305, "pressure sensor", "pressure sensor", kSensor},
    {0x0306, 0x0306, "FlowSensor", "流量传感器", kSensor},
    {0x0308, 0x0308, "GasSensor", "可燃气体传感器", kSensor},
    {0x0309, 0x0309, "DustSensor", "PM2.5传感器", kSensor},
    {0x0310, 0x0310, "SmokeSensor", "烟雾传感器", kSensor},
    {0x0318, 0x0318, "COGasSensor", "一氧化碳传感器", kSensor},
    {0x03A0, 0x03A0, nullptr, nullptr, kNone},
    {0x0400, 0x0401, nullptr, nullptr, kNone},
    {0x0403, 0x0403, "Aud&VisualAlarm", "声光报警", kSwitchable},
    {0x0500, 0x0507, nullptr, nullptr, kNone},
    {0x0800, 0x0800, "Remote control", "遥控器", kNone},
    {0x0810, 0x0810, "Remote Control", "遥控器", kOutSwitch},
    {0x0880, 0x0880, "InfraredEquip", "转红外设备", kOutSwitch},
};

// IAS zone devices (home automation 0x0402), by zone type.
const Row kZoneRows[] = {
    {0x0000, 0x0000, "CIE", "CIE", kSensor},
    {0x000D, 0x000D, "MontionSensor", "人体传感器", kSensor},
    {0x0015, 0x0015, "ContactSwitch", "门磁", kSensor},
    {0x0028, 0x0028, "FireSensor", "烟雾传感器", kSensor},
    {0x002A, 0x002A, "WaterSensor", "水位传感器", kSensor},
    {0x002B, 0x002B, "GasSensor", "气体传感器", kSensor},
    {0x002C, 0x002C, "PersonalEmergencySensor", "紧急按钮", kSensor},
    {0x002D, 0x002D, "VibrationMovementSensor", "振动传感器", kSensor},
    {0x010F, 0x010F, "RemoteControl", "遥控器", kSensor},
    {0x0115, 0x0115, "KeyFobSensor", "安防传感器", kSensor},
    {0x021D, 0x021D, "Keypad", "键盘", kSensor},
    {0x0225, 0x0225, "StandardWarningSensor", "报警器", kSensor},
};

// Returned when a search finds nothing. Their id fields are never compared, so the zeros do not
// claim id 0.
const Row kUnknownDevice{0, 0, "UnknownDevice", "未知设备", kNone};
// The differing name lets a reader of the screen tell an unlisted zone type from an unlisted
// device id.
const Row kUnknownZone{0, 0, "UnknownDevice2", "未知设备2", kNone};
// For profiles without a table: an empty name, in contrast to the visible UnknownDevice for an
// unlisted id in a known profile.
const Row kUnnamed{0, 0, nullptr, nullptr, kNone};

// Linear search, first match wins. The result refers to a table row or to `otherwise` itself, so
// `otherwise` must outlive the use of the result; a temporary would leave it dangling.
template <std::size_t N>
const Row& findRow(const Row (&rows)[N], std::uint16_t id, const Row& otherwise) {
  auto it = std::find_if(std::begin(rows), std::end(rows), [id](const Row& r) { return id >= r.first && id <= r.last; });
  return it == std::end(rows) ? otherwise : *it;
}

// Flags are set and never cleared. A caller that reuses one DeviceCapabilities for several devices
// must reset it in between, or a lamp's dimmable = 1 stays on for the sensor looked up next.
void setCaps(std::uint16_t caps, DeviceCapabilities& out) {
  if (caps & kColourable) out.colourable = 1;
  if (caps & kDimmable) out.dimmable = 1;
  if (caps & kSwitchable) out.switchable = 1;
  if (caps & kOutSwitch) out.outSwitch = 1;
  if (caps & kOutLevel) out.outLevel = 1;
  if (caps & kOutColour) out.outColour = 1;
  if (caps & kOutScene) out.outScene = 1;
  if (caps & kOutGroup) out.outGroup = 1;
  if (caps & kSensor) out.sensor = 1;
  if (caps & kSmartPlug) out.smartPlug = 1;
}

// The text begins with a space because it is appended directly to the name: endpoint 2 gives
// "Switch EP:2(LEFT)". It is the same in both languages.
const char* switchEndpointSuffix(std::uint8_t endpoint) {
  switch (endpoint) {
    case 1: return " EP:1(DOWN)";
    case 2: return " EP:2(LEFT)";
    case 3: return " EP:3(UP)";
    case 4: return " EP:4(RIGHT)";
    case 5: return " EP:5(CENTER)";
    default: return " EP:";
  }
}

}  // namespace

std::string deviceTypeName(std::uint16_t profileId, std::uint16_t deviceId, std::uint8_t endpoint,
                           std::uint16_t zoneType, std::uint8_t language, DeviceCapabilities& caps) {
  // Starting from a real row means the code below never meets a null pointer when no profile
  // matches.
  const Row* row = &kUnnamed;
  if (profileId == kProfileLightLink) {
    row = &findRow(kLightLinkRows, deviceId, kUnknownDevice);
  } else if (profileId == kProfileHomeAutomation) {
    // The zone type matters on this path only; for other device ids it is ignored.
    row = deviceId == 0x0402 ? &findRow(kZoneRows, zoneType, kUnknownZone)
                             : &findRow(kHomeAutomationRows, deviceId, kUnknownDevice);
  }
  // Done before the return for nameless kinds, so that a row's capabilities count even if it has
  // no name.
  setCaps(row->caps, caps);
  if (!row->english) return {};
  std::string name = language != 0 ? row->english : row->chinese;
  switch (row->suffix) {
    case Suffix::None: break;
    case Suffix::SwitchEndpoint: name += switchEndpointSuffix(endpoint); break;
    // No separator here: endpoint 3 gives "SceneSwitch3".
    case Suffix::EndpointNumber: name += std::to_string(endpoint); break;
  }
  return name;
}

}  // namespace lintel::gateway
