// The colour a colour picker's marker points at, read as the user reads it: the chart as the
// window draws it (without the marker over it), at the marker's centre, turned into the hue and
// saturation bytes a touch there sends. For the cases of the screens that hold a picker.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "Common/Helpers/DeviceControlRules.h"
#include "Common/Helpers/RGBTransHSV.h"
#include "MainInterface/DetailViewControllers/Device/LYImageColorPicker.h"

namespace colour_test {

// The bytes of the colour under the marker; none where no marker shows or it lies off the chart.
inline std::optional<lintel::device::HueSatBytes> hueSatUnderMarker(const LYImageColorPicker* picker) {
  const lintel::platform::ImageView* chart = picker->imageView();
  const lintel::platform::ImageView* marker = picker->colorSelectView();
  const QPoint centre = marker->geometry().center();
  if (marker->isHidden() || !chart->geometry().contains(centre)) return std::nullopt;
  const QImage picture = const_cast<lintel::platform::ImageView*>(chart)->grab().toImage();
  const QPoint inPicture = (QPointF(chart->mapFrom(picker, centre)) * picture.devicePixelRatio()).toPoint();
  return lintel::device::hueSatBytes(RGBTransHSV::colorToHsv(colorComponents(picture.pixelColor(inPicture))));
}

// Whether the marker shows, on the chart, a colour that sends the bytes `hue` and `saturation`
// (a step or two apart: a chart's neighbouring pixels).
inline ::testing::AssertionResult markerPointsAt(const LYImageColorPicker* picker, int hue, int saturation) {
  const auto under = hueSatUnderMarker(picker);
  if (!under)
    return ::testing::AssertionFailure() << (picker->colorSelectView()->isHidden() ? "no marker shows"
                                                                                     : "the marker lies off the chart");
  const int hueApart = std::min(std::abs(under->hue - hue), 256 - std::abs(under->hue - hue));
  if (hueApart > 6 || std::abs(under->saturation - saturation) > 12)
    return ::testing::AssertionFailure() << "sent hue " << hue << " saturation " << saturation
                                         << ", under the marker hue " << int(under->hue) << " saturation "
                                         << int(under->saturation);
  return ::testing::AssertionSuccess();
}

}  // namespace colour_test
