// What the remote and learning screens share: their background, their keys' look and fitted
// font, and the one serial queue that carries every infrared command to the process's link in
// the order the user gave them.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>

#include "MainInterface/DetailViewControllers/Device/DeviceCommandQueue.h"
#include "gateway/GatewayModels.h"
#include "platform/ui/controls.h"
#include "platform/value.h"

namespace ir_study {

// Hue 0.575, saturation 0.12, brightness 0.75.
QColor backgroundColor();
// Gives a screen's view that background colour (the view paints its own background, over any
// style sheet's).
void setBackgroundColor(QWidget* view);
// A key: title (normal and highlighted), "btn_normal" / "btn_highlighted", white / light grey,
// corner radius 10 % of its height.
lintel::platform::Button* makeKey(QWidget* parent, const QString& title, int tag);
// A centred label among the keys, under that object name.
lintel::platform::Label* makeKeyLabel(QWidget* parent, const QString& title, const char* name);
// The largest whole pixel size, from the box's height less 4 (4 for boxes 4 to 8 high, the height
// itself below that) down to 1, at which `text` fits the box's width on one line in `font`.
// Phone points are our pixels.
double fittedPixelSize(QFont font, const QString& text, const QSizeF& box);
// The screen in an orientation: W, its width, and H, its height below the bars (64 points less).
QSizeF belowTheBars(bool portrait);
// The key font: the size at which the probe text "我有五个字" fits a key of this size, times 0.7,
// and at least the least legible size (kLeastFontSize).
double fittedKeyFontSize(const QSizeF& key);
// The infrared commands' queue.
lintel::device::DeviceCommandQueue& commandQueue();
// Sends `code` through the transponder (nothing when it has gone or the code is empty).
void transmit(const std::weak_ptr<DeviceInfo>& transponder, lintel::platform::Data code);

}  // namespace ir_study
