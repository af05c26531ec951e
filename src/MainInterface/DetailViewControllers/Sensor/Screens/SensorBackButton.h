// The back button of the sensor screens: the back pictures (12 x 20) beside a white "goback"
// title fitted at 0.6, 60 x 30, named "comeBackButton".
#pragma once

#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/view_controller.h"

namespace lintel::sensor {

// Puts the back button at the left of `screen`'s navigation bar in place of the standard one;
// a tap runs `tapped` while the screen lives.
lintel::platform::Button* placeSensorBackButton(lintel::platform::ViewController* screen,
                                                std::function<void()> tapped);

}  // namespace lintel::sensor
