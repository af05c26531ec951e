// What the scene, group, timer and linkage screens share of their look: one definition each.
#pragma once

#include <QColor>

#include "platform/ui/application.h"

// The dark title the near-white "bg_button_normal" picture takes (titles on the light button
// and bar pictures).
inline const QColor kButtonText(0x33, 0x3A, 0x44);

// A tablet's screen (its shorter side 768 points or more).
inline bool isPad() { return lintel::platform::Application::sharedApplication().mainScreenShorterSide() >= 768; }
