#include "platform/ui/backdrop.h"

#include <QEvent>
#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/click_burst.h"
#include "platform/ui/window.h"

namespace lintel::platform {

Backdrop::Backdrop(QWidget* host, QColor colour) {
  setBackgroundColor(colour);
  QWidget* top = host ? host->window() : nullptr;
  if (!top) top = Application::sharedApplication().keyWindow();
  top_ = top;
  if (!top) return;
  // Laid on the window: the rest of the burst that opened it reaches nothing (neither the
  // backdrop, which may close it, nor what it carries).
  endClickBurst();
  setGeometry(top->rect());
  if (auto* window = qobject_cast<Window*>(top)) {
    window->addSubview(this);
    // Once the window has laid its screens out for its new size: the host's place is new too.
    connect(window, &Window::laidOut, this, [this] { follow(); });
  } else {
    setParent(top);
    show();
    raise();
    top->installEventFilter(this);
  }
}

void Backdrop::follow() {
  if (!top_) return;
  setGeometry(top_->rect());
  emit followed();
}

Backdrop::~Backdrop() {
  if (QWidget* top = top_) top->removeEventFilter(this);
}

QRect Backdrop::placeOf(const QWidget* host) const {
  if (!host || !top_ || host->window() != top_) return rect();
  return QRect(host->mapTo(top_, QPoint(0, 0)), host->size());
}

bool Backdrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched == top_ && event->type() == QEvent::Resize) follow();
  return View::eventFilter(watched, event);
}

QRect popUpPlaceIn(QSize backdrop) {
  return QRect(0, Window::kStatusBarHeight, backdrop.width(), std::max(0, backdrop.height() - Window::kStatusBarHeight));
}

void centreBelowTheStatusBar(QWidget* popUp) {
  QWidget* back = popUp ? popUp->parentWidget() : nullptr;
  if (!back) return;
  const QRect place = popUpPlaceIn(back->size());
  QRect r(QPoint(0, 0), popUp->size());
  r.moveCenter(place.center());
  r.moveTop(std::max(place.top(), std::min(r.top(), place.bottom() + 1 - r.height())));
  r.moveLeft(std::max(0, std::min(r.left(), place.right() + 1 - r.width())));
  popUp->move(r.topLeft());
}

}  // namespace lintel::platform
