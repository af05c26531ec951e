// The toast: a short text that rises from the bottom edge of the main window, holds and
// fades. Half the shorter screen side wide and 40 high; it starts centred 20 points below
// the bottom edge and rises to three quarters of the height (or the nearest place between the
// bars of the window's top screen, where that lies under its tab bar) while fading in (0.3 s), holds
// (2.5 s), fades out (0.2 s) and leaves the window: 3.0 s in all. Toasts do not queue; a
// second one overlaps the first. A toast takes no touches: what lies beneath gets them.
//
// The application delegate's toast operations forward here: alertWithDefaultColorMSG() may
// be called from any thread (it posts to the main queue); alertWithMSG() draws one.
#pragma once

#include <QFont>
#include <vector>
#include <QColor>
#include <QPointF>
#include <QString>

#include "platform/ui/controls.h"

namespace Toast {

struct Placement {
  QPointF startCenter;
  QPointF endCenter;
};

// White text on black, from any thread.
void alertWithDefaultColorMSG(const QString& message);
// On the main thread: shows the toast and returns its label (gone after 3.0 s).
// The toast's font: the text on one line when a slightly smaller size allows, else wrapped with
// no character alone on a line. `wrappedLines` gives the lines a text wraps into at a width.
void fitToastFont(lintel::platform::Label* label);
std::vector<QString> wrappedLines(const QString& text, const QFont& font, int width);
lintel::platform::Label* alertWithMSG(const QString& message, const QColor& titleColor, const QColor& labelBackColor);
// Places `label` for the orientation (1 and 2 portrait) on the main screen; returns where
// it starts and ends.
Placement resetAlertLabelWithOrientation(int orientation, lintel::platform::Label* label);

}  // namespace Toast
