/*
 * Turns presses of the air conditioner panel's keys into a state, and that state into both the
 * bytes of a frame and the pictures and text on the panel. A press comes first, because it records
 * the tag that frameState later copies into the frame; the temperature is passed in separately,
 * since the device holds it. Building a frame takes a code already raised by airConditionSavedCode
 * and does not raise it again. Nothing is sent or drawn here: callers get plain values back.
 */
#include "MainInterface/DetailViewControllers/IR/Data/IRAirConditionCore.h"

namespace lintel::ir {

platform::Data airConditionSavedCode(const platform::Data& cmd) {
  platform::Data out = cmd;
  // The cast wraps the byte, so a first byte of 0xFF becomes 0x00 with no carry into the second.
  // An empty code stays empty.
  if (!out.empty()) out[0] = static_cast<std::uint8_t>(out[0] + 1);
  return out;
}

std::optional<platform::Data> airConditionFrame(std::uint64_t index, const platform::Data& savedCode,
                                                const IRAirConditionFrameState& s) {
  if (savedCode.size() > kAirConditionMaxCodeLength) return std::nullopt;
  return buildAirConditionFrame(index, savedCode, s);
}

platform::Data buildAirConditionFrame(std::uint64_t index, const platform::Data& savedCode,
                                      const IRAirConditionFrameState& s) {
  platform::Data f;
  // The 13 bytes around the code are two fixed, two of index, seven of state, the 0xFF and the
  // sum.
  f.reserve(savedCode.size() + 13);
  f.push_back(0x30);
  f.push_back(0x01);
  f.push_back(static_cast<std::uint8_t>((index >> 8) & 0xFF));
  f.push_back(static_cast<std::uint8_t>(index & 0xFF));
  for (std::uint8_t b : {s.temperature, s.windSpeed, s.windDirection, s.autoDirection, s.power, s.keyTag, s.mode})
    f.push_back(b);
  f.insert(f.end(), savedCode.begin(), savedCode.end());
  f.push_back(0xFF);
  std::uint8_t sum = 0;
  // The sum covers every byte so far, the leading 0x30 and the closing 0xFF included, so it must
  // be taken before it is itself appended.
  for (std::uint8_t b : f) sum = static_cast<std::uint8_t>(sum + b);
  f.push_back(sum);
  return f;
}

void IRAirConditionState::press(std::int64_t tag, IRAirCondition& device) {
  currentStudyBtnTag = tag;
  // Modes 2 and 5 are the ones shown with the cold and warm pictures. Power is not looked at, so
  // keys change the state while it is off too.
  const bool temperatureKeysWork = theAirConditionMode == 2 || theAirConditionMode == 5;
  const std::uint8_t t = device.currentAirConditionTemperature();
  switch (tag) {
    case kAirKeyPower:
      isPowerOn = !isPowerOn;
      // Both fields must change together: the display reads isPowerOn, the frame reads
      // theAirConditionPower.
      theAirConditionPower = isPowerOn ? 1 : 0;
      break;
    case kAirKeyMode:
      theAirConditionMode = static_cast<std::uint8_t>(theAirConditionMode + 1) > 5 ? 1 : theAirConditionMode + 1;
      break;
    case kAirKeyWindSpeed:
      theAirConditionWSpeed = static_cast<std::uint8_t>(theAirConditionWSpeed + 1) > 4 ? 1 : theAirConditionWSpeed + 1;
      break;
    case kAirKeyManualWindDir:
      theAirConditionAutoDir = 0;
      // The step happens even on the press that leaves automatic: from the starting direction 2,
      // the first press gives 3, the next 1.
      theAirConditionWDir = static_cast<std::uint8_t>(theAirConditionWDir + 1) > 3 ? 1 : theAirConditionWDir + 1;
      break;
    case kAirKeyAutoWindDir:
      theAirConditionAutoDir = 1;
      break;
    case kAirKeyTemperatureUp:
      if (temperatureKeysWork) device.setAirConditionTemperature(static_cast<std::uint8_t>(t + 1));
      break;
    case kAirKeyTemperatureDown:
      if (temperatureKeysWork) device.setAirConditionTemperature(static_cast<std::uint8_t>(t - 1));
      break;
    default:
      break;
  }
}

IRAirConditionFrameState IRAirConditionState::frameState(std::uint8_t temperature) const {
  IRAirConditionFrameState s;
  s.temperature = temperature;
  s.windSpeed = theAirConditionWSpeed;
  s.windDirection = theAirConditionWDir;
  s.autoDirection = theAirConditionAutoDir;
  s.power = theAirConditionPower;
  s.keyTag = static_cast<std::uint8_t>(currentStudyBtnTag & 0xFF);
  s.mode = theAirConditionMode;
  return s;
}

IRAirConditionDisplay airConditionDisplay(const IRAirConditionState& s, std::uint8_t temperature) {
  IRAirConditionDisplay d;
  if (!s.isPowerOn) {
    // Empty strings clear the panel, whereas fields left unset would keep the old pictures.
    d.modePicture = d.windSpeedPicture = d.windDirectionPicture = d.temperatureText = std::string();
    return d;
  }
  static const char* const modes[] = {"ic_air_mode_auto", "ic_air_mode_cold", "ic_air_mode_drying",
                                      "ic_air_mode_wind", "ic_air_mode_warm"};
  if (s.theAirConditionMode >= 1 && s.theAirConditionMode <= 5) {
    d.modePicture = modes[s.theAirConditionMode - 1];
    d.temperatureText = s.theAirConditionMode == 2 || s.theAirConditionMode == 5 ? std::to_string(temperature)
                                                                                  : std::string();
  }
  static const char* const speeds[] = {"ic_air_mode_auto", "ic_air_mode_speed_low", "ic_air_mode_speed_mid",
                                       "ic_air_mode_speed_high"};
  if (s.theAirConditionWSpeed >= 1 && s.theAirConditionWSpeed <= 4) d.windSpeedPicture = speeds[s.theAirConditionWSpeed - 1];
  static const char* const directions[] = {"ic_air_dir_up", "ic_air_dir_mid", "ic_air_dir_down"};
  if (s.theAirConditionAutoDir == 1)
    d.windDirectionPicture = "ic_air_mode_auto";
  else if (s.theAirConditionAutoDir == 0 && s.theAirConditionWDir >= 1 && s.theAirConditionWDir <= 3)
    d.windDirectionPicture = directions[s.theAirConditionWDir - 1];
  return d;
}

}  // namespace lintel::ir
