#include "platform/ui/ui_types.h"

#include <QGraphicsOpacityEffect>
#include <cmath>

namespace lintel::platform {

QPointF center(const QWidget* w) {
  QRect g = w->geometry();
  return QPointF(g.x() + g.width() / 2.0, g.y() + g.height() / 2.0);
}

void setCenter(QWidget* w, QPointF c) {
  w->move(int(std::lround(c.x() - w->width() / 2.0)), int(std::lround(c.y() - w->height() / 2.0)));
}

void setBoundsSize(QWidget* w, QSize size) {
  QPointF c = center(w);
  w->resize(size);
  setCenter(w, c);
}

double alpha(const QWidget* w) {
  QVariant v = w->property("alpha");
  return v.isValid() ? v.toDouble() : 1.0;
}

void setAlpha(QWidget* w, double a) {
  a = std::clamp(a, 0.0, 1.0);
  w->setProperty("alpha", a);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  if (a >= 0.999) {
    if (effect) effect->setEnabled(false);
    return;
  }
  if (!effect) {
    if (w->graphicsEffect()) return;  // the widget draws another effect; keep it
    effect = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(effect);
  }
  effect->setOpacity(a);
  effect->setEnabled(true);
}

}  // namespace lintel::platform
