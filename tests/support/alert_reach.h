// Alerts and action sheets within reach: the check that goes with every screenshot
// (support/ui_test.h). The box of an alert (or the panel of an action sheet) lies in the room
// below the window's status bar, inside the window; each of its buttons lies whole in that room,
// or in a scroll view of the box that lies in that room and brings the whole button into sight
// by scrolling (in the directions it scrolls, within its range). An alert taller than the
// window, its title over the clock and its last button below the window's foot, fails; so does
// one whose buttons cannot all be scrolled into sight.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/alert_view.h"
#include "platform/ui/window.h"
#include "support/legibility.h"

namespace lintel::testing {

namespace reach {

inline std::string rect(QRect r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " x " +
         std::to_string(r.height()) + ")";
}

// Where `r` leaves `room` (the window less the status bar's strip), for a failure; empty when it
// lies inside.
inline std::string outside(QRect r, QRect room, QRect window) {
  std::string s;
  auto add = [&s](const std::string& part) { s += (s.empty() ? "" : ", ") + part; };
  if (r.top() < room.top())
    add(r.top() < window.top() ? std::to_string(window.top() - r.top()) + " points above the window's top edge"
                               : std::to_string(room.top() - r.top()) + " points into the status bar");
  if (r.bottom() > room.bottom()) add(std::to_string(r.bottom() - room.bottom()) + " points below the window's foot");
  if (r.left() < room.left()) add(std::to_string(room.left() - r.left()) + " points past the window's left edge");
  if (r.right() > room.right()) add(std::to_string(r.right() - room.right()) + " points past the window's right edge");
  return s;
}

}  // namespace reach

inline ::testing::AssertionResult alertsWithinReach(QWidget* window, const QString& name) {
  auto* win = qobject_cast<platform::Window*>(window ? window->window() : nullptr);
  if (!win) return ::testing::AssertionSuccess();
  QRect room = win->rect();
  if (QWidget* bar = win->statusBar(); bar && bar->isVisible())
    room.setTop(std::max(room.top(), bar->mapTo(win, QPoint(0, bar->height())).y()));
  std::vector<std::string> faults;
  for (QWidget* popUp : win->findChildren<QWidget*>()) {
    QWidget* box = nullptr;
    if (dynamic_cast<platform::AlertView*>(popUp))
      box = popUp->findChild<QWidget*>(QStringLiteral("alertBox"), Qt::FindDirectChildrenOnly);
    else if (auto* g = dynamic_cast<platform::ActionSheet*>(popUp) ? popUp->findChild<QWidget*>(QStringLiteral("actionSheetGroup")) : nullptr)
      box = g->parentWidget();
    if (!box || !popUp->isVisible() || !box->isVisible()) continue;
    const std::string what = legibility::describe(popUp, {});
    const QRect boxAt(box->mapTo(win, QPoint(0, 0)), box->size());
    if (const std::string out = reach::outside(boxAt, room, win->rect()); !out.empty())
      faults.push_back(what + " at " + reach::rect(boxAt) + " in a window of " + std::to_string(win->width()) + " x " +
                       std::to_string(win->height()) + ": " + out);
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
      if (!b->isVisibleTo(box) || b->size().isEmpty()) continue;
      // The scroll view of the box that holds it, if one does.
      const QAbstractScrollArea* scroll = nullptr;
      const QWidget* viewport = nullptr;
      for (const QWidget* p = b->parentWidget(); p && p != box; p = p->parentWidget())
        if ((scroll = legibility::scrollAreaOf(p))) {
          viewport = p;
          break;
        }
      const std::string button = legibility::describe(b, b->text());
      if (!scroll) {
        const QRect at(b->mapTo(win, QPoint(0, 0)), b->size());
        if (const std::string out = reach::outside(at, room, win->rect()); !out.empty())
          faults.push_back(what + ": " + button + " at " + reach::rect(at) + " lies " + out + " and nothing scrolls it into sight");
        continue;
      }
      const QRect viewAt(viewport->mapTo(win, QPoint(0, 0)), viewport->size());
      const QRect inView(b->mapTo(viewport, QPoint(0, 0)), b->size());
      const QRect range = legibility::reachable(scroll);
      if (!range.contains(inView))
        faults.push_back(what + ": " + button + " at " + reach::rect(inView) + " in " + legibility::describe(scroll, {}) +
                         " (scrolls to " + reach::rect(range) + "): no scrolling brings it whole into sight");
      else if (const std::string out = reach::outside(viewAt, room, win->rect()); !out.empty())
        faults.push_back(what + ": " + button + " in " + legibility::describe(scroll, {}) + " at " + reach::rect(viewAt) +
                         ", which lies " + out);
    }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\" is not legible: an alert's buttons are out of reach:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

}  // namespace lintel::testing
