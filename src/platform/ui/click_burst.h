// One press, one screen. The clicks of a burst (presses each within the double-click interval
// and distance of the one before, by the events' own time stamps and places: what the platform
// reads as a double or triple click) that changed the screens end with the
// change: every push, pop, presentation and dismissal calls endClickBurst(), and the burst's
// later presses, with their double clicks, drags and releases, reach nothing. A double or
// triple click on what opens or closes a screen then does not act on the screen that comes up
// or is uncovered. The first press after a pause longer than the interval is the user's next
// one. The presses are watched from the first view controller on (view_controller.cpp).
#pragma once

namespace lintel::platform {

// Ends the click burst in progress. A view that covers or uncovers the window's screens by
// itself (a panel laid on the window, sliding in or out) calls it too, and so does a toast that
// tells what a press came to.
void endClickBurst();

}  // namespace lintel::platform
