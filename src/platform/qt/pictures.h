// Pictures by name: "<name>.svg" or "<name>.png" (also "@2x" PNGs) under resources/pictures.
// A missing name gives a neutral placeholder and one log line per name. Rendered pictures are
// kept by name, size and the screen's device pixel ratio: the files are read once.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace lintel::platform {

// `size` of an SVG picture is the size it is drawn at (its own size when empty).
QPixmap imageNamed(const QString& name, QSize size = QSize());
// True when a picture of that name exists.
bool hasImageNamed(const QString& name);

}  // namespace lintel::platform
