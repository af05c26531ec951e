/*
 * Turns the packed 32-bit last reading of a sensor into display texts, keeping no state between
 * calls. The device id picks the layout first; only 0x0402 leaves that switch and goes on to a
 * second one keyed by zone type. Kinds with a state row build it first and, where they show
 * tamper, pass it by value through a helper that fills rows two and three.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorPageRules.h"

#include "gateway/GatewayModels.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"

namespace lintel::sensorpage {

namespace {

// Masks for the zone status: a status of 5 (binary 101) has kAlarm1 and kTamper set and kAlarm2
// clear.
constexpr std::uint32_t kAlarm1 = 1u << 0, kAlarm2 = 1u << 1, kTamper = 1u << 2;

Rows state(const QString& value) { return Rows{platform::text("state"), value, {}, {}, {}, false}; }

// The tamper rows of a sensor that reports no tamper bit: a fixed "normal" and the battery.
Rows withFixedTamper(Rows r) {
  r.title2 = platform::text("tamper");
  r.value2 = platform::text("tamperNormal");
  r.title3 = platform::text("battery");
  return r;
}

// The tamper rows of an IAS zone: bit 2 of the zone status, as the history reads it.
Rows withZoneTamper(Rows r, std::uint32_t status, const char* normalKey = "tamperNormal") {
  r.title2 = platform::text("tamper");
  // normalKey changes only the untampered wording; a set tamper bit gives the same text for every
  // zone type.
  r.value2 = platform::text(status & kTamper ? "deviceTampered" : normalKey);
  r.title3 = platform::text("battery");
  return r;
}

QString pick(bool on, const char* yes, const char* no) { return platform::text(on ? yes : no); }

}  // namespace

Rows rowsFor(const DeviceInfo& sensor) {
  const std::uint32_t data = sensor.Sensordata();
  switch (sensor.deviceId()) {
    case 0x0301:
    case 0x0302: {
      // The low half is signed hundredths of a degree, so the cast must come before the division:
      // 0xFF38 is -200 and shows as -2.0.
      const double degrees = static_cast<std::int16_t>(data & 0xFFFF) / 100.0;
      // The high half is whole percent for 0x0301 but hundredths for 0x0302, where 5530 shows as
      // 55.3%.
      const double humidity = sensor.deviceId() == 0x0301 ? double(data >> 16) : (data >> 16) / 100.0;
      return Rows{platform::text("temperature"), QString::asprintf("%0.1f", degrees) + QString::fromUtf8("℃"), platform::text("humidity"),
                  QString::asprintf("%0.1f%%", humidity), {}, false};
    }
    case 0x0060: return withFixedTamper(state(pick(data != 0, "theDoorHasOpen", "theDoorHasClose")));
    case 0x0107: return withFixedTamper(state(pick(data != 0, "someone", "noone")));
    case 0x0308: return withFixedTamper(state(pick(data != 0, "gasLeakage", "normal")));
    case 0x0310: return withFixedTamper(state(QString::number(data)));
    case 0x0106:
      return Rows{platform::text("lightIntensity"), QString::fromStdString(platform::wordsThenValue(platform::localizedString("lighrIntensity_C") + ":", std::to_string(data))), {}, {}, {}, false};
    case 0x0309: return Rows{QStringLiteral("PM2_5:"), QString::number(data), {}, {}, {}, false};
    case 0x0402: break;
    default: return {};
  }
  switch (sensor.zoneType()) {
    case 0: return Rows{platform::text("CIE"), QString::number(data), {}, {}, {}, false};
    case 13: return withZoneTamper(state(pick(data & kAlarm1, "someone", "noone")), data);
    case 21: return withZoneTamper(state(pick(data & kAlarm1, "theDoorHasOpen", "theDoorHasClose")), data, "normal");
    case 40:
    case 0x8000: return withZoneTamper(state(pick(data & kAlarm1, "haveGas", "noGas")), data);
    case 42: return withZoneTamper(state(pick(data & kAlarm1, "haveWater", "noWater")), data);
    // Zone types 43 and 44 test kAlarm2, so a status of 1 still shows their quiet text.
    case 43: return withZoneTamper(state(pick(data & kAlarm2, "gasLeakage", "normal")), data);
    case 44: return withZoneTamper(state(pick(data & kAlarm2, "haveEmergency", "noEmergency")), data);
    case 45: return state(pick(data & kAlarm1, "haveShake", "noShake"));
    case 271:
    case 277:
    case 541: {
      Rows none;
      none.hideSmartLink = true;
      return none;
    }
    default: return {};
  }
}

}  // namespace lintel::sensorpage
