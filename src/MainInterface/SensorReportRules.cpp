/*
 * Turns one sensor report into changes of the device object and a list of alarm notices.
 * decodeSensorReport() takes the report's number, picks a branch by device id, cluster and
 * attribute, and stores the reading in Sensordata before a helper compares it with the device's
 * linked alarm tasks. thresholdChecks() serves measured quantities, twoStateChecks() sensors with
 * two states, and zoneStatus() status words read according to the device's zone type. All three
 * append to the same Outcome. Sensordata, zoneType and isLastReport_1 stay in the device after the
 * call, so the result for one report can depend on those before it.
 */
#include "MainInterface/SensorReportRules.h"

#include <cstdio>

#include "gateway/GatewayModels.h"
#include "platform/strings.h"

namespace lintel::sensorreport {
namespace {

constexpr std::uint16_t kPowerCluster = 0x0001;

std::string nameOf(const DeviceInfo& d) { return d.deviceName().value_or(std::string()); }
std::string bracketed(const DeviceInfo& d, const std::string& rest) { return "[" + nameOf(d) + "] " + rest; }

// `fmt` must consume exactly one double. Text beyond 63 characters is cut, as snprintf keeps
// within the buffer and ends it with a zero.
std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Uses the same codes as conditionFires(), so a new code has to be added to both. Any other code
// gives null, which word() turns into an empty string.
const char* comparisonKey(std::uint8_t code, const char* less, const char* equal, const char* more) {
  switch (code) {
    case 1: return less;
    case 2: return equal;
    case 3: return more;
    default: return nullptr;
  }
}

enum class Quantity { Temperature, Humidity0301, Humidity0302, Light, PM25, Smoke };

// Threshold checks: every alarm task whose condition fires raises a linkage notice that shows
// the task's threshold.
void thresholdChecks(const DeviceInfo& d, Quantity q, std::int32_t number, Outcome& out) {
  for (const auto& task : d.sensorLinkedTaskArray()) {
    if (!task || !task->isAlarm()) continue;
    const bool humidity = q == Quantity::Humidity0301 || q == Quantity::Humidity0302;
    // Humidity is checked against the task's second condition and operand, the other quantities
    // against the first, so one task can hold a limit for temperature and one for humidity.
    const std::uint8_t code = humidity ? task->condition2() : task->condition1();
    const auto operand = static_cast<std::int32_t>(humidity ? task->data2() : task->data1());
    // Device 0x0302 sends humidity in hundredths while the operand is in whole percent: 4567
    // becomes 45, so "equal to 45" fires for 4500 to 4599. Device 0x0301's number is compared as
    // it comes.
    const std::int32_t reading = q == Quantity::Humidity0302 ? number / 100 : number;
    if (!conditionFires(code, reading, operand)) continue;
    std::string text;
    switch (q) {
      case Quantity::Temperature:
        // Reading and operand are both in hundredths of a degree and are compared that way; the
        // division is for display alone. An operand of 2550 shows as 25.50℃.
        text = platform::wordsThenValue(word("temper") + word(comparisonKey(code, "less", "equal", "more")) + ":",
                                        format("%0.2f℃", static_cast<double>(operand) / 100.0));
        break;
      case Quantity::Humidity0301:
      case Quantity::Humidity0302:
        text = platform::wordsThenValue(word("humidi") + word(comparisonKey(code, "less", "equal", "more")) + ":",
                                        std::to_string(operand) + "%");
        break;
      case Quantity::Light:
        text = platform::wordsThenValue(
            word("lighrIntensity_C") + word(comparisonKey(code, "weeker", "equal", "strongger")) + ":",
            std::to_string(operand));
        break;
      case Quantity::PM25:
        text = platform::wordsThenValue(word(comparisonKey(code, "pm25Less", "pm25Equal", "pm25More")), std::to_string(operand));
        break;
      case Quantity::Smoke:
        text = platform::wordsThenValue(word(comparisonKey(code, "gasLess", "gasEqual", "gasMore")), std::to_string(operand));
        break;
    }
    out.notices.push_back({bracketed(d, text), kNoticeLinkage});
  }
}

// Two-state sensors: alarm tasks "equal to" the new state raise the state's word.
void twoStateChecks(const DeviceInfo& d, const char* on, const char* off, Outcome& out) {
  for (const auto& task : d.sensorLinkedTaskArray()) {
    // The comparison is with the stored Sensordata, not with an argument, so the caller must store
    // the new reading first.
    if (!task || !task->isAlarm() || task->condition1() != 2 || task->data1() != d.Sensordata()) continue;
    // Words exist for states 0 and 1 only; a task waiting for a larger value raises nothing.
    if (task->data1() > 1) continue;
    out.notices.push_back({bracketed(d, word(task->data1() == 1 ? on : off)), kNoticeLinkage});
  }
}

void lowEnergyNotice(const DeviceInfo& d, Outcome& out) {
  out.notices.push_back({bracketed(d, word("sensorLowEnergy")), kNoticeLowEnergy});
}
void tamperNotice(const DeviceInfo& d, Outcome& out) {
  out.notices.push_back({bracketed(d, word("sensorTamper")), kNoticeTamper});
}

// Handles the status word of a zone device. Types with a rule go through linkage, state and
// battery or tamper notices; of the others, four store the word and the rest leave the device
// untouched.
void zoneStatus(DeviceInfo& d, std::int32_t number, Outcome& out) {
  const std::uint16_t zone = d.zoneType();
  const auto status = static_cast<std::uint32_t>(number);
  const std::optional<ZoneRule> rule = zoneRule(zone);
  if (!rule) {
    if (zone == 0 || zone == 271 || zone == 541 || zone == 277) d.setSensordata(status);
    if (zone == 277 && (status & 0x4) && d.permitTamperAlert()) tamperNotice(d, out);
    return;
  }
  d.setSensordata(status);
  // The rule names the bit that means alarm. A status of 0x2 is an alarm for zone type 43 (bit 1)
  // but a clear state for type 13 (bit 0).
  const bool alarm = (status >> rule->alarmBit) & 1;
  if (d.permitSensorLinkAlert()) {
    for (const auto& task : d.sensorLinkedTaskArray()) {
      // Tasks are matched against the extracted alarm bit, as 0 or 1, and not against the whole
      // status word, which may carry battery and tamper bits as well.
      if (!task || !task->isAlarm() || task->condition1() != 2 || task->data1() != (alarm ? 1u : 0u)) continue;
      out.notices.push_back({bracketed(d, word(alarm ? rule->setWord : rule->clearWord)), kNoticeLinkage});
    }
  }
  const std::string text = bracketed(d, word(alarm ? rule->setWord : rule->clearWord));
  // A change of the alarm state is reported without asking for a permission. A repeat of the same
  // state needs the permission for that state, from the pair the rule selects.
  if (alarm != d.isLastReport_1()) {
    out.notices.push_back({text, kNoticeStateChange});
  } else {
    const bool permitted = rule->secondAlarm ? (alarm ? d.permitAlert2_H() : d.permitAlert2_L())
                                             : (alarm ? d.permitAlert1_H() : d.permitAlert1_L());
    if (permitted) out.notices.push_back({text, kNoticeStateReport});
  }
  // Stored after the comparison above; stored earlier, each report would look like a repeat and no
  // change would be noticed.
  d.setIsLastReport_1(alarm);
  if ((status & 0x8) && rule->lowBatteryCheck && d.permitLowEnergyAlert()) lowEnergyNotice(d, out);
  if ((status & 0x4) && d.permitTamperAlert()) tamperNotice(d, out);
}

}  // namespace

std::optional<std::int32_t> reportNumber(const lintel::platform::Dictionary& report) {
  auto it = report.find("number");
  // Strings pass as well as numbers. A missing or otherwise typed value gives nullopt, and
  // decodeSensorReport() then returns before it touches the device.
  if (it == report.end() || !(it->second.isInteger() || it->second.isReal() || it->second.isString())) return std::nullopt;
  return static_cast<std::int32_t>(it->second.toInteger(0));
}

std::string word(const char* key) {
  if (!key) return {};
  std::string text = lintel::platform::localizedString(key);
  // The lookup hands back the key itself when the table has no text for it; this keeps raw keys
  // out of the notices.
  return text == key ? std::string() : text;
}

bool conditionFires(std::uint8_t code, std::int32_t reading, std::int32_t operand) {
  switch (code) {
    case 1: return reading < operand;
    case 2: return reading == operand;
    case 3: return reading > operand;
    default: return false;
  }
}

std::optional<ZoneRule> zoneRule(std::uint16_t zoneType) {
  switch (zoneType) {
    case 13: return ZoneRule{0, "someone", "noone", false, true};
    case 21: return ZoneRule{0, "theDoorHasOpen", "theDoorHasClose", false, true};
    case 40:
    case 0x8000: return ZoneRule{0, "haveGas", "noGas", false, true};
    case 42: return ZoneRule{0, "haveWater", "noWater", false, true};
    case 43: return ZoneRule{1, "gasLeakage", "normal", true, false};
    case 44: return ZoneRule{1, "haveEmergency", "noEmergency", true, true};
    case 45: return ZoneRule{0, "haveShake", "noShake", false, true};
    default: return std::nullopt;
  }
}

Outcome decodeSensorReport(DeviceInfo& d, const lintel::platform::Dictionary& report, std::uint16_t cluster,
                           std::uint16_t attrib) {
  Outcome out;
  const std::optional<std::int32_t> number = reportNumber(report);
  // Only numeric reports carry readings.
  if (!number) return out;
  const std::int32_t n = *number;
  const auto low16 = static_cast<std::uint32_t>(n) & 0xFFFFu;
  switch (d.deviceId()) {
    case 0x0060:
    case 0x0107:
    case 0x0308:
      // A battery report is no state of these sensors.
      if (cluster == kPowerCluster) break;
      d.setSensordata(static_cast<std::uint32_t>(n));
      if (d.deviceId() == 0x0060) twoStateChecks(d, "theDoorHasOpen", "theDoorHasClose", out);
      else if (d.deviceId() == 0x0107) twoStateChecks(d, "someone", "noone", out);
      else twoStateChecks(d, "gasLeakage", "normal", out);
      break;
    case 0x0106:
    case 0x0309:
    case 0x0310:
      if (cluster == kPowerCluster) break;
      d.setSensordata(static_cast<std::uint32_t>(n));
      thresholdChecks(d, d.deviceId() == 0x0106 ? Quantity::Light : d.deviceId() == 0x0309 ? Quantity::PM25 : Quantity::Smoke,
                      n, out);
      break;
    case 0x0301:
    case 0x0302:
      if (cluster == 0x0402 && attrib == 0x0000) {
        // Sensordata packs two readings: temperature in the low 16 bits, humidity in the high 16.
        // Temperature 2550 (0x09F6) with humidity 4500 (0x1194) is 0x119409F6. The mask on the new
        // value matters for temperatures below zero, whose sign bits would otherwise overwrite the
        // humidity.
        d.setSensordata((d.Sensordata() & 0xFFFF0000u) | low16);
        thresholdChecks(d, Quantity::Temperature, n, out);
      } else if (d.deviceId() == 0x0301 && cluster == 0x0402 && attrib == 0x0011) {
        // Replaces the humidity half and keeps the temperature stored by the branch above.
        d.setSensordata((d.Sensordata() & 0x0000FFFFu) | (low16 << 16));
        thresholdChecks(d, Quantity::Humidity0301, n, out);
      } else if (d.deviceId() == 0x0302 && cluster == 0x0405 && attrib == 0x0000) {
        d.setSensordata((d.Sensordata() & 0x0000FFFFu) | (low16 << 16));
        thresholdChecks(d, Quantity::Humidity0302, n, out);
      } else if (d.deviceId() == 0x0302 && cluster == 0x0001 && attrib == 0x0035) {
        if (n == 1 && d.permitLowEnergyAlert()) lowEnergyNotice(d, out);
      }
      break;
    case 0x0402:
      if (cluster == 0x0500 && attrib == 0x0081) {
        // zoneStatus() looks its rule up by this type, so status reports that follow are decoded
        // with the new one.
        d.setZoneType(static_cast<std::uint16_t>(low16));
        out.zoneTypeChanged = true;
      } else if (cluster == 0x0500 && attrib == 0x0080) {
        zoneStatus(d, n, out);
      }
      break;
    case 0x0403:
      // For this device id just one zone type is decoded; with any other the report changes
      // nothing.
      if (d.zoneType() != 549) break;
      d.setSensordata(static_cast<std::uint32_t>(n));
      if (cluster == 0x0001 && attrib == 0x0035) {
        if ((n & 0x8) && d.permitLowEnergyAlert()) lowEnergyNotice(d, out);
      } else if (cluster == 0x0500) {
        if ((n & 0x4) && d.permitTamperAlert()) tamperNotice(d, out);
      }
      break;
    default: break;
  }
  return out;
}

}  // namespace lintel::sensorreport
