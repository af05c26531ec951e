// The shape of the picture a copy was made of (a photo's file, a camera's frame), kept with the
// image's own data: a copy that is scaled, converted or made a pixmap keeps it, so a picture
// scaled out of its shape before it is drawn is still compared with its source's shape where
// the kit draws it (platform/ui/controls.h, drawnPictures()). A picture cut out of another (a
// crop that fills a cell) or turned a quarter is a picture of its own shape: note it again on it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace lintel::platform {

QImage withPictureShape(QImage picture, QSizeF shape);
// The source's shape noted on `picture` (empty when none was).
QSizeF pictureShape(const QImage& picture);
QSizeF pictureShape(const QPixmap& picture);
// Reads the picture in `path` (null when it cannot be read), decoded at its own shape within
// `most` when given (a photo read for a thumbnail), with the file's shape noted on it.
QImage readPicture(const QString& path, QSize most = QSize());

}  // namespace lintel::platform
