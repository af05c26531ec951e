// Colour conversions of the colour controls, without Qt: 8-bit red, green and blue to
// single-precision hue, saturation and value, and back.
//
// Hue is a fraction of a full turn (0 inclusive to 1 exclusive), or -1 for a colour without
// hue (grey, white, black); saturation and value run from 0 to 1. Conversions to bytes
// truncate toward zero (a channel of 0.5 gives 127). None of these keeps state; any thread.
#pragma once

#include <cstdint>
#include <optional>

struct RGBTriple {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RGBTriple&) const = default;
};

struct HSVTriple {
  float hue = 0, saturation = 0, value = 0;
};

// A colour as the controls hand it over: red, green, blue and alpha from 0 to 1.
struct ColorComponents {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

class RGBTransHSV {
 public:
  static HSVTriple RGB_TO_HSV(const RGBTriple* rgb);
  // A hue outside 0..1 gives black; a hue of exactly 1 counts as 0.
  static RGBTriple HSV_TO_RGB(const HSVTriple* hsv);
  static HSVTriple rgbToHsv(RGBTriple rgb) { return RGB_TO_HSV(&rgb); }
  // Red in the low byte, green the next, blue the third.
  static std::uint32_t hsvToRgb(HSVTriple hsv);
  // An empty colour counts as black.
  static HSVTriple colorToHsv(const std::optional<ColorComponents>& color);
  static RGBTriple colorToRgb(const std::optional<ColorComponents>& color);
};
