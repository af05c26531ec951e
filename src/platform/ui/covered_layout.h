// Inside the screen kit: a screen that is not on top (under a pushed or presented screen, or in
// a tab that is not selected) is laid out at every change of the window's size like the one on
// top, so that it shows laid out for the window of the moment when it comes back. Qt keeps the
// resize of a hidden widget until it shows: the kit hands it over at once.
#pragma once

#include <QWidget>

namespace lintel::platform::detail {

// Gives `view` the frame `frame` and, when it is hidden, its resize event now (its own layout
// and its controller's viewDidLayoutSubviews run for the new size at once, not when it shows).
void layOutEvenIfHidden(QWidget* view, const QRect& frame);

}  // namespace lintel::platform::detail
