#include "platform/ui/ui_types.h"
#include "platform/ui/alpha_owner.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>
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

// Who holds a widget's alpha (alpha_owner.h): a counter kept on the widget.
namespace {
constexpr const char* kAlphaOwner = "lintelAlphaOwner";
}  // namespace

quint64 claimAlpha(QWidget* w) {
  const quint64 owner = w->property(kAlphaOwner).toULongLong() + 1;
  w->setProperty(kAlphaOwner, owner);
  return owner;
}

bool ownsAlpha(const QWidget* w, quint64 owner) { return w->property(kAlphaOwner).toULongLong() == owner; }

void setAlpha(QWidget* w, double a) {
  claimAlpha(w);  // whatever was fading this widget stops here
  applyAlpha(w, a);
}

void applyAlpha(QWidget* w, double a) {
  a = std::clamp(a, 0.0, 1.0);
  w->setProperty("alpha", a);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  if (a >= 0.999) {
    // At full strength the widget is drawn as itself, with no effect left between it and the
    // window (nothing of a fade stays on the screen).
    if (effect) {
      w->setGraphicsEffect(nullptr);
      if (QWidget* parent = w->parentWidget()) parent->update(w->geometry());
      w->update();
    }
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
