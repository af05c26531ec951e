// The back button of the viewer's screens: 50 x 30 at y 2, the back pictures, the "goback"
// title fitted at 0.6, a clear hairline border with round corners.
#pragma once

#include "platform/ui/controls.h"

lintel::platform::Button* viewerBackButton(const QString& objectName);
