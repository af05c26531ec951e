// Bar buttons and the ground of the viewer's screens.
#pragma once

#include <QColor>
#include <QScrollArea>
#include <functional>

#include "platform/ui/controls.h"

// The orange of the viewer's bar buttons, light enough to read on the blue bar (4.5:1), and
// the orange of its titles on white or light grey.
inline const QColor kBarOrange(255, 184, 77);
inline const QColor kDarkOrange(138, 59, 0);

// The back button: 50 x 30 at y 2, the "goback" title in white fitted at 0.6 with the small
// back arrow beside it (normal and selected pictures), a clear hairline border with round
// corners. The arrow is drawn at its own size: stretched over the button it covered the title.
lintel::platform::Button* viewerBackButton(const QString& objectName);
// The edit button of the lists that select rows ("editBtn"): 50 x 30 at y 2, orange "Edit",
// and the text of `selectedTitleKey` while selected.
lintel::platform::Button* viewerEditButton(const char* selectedTitleKey);
// Paints `view` (a screen's view) in `colour` through a style sheet scoped to the view by its
// object name: a selector-less sheet would paint every child too, white tips on white included.
void setViewerGround(QWidget* view, const QString& colour);
// The scroller of a page that is an upright column (the window's shorter side wide): over the
// whole of `view`, scrolling up and down where the window is lower than the column (a wide
// window), the column centred; its viewport painted in `ground`.
QScrollArea* columnScroller(QWidget* view, const QString& objectName, const QString& ground);
// The room a column keeps under its content, so that its last row does not touch the window's
// edge: content that ends this far above the view's foot fits without scrolling.
inline constexpr int kColumnFoot = 20;
// After a change of `view`'s size: the scroller covers it again and the column is laid out at
// the window's shorter side of the moment, or narrower where a scroll bar beside it would leave
// it less room; it is at least as tall as the view. `layOut` places the column's content at the
// width it is given and returns where that content ends (kColumnFoot is kept under it).
void layOutColumn(QScrollArea* scroller, QWidget* column, QWidget* view, const std::function<int(int width)>& layOut);
