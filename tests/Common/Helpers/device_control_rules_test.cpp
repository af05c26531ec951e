// The colour conversions and the rules of the device controls and tiles, without screens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Helpers/DeviceControlRules.h"
#include "Common/Helpers/RGBTransHSV.h"

using namespace lintel::device;

// Hue is a fraction of the full circle, and -1 marks a grey, which has none. For 255,0,128 the hue
// is 360 - 60 * 128 / 255 = 329.88 degrees, or 0.9163 once divided by 360.
TEST(RGBTransHSV, RgbToHsvTable) {
  struct Case {
    RGBTriple rgb;
    float h, s, v;
  } cases[] = {
      {{0, 0, 0}, -1, 0, 0},         {{255, 255, 255}, -1, 0, 1},      {{128, 128, 128}, -1, 0, 128 / 255.0f},
      {{255, 0, 0}, 0, 1, 1},        {{0, 255, 0}, 1 / 3.0f, 1, 1},    {{0, 0, 255}, 2 / 3.0f, 1, 1},
      {{255, 0, 255}, 300 / 360.0f, 1, 1}, {{255, 0, 128}, (360 - 60 * 128 / 255.0f) / 360, 1, 1},
  };
  for (const Case& c : cases) {
    const HSVTriple hsv = RGBTransHSV::rgbToHsv(c.rgb);
    SCOPED_TRACE(testing::Message() << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue));
    EXPECT_NEAR(hsv.hue, c.h, 1e-6);
    EXPECT_NEAR(hsv.saturation, c.s, 1e-6);
    EXPECT_NEAR(hsv.value, c.v, 1e-6);
  }
}

// Hues 0 and 1 are both red, and a hue outside 0..1 gives black as long as there is saturation.
// With saturation 0 the hue is ignored, so the -1 that rgbToHsv gives a grey converts back
// properly. Components are truncated: 0.5 * 255 = 127.5 becomes 127.
TEST(RGBTransHSV, HsvToRgbTable) {
  struct Case {
    HSVTriple hsv;
    RGBTriple rgb;
  } cases[] = {
      {{1.0f, 1, 1}, {255, 0, 0}},   {{0.0f, 1, 1}, {255, 0, 0}},     {{0.5f, 1, 1}, {0, 255, 255}},
      {{1.5f, 1, 1}, {0, 0, 0}},     {{-0.2f, 1, 1}, {0, 0, 0}},      {{0.3f, 0, 0.5f}, {127, 127, 127}},
      {{-1.0f, 0, 1}, {255, 255, 255}}, {{2 / 3.0f, 1, 1}, {0, 0, 255}}, {{1 / 6.0f, 1, 1}, {255, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hsv.hue << "," << c.hsv.saturation << "," << c.hsv.value);
    EXPECT_EQ(RGBTransHSV::HSV_TO_RGB(&c.hsv), c.rgb);
  }
  // Packed: red in the low byte.
  EXPECT_EQ(RGBTransHSV::hsvToRgb({0.5f, 1, 1}), 0xFFFF00u);
  // Pure red fills just the low byte; a layout with blue lowest would give 0xFF0000 here.
  EXPECT_EQ(RGBTransHSV::hsvToRgb({0.0f, 1, 1}), 0x0000FFu);
}

// 0.999 * 255 = 254.745 and 0.5 * 255 = 127.5 must lose their fractions; rounding would give 255
// and 128.
TEST(RGBTransHSV, ColoursTruncateTheirComponentsAndAnEmptyColourIsBlack) {
  EXPECT_EQ(RGBTransHSV::colorToRgb(ColorComponents{0.999, 0.5, 1.0, 1}), (RGBTriple{254, 127, 255}));
  // No colour gives the same triple as black: no hue, no saturation, no value.
  const HSVTriple none = RGBTransHSV::colorToHsv(std::nullopt);
  EXPECT_EQ(none.hue, -1);
  EXPECT_EQ(none.saturation, 0);
  EXPECT_EQ(none.value, 0);
  // Every byte survives the trip through a 0..1 component.
  for (int b = 0; b < 256; ++b) {
    // The division is done in float and then widened, so c can lie slightly under the exact b /
    // 255. A bare truncation of c * 255 in double could then yield b - 1, which this loop would
    // catch.
    const double c = static_cast<float>(b) / 255.0f;
    EXPECT_EQ(RGBTransHSV::colorToRgb(ColorComponents{c, c, c, 1}).red, b);
  }
}

// A device type maps to a kind, and the kind decides which rows the control screen has and in what
// order. A type without controls must give an empty list, not a default row.
TEST(ControlRules, KindsAndSections) {
  EXPECT_EQ(controlKind(0x0004), OnOff);
  EXPECT_EQ(sectionsFor(controlKind(0x0004)).size(), 1u);
  EXPECT_EQ(controlKind(0x0202), Curtain);
  EXPECT_EQ(controlKind(0x0101), Dimmable);
  const auto ct = sectionsFor(controlKind(0x0220));
  // The size is asserted, not just expected, because the next lines index into the list.
  ASSERT_EQ(ct.size(), 4u);
  EXPECT_EQ(ct[2], Section::ColourTemperature);
  EXPECT_EQ(rowHeight(ct[2]), 90);
  const auto colour = sectionsFor(controlKind(0x0105));
  ASSERT_EQ(colour.size(), 5u);
  EXPECT_EQ(rowHeight(colour[3]), 310);
  EXPECT_EQ(colour[4], Section::Delay);
  EXPECT_EQ(controlKind(0x0103), NoControl);
  EXPECT_TRUE(sectionsFor(NoControl).empty());
}

// From 0.2 to 0.8 the result climbs from 2700 towards 6500. For 0.25, a twelfth of the way, 3800 /
// 12 = 316.67 is added and truncated to give 3016. The 4599 at one half and the 6499 at 0.8 lie
// one below the exact value through floating-point error, so even reordering the arithmetic can
// break these rows. Fractions outside the span are clamped, and NaN, which fails every ordered
// comparison, must give 6500.
TEST(ControlRules, ColourTemperatureByFraction) {
  struct Case {
    double p;
    int kelvin;
  } cases[] = {{0.1, 2700},  {0.2, 2700},  {double(0.2f), 2699}, {0.25, 3016}, {0.5, 4599},
               {0.75, 6183}, {0.8, 6499}, {0.81, 6500},          {1.0, 6500},  {-3, 2700},
               {std::numeric_limits<double>::quiet_NaN(), 6500}};
  for (const Case& c : cases) EXPECT_EQ(colourTemperatureForFraction(c.p), c.kelvin) << c.p;
}

TEST(ControlRules, CommandValues) {
  // A level is scaled by 255 and truncated, so one half is 127, and anything above 1 is held at
  // 255 instead of wrapping in the byte.
  EXPECT_EQ(levelByte(1.0), 255);
  EXPECT_EQ(levelByte(0.5), 127);
  EXPECT_EQ(levelByte(0.0), 0);
  EXPECT_EQ(levelByte(1.7), 255);
  // Seconds become tenths of a second: 1.5 gives 15.
  EXPECT_EQ(transitionTenths(1.5), 15);
  EXPECT_EQ(transitionTenths(60), 600);
  EXPECT_EQ(transitionTenths(0), 0);
  // Pure red: hue 0, saturation 255. A colour without hue sends hue 0 (not 0x01).
  EXPECT_EQ(hueSatBytes(RGBTransHSV::rgbToHsv({255, 0, 0})), (HueSatBytes{0, 255}));
  EXPECT_EQ(hueSatBytes(RGBTransHSV::rgbToHsv({128, 128, 128})), (HueSatBytes{0, 0}));
  // Cyan has hue 0.5, and 0.5 * 255 = 127.5 is truncated to 127.
  EXPECT_EQ(hueSatBytes(RGBTransHSV::rgbToHsv({0, 255, 255})), (HueSatBytes{127, 255}));
  // The high byte is the hue and the low byte the saturation, each divided by 256: 0x80 is 128 /
  // 256 = 0.5 and 0xFF is 255 / 256. Full saturation therefore reads back just under 1, although
  // values are sent on a scale of 255.
  const ReportedColour rc = reportedColour(0x80FF, 128);
  EXPECT_DOUBLE_EQ(rc.hue, 0.5);
  EXPECT_DOUBLE_EQ(rc.saturation, 255 / 256.0);
  EXPECT_DOUBLE_EQ(rc.brightness, 0.5);
  // Segments 0 and 1 swap into commands 1 and 0, and both 2 and the no-selection value -1 give 2.
  EXPECT_EQ(curtainCommand(0), 1);
  EXPECT_EQ(curtainCommand(1), 0);
  EXPECT_EQ(curtainCommand(2), 2);
  EXPECT_EQ(curtainCommand(-1), 2);
  // Reports are not swapped as commands are: 0 and 1 keep their number, and an unknown report
  // selects no segment.
  EXPECT_EQ(curtainSegmentForReport(0), 0);
  EXPECT_EQ(curtainSegmentForReport(1), 1);
  EXPECT_EQ(curtainSegmentForReport(7), -1);
}

// Two tiles of 128 in a width of 320 leave 64, shared by three gaps of 21.333. The second tile
// starts after two gaps and one tile, at 170.667.
TEST(TileRules, RowLayout) {
  const TileRowLayout narrow = tileRowLayout(320);
  EXPECT_EQ(narrow.maxItemNum, 2);
  EXPECT_NEAR(narrow.gap, 21.333, 0.001);
  ASSERT_EQ(narrow.frames.size(), 2u);
  EXPECT_NEAR(narrow.frames[1].x, 2 * narrow.gap + 128, 1e-9);
  // Where whole tiles would fill the row edge to edge (6 x 128 = 768, 7 x 128 = 896), one
  // tile fewer leaves them a gap from each other and from both edges.
  struct Case {
    double width;
    int perRow;
    double gap;
  };
  // The least gap decides the count. At 280 two tiles leave 24, exactly 8 for each of three gaps;
  // at 279 the gaps would be 7.67, so one tile remains with 75.5 on either side.
  for (const Case c : {Case{768, 5, 21.333}, Case{896, 6, 18.286}, Case{280, 2, 8}, Case{279, 1, 75.5},
                       Case{1270, 9, 11.8}}) {
    const TileRowLayout l = tileRowLayout(c.width);
    EXPECT_EQ(l.maxItemNum, c.perRow) << c.width;
    EXPECT_NEAR(l.gap, c.gap, 0.001) << c.width;
    EXPECT_GE(l.gap, kTileLeastGap) << c.width;
    ASSERT_EQ(l.frames.size(), std::size_t(c.perRow)) << c.width;
    // The space right of the last tile must equal the gap, which shows the row is centred.
    EXPECT_NEAR(c.width - l.frames.back().x - kTileWidth, l.gap, 1e-9) << c.width;
  }
  EXPECT_EQ(tileRowLayout(100).maxItemNum, 0);
  EXPECT_TRUE(tileRowLayout(100).frames.empty());
  EXPECT_EQ(tileRowLayout(143).maxItemNum, 0);  // 128 and a gap each side need 144
  // Five items at two a row: the last row shows one.
  EXPECT_EQ(tilesShownInRow(5, 2, 0), 2);
  // Rows count from 0, so row 2 begins at item 4 and has 5 - 4 = 1 left.
  EXPECT_EQ(tilesShownInRow(5, 2, 2), 1);
}

// For type 0x0402 the zone chooses the picture, and an unknown zone falls back to the same picture
// as an unknown type.
TEST(TileRules, PicturesAndTaps) {
  EXPECT_EQ(devicePictureName(0x0002, 0, 1), "icon_device_switch_normal");
  EXPECT_EQ(devicePictureName(0x0002, 0, 3), "icon_device_switch_pressed");
  EXPECT_EQ(devicePictureName(0x0402, 277, 0), "icon_device_sensor_hvac_remote_ctl");
  EXPECT_EQ(devicePictureName(0x0402, 32768, 0), "icon_device_sensor_hvac_smog_normal");
  EXPECT_EQ(devicePictureName(0x0402, 9, 0), "icon_device_unkown");
  EXPECT_EQ(devicePictureName(0x000A, 0, 1), "ic_device_doorlock");
  EXPECT_EQ(devicePictureName(0x7777, 0, 1), "icon_device_unkown");
  // State 3 counts as on: the tap switches it off.
  EXPECT_EQ(toggledState(3), 0);
  // The result is a plain 0 or 1, not the old state with a bit flipped, which would turn 2 into 3.
  EXPECT_EQ(toggledState(2), 1);
  struct Case {
    std::uint16_t type, zone;
    long long mode;
    TileAction action;
  } cases[] = {
      {0x0102, 0, 0, TileAction::Toggle},         {0x0102, 0, 1, TileAction::ControlScreen},
      {0x0403, 0, 0, TileAction::Toggle},         {0x0403, 0, 1, TileAction::Nothing},
      {0x0402, 277, 0, TileAction::Nothing},      {0x0402, 0, 1, TileAction::Nothing},
      {0x0402, 21, 0, TileAction::SensorScreen},  {0x000A, 0, 0, TileAction::LockScreen},
      {0x7777, 0, 0, TileAction::Unknown},        {0x7777, 0, 1, TileAction::Nothing},
      {0x0162, 0, 1, TileAction::CustomRemote},   {0x0004, 0, 0, TileAction::SceneSwitchBinding},
  };
  // The third argument can change the outcome for the same device: 0x0102 toggles at 0 but opens
  // its control screen at 1, and an unknown type is reported at 0 but ignored at 1.
  for (const Case& c : cases) EXPECT_EQ(deviceTapAction(c.type, c.zone, c.mode), c.action) << c.type << "/" << c.zone;
}

// Slashes and pairs of dots become underscores, so a name cannot climb out of the folder. Pairs
// are taken from the left: three dots become two underscores and one dot, while a single dot
// stays. Device tiles use their number and ignore the name, and an unknown tile kind gives an
// empty file name.
TEST(TileRules, IconFileNamesStayInTheirFolder) {
  EXPECT_EQ(tileIconFileName(SceneTile, "回家", 0), "回家_scene.png");
  EXPECT_EQ(tileIconFileName(GroupTile, "Living room", 0), "Living room_group.png");
  EXPECT_EQ(tileIconFileName(DeviceTile, "ignored", 4294967295u), "4294967295_device.png");
  EXPECT_EQ(tileIconFileName(GroupTile, "../../etc/passwd", 0), "______etc_passwd_group.png");
  EXPECT_EQ(tileIconFileName(SceneTile, "a.b...c", 0), "a.b__.c_scene.png");
  EXPECT_EQ(tileIconFileName(7, "x", 1), "");
}

TEST(PaletteRules, PhoneGeometry) {
  const PaletteLayout p = paletteLayout(320, false);
  EXPECT_NEAR(p.width, 288, 1e-9);
  EXPECT_NEAR(p.height, 140.2222, 0.001);
  EXPECT_NEAR(p.swatches[0].x, 10, 1e-9);
  EXPECT_NEAR(p.swatches[0].y, 10, 1e-9);
  EXPECT_NEAR(p.swatches[0].width, 82.667, 0.001);
  EXPECT_NEAR(p.swatches[0].height, 55.111, 0.001);
  EXPECT_NEAR(p.swatches[5].x, 195.333, 0.001);
  EXPECT_NEAR(p.swatches[5].y, 75.111, 0.001);
  EXPECT_EQ(swatchName(4), "img_pigment04");
  const PaletteLayout tablet = paletteLayout(768, true);
  EXPECT_NEAR(tablet.swatches[0].x, 20, 1e-9);
}
