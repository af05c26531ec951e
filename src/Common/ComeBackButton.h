// The "goback" button that takes the place of the navigation bar's own back button.
#pragma once

#include <functional>

#include "platform/ui/view_controller.h"
#include "platform/ui/controls.h"

// Puts the button on `screen`'s navigation item (hiding the bar's back button): 50 x 30, the
// back arrow, "goback" in white fitted at 0.6. `rounded` gives it the thin transparent border
// and 5-point corners of the bar's other buttons. A tap runs `tapped`.
lintel::platform::Button* installComeBackButton(lintel::platform::ViewController* screen, std::function<void()> tapped,
                                                bool rounded);
