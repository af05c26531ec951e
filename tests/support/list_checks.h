// Checks of lists and bar buttons as the user meets them, run with the legibility check on every
// screenshot (screenshot() in ui_test.h):
//   - no text lies under a scroll bar that shows: a text inside a scroll view whose glyphs reach
//     into the view's vertical bar, where it shows (the list scrolls), fails;
//   - a list stops at its rows: a table that fits its view has nothing to scroll, and one that
//     does not scrolls exactly as far as its last row (its last section's foot) reaching the
//     foot of the part of the view the window shows, no further (a blank page under the rows)
//     and no shorter (its last rows out of reach). In the legibility passes the list is also
//     wheeled through the window to its end and back, and put back where it was;
//   - a bar button's title (a button of the navigation bar that draws a box: a picture, a
//     ground or a border) stays inside its box, clear of its edge.
// A list or button under a layer (a pop-up, a backdrop) is not checked: the user does not reach
// it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QScrollBar>
#include <QWidget>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "support/legibility.h"
#include "support/screen_checks.h"
#include "support/wheel_event.h"

namespace lintel::testing {

namespace lists {

inline std::string nameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

inline QRect inWindow(const QWidget* w, QRect r, const QWidget* window) {
  return QRect(w->mapTo(window, r.topLeft()), r.size());
}

// Whether the user sees and reaches `w` in `window`: shown, with some of it in sight, and no
// layer over it.
inline bool reached(const QWidget* w, const QWidget* window) {
  if (!w->isVisible() || w->size().isEmpty()) return false;
  if (legibility::layerOver(w, w->rect(), window)) return false;
  return !shownRect(w, window).isEmpty();
}

// The foot of a table's rows in its content: the last section's foot, under the table's header
// view; a footer view counts where it shows something (a view of its own in it, or its own
// ground), not where it only ends the list.
inline int rowsFoot(const platform::TableView* table) {
  int foot = 0;
  if (QWidget* header = table->tableHeaderView()) foot = header->geometry().bottom() + 1;
  const int n = table->numberOfSections();
  if (n > 0) foot = std::max(foot, table->rectForFooterInSection(n - 1).bottom() + 1);
  if (QWidget* footer = table->tableFooterView()) {
    bool showsSomething = footer->autoFillBackground();
    for (const QObject* o : footer->children())
      if (auto* c = qobject_cast<const QWidget*>(o); c && !c->isHidden()) showsSomething = true;
    if (showsSomething) foot = std::max(foot, footer->geometry().bottom() + 1);
  }
  return foot;
}

// What the user would see at `value` of the table's bar: whether the rows' foot meets the foot
// of the part of the view the window shows. Empty when it does.
inline std::string stopFault(const platform::TableView* table, int value, int shownHeight, int top) {
  const int foot = rowsFoot(table);
  const int room = shownHeight + top;  // from the view's top to the foot of what shows
  std::ostringstream s;
  if (foot <= room) {
    if (value != 0)
      s << nameOf(table) << ": its rows (" << foot << " points) fit the " << room
        << " points it shows, yet it scrolls " << value << " points";
  } else if (std::abs(foot - value - room) > 1) {
    s << nameOf(table) << ": at its end its rows' foot lies " << (foot - value - room)
      << " points below the foot of what the window shows of it (" << foot << " points of rows, "
      << value << " scrolled, " << room << " shown)";
  }
  return s.str();
}

}  // namespace lists

// Texts under a vertical scroll bar that shows (see the top of this file).
inline ::testing::AssertionResult textsClearOfScrollBars(QWidget* screen, const QString& name) {
  std::vector<std::string> faults;
  for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>()) {
    QScrollBar* bar = area->verticalScrollBar();
    if (!bar || !bar->isVisible() || bar->maximum() <= bar->minimum() || !lists::reached(area, screen)) continue;
    const QRect barRect = lists::inWindow(bar, bar->rect(), screen);
    const QRect view = shownRect(area->viewport(), screen);
    for (QWidget* w : area->viewport()->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      const auto t = legibility::shownText(w);
      if (!t) continue;
      QRect glyphs = lists::inWindow(w, t->rect & t->available, screen);
      glyphs.setTop(std::max(glyphs.top(), view.top()));
      glyphs.setBottom(std::min(glyphs.bottom(), view.bottom()));
      if (glyphs.isEmpty() || !glyphs.intersects(barRect)) continue;
      faults.push_back(legibility::describe(w, t->text) + " runs " + std::to_string(glyphs.right() - barRect.left() + 1) +
                       " points under the scroll bar of " + lists::nameOf(area));
    }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  // Worded as the legibility check's failures, which the passes report.
  auto r = ::testing::AssertionFailure() << name.toStdString() << " is not legible: ";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// Lists that stop at their rows (see the top of this file). `wheel`: also wheel each one through
// the window to its end and back (the list is put back where it was).
inline ::testing::AssertionResult listsStopAtTheirRows(QWidget* screen, const QString& name, bool wheel) {
  std::vector<std::string> faults;
  for (platform::TableView* table : screen->findChildren<platform::TableView*>()) {
    if (!lists::reached(table, screen)) continue;
    if ((table->refreshHeader() && table->refreshHeader()->isRefreshing()) ||
        (table->refreshFooter() && table->refreshFooter()->isRefreshing()))
      continue;  // a pull under way adds its own band
    QWidget* viewport = table->viewport();
    QRect shown = shownRect(viewport, screen);
    if (shown.isEmpty()) continue;
    // In a page that scrolls itself, the page brings the rest of the list into sight: the list
    // is measured by its own view.
    for (const QWidget* p = table->parentWidget(); p && p != screen; p = p->parentWidget())
      if (legibility::scrollAreaOf(p)) shown = QRect(viewport->mapTo(screen, QPoint()), viewport->size());
    // How much of the view its parents cut at its top: the rows from there on show.
    const int top = shown.top() - viewport->mapTo(screen, QPoint()).y();
    QScrollBar* bar = table->verticalScrollBar();
    const int was = bar->value();
    // Where the bar's range ends: what the user reaches by any means.
    if (std::string f = lists::stopFault(table, bar->maximum(), shown.height(), top); !f.empty())
      faults.push_back(f + " (the end of its range)");
    if (!wheel) continue;
    // The wheel, where the user turns it: the middle of what shows of the list, when the list is
    // what is there.
    const QPoint at = shown.center();
    QWidget* under = screen->window()->childAt(screen->mapTo(screen->window(), at));
    if (!under || (under != viewport && !viewport->isAncestorOf(under))) continue;
    const QPoint local = viewport->mapFrom(screen, at);
    for (int turn = 0; turn < 200; ++turn) {
      const int before = bar->value();
      detail::sendWheel(viewport->window(), viewport->mapTo(viewport->window(), local), -3);
      if (bar->value() == before) break;
    }
    if (std::string f = lists::stopFault(table, bar->value(), shown.height(), top); !f.empty())
      faults.push_back(f + " (wheeled to its end)");
    for (int turn = 0; turn < 200 && bar->value() > 0; ++turn) {
      const int before = bar->value();
      detail::sendWheel(viewport->window(), viewport->mapTo(viewport->window(), local), 3);
      if (bar->value() == before) break;
    }
    if (bar->value() != 0)
      faults.push_back(lists::nameOf(table) + " wheeled back up stops " + std::to_string(bar->value()) +
                       " points short of its first row");
    bar->setValue(was);
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  // Worded as the legibility check's failures, which the passes report.
  auto r = ::testing::AssertionFailure() << name.toStdString() << " is not legible: ";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

// Bar buttons whose titles run over their box's edge (see the top of this file): the title's
// glyphs keep `clear` points from each side of a button that draws a box.
inline ::testing::AssertionResult barTitlesInsideTheirButtons(QWidget* screen, const QString& name, int clear = 3) {
  std::vector<std::string> faults;
  for (platform::NavigationBar* navBar : screen->findChildren<platform::NavigationBar*>()) {
    if (!navBar->isVisible()) continue;
    for (platform::Button* b : navBar->findChildren<platform::Button*>()) {
      if (!b->isVisible() || b->currentTitle().isEmpty()) continue;
      const bool box = !b->backgroundImage(platform::StateNormal).isNull() || b->backgroundColor().alpha() > 0 ||
                       (b->borderWidth() > 0 && b->borderColor().alpha() > 0);
      if (!box) continue;
      const QRectF tr = b->titleRectForContentRect(b->contentRectForBounds(QRectF(b->rect())));
      const int ink = QFontMetrics(b->titleFont()).horizontalAdvance(b->drawnTitle());
      double left = tr.center().x() - ink / 2.0;
      if (b->contentHorizontalAlignment() == platform::Button::AlignLeft) left = tr.left();
      if (b->contentHorizontalAlignment() == platform::Button::AlignRight) left = tr.right() - ink;
      const double right = left + ink;
      if (left < clear - 0.01 || right > b->width() - clear + 0.01)
        faults.push_back(legibility::describe(b, b->currentTitle()) + ": its title spans " + std::to_string(int(left)) +
                         " to " + std::to_string(int(std::ceil(right))) + " of a button " + std::to_string(b->width()) +
                         " wide, over its edge");
    }
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  // Worded as the legibility check's failures, which the passes report.
  auto r = ::testing::AssertionFailure() << name.toStdString() << " is not legible: ";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}

}  // namespace lintel::testing

namespace lintel::testing {

// The three checks above on `screen` as drawn now; `wheel` as for listsStopAtTheirRows().
inline ::testing::AssertionResult listsAndBarButtonsHold(QWidget* screen, const QString& name, bool wheel) {
  const auto texts = textsClearOfScrollBars(screen, name);
  const auto stops = listsStopAtTheirRows(screen, name, wheel);
  const auto titles = barTitlesInsideTheirButtons(screen, name);
  if (texts && stops && titles) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  for (const auto* part : {&texts, &stops, &titles})
    if (!*part) r << part->message() << "\n";
  return r;
}

}  // namespace lintel::testing
