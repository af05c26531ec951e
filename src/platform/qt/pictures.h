// Pictures by name: "<name>.svg" or "<name>.png" (also "@2x" PNGs) under resources/pictures.
// A missing name gives a neutral placeholder and one log line per name. Rendered pictures are
// kept by name, size and the screen's device pixel ratio: the files are read once.
//
// A picture keeps its own shape: asked for at a size of another shape, it comes back as large
// as fits in that size at its own width-to-height ratio. Only a picture made to stretch (a
// panel or a bar: an SVG whose root says preserveAspectRatio="none") takes any shape.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

namespace lintel::platform {

// `size` of a picture is the box it is drawn to fit (its own size when empty).
QPixmap imageNamed(const QString& name, QSize size = QSize());
// True when a picture of that name exists.
bool hasImageNamed(const QString& name);

// What the kit knows of a pixmap that imageNamed made (or that was marked stretchable): its
// name, its own size in points (its shape) and whether it is made to stretch.
struct PictureOrigin {
  QString name;  // empty for a pixmap marked by stretchablePicture()
  QSizeF ownSize;
  bool stretches = false;
  bool vector = false;  // an SVG: it can be drawn afresh at any size
};
std::optional<PictureOrigin> pictureOrigin(const QPixmap& picture);
// Marks `picture` (a plain colour, a panel drawn by code) as made to stretch; returns it.
QPixmap stretchablePicture(const QPixmap& picture);
// The best source for drawing `picture` at `size` points: an SVG of imageNamed drawn afresh at
// that size when it is drawn larger than its pixels; the picture itself otherwise (a bitmap is
// drawn smoothly scaled).
QPixmap sharpestFor(const QPixmap& picture, QSizeF size);

}  // namespace lintel::platform
