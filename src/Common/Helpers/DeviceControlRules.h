// The rules of the device controls and home tiles that need no screen: which controls a
// device gets, the values its commands carry, the tiles' row layout, pictures and tap
// actions, the custom icon file names and the swatch palette's geometry. No Qt here, so
// the rules are tested on their own (and under the sanitizers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Helpers/RGBTransHSV.h"

namespace lintel::device {

struct RectD {
  double x = 0, y = 0, width = 0, height = 0;
};

// --- the per-device control screen -------------------------------------------------------

// The control screen's kind by ZigBee device id: 1 on/off, 2 curtain, 3 dimmable light,
// 4 colour-temperature light, 5 colour light, 0 no control.
enum ControlKind : std::uint8_t { NoControl = 0, OnOff = 1, Curtain = 2, Dimmable = 3, ColourTemperature = 4, Colour = 5 };
ControlKind controlKind(std::uint16_t deviceId);

// The sections the screen shows for a kind, in order.
enum class Section { OnOff, Curtain, Level, ColourTemperature, Colour, Delay };
std::vector<Section> sectionsFor(ControlKind kind);
// The height of the section's one row: 90 for colour temperature, 310 for colour, else 50.
double rowHeight(Section section);

// Kelvin from the touch's fraction across the colour-temperature bar: 2700 below 0.2,
// 6500 above 0.8 (and for a fraction that is not a number), linear between.
std::uint16_t colourTemperatureForFraction(double fraction);
// The fraction across the bar that sends `kelvin` (held to 2700..6500): 0.2 to 0.8.
double fractionForColourTemperature(std::uint16_t kelvin);
// A 0..1 control value as the 0..255 byte of a command (truncated; held to 0..1 first).
std::uint8_t levelByte(double value);
// The transition field of the dimming commands: seconds x 10, truncated (tenths of a second).
std::uint16_t transitionTenths(double delaySeconds);
// Hue and saturation bytes of a colour picked in the colour picker. A colour without hue
// (hue -1) sends hue 0 with its saturation (0).
struct HueSatBytes {
  std::uint8_t hue = 0, saturation = 0;
  bool operator==(const HueSatBytes&) const = default;
};
HueSatBytes hueSatBytes(const HSVTriple& hsv);
// A reported colour as the level slider's key colour: hue from the high byte of `huesat`,
// saturation from the low byte and brightness from the level, each / 256.
struct ReportedColour {
  double hue = 0, saturation = 0, brightness = 0;
};
ReportedColour reportedColour(std::uint16_t huesat, std::uint8_t level);

// Curtain: the command value of a segment (0 open sends 1, 1 close sends 0, 2 stop and
// anything else send 2), and the segment of a reported state (0 open, 1 close, 2 stop;
// -1 for any other state).
std::uint8_t curtainCommand(int segment);
int curtainSegmentForReport(std::uint8_t state);

// --- home tiles --------------------------------------------------------------------------

inline constexpr double kTileWidth = 128;
inline constexpr double kTileHeight = 120;
// The least gap between two tiles of a row and between a row's outer tiles and its edges.
inline constexpr double kTileLeastGap = 8;
// The room above a tab's first row of tiles, below the navigation bar (the device tab's rows
// keep it between them too).
inline constexpr double kTilesTopMargin = 16;
// A row of tiles for a screen `width` wide: as many 128-point tiles as fit with at least
// kTileLeastGap before, between and after them, the room left shared as equal gaps.
struct TileRowLayout {
  int maxItemNum = 0;
  double gap = 0;
  std::vector<RectD> frames;
};
TileRowLayout tileRowLayout(double width);
// How many tiles row `row` shows of a list of `count` items.
int tilesShownInRow(int count, int maxItemNum, int row);

// The tile kinds.
enum TileKind : unsigned { SceneTile = 0, GroupTile = 1, DeviceTile = 2 };
// The picture of a device tile by type, zone type and state (state 1 shows the first
// picture of the pair). The custom device (0x0162) has its own file; this gives its fallback.
std::string devicePictureName(std::uint16_t deviceId, std::uint16_t zoneType, std::uint8_t state);
bool isColourLight(std::uint16_t deviceId);
inline constexpr std::uint16_t kCustomDeviceType = 0x0162;
// The state a tap toggles to: 1 when the lowest bit is 0, else 0.
std::uint8_t toggledState(std::uint8_t state);

// What a tap on a device tile does, by type, zone type and manager mode (1 manager).
enum class TileAction {
  Nothing,
  Toggle,
  ControlScreen,
  SceneSwitchBinding,
  LockScreen,
  SensorScreen,
  InfraredDevice,
  CustomRemote,
  Unknown,  // shows "icon_device_unkown" in normal mode
};
TileAction deviceTapAction(std::uint16_t deviceId, std::uint16_t zoneType, long long loginMode);

// The custom icon file name of a tile (no folder): "<title>_scene.png", "<title>_group.png"
// or "<uid>_device.png"; empty for other kinds. The title is a name the gateway reported:
// each "/" becomes "_" and each ".." becomes "__", so the file stays in the icons' folder.
std::string tileIconFileName(unsigned kind, const std::string& title, std::uint32_t uid);

// --- the swatch palette ------------------------------------------------------------------

// The palette for a main screen `screenWidth` wide (tablet margins 20, phone 10): its size
// and the six swatches' frames, tags 1 to 6 in two rows of three.
struct PaletteLayout {
  double width = 0, height = 0;
  RectD swatches[6];
};
PaletteLayout paletteLayout(double screenWidth, bool tablet);
// The picture and the name a swatch stands for: "img_pigment01" to "img_pigment06".
std::string swatchName(int tag);

}  // namespace lintel::device
