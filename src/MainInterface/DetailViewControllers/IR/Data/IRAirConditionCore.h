// The air conditioner without screens: its frame, the control state that its panel's seven
// keys change, and what the panel shows for a state.
//
// An air conditioner is driven by whole states: every key press sends the wanted state (power,
// mode, wind speed, wind direction, automatic direction, temperature) with the key's tag and
// the code set, and the transponder makes the appliance's own code from them. The frame:
//
//   30 01 | index hi, lo | temp, speed, dir, autoDir, power, key tag, mode | code... | FF | sum8
//
// where the code is the code set's bytes with the first one raised by one (mod 256): exactly
// the byte string a matched air conditioner keeps as its saved code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "platform/value.h"

namespace lintel::ir {

// The keys of the panel, by tag.
enum IRAirConditionKey : std::int64_t {
  kAirKeyPower = 1,
  kAirKeyMode = 2,
  kAirKeyWindSpeed = 3,
  kAirKeyManualWindDir = 4,
  kAirKeyAutoWindDir = 5,
  kAirKeyTemperatureUp = 6,
  kAirKeyTemperatureDown = 7,
};

// The longest code the link carries in a frame: 99 bytes give 112, the most two gateway
// messages hold.
inline constexpr std::size_t kAirConditionMaxCodeLength = 99;

// The state bytes of a frame (bytes 4 to 10).
struct IRAirConditionFrameState {
  std::uint8_t temperature = 25;
  std::uint8_t windSpeed = 1;
  std::uint8_t windDirection = 2;
  std::uint8_t autoDirection = 1;
  std::uint8_t power = 1;
  std::uint8_t keyTag = 1;
  std::uint8_t mode = 1;
  bool operator==(const IRAirConditionFrameState&) const = default;
};

// The fixed state of a test frame: 25 degrees, automatic speed, middle direction, automatic
// direction on, power on, key tag 1, automatic mode.
inline IRAirConditionFrameState airConditionTestState() { return {}; }

// The saved code of a code set: its bytes with the first raised by one (mod 256).
platform::Data airConditionSavedCode(const platform::Data& cmd);

// The frame of `savedCode` (already raised) for the code set at `index` (its low 16 bits are
// sent) in `state`: savedCode.size() + 13 bytes. Nothing when the code is longer than the link
// carries in a frame (kAirConditionMaxCodeLength).
std::optional<platform::Data> airConditionFrame(std::uint64_t index, const platform::Data& savedCode,
                                                const IRAirConditionFrameState& state);
// The same frame whatever the code's length, for frames that are stored rather than sent.
platform::Data buildAirConditionFrame(std::uint64_t index, const platform::Data& savedCode,
                                      const IRAirConditionFrameState& state);

// The wanted state that the panel's keys change; the temperature lives in the device.
struct IRAirConditionState {
  bool isPowerOn = false;
  std::uint8_t theAirConditionPower = 0;
  std::uint8_t theAirConditionMode = 1;
  std::uint8_t theAirConditionWSpeed = 1;
  std::uint8_t theAirConditionWDir = 2;
  std::uint8_t theAirConditionAutoDir = 1;
  std::int64_t currentStudyBtnTag = 0;

  // Power off, mode 1, speed 1, direction 2, automatic direction on, no key yet.
  static IRAirConditionState poweredOff() { return {}; }
  // The same with the power on.
  static IRAirConditionState poweredOn() {
    IRAirConditionState s;
    s.isPowerOn = true;
    s.theAirConditionPower = 1;
    return s;
  }

  // A key press: records the tag, then power toggles, mode steps 1..5, speed 1..4, manual
  // direction turns automatic off and steps 1..3, automatic direction turns it on, and the
  // temperature keys move the device's temperature by one within 19..30 in modes 2 and 5
  // only. Any other tag changes nothing but the tag.
  void press(std::int64_t tag, IRAirCondition& device);

  // The frame state for a device at `temperature`, carrying the last key's low byte.
  IRAirConditionFrameState frameState(std::uint8_t temperature) const;
};

// What the panel shows: for each picture the name to show, "" to remove it, or nothing to leave
// it as it is (a value outside the known ones); the same for the temperature text.
struct IRAirConditionDisplay {
  std::optional<std::string> modePicture;
  std::optional<std::string> windSpeedPicture;
  std::optional<std::string> windDirectionPicture;
  std::optional<std::string> temperatureText;
};
IRAirConditionDisplay airConditionDisplay(const IRAirConditionState& state, std::uint8_t temperature);

}  // namespace lintel::ir
