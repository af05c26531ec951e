/*
 * Finds a named picture's file, renders it for a size and pixel ratio, and keeps the pixmap
 * together with a note of where it came from. The note is found again through the pixmap's cache
 * key, which is how sharpestFor() knows that a pixmap can be redrawn from its SVG. One mutex
 * guards both tables and is not held while a file is read or rendered. The image functions at the
 * end keep their note differently, as text inside the QImage itself.
 */
#include "platform/qt/pictures.h"
#include "platform/qt/picture_shape.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "platform/folders.h"
#include "platform/log.h"

namespace lintel::platform {
namespace {

// The first hit wins, so an SVG is preferred to a PNG of the same name; an empty path from
// resourcePath() counts as not found.
QString findPicture(const QString& name) {
  // A name may carry its own extension.
  for (const QString& candidate : {name, name + ".svg", name + ".png", name + "@2x.png", name + ".jpg"}) {
    std::string p = resourcePath("pictures/" + candidate.toStdString());
    if (!p.empty()) return QString::fromStdString(p);
  }
  return {};
}

QPixmap placeholder(QSize size) {
  if (!size.isValid() || size.isEmpty()) size = QSize(44, 44);
  QPixmap pm(size);
  pm.fill(QColor(0xE6, 0xE8, 0xEB));
  QPainter p(&pm);
  p.setPen(QPen(QColor(0xB8, 0xBD, 0xC4), 1));
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so 44 is drawn
  // as 43 to stay inside.
  p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return pm;
}

// Rendered pictures by name, size and device pixel ratio, as the phone keeps its named images:
// a screen that is rebuilt draws its pictures from here instead of reading and rendering their
// files again. Bounded so that a stream of odd sizes cannot grow it without end.
constexpr int kCacheLimit = 1024;

// The mutex guards both tables. Copies of a pixmap share its cache key and so its origin, while a
// copy that is painted on or scaled gets a key of its own and has none.
struct Cache {
  QMutex mutex;
  QHash<QString, QPixmap> pixmaps;
  QHash<qint64, PictureOrigin> origins;  // by the pixmap's cache key
};

Cache& cache() {
  static Cache c;
  return c;
}

QString cacheKey(const QString& name, QSize size, qreal dpr) {
  // For example "bell|44x44@2"; a call without a size gives "bell|-1x-1@2", so the picture's own
  // size has a separate entry.
  return QStringLiteral("%1|%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(dpr);
}

// Whether the SVG's root element lets it stretch (preserveAspectRatio="none").
bool svgStretches(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Only the first 4096 bytes are searched. A root tag that does not end within them, or that
  // spells the attribute otherwise, counts as not stretching.
  const QByteArray head = f.read(4096);
  const int start = head.indexOf("<svg");
  const int end = start < 0 ? -1 : head.indexOf('>', start);
  if (end < 0) return false;
  return head.mid(start, end - start).contains("preserveAspectRatio=\"none\"");
}

QSize fitted(QSizeF own, QSize box) {
  if (own.isEmpty()) return box;
  const QSizeF s = own.scaled(QSizeF(box), Qt::KeepAspectRatio);
  // A 100x50 picture in a 44x44 box becomes 44x22. A very thin one, 1000x4, would round to a
  // height of 0 and is kept at 1, since a pixmap with an empty side is null.
  return QSize(std::max(1, int(std::lround(s.width()))), std::max(1, int(std::lround(s.height()))));
}

// Fills `origin` as it goes. On the placeholder paths its ownSize stays empty, which tells
// imageNamed() to record no origin.
QPixmap render(const QString& name, QSize size, qreal dpr, PictureOrigin& origin) {
  static QMutex mutex;
  static QSet<QString> reported;
  QString path = findPicture(name);
  if (path.isEmpty()) {
    // A mutex of its own, because the caller has released the cache's lock by now and several
    // threads may be here.
    QMutexLocker lock(&mutex);
    if (!reported.contains(name)) {
      reported.insert(name);
      LINTEL_LOGW("pictures", "no picture named \"%s\"", name.toUtf8().constData());
    }
    return placeholder(size);
  }
  origin.name = name;
  if (path.endsWith(".svg")) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return placeholder(size);
    origin.vector = true;
    origin.stretches = svgStretches(path);
    origin.ownSize = QSizeF(renderer.defaultSize());
    QSize s = size.isValid() && !size.isEmpty() ? size : renderer.defaultSize();
    if (!origin.stretches) s = fitted(origin.ownSize, s);
    // The pixmap is sized in pixels but painted in points: 44x22 at a ratio of 2 is 88x44 pixels.
    // The ratio must be set before the painter opens, so that the rectangle below covers the whole
    // pixmap.
    QPixmap pm(s * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(s)));
    return pm;
  }
  QPixmap pm(path);
  if (pm.isNull()) return placeholder(size);
  origin.ownSize = QSizeF(pm.size());
  if (size.isValid() && !size.isEmpty() && pm.size() != size)
    return pm.scaled(fitted(origin.ownSize, size), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return pm;
}

}  // namespace

bool hasImageNamed(const QString& name) { return !findPicture(name).isEmpty(); }

QPixmap imageNamed(const QString& name, QSize size) {
  const qreal dpr = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  const QString key = cacheKey(name, size, dpr);
  Cache& c = cache();
  {
    QMutexLocker lock(&c.mutex);
    auto found = c.pixmaps.constFind(key);
    if (found != c.pixmaps.constEnd()) return found.value();
  }
  // Rendered without the lock, so two threads may render the same picture at once; the later
  // insert replaces the earlier one.
  PictureOrigin origin;
  QPixmap pm = render(name, size, dpr, origin);
  QMutexLocker lock(&c.mutex);
  // A full table is emptied whole instead of tracking use. Pixmaps already handed out share their
  // data and stay valid.
  if (c.pixmaps.size() >= kCacheLimit) c.pixmaps.clear();
  if (c.origins.size() >= 4 * kCacheLimit) c.origins.clear();
  c.pixmaps.insert(key, pm);
  if (!origin.ownSize.isEmpty()) c.origins.insert(pm.cacheKey(), origin);
  return pm;
}

std::optional<PictureOrigin> pictureOrigin(const QPixmap& picture) {
  if (picture.isNull()) return std::nullopt;
  Cache& c = cache();
  QMutexLocker lock(&c.mutex);
  auto found = c.origins.constFind(picture.cacheKey());
  if (found == c.origins.constEnd()) return std::nullopt;
  return found.value();
}

QPixmap stretchablePicture(const QPixmap& picture) {
  if (picture.isNull()) return picture;
  PictureOrigin origin;
  origin.ownSize = picture.deviceIndependentSize();
  origin.stretches = true;
  Cache& c = cache();
  QMutexLocker lock(&c.mutex);
  if (c.origins.size() >= 4 * kCacheLimit) c.origins.clear();
  // Replaces any origin imageNamed() recorded for the same pixmap, after which sharpestFor() no
  // longer redraws it from its SVG.
  c.origins.insert(picture.cacheKey(), origin);
  return picture;
}

QPixmap sharpestFor(const QPixmap& picture, QSizeF size) {
  if (picture.isNull() || size.isEmpty()) return picture;
  const qreal dpr = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  const QSizeF pixels = size * dpr;
  // At a ratio of 2, an 88x44 pixmap serves 44x22 points as it is, while 60x30 points need 120x60
  // pixels and go on to a redraw. The half pixel absorbs fractional sizes.
  if (pixels.width() <= picture.width() + 0.5 && pixels.height() <= picture.height() + 0.5) return picture;
  const auto origin = pictureOrigin(picture);
  if (!origin || !origin->vector || origin->name.isEmpty()) return picture;
  return imageNamed(origin->name, QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
}

namespace {
constexpr const char* kPictureShape = "lintel.pictureShape";
}  // namespace

QImage withPictureShape(QImage picture, QSizeF shape) {
  if (picture.isNull() || shape.isEmpty()) return picture;
  picture.setText(kPictureShape, QStringLiteral("%1x%2").arg(shape.width()).arg(shape.height()));
  return picture;
}

QSizeF pictureShape(const QImage& picture) {
  const QString noted = picture.isNull() ? QString() : picture.text(kPictureShape);
  const qsizetype x = noted.indexOf('x');
  // Covers both no note (-1) and a note without a width (0); a noted shape reads like "4000x3000".
  if (x <= 0) return {};
  return QSizeF(noted.left(x).toDouble(), noted.mid(x + 1).toDouble());
}

QSizeF pictureShape(const QPixmap& picture) {
  // A pixmap of the raster engine keeps the image it was made of: no copy is made here.
  return picture.isNull() ? QSizeF() : pictureShape(picture.toImage());
}

QImage readPicture(const QString& path, QSize most) {
  QImageReader reader(path);
  // Taken before decoding; when the format cannot tell its size, the picture is decoded in full. A
  // 4000x3000 file with `most` at 400x400 is read at 400x300.
  const QSize own = reader.size();
  if (own.isValid() && !own.isEmpty() && most.isValid() && !most.isEmpty() &&
      (own.width() > most.width() || own.height() > most.height()))
    reader.setScaledSize(fitted(QSizeF(own), most));  // a JPEG decodes at a fraction of its size
  QImage picture = reader.read();
  if (picture.isNull()) return picture;
  // Turned upright by the file's orientation: the shape as shown.
  QSizeF shape = own.isValid() && !own.isEmpty() ? QSizeF(own) : QSizeF(picture.size());
  // This bit is set for turns of 90 and 270 degrees but not 180, so only quarter turns swap the
  // sides: 4000x3000 becomes 3000x4000.
  if (reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) shape.transpose();
  return withPictureShape(std::move(picture), shape);
}

}  // namespace lintel::platform
