/*
 * Turns device ids, control values and screen widths into plain answers; no function here keeps
 * state, so calls may come in any order. For the control screen a device id gives a kind, the kind
 * gives the list of sections, and each section gives its row height. The value functions then
 * convert between slider fractions or picked colours and the numbers that commands and reports
 * carry. For the home tiles one set of functions lays out the rows, and another picks the picture,
 * the tap action and the icon file name from the device type. The id lists are repeated in several
 * switches, so a new device type has to be entered in each one that concerns it.
 */
#include "Common/Helpers/DeviceControlRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lintel::device {

// An id that is not listed gives NoControl, for which sectionsFor returns an empty list, so a
// device type without controls needs no check of its own.
ControlKind controlKind(std::uint16_t deviceId) {
  switch (deviceId) {
    case 0x0000:
    case 0x0002:
    case 0x0004:
    case 0x0009: return OnOff;
    case 0x0202: return Curtain;
    case 0x0101: return Dimmable;
    case 0x0110:
    case 0x0220: return ColourTemperature;
    case 0x0102:
    case 0x0105:
    case 0x0210: return Colour;
    default: return NoControl;
  }
}

// The three light kinds build on each other: ColourTemperature adds one section to Dimmable and
// Colour adds one more. Delay stays last in each, and the order of the list is the order on the
// screen.
std::vector<Section> sectionsFor(ControlKind kind) {
  switch (kind) {
    case OnOff: return {Section::OnOff};
    case Curtain: return {Section::Curtain};
    case Dimmable: return {Section::OnOff, Section::Level, Section::Delay};
    case ColourTemperature: return {Section::OnOff, Section::Level, Section::ColourTemperature, Section::Delay};
    case Colour:
      return {Section::OnOff, Section::Level, Section::ColourTemperature, Section::Colour, Section::Delay};
    default: return {};
  }
}

double rowHeight(Section section) {
  switch (section) {
    case Section::ColourTemperature: return 90;
    case Section::Colour: return 310;
    default: return 50;
  }
}

std::uint16_t colourTemperatureForFraction(double p) {
  // The thresholds and coefficients are single-precision constants; the arithmetic is double.
  constexpr double low = 0.2f, high = 0.8f, slope = 6333.33f, offset = 1433.33f;
  // The limits are floats widened to double, so 0.2f is slightly more than 0.2: a fraction of
  // exactly 0.2 passes this test and gives 2700.
  if (p < low) return 2700;
  // Half way along the bar, 0.5 * 6333.33 + 1433.33 = 4599.995, which is cut to 4599.
  if (p >= low && p <= high) return static_cast<std::uint16_t>(p * slope + offset);
  return 6500;  // above 0.8, or not a number
}

double fractionForColourTemperature(std::uint16_t kelvin) {
  constexpr double slope = 6333.33f, offset = 1433.33f;
  // The clamp comes first because a value outside the range would fall outside the bar's linear
  // part: 0 kelvin would give about -0.23. Within it 4600 gives 3166.67 / 6333.33, about 0.5. The
  // constants must stay equal to those of colourTemperatureForFraction, or the slider would move
  // away from the value it sent.
  const double k = std::clamp(double(kelvin), 2700.0, 6500.0);
  return (k - offset) / slope;
}

std::uint8_t levelByte(double value) {
  // Written as a negated test so that a value that is not a number also gives 0; "value <= 0.0"
  // would let it through to the cast.
  if (!(value > 0.0)) return 0;
  // Limiting before the cast matters, since converting a floating-point value that does not fit
  // the integer type is undefined. 0.5 gives 127.5, cut to 127.
  return static_cast<std::uint8_t>(std::min(value, 1.0) * 255.0);
}

std::uint16_t transitionTenths(double delaySeconds) {
  if (!(delaySeconds > 0.0)) return 0;
  // The field is full at 6553.5 seconds, and longer delays are held at 65535 instead of wrapping
  // to a short one. 0.25 seconds gives 2.
  return static_cast<std::uint16_t>(std::min(delaySeconds * 10.0, 65535.0));
}

HueSatBytes hueSatBytes(const HSVTriple& hsv) {
  auto byte = [](float fraction) {
    if (!(fraction > 0.0f)) return std::uint8_t{0};
    return static_cast<std::uint8_t>(std::min(fraction * 255.0f, 255.0f));
  };
  // Hue -1 (no hue) sends 0 rather than whatever truncating -255 to a byte would give.
  return {byte(hsv.hue), byte(hsv.saturation)};
}

ReportedColour reportedColour(std::uint16_t huesat, std::uint8_t level) {
  // Dividing by 256 keeps each part below 1, so a hue byte of 255 does not become a full turn.
  // 0x80FF gives hue 0.5 and saturation 0.996. It is not the exact inverse of levelByte, which
  // scales by 255: a level of 1.0 is sent as 255 and read back as 0.996.
  return {(huesat >> 8) / 256.0, (huesat & 0xFF) / 256.0, level / 256.0};
}

// Commands and reports number the segments differently: segments 0 and 1 are swapped here, while
// curtainSegmentForReport passes 0 to 2 straight through. Feeding a sent command value to that
// function would select the wrong segment.
std::uint8_t curtainCommand(int segment) {
  switch (segment) {
    case 0: return 1;
    case 1: return 0;
    default: return 2;
  }
}

int curtainSegmentForReport(std::uint8_t state) { return state <= 2 ? state : -1; }

// A width of 375 holds floor((375 - 8) / 136) = 2 tiles. The 119 points left over make three gaps
// of 39.67, so the tiles start at 39.67 and 207.33 and the last gap ends at the right edge.
TileRowLayout tileRowLayout(double width) {
  TileRowLayout l;
  // n tiles need n * 128 + (n + 1) * kTileLeastGap.
  l.maxItemNum = width > kTileLeastGap ? static_cast<int>(std::floor((width - kTileLeastGap) / (kTileWidth + kTileLeastGap))) : 0;
  // Below 144 points not even one tile fits with its two gaps. The result then has no frames and a
  // gap of 0, so callers must be ready for a maxItemNum of 0 before dividing by it.
  if (l.maxItemNum < 1) {
    l.maxItemNum = 0;
    return l;
  }
  l.gap = (width - kTileWidth * l.maxItemNum) / (l.maxItemNum + 1);
  for (int i = 0; i < l.maxItemNum; ++i) l.frames.push_back({l.gap + (l.gap + kTileWidth) * i, 0, kTileWidth, kTileHeight});
  return l;
}

int tilesShownInRow(int count, int maxItemNum, int row) {
  const int rest = count - maxItemNum * row;
  // With 5 items and 2 in a row, row 2 has 5 - 4 = 1 left and row 3 has -1, which becomes 0.
  // maxItemNum must not be negative, because std::clamp needs its lower bound not to exceed the
  // upper one.
  return std::clamp(rest, 0, maxItemNum);
}

// These are the ids that controlKind maps to Colour; the two lists have to change together.
bool isColourLight(std::uint16_t deviceId) { return deviceId == 0x0102 || deviceId == 0x0105 || deviceId == 0x0210; }

namespace {
std::string zonePicture(std::uint16_t zoneType) {
  switch (zoneType) {
    case 13: return "icon_device_sensor_occupancy_normal";
    case 21: return "icon_device_sensor_generic_door_normal";
    case 40:
    case 32768: return "icon_device_sensor_hvac_smog_normal";
    case 42: return "icon_device_sensor_hvac_water";
    case 43: return "icon_device_sensor_hvac_burn_gas_normal";
    case 44: return "icon_device_sensor_hvac_emergency";
    case 45: return "icon_device_sensor_hvac_shake";
    case 277: return "icon_device_sensor_hvac_remote_ctl";
    case 549: return "icon_device_sensor_hvac_alert";
    case 32769: return "icon_device_sensor_co_normal";
    default: return "icon_device_unkown";
  }
}
}  // namespace

std::string devicePictureName(std::uint16_t deviceId, std::uint16_t zoneType, std::uint8_t state) {
  // Only a state of exactly 1 counts as on here, whereas toggledState looks at the lowest bit.
  const bool on = state == 1;
  switch (deviceId) {
    case 0x0000:
    case 0x0002: return on ? "icon_device_switch_normal" : "icon_device_switch_pressed";
    case 0x0004: return "icon_device_scene_switch";
    case 0x0009: return on ? "icon_device_outlet_open" : "icon_device_outlet_normal";
    case 0x000A: return "ic_device_doorlock";
    case 0x0060: return "icon_device_sensor_generic_door_normal";
    case 0x0101:
    case 0x0110:
    case 0x0220: return on ? "icon_device_bulb_temperature_on" : "icon_device_bulb_temperature_off";
    case 0x0102:
    case 0x0105:
    case 0x0210: return on ? "icon_device_bulb_color_on" : "icon_device_bulb_color_off";
    case 0x0106: return "icon_device_sensor_lighting_light_normal";
    case 0x0107: return "icon_device_sensor_occupancy_normal";
    case 0x0161: return "icon_device_sensor_ir";
    case 0x0162: return "icon_device_transmission";
    case 0x0202: return on ? "icon_device_closure_open_big" : "icon_device_closure_close_big";
    case 0x0301:
    case 0x0302: return "icon_device_sensor_temperature_normal";
    case 0x0308: return "icon_device_sensor_hvac_burn_gas_normal";
    case 0x0309: return "icon_device_sensor_intruder_pm250_normal";
    case 0x0310: return "icon_device_sensor_hvac_smog_normal";
    // The one device type whose picture depends on zoneType; for the other ids the argument is
    // ignored.
    case 0x0402: return zonePicture(zoneType);
    case 0x0403: return on ? "icon_device_sensor_normal" : "icon_device_sensor_pressed";
    default: return "icon_device_unkown";
  }
}

std::uint8_t toggledState(std::uint8_t state) { return (state & 1) == 0 ? 1 : 0; }

TileAction deviceTapAction(std::uint16_t deviceId, std::uint16_t zoneType, long long loginMode) {
  const bool manager = loginMode == 1;
  switch (deviceId) {
    case 0x0000:
    case 0x0002:
    case 0x0009:
    case 0x0101:
    case 0x0102:
    case 0x0105:
    case 0x0110:
    case 0x0202:
    case 0x0210:
    // Each id of this group has a kind in controlKind, so the control screen it opens has sections
    // to show. 0x0004 has a kind too, but its tap leads to the binding in both modes.
    case 0x0220: return manager ? TileAction::ControlScreen : TileAction::Toggle;
    case 0x0403: return manager ? TileAction::Nothing : TileAction::Toggle;
    case 0x0004: return TileAction::SceneSwitchBinding;
    case 0x000A: return TileAction::LockScreen;
    case 0x0060:
    case 0x0106:
    case 0x0107:
    case 0x0301:
    case 0x0302:
    case 0x0308:
    case 0x0309:
    case 0x0310: return TileAction::SensorScreen;
    // Zone type 277 has a picture of its own in zonePicture, yet like zone type 0 it has no screen
    // to open.
    case 0x0402: return zoneType == 0 || zoneType == 277 ? TileAction::Nothing : TileAction::SensorScreen;
    case 0x0161: return TileAction::InfraredDevice;
    case 0x0162: return TileAction::CustomRemote;
    default: return manager ? TileAction::Nothing : TileAction::Unknown;
  }
}

std::string tileIconFileName(unsigned kind, const std::string& title, std::uint32_t uid) {
  // Scans left to right and takes dots in pairs: "a/../b" becomes "a____b", and "..." becomes
  // "__." because the third dot stands alone. A single dot is kept. Device names skip this step,
  // as a number contains neither character.
  auto safe = [](const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '/') {
        out += '_';
      } else if (name[i] == '.' && i + 1 < name.size() && name[i + 1] == '.') {
        out += "__";
        ++i;
      } else {
        out += name[i];
      }
    }
    return out;
  };
  switch (kind) {
    case SceneTile: return safe(title) + "_scene.png";
    case GroupTile: return safe(title) + "_group.png";
    case DeviceTile: return std::to_string(uid) + "_device.png";
    default: return {};
  }
}

PaletteLayout paletteLayout(double screenWidth, bool tablet) {
  PaletteLayout p;
  const double a = 0.9 * screenWidth;
  const double c = tablet ? 20 : 10, e = c;
  // The height follows from making each swatch 3:2. For a phone 400 wide, a is 360 and f is (1440
  // + 110) / 9 = 172.2, so a swatch is 106.7 by 71.1. Changing the margins or the number of rows
  // means deriving this formula again.
  const double f = (4 * a + 11 * c) / 9;
  p.width = a;
  p.height = f;
  const double w = (a - 4 * c) / 3, h = (f - 3 * e) / 2;
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 3; ++i) p.swatches[3 * r + i] = {c + (c + w) * i, e + (e + h) * r, w, h};
  return p;
}

std::string swatchName(int tag) {
  // Room for any int: 11 letters, at most 11 characters of number and the terminator.
  char buf[32];
  std::snprintf(buf, sizeof buf, "img_pigment%02d", tag);
  return buf;
}

}  // namespace lintel::device
