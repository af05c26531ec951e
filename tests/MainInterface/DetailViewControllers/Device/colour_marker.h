// The colour a colour picker's marker points at, read as the user reads it: the chart as the
// window draws it (without the marker over it), at the marker's centre, turned into the hue and
// saturation bytes a touch there sends. For the cases of the screens that hold a picker.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "Common/Helpers/DeviceControlRules.h"
#include "Common/Helpers/RGBTransHSV.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"

namespace colour_test {

// How far apart the bytes a touch sends may lie from those sent and still show that colour: a
// step or two of a chart's neighbouring pixels, and the chart's own rounding.
constexpr int kHueApart = 6, kSaturationApart = 12;
// A colour at least this bright reads as its hue; below it a chart's dark end reads as black.
constexpr double kBright = 0.5;

inline lintel::device::HueSatBytes hueSatOf(const QColor& colour) {
  return lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(colour)));
}

inline bool sendsAbout(lintel::device::HueSatBytes bytes, int hue, int saturation) {
  const int hueApart = std::min(std::abs(bytes.hue - hue), 256 - std::abs(bytes.hue - hue));
  return hueApart <= kHueApart && std::abs(bytes.saturation - saturation) <= kSaturationApart;
}

// The colour under the marker; none where no marker shows or it lies off the chart.
inline std::optional<QColor> colourUnderMarker(const LYImageColorPicker* picker) {
  const lintel::platform::ImageView* chart = picker->imageView();
  const lintel::platform::ImageView* marker = picker->colorSelectView();
  const QPoint centre = marker->geometry().center();
  if (marker->isHidden() || !chart->geometry().contains(centre)) return std::nullopt;
  const QImage picture = const_cast<lintel::platform::ImageView*>(chart)->grab().toImage();
  const QPoint inPicture = (QPointF(chart->mapFrom(picker, centre)) * picture.devicePixelRatio()).toPoint();
  return picture.pixelColor(inPicture);
}

// Whether some pixel of the picker's chart sends about `hue` and `saturation` and is bright.
inline bool chartHoldsItBright(const LYImageColorPicker* picker, int hue, int saturation) {
  const QImage chart = picker->theCurrentImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      const QColor c = chart.pixelColor(x, y);
      if (c.alpha() > 0 && c.valueF() >= kBright && sendsAbout(hueSatOf(c), hue, saturation)) return true;
    }
  return false;
}

// Whether the marker shows, on the chart, a colour that sends the bytes `hue` and `saturation`,
// and shows it bright where the chart holds it bright (not in the dark end of a chart that fades
// to black, where every pixel reads as black whatever hue its bytes send).
inline ::testing::AssertionResult markerPointsAt(const LYImageColorPicker* picker, int hue, int saturation) {
  const auto colour = colourUnderMarker(picker);
  if (!colour)
    return ::testing::AssertionFailure() << (picker->colorSelectView()->isHidden() ? "no marker shows"
                                                                                     : "the marker lies off the chart");
  const auto under = hueSatOf(*colour);
  if (!sendsAbout(under, hue, saturation))
    return ::testing::AssertionFailure() << "sent hue " << hue << " saturation " << saturation
                                         << ", under the marker hue " << int(under.hue) << " saturation "
                                         << int(under.saturation);
  if (colour->valueF() < kBright && chartHoldsItBright(picker, hue, saturation))
    return ::testing::AssertionFailure() << "the marker lies on a dark pixel (brightness " << colour->valueF()
                                         << ") of a chart that holds hue " << hue << " saturation " << saturation
                                         << " bright";
  return ::testing::AssertionSuccess();
}

}  // namespace colour_test
