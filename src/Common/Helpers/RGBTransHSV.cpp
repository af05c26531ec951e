/*
 * Converts colours between bytes and hue, saturation and value. Colours from the controls pass
 * through colorToRgb first, so colorToHsv works on values already cut to 8 bits. The hue of -1
 * that RGB_TO_HSV gives for greys is accepted by HSV_TO_RGB, which tests the saturation before it
 * looks at the hue.
 */
#include "Common/Helpers/RGBTransHSV.h"

#include <algorithm>
#include <cmath>

HSVTriple RGBTransHSV::RGB_TO_HSV(const RGBTriple* rgb) {
  const float r = rgb->red / 255.0f, g = rgb->green / 255.0f, b = rgb->blue / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  // Black leaves here because the saturation divides by max.
  if (max == 0.0f) return {-1.0f, 0.0f, 0.0f};
  const float d = max - min;
  const float s = d / max;
  // Equal channels make d zero, and the hue below divides by it.
  if (s == 0.0f) return {-1.0f, s, max};
  float h;
  if (r == max) {
    h = (g - b) / d;
  } else if (g == max) {
    h = (b - r) / d + 2.0f;
  } else {
    h = (r - g) / d + 4.0f;
  }
  h *= 60.0f;
  // When red is largest and blue exceeds green the angle is negative: (255, 0, 128) gives -30.1
  // degrees, turned into 329.9, a hue of 0.916.
  if (h < 0.0f) h += 360.0f;
  return {h / 360.0f, s, max};
}

RGBTriple RGBTransHSV::HSV_TO_RGB(const HSVTriple* hsv) {
  const float v = hsv->value, s = hsv->saturation;
  auto byte = [](float c) {
    // Truncation toward zero; values outside 0..1 (a value above 1) are kept in the byte.
    const float scaled = std::clamp(c * 255.0f, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(scaled);
  };
  if (s <= 0.0f) {
    const std::uint8_t c = byte(v);
    return {c, c, c};
  }
  float hue = hsv->hue;
  if (hue == 1.0f) hue = 0.0f;
  const float x = hue * 6.0f;
  const float fi = std::floor(x);
  // Also catches a hue that is not a number, before the cast to int, which would be undefined for
  // it.
  if (!(fi >= 0.0f && fi <= 5.0f)) return {0, 0, 0};
  const int i = static_cast<int>(fi);
  const float f = x - fi;
  const float p = static_cast<float>(static_cast<double>(v) * (1.0 - static_cast<double>(s)));
  const float q = static_cast<float>(static_cast<double>(v) * (1.0 - static_cast<double>(s * f)));
  const float t = static_cast<float>(static_cast<double>(v) * (1.0 - static_cast<double>(s) * (1.0 - f)));
  float r = 0, g = 0, b = 0;
  // Each sixth of the turn keeps one channel at v and one at p while the third rises (t) or falls
  // (q). Hue 0.5 with s and v at 1 gives i = 3 and f = 0, so (0, 255, 255).
  switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return {byte(r), byte(g), byte(b)};
}

std::uint32_t RGBTransHSV::hsvToRgb(HSVTriple hsv) {
  const RGBTriple c = HSV_TO_RGB(&hsv);
  // (255, 128, 0) packs to 0x0080FF.
  return static_cast<std::uint32_t>(c.red) | static_cast<std::uint32_t>(c.green) << 8 |
         static_cast<std::uint32_t>(c.blue) << 16;
}

RGBTriple RGBTransHSV::colorToRgb(const std::optional<ColorComponents>& color) {
  if (!color) return {0, 0, 0};
  auto byte = [](double c) {
    // A component outside 0..1 (or not a number) is held to the byte's range.
    if (!(c > 0.0)) return std::uint8_t{0};
    return static_cast<std::uint8_t>(std::min(c * 255.0, 255.0));
  };
  return {byte(color->red), byte(color->green), byte(color->blue)};
}

HSVTriple RGBTransHSV::colorToHsv(const std::optional<ColorComponents>& color) {
  const RGBTriple rgb = colorToRgb(color);
  return RGB_TO_HSV(&rgb);
}
