// Whether a view fades in or out now: a running animation of the kit (platform/ui/animation.h)
// changes the alpha of the view or of a view it lies in. What a fading view shows is read once
// it has settled (the legibility check of the tests).
#pragma once

#include <QWidget>

namespace lintel::platform {

bool isFading(const QWidget* w);

}  // namespace lintel::platform
