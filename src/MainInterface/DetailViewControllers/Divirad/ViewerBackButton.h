// Bar buttons of the viewer's screens.
#pragma once

#include "platform/ui/controls.h"

// The back button: 50 x 30 at y 2, the back pictures, the "goback" title fitted at 0.6, a
// clear hairline border with round corners.
lintel::platform::Button* viewerBackButton(const QString& objectName);
// The edit button of the lists that select rows ("editBtn"): 50 x 30 at y 2, orange "Edit",
// and the text of `selectedTitleKey` while selected.
lintel::platform::Button* viewerEditButton(const char* selectedTitleKey);
