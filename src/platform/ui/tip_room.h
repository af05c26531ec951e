// The room a tip, a toast or a loading tip may use: the part of the window below its status
// strip and between the bars of the screen it is shown over (that screen's navigation bar and
// the tab bar of the tab bar controller that holds it, where they show). A tip shown in a
// screen's view lies in that view's part of the room; one shown over the window lies in the
// room of the window's top screen. The kit's tips mark their drawn box (markAsTip), so that
// whoever checks the window's layers can tell them from other views.
#pragma once

#include <QRect>

class QWidget;

namespace lintel::platform {

// In the window's coordinates: the room for a tip shown over `over` (a screen's view, or the
// window itself), inside the window and inside `over`'s own rectangle.
QRect tipRoomInWindow(const QWidget* over);
// The same room in `over`'s own coordinates.
QRect tipRoomIn(const QWidget* over);
// `wanted` moved the least that puts it inside `room` (a box larger than the room keeps the
// room's top-left corner).
QRect placedInside(QRect wanted, const QRect& room);
// How far a tip keeps from the bars and the window's edges.
inline constexpr int kTipMargin = 4;

// The dynamic property that marks a tip's or a toast's box.
inline constexpr char kTipProperty[] = "lintelTip";
void markAsTip(QWidget* box);
bool isTip(const QWidget* box);

}  // namespace lintel::platform
