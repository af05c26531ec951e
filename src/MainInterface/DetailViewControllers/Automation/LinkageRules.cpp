/*
 * Describes, for each supported sensor, the conditions and values a rule can pick, and converts
 * between picked rows and the stored condition and data pairs. A device id, with a zone type for
 * one generic id, chooses a set of lists; the texts made from those lists fill the choices, and
 * the same lists are then needed to encode the picked rows. Reading a stored action back into
 * words does not use the lists, so its codes, scaling and 1/0 meanings have to be kept in step
 * with the encoder by hand. No state is kept between calls.
 */
#include "MainInterface/DetailViewControllers/Automation/LinkageRules.h"

#include "gateway/GatewayModels.h"
#include "platform/qt/localized_text.h"
#include "platform/strings.h"

namespace lintel::linkage {

namespace {

// Devices with this id differ only by zone type, so each lookup below goes on to a second switch
// for them.
constexpr std::uint16_t kZoneDevice = 0x0402;

// onRow is the row of the value list that stands for data1 = 1. The gas lists put "normal" at row
// 0 and "gasLeakage" at row 1, so they pass 1; the door lists start with the open state and pass
// 0.
SensorLists twoState(const char* condition, const char* first, const char* second, int onRow) {
  return SensorLists{{condition}, {first, second}, 0, Encoding::TwoState, onRow};
}
// The bound is exclusive: 600 offers the values 0 to 599.
SensorLists numeric(std::vector<const char*> conditions, int bound) {
  return SensorLists{std::move(conditions), {}, bound, Encoding::Numeric, 0};
}

// The comparison word of a code, or nothing for a code that is not 1, 2 or 3.
QString comparisonWord(std::uint8_t code, const char* more, const char* equal, const char* less) {
  switch (code) {
    case 3: return platform::text(more);
    case 2: return platform::text(equal);
    case 1: return platform::text(less);
    default: return {};
  }
}

// A two-state row: code 2 required when `needsEqual`, then the word for data1 1 or 0.
QString stateText(const TaskDeviceAction& t, bool needsEqual, const char* on, const char* off) {
  if (needsEqual && t.condition1() != 2) return {};
  if (t.data1() == 1) return platform::text(on);
  if (t.data1() == 0) return platform::text(off);
  return {};
}

// The words, then the value (a space between them in English: "Humidity below 60%").
QString wordsThenValue(const QString& words, const QString& value) {
  return QString::fromStdString(platform::wordsThenValue(words.toStdString(), value.toStdString()));
}

QString withNumber(const QString& first, const QString& word, long long value, const char* suffix = "") {
  if (word.isEmpty()) return first;
  return wordsThenValue(first + word, QString::number(value) + QString::fromUtf8(suffix));
}

}  // namespace

SensorLists listsFor(std::uint16_t deviceId, std::uint16_t zoneType) {
  switch (deviceId) {
    case 0x0060: return twoState("magneticDoor", "theDoorHasOpen", "theDoorHasClose", 0);
    case 0x0106: return numeric({"lightMore", "lightEqual", "lightLess"}, 600);
    case 0x0107: return twoState("humanBodyInfrared", "thereSomeOne", "thereNoOne", 0);
    case 0x0301:
    case 0x0302: {
      // The order matters: encode takes rows 0 to 2 as temperature and rows 3 to 5 as humidity.
      // Both share the values 0 to 99.
      SensorLists l = numeric({"temperMore", "temperEqual", "temperLess", "humidityMore", "humidityEqual", "humidityLess"}, 100);
      // Replaces the Numeric encoding set by the helper, under which rows 3 to 5 would get no
      // comparison code.
      l.encoding = Encoding::Temperature;
      return l;
    }
    case 0x0308: return twoState("combustibleGasState", "normal", "gasLeakage", 1);
    case 0x0309: return numeric({"pm25More", "pm25Equal", "pm25Less"}, 300);
    case 0x0310: return numeric({"gasMore", "gasEqual", "gasLess"}, 10000);
    case kZoneDevice: break;
    default: return {};
  }
  switch (zoneType) {
    case 0: return SensorLists{{"CIE"}, {"CIE"}, 0, Encoding::None, 0};
    // Borrows the lists of the device id that senses the same thing. The 0 is never looked at, as
    // that id returns from the first switch.
    case 13: return listsFor(0x0107, 0);
    case 21: return listsFor(0x0060, 0);
    case 40:
    case 0x8000: return twoState("gasSensor", "noGas", "haveGas", 1);
    case 42: return twoState("waterSensor", "noWater", "haveWater", 1);
    case 43: return listsFor(0x0308, 0);
    case 44: return twoState("emergencySensor", "noEmergency", "haveEmergency", 1);
    case 45: return twoState("shakeSensor", "noShake", "haveShake", 1);
    default: return {};
  }
}

QStringList conditionTexts(const SensorLists& lists) {
  QStringList out;
  for (const char* k : lists.conditionKeys) out << platform::text(k);
  return out;
}

// Two-state lists have a bound of 0 and add no numbers; numeric lists have no keys, so there the
// row equals the number shown.
QStringList valueTexts(const SensorLists& lists) {
  QStringList out;
  for (const char* k : lists.valueKeys) out << platform::text(k);
  for (int i = 0; i < lists.numericBound; ++i) out << QString::number(i);
  return out;
}

// Two-state sensors use only valueRow, the others only conditionRow and the shown text. Text that
// is not an unsigned number counts as 0.
Pairs encode(const SensorLists& lists, int conditionRow, int valueRow, const QString& shownValue) {
  // Rows run more, equal, less while the codes run 3, 2, 1, which comparisonWord reads back.
  static constexpr std::uint8_t kCodes[] = {3, 2, 1};
  Pairs p;
  const std::uint32_t number = shownValue.toUInt();
  switch (lists.encoding) {
    case Encoding::None: break;
    case Encoding::TwoState:
      p.condition1 = 2;
      p.data1 = valueRow == lists.onValueRow ? 1 : 0;
      break;
    case Encoding::Numeric:
      if (conditionRow >= 0 && conditionRow < 3) p.condition1 = kCodes[conditionRow];
      p.data1 = number;
      break;
    case Encoding::Temperature:
      if (conditionRow >= 0 && conditionRow < 3) {
        p.condition1 = kCodes[conditionRow];
        // Temperature is stored in hundredths: row 0 with "25" gives condition1 = 3 and data1 =
        // 2500.
        p.data1 = number * 100;
      } else if (conditionRow >= 3 && conditionRow < 6) {
        // Humidity goes into the second pair unscaled: row 5 with "60" gives condition2 = 1 and
        // data2 = 60.
        p.condition2 = kCodes[conditionRow - 3];
        p.data2 = number;
      }
      break;
  }
  return p;
}

QString conditionText(const DeviceInfo& sensor, const TaskDeviceAction& t) {
  const std::uint16_t id = sensor.deviceId();
  const std::uint16_t zone = sensor.zoneType();
  // The flag demands code 2, which encode writes for every two-state sensor; it only matters for
  // actions stored with another code.
  if (id == 0x0060) return stateText(t, true, "theDoorHasOpen", "theDoorHasClose");
  if (id == 0x0107) return stateText(t, false, "someone", "noone");
  if (id == 0x0308) return stateText(t, false, "gasLeakage", "normal");
  if (id == 0x0106)
    return withNumber(platform::text("lighrIntensity_C"), comparisonWord(t.condition1(), "strongger", "equal", "weeker"), t.data1());
  if (id == 0x0309)
    return withNumber(QStringLiteral("PM2.5"), comparisonWord(t.condition1(), "more", "equal", "less"), t.data1());
  if (id == 0x0310)
    return withNumber(platform::text("smokeConcen"), comparisonWord(t.condition1(), "more", "equal", "less"), t.data1());
  if (id == 0x0301 || id == 0x0302) {
    // An all-zero first pair marks a humidity condition. With both pairs zero this branch wins and
    // returns the bare humidity label, since code 0 has no word.
    if (t.condition1() == 0 && t.data1() == 0)
      return withNumber(platform::text("humidi"), comparisonWord(t.condition2(), "more", "equal", "less"), t.data2(), "%");
    // A threshold of 0 degrees still arrives here, because its condition1 is not 0. Two filled
    // pairs match neither test and give an empty text.
    if (t.condition2() == 0 && t.data2() == 0) {
      const QString word = comparisonWord(t.condition1(), "more", "equal", "less");
      if (word.isEmpty()) return platform::text("temper");
      // Hundredths of a degree, read signed so that a frost reads below zero.
      const double degrees = static_cast<std::int32_t>(t.data1()) / 100.0;
      return wordsThenValue(platform::text("temper") + word, QString::asprintf("%0.2f", degrees) + QString::fromUtf8("℃"));
    }
    return {};
  }
  if (id != kZoneDevice) return {};
  switch (zone) {
    case 21: return stateText(t, true, "openDoor", "closeDoor");
    case 13: return stateText(t, false, "someone", "noone");
    case 43: return stateText(t, false, "gasLeakage", "normal");
    case 40:
    case 0x8000: return stateText(t, true, "haveGas", "noGas");
    case 42: return stateText(t, true, "haveWater", "noWater");
    case 44: return stateText(t, true, "haveEmergency", "noEmergency");
    case 45: return stateText(t, true, "haveShake", "noShake");
    case 0: return platform::text("CIE");
    default: return {};
  }
}

QString sensorPicture(std::uint16_t deviceId, std::uint16_t zoneType) {
  switch (deviceId) {
    case 0x0060: return "icon_device_sensor_generic_door_normal";
    case 0x0106: return "icon_device_sensor_lighting_light_normal";
    case 0x0107: return "icon_device_sensor_occupancy_normal";
    case 0x0301:
    case 0x0302: return "icon_device_sensor_temperature_normal";
    case 0x0308: return "icon_device_sensor_hvac_burn_gas_normal";
    case 0x0309: return "icon_device_sensor_intruder_pm250_normal";
    case 0x0310: return "icon_device_sensor_hvac_smog_normal";
    case kZoneDevice: break;
    default: return "icon_device_unkown";
  }
  switch (zoneType) {
    case 21: return "icon_device_sensor_generic_door_normal";
    case 13: return "icon_device_sensor_occupancy_normal";
    case 43: return "icon_device_sensor_hvac_burn_gas_normal";
    case 40:
    case 0x8000: return "icon_device_sensor_hvac_smog_normal";
    case 42: return "icon_device_sensor_hvac_water";
    case 44: return "icon_device_sensor_hvac_emergency";
    case 45: return "icon_device_sensor_hvac_shake";
    // This type and 549 have a picture but no lists in listsFor.
    case 277: return "icon_device_sensor_hvac_remote_ctl";
    case 549: return "icon_device_sensor_hvac_alert";
    default: return "icon_device_unkown";
  }
}

}  // namespace lintel::linkage
