// The bar buttons of the lock record screens: a picture for each state beside a title by
// string-table key, as the device history screen has them.
#pragma once

#include "platform/ui/controls.h"

namespace lintel::doorlock {

lintel::platform::Button* lockBarButton(const char* objectName, const char* normal, const char* pressed,
                                        const char* titleKey);

}  // namespace lintel::doorlock
