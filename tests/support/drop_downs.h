// Drop-down lists beside their fields: the check that goes with every screenshot
// (support/ui_test.h) for the lists the kit's showDropDown shows, and that a case names itself
// for any list and its field. A list that shows fails
// - where it covers its own field (by how many of the field's points);
// - where its field does not show whole in the window (below its edge, cut by a scroll view);
// - where it lies partly outside the window or over the status bar's strip, or nearer than
//   kDropDownWindowMargin (4) points to the window's edges.
#pragma once

#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/drop_down.h"
#include "platform/ui/window.h"
#include "support/legibility.h"

namespace lintel::testing {

namespace detail {
inline std::string rectText(const QRect& r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " x " +
         std::to_string(r.height()) + ")";
}

// The room a drop-down keeps in `window`: kDropDownWindowMargin points inside its edges, below
// the status bar.
inline QRect dropDownRoom(const QWidget* window) {
  const int m = platform::kDropDownWindowMargin;
  int top = m;
  if (qobject_cast<const platform::Window*>(window)) top = std::max(top, platform::Window::kStatusBarHeight);
  return QRect(m, top, std::max(0, window->width() - 2 * m), std::max(0, window->height() - top - m));
}

// A fault where `list` (shown in `window`) lies outside the room a drop-down keeps.
inline void outsideTheRoom(const QWidget* list, const QWidget* window, const std::string& name,
                           std::vector<std::string>& faults) {
  const QRect placed(list->mapTo(window, QPoint(0, 0)), list->size());
  const QRect room = dropDownRoom(window);
  if (!room.contains(placed))
    faults.push_back(name + " at " + rectText(placed) + " lies outside the window's room " + rectText(room) + " (" +
                     std::to_string(platform::kDropDownWindowMargin) + " points inside its edges, below the status bar)");
}

inline void dropDownFaults(const QWidget* list, const QWidget* field, QWidget* window, std::vector<std::string>& faults) {
  if (!list || !list->isVisible() || list->window() != window) return;
  const std::string name = legibility::describe(list, {});
  const QRect placed(list->mapTo(window, QPoint(0, 0)), list->size());
  outsideTheRoom(list, window, name, faults);
  if (!field) {
    faults.push_back(name + " shows without its field");
    return;
  }
  const QRect at(field->mapTo(window, QPoint(0, 0)), field->size());
  const QRect shown = platform::shownPartOf(field);
  if (!field->isVisible() || shown != field->rect()) {
    faults.push_back(name + " shows while its field " + legibility::describe(field, {}) + " at " + rectText(at) +
                     " is not in sight (" + std::to_string(shown.height()) + " of its " + std::to_string(at.height()) +
                     " points show)");
  }
  const QRect over = placed & at;
  if (!over.isEmpty()) {
    faults.push_back(name + " at " + rectText(placed) + " covers " + std::to_string(over.height()) + " of the " +
                     std::to_string(at.height()) + " points of its field " + legibility::describe(field, {}) + " at " +
                     rectText(at));
  }
}

inline ::testing::AssertionResult dropDownResult(const std::vector<std::string>& faults, const QString& name) {
  if (faults.empty()) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "screen \"" << name.toStdString() << "\": a drop-down list is not beside its field:";
  for (const auto& f : faults) r << "\n  " << f;
  return r;
}
}  // namespace detail

// `list` (when it shows) lies beside `field`, inside `window`, and `field` shows.
inline ::testing::AssertionResult dropDownBesideItsField(const QWidget* list, const QWidget* field, QWidget* window,
                                                         const QString& name = QStringLiteral("drop-down")) {
  std::vector<std::string> faults;
  if (!list || !list->isVisible()) faults.push_back("the list does not show");
  else detail::dropDownFaults(list, field, window, faults);
  return detail::dropDownResult(faults, name);
}

// Every list of `window` shown by the kit's showDropDown lies beside its field.
inline ::testing::AssertionResult dropDownsBesideTheirFields(QWidget* window, const QString& name) {
  std::vector<std::string> faults;
  for (auto* follower : window->findChildren<platform::detail::DropDownFollower*>()) {
    auto* list = qobject_cast<QWidget*>(follower->parent());
    if (list && list->isVisible()) detail::dropDownFaults(list, follower->field(), window, faults);
  }
  return detail::dropDownResult(faults, name);
}

}  // namespace lintel::testing
