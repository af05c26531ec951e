// Small helpers the screens share for buttons, labels and pictures:
// - fitting a button's title or a label's text to its height and width, then scaling it;
// - pictures by name with their "_os7" variant first, stretchable pictures (caps of half
//   the width and half the height), plain colour pictures and resized pictures.
#pragma once

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QPixmap>
#include <QString>

#include "platform/ui/controls.h"

// The size measuring starts from for a text `height` high: height - 4 above 8, 4 above 4,
// else the height itself (at least 1).
double startingFontSizeForHeight(double height);
// The size at which `text` fits `width` on one line, from `start` down to 1.
double fittedFontSize(const QFont& font, const QString& text, double start, double width);

void autoFitFontSizeToFitTheButtonWithscale(lintel::platform::Button* button, double scale);
// A bar button's title that the fit above shrank past reading (a long title, "Settings", in a
// 50-wide button): the title at 14 pixels, as the device tab's bar button, and the button
// widened to it instead.
void keepBarButtonTitleReadable(lintel::platform::Button* button);

// A navigation bar button drawn on its picture (`normal`, and `pressed` while held), 50 x 30
// unless given, with a white title that shrinks to fit, a clear 0.5 border and corner radius 5:
// the bar buttons whose picture is a button face ("icon_setting_normal").
lintel::platform::Button* barButtonOnPicture(const char* objectName, const char* normal, const char* pressed,
                                             const QString& title, QSize size = QSize(50, 30));
void autoSetFontSizeToFitTheLabelWithScale(QLabel* label, double scale);

// The picture "<name>_os7" when there is one, else "<name>".
QPixmap imageWithName(const QString& name);
// Caps that stretch a picture from its middle row and column.
QMargins stretchCaps(const QPixmap& image);
struct StretchableImage {
  QPixmap image;
  QMargins caps;
};
StretchableImage resizedImageWithName(const QString& name);
// A 100 x 100 picture filled with the colour.
QPixmap imageWithColor(const QColor& color);
QPixmap scaleToSize(const QPixmap& image, QSize size);

// The colour of a text drawn on a colour the user picked: black on a light one, white on a
// dark one, by the picked colour's brightness (whichever of the two stands out more from it).
QColor inkOnPickedColour(const QColor& picked);
