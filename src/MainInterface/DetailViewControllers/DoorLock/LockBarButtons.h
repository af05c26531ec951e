// The 50 x 30 bar buttons of the lock record screens: a picture for each state, a title by
// string-table key, shrunk to fit.
#pragma once

#include "platform/ui/controls.h"

namespace lintel::doorlock {

lintel::platform::Button* lockBarButton(const char* objectName, const char* normal, const char* pressed,
                                        const char* titleKey);

}  // namespace lintel::doorlock
