#include "platform/ui/scroll_list.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QChildEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdlib>

#include "platform/ui/controls.h"
#include "platform/ui/gestures.h"

namespace lintel::platform {

namespace {

// Controls that follow the finger themselves keep their drags from the page.
bool keepsItsDrags(QObject* o) {
  return qobject_cast<Slider*>(o) || qobject_cast<QAbstractSlider*>(o) || qobject_cast<QLineEdit*>(o) ||
         qobject_cast<QAbstractScrollArea*>(o);
}

class PageDrag : public QObject {
 public:
  explicit PageDrag(QScrollArea* area) : QObject(area), area_(area) {
    if (QWidget* page = area->widget()) watch(page);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(child);
        return false;
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !area_) break;
        // The same press passed on from a widget below that did not take it: seen already.
        const QPoint global = e->globalPosition().toPoint();
        if (pressed_ && e->timestamp() == pressTime_ && global == pressGlobal_) break;
        pressed_ = true;
        taken_ = false;
        touched_ = keepsItsDrags(watched) ? nullptr : watched;
        pressGlobal_ = global;
        pressTime_ = e->timestamp();
        startScroll_ = area_->verticalScrollBar()->value();
        break;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !touched_ || !area_ || !(e->buttons() & Qt::LeftButton)) break;
        const QPoint d = e->globalPosition().toPoint() - pressGlobal_;
        QScrollBar* bar = area_->verticalScrollBar();
        if (!taken_) {
          if (std::abs(d.y()) <= 10 || std::abs(d.y()) <= std::abs(d.x()) || bar->maximum() <= bar->minimum()) break;
          taken_ = true;
          // The control's touch ends as a cancel: no tap on its release.
          if (auto* b = qobject_cast<Button*>(touched_)) {
            b->cancelTrackingWithEvent();
            b->setDown(false);
          } else if (auto* b = qobject_cast<QAbstractButton*>(touched_)) {
            b->setDown(false);
          }
          // A long press held on the touched widget or on the page around it ends without
          // beginning: the moves and the release it would have ended on are the drag's.
          for (QObject* o = touched_; o; o = o->parent()) {
            for (auto* r : o->findChildren<LongPressGestureRecognizer*>(Qt::FindDirectChildrenOnly))
              r->takeHeldPress();
            if (o == area_->widget()) break;
          }
        }
        bar->setValue(startScroll_ - d.y());
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressed_ || e->button() != Qt::LeftButton) break;
        const bool taken = taken_;
        pressed_ = taken_ = false;
        touched_ = nullptr;
        return taken;  // the drag's release is no tap
      }
      default:
        break;
    }
    return false;
  }

 private:
  void watch(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) watch(child);
  }
  QPointer<QScrollArea> area_;
  QPointer<QObject> touched_;
  QPoint pressGlobal_;
  quint64 pressTime_ = 0;
  int startScroll_ = 0;
  bool pressed_ = false;
  bool taken_ = false;
};

// An up-and-down wheel over a strip that scrolls only sideways scrolls the list the strip lies
// in (Qt would turn it into a sideways scroll of the strip, and the list under the mouse would
// never move).
class StripWheel : public QObject {
 public:
  explicit StripWheel(QScrollArea* area) : QObject(area), area_(area) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Wheel) return false;
    auto* w = static_cast<QWheelEvent*>(e);
    if (std::abs(w->angleDelta().y()) <= std::abs(w->angleDelta().x())) return false;
    for (QWidget* p = area_->parentWidget(); p; p = p->parentWidget()) {
      auto* list = qobject_cast<QAbstractScrollArea*>(p);
      if (!list || list->verticalScrollBar()->maximum() <= 0) continue;
      QWheelEvent copy(list->viewport()->mapFromGlobal(w->globalPosition()), w->globalPosition(), w->pixelDelta(),
                       w->angleDelta(), w->buttons(), w->modifiers(), w->phase(), w->inverted());
      QCoreApplication::sendEvent(list->viewport(), &copy);
      return true;
    }
    return false;
  }

 private:
  QScrollArea* area_;
};

}  // namespace

void setUpHorizontalStrip(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->horizontalScrollBar()->setStyleSheet(
      "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; }"
      "QScrollBar::handle:horizontal { background: rgba(0,0,0,90); border-radius: 2px; min-width: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  area->setWidgetResizable(false);
  // Its thin bar too: the wheel over it is the same gesture over the same strip.
  auto* wheel = new StripWheel(area);
  area->viewport()->installEventFilter(wheel);
  area->horizontalScrollBar()->installEventFilter(wheel);
}

void setUpVerticalPage(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Wide enough to take a mouse.
  area->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(0,0,0,110); border-radius: 3px; min-height: 24px; margin: 0 1px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  area->setWidgetResizable(false);
}

void dragsMoveThePage(QScrollArea* area) {
  if (area) new PageDrag(area);
}

}  // namespace lintel::platform

namespace lintel::platform::detail {

void setUpListScrollArea(QScrollArea* area) {
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(0,0,0,90); border-radius: 2px; min-height: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  area->setWidgetResizable(false);
}

void dropFocusWithin(QWidget* cell) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == cell || cell->isAncestorOf(focus))) focus->clearFocus();
}

}  // namespace lintel::platform::detail
