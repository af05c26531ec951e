#include "platform/ui/drop_down.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "platform/queues.h"
#include "platform/ui/window.h"
#include "platform/ui/click_burst.h"

namespace lintel::platform {

QRect dropDownFrame(const QRect& field, int wanted, const QRect& room) {
  wanted = std::max(0, wanted);
  const int roomBottom = room.y() + room.height();  // one past the room's last line
  const int belowTop = std::max(field.y() + field.height(), room.y());
  const int below = std::max(0, roomBottom - belowTop);
  const int aboveBottom = std::min(field.y(), roomBottom);
  const int above = std::max(0, aboveBottom - room.y());
  // As wide as the field, moved sideways into the room where it sticks out.
  const int width = std::min(field.width(), room.width());
  const int x = std::clamp(field.x(), room.x(), room.x() + room.width() - width);
  if (wanted <= below) return QRect(x, belowTop, width, wanted);
  if (wanted <= above) return QRect(x, aboveBottom - wanted, width, wanted);
  if (below >= above) return QRect(x, belowTop, width, below);
  return QRect(x, aboveBottom - above, width, above);
}

QRect shownPartOf(const QWidget* w) {
  if (!w || !w->isVisible()) return {};
  QRect shown = w->rect();
  QPoint offset(0, 0);  // w's origin in the coordinates of the ancestor reached
  const QWidget* a = w;
  for (; a && !a->isWindow(); a = a->parentWidget()) {
    offset += a->pos();
    const QWidget* parent = a->parentWidget();
    if (!parent) break;
    shown &= parent->rect().translated(-offset);
  }
  if (auto* window = qobject_cast<const Window*>(a)) {
    // The status bar's strip belongs to the bar.
    shown &= QRect(0, Window::kStatusBarHeight, window->width(), std::max(0, window->height() - Window::kStatusBarHeight))
                 .translated(-offset);
  }
  return shown;
}

QRect dropDownRoom(const QWidget* parent) {
  QRect room = shownPartOf(parent);
  if (!parent || room.isEmpty()) return room;
  const QWidget* window = parent->window();
  const QRect inside = window->rect().adjusted(kDropDownWindowMargin, kDropDownWindowMargin, -kDropDownWindowMargin,
                                               -kDropDownWindowMargin);
  return room & inside.translated(-parent->mapTo(window, QPoint(0, 0)));
}

namespace {

// Whether the whole of `w` shows.
bool wholeInSight(const QWidget* w) { return w && w->isVisible() && !w->size().isEmpty() && shownPartOf(w) == w->rect(); }

// Scrolls the scroll views around `w` (from the nearest out) so that `w` shows whole where they can.
void scrollIntoSight(QWidget* w) {
  for (QWidget* a = w->parentWidget(); a && !a->isWindow(); a = a->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(a);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(w)) continue;
    const QRect inContent(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
    const QSize view = area->viewport()->size();
    auto bring = [](QScrollBar* bar, int start, int length, int span) {
      int value = bar->value();
      if (start < value) value = start;
      else if (start + length > value + span) value = std::min(start, start + length - span);
      bar->setValue(value);
    };
    bring(area->verticalScrollBar(), inContent.y(), inContent.height(), view.height());
    bring(area->horizontalScrollBar(), inContent.x(), inContent.width(), view.width());
  }
}

}  // namespace

namespace detail {

DropDownFollower::DropDownFollower(QWidget* list) : QObject(list), list_(list) {}

void DropDownFollower::follow(QWidget* field, int wanted, std::function<void()> close) {
  field_ = field;
  wanted_ = wanted;
  close_ = std::move(close);
  watch();
}

void DropDownFollower::watch() {
  for (auto& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  if (window_) {
    if (auto* kit = qobject_cast<Window*>(window_.data())) disconnect(kit, nullptr, this, nullptr);
    window_->removeEventFilter(this);
  }
  window_ = nullptr;
  if (!field_ || !list_) return;
  // The field and every view it lies in up to the window: any of them that moves, changes
  // size, scrolls or hides moves the field. The list's parent too: the room is its part.
  for (QWidget* w = field_; w && !w->isWindow(); w = w->parentWidget()) watched_.push_back(w);
  if (QWidget* p = list_->parentWidget()) watched_.push_back(p);
  for (auto& w : watched_) w->installEventFilter(this);
  window_ = field_->window();
  if (auto* kit = qobject_cast<Window*>(window_.data())) {
    // Once the window has laid its screens out at its new size.
    connect(kit, &Window::laidOut, this, [this] { schedule(true); });
  } else if (window_) {
    window_->installEventFilter(this);
  }
}

bool DropDownFollower::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Show:
      schedule(watched == window_);
      break;
    case QEvent::ParentChange:
      // The field went into another view (a row made again): watch its new ancestors.
      if (watched == field_) {
        watch();
        schedule(false);
      }
      break;
    default: break;
  }
  return false;
}

void DropDownFollower::schedule(bool reveal) {
  if (!list_ || !list_->isVisible()) return;
  reveal_ = reveal_ || reveal;
  if (posted_) return;
  posted_ = true;
  // After the layout under way has run its course: the field's place is final then.
  QPointer<DropDownFollower> self(this);
  mainQueue().post([self] {
    if (!self) return;
    self->posted_ = false;
    const bool reveal = self->reveal_;
    self->reveal_ = false;
    if (self->list_ && self->list_->isVisible()) self->place(reveal);
  });
}

bool DropDownFollower::place(bool reveal) {
  if (!list_) return false;
  QWidget* parent = list_->parentWidget();
  if (field_ && reveal && !wholeInSight(field_)) scrollIntoSight(field_);
  if (!field_ || !parent || !wholeInSight(field_)) {
    if (close_) close_();
    else list_->hide();
    return false;
  }
  const QRect field(field_->mapTo(parent, QPoint(0, 0)), field_->size());
  list_->setGeometry(dropDownFrame(field, wanted_, dropDownRoom(parent)));
  list_->raise();
  return true;
}

}  // namespace detail

void showDropDown(QWidget* list, QWidget* field, int wanted, std::function<void()> close) {
  if (!list) return;
  auto* follower = list->findChild<detail::DropDownFollower*>(QString(), Qt::FindDirectChildrenOnly);
  if (!follower) follower = new detail::DropDownFollower(list);
  follower->follow(field, wanted, std::move(close));
  list->show();
  follower->place(true);
  // The rest of the burst that opened it reaches nothing (neither its rows nor its field).
  endClickBurst();
}

bool placeDropDown(QWidget* list) {
  auto* follower = list ? list->findChild<detail::DropDownFollower*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  return follower && list->isVisible() && follower->place(false);
}

QWidget* dropDownFieldOf(const QWidget* list) {
  auto* follower = list ? list->findChild<detail::DropDownFollower*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  return follower ? follower->field() : nullptr;
}

}  // namespace lintel::platform
