// The hub (the application's DetailTabBarViewController) as the screens reach it from anywhere:
// one inline definition for every screen that asks for it.
#pragma once

#include "MainInterface/DetailTabBarViewController.h"

inline DetailTabBarViewController* hub() { return DetailTabBarViewController::defaultDetailTabBarViewController(); }
