/*
 * Works out the rectangle a tip may use by starting from the window's rectangle and cutting away
 * the status strip, whatever lies outside the given widget, and the visible bars that barsAround()
 * finds. tipRoomInWindow() does the cutting in window coordinates, and tipRoomIn() shifts its
 * result into the widget's own. placedInside() fits a box into such a room, while markAsTip() and
 * isTip() share one dynamic property on the box. Nothing is cached, so a room holds only for the
 * geometry and visibility at the time of the call.
 */
#include "platform/ui/tip_room.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace lintel::platform {
namespace {

bool isBar(const QWidget* w) { return qobject_cast<const NavigationBar*>(w) || qobject_cast<const TabBar*>(w); }

// The bars that hold the room of `over`: those of the controllers whose views hold `over` (a
// navigation controller's bar, a tab bar controller's bar are children of its view), and, for
// the window itself or a view the window holds over its screens, those that show in its top
// screen.
std::vector<const QWidget*> barsAround(const QWidget* over) {
  std::vector<const QWidget*> bars;
  const QWidget* top = over->window();
  const auto add = [&](const QWidget* b) {
    if (b && b != over && isBar(b) && b->isVisible() && std::find(bars.begin(), bars.end(), b) == bars.end())
      bars.push_back(b);
  };
  const QWidget* held = over;  // the window's child that holds `over`
  while (held != top && held->parentWidget() && held->parentWidget() != top) held = held->parentWidget();
  auto* win = qobject_cast<const Window*>(top);
  bool inAScreen = false;
  if (win && held != top) {
    if (ViewController* root = win->rootViewController(); root && root->isViewLoaded() && root->view() == held)
      inAScreen = true;
    for (ViewController* vc : win->presentedViewControllers())
      if (vc->isViewLoaded() && vc->view() == held) inAScreen = true;
  }
  if (!inAScreen && win) {
    ViewController* screen = win->topViewController();
    if (screen && screen->isViewLoaded())
      for (const QWidget* b : screen->view()->findChildren<QWidget*>()) add(b);
  }
  // Checks the children of each ancestor because a bar is a sibling of the branch that leads to
  // `over`, not an ancestor of it. The walk stops below the window, so it does nothing when `over`
  // is the window itself.
  for (const QWidget* p = over; p && p != top; p = p->parentWidget())
    for (QObject* o : p->children()) add(qobject_cast<const QWidget*>(o));
  return bars;
}

}  // namespace

QRect tipRoomInWindow(const QWidget* over) {
  if (!over) return {};
  const QWidget* top = over->window();
  QRect room = top->rect();
  if (auto* win = qobject_cast<const Window*>(top); win && win->statusBar() && win->statusBar()->isVisible())
    room.setTop(std::max(room.top(), win->statusBar()->geometry().bottom() + 1));
  if (over != top) room &= QRect(over->mapTo(top, QPoint(0, 0)), over->size());
  // Taken before any bar is cut off, so the order of the bars cannot change which side one counts
  // for. In a room from 0 to 599 the middle is 299: a bar at 0 to 43 moves the top to 44, and one
  // at 550 to 599 moves the bottom to 549.
  const int middle = room.center().y();
  for (const QWidget* bar : barsAround(over)) {
    const QRect at(bar->mapTo(top, QPoint(0, 0)), bar->size());
    if (!at.intersects(room)) continue;
    if (at.center().y() <= middle)
      room.setTop(std::max(room.top(), at.bottom() + 1));
    else
      room.setBottom(std::min(room.bottom(), at.top() - 1));
  }
  if (room.height() < 0) room.setHeight(0);
  return room;
}

QRect tipRoomIn(const QWidget* over) {
  if (!over) return {};
  const QRect room = tipRoomInWindow(over);
  return room.translated(-over->mapTo(over->window(), QPoint(0, 0)));
}

QRect placedInside(QRect wanted, const QRect& room) {
  if (wanted.right() > room.right()) wanted.moveRight(room.right());
  if (wanted.bottom() > room.bottom()) wanted.moveBottom(room.bottom());
  // Left and top come last so that they win for a box that is too large: 120 wide in a room from 0
  // to 99, it is first moved to -20, then back to 0.
  if (wanted.left() < room.left()) wanted.moveLeft(room.left());
  if (wanted.top() < room.top()) wanted.moveTop(room.top());
  return wanted;
}

void markAsTip(QWidget* box) {
  if (box) box->setProperty(kTipProperty, true);
}

bool isTip(const QWidget* box) { return box && box->property(kTipProperty).toBool(); }

}  // namespace lintel::platform
