// Inside the screen kit: who holds a widget's alpha. setAlpha() and every animateAlpha() track
// claim it; a track applies its steps only while it still holds it, so the last word on a
// widget's alpha stands (a pop-up shown again at full strength while it fades out is not
// faded on). Kept by ui_types.cpp, used by animation.cpp; screens use alpha()/setAlpha().
#pragma once

#include <QWidget>
#include <QtGlobal>

namespace lintel::platform {

// Takes the widget's alpha over and returns the new holder's mark.
quint64 claimAlpha(QWidget* w);
// Whether `owner` (a mark claimAlpha() returned) still holds the widget's alpha.
bool ownsAlpha(const QWidget* w, quint64 owner);
// Draws the widget at `a` (clamped to 0..1) without claiming it: no effect is left on it at
// full strength.
void applyAlpha(QWidget* w, double a);

}  // namespace lintel::platform
