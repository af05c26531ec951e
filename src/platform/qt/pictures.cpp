#include "platform/qt/pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include "platform/folders.h"
#include "platform/log.h"

namespace lintel::platform {
namespace {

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
  p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return pm;
}

// Rendered pictures by name, size and device pixel ratio, as the phone keeps its named images:
// a screen that is rebuilt draws its pictures from here instead of reading and rendering their
// files again. Bounded so that a stream of odd sizes cannot grow it without end.
constexpr int kCacheLimit = 1024;

struct Cache {
  QMutex mutex;
  QHash<QString, QPixmap> pixmaps;
};

Cache& cache() {
  static Cache c;
  return c;
}

QString cacheKey(const QString& name, QSize size, qreal dpr) {
  return QStringLiteral("%1|%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(dpr);
}

QPixmap render(const QString& name, QSize size, qreal dpr) {
  static QMutex mutex;
  static QSet<QString> reported;
  QString path = findPicture(name);
  if (path.isEmpty()) {
    QMutexLocker lock(&mutex);
    if (!reported.contains(name)) {
      reported.insert(name);
      LINTEL_LOGW("pictures", "no picture named \"%s\"", name.toUtf8().constData());
    }
    return placeholder(size);
  }
  if (path.endsWith(".svg")) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return placeholder(size);
    QSize s = size.isValid() && !size.isEmpty() ? size : renderer.defaultSize();
    QPixmap pm(s * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(s)));
    return pm;
  }
  QPixmap pm(path);
  if (pm.isNull()) return placeholder(size);
  if (size.isValid() && !size.isEmpty() && pm.size() != size)
    return pm.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
  QPixmap pm = render(name, size, dpr);
  QMutexLocker lock(&c.mutex);
  if (c.pixmaps.size() >= kCacheLimit) c.pixmaps.clear();
  c.pixmaps.insert(key, pm);
  return pm;
}

}  // namespace lintel::platform
